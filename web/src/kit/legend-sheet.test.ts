import { describe, expect, it } from "vitest";
import { legendMarks, legendTypes, type LegendDay } from "./legend-sheet.tsx";

const quiet: LegendDay = { ink: false, pencil: false, tied: false, moments: false, openPromise: false, today: false, laneBars: false, cardWaits: false, types: [] };
const labels = (day: LegendDay | "all") => legendMarks(day).map(([label]) => label);

describe("the legend's marks", () => {
  it.each([
    ["a day with nothing drawn names only the ember", quiet, ["Ember"]],
    ["a past day of confirmed blocks", { ...quiet, ink: true }, ["Solid:", "Ember"]],
    ["today with a guess, a card tied to it and an open promise", { ...quiet, pencil: true, tied: true, moments: true, openPromise: true, today: true, cardWaits: true }, [
      "Dashed:",
      "A teal dot:",
      "A mark in the margin:",
      "Ringed:",
      "The teal line",
      "Ember",
      "An outlined mic:",
    ]],
  ])("%s", (_name, day, expected) => {
    expect(labels(day)).toEqual(expected);
  });

  it("names every mark and every kind of time but untracked for Help", () => {
    expect(labels("all")).toHaveLength(9);
    expect(legendTypes("all")).toEqual(["focus", "meeting", "break", "phone", "personal", "away", "sleep"]);
  });

  it("names a day's kinds of time in the usual order, leaving untracked out", () => {
    expect(legendTypes({ ...quiet, types: ["sleep", "untracked", "focus"] })).toEqual(["focus", "sleep"]);
  });
});
