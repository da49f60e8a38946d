import { describe, expect, it } from "vitest";
import type { Moment } from "../../client/schemas/timeline.ts";
import { moment, v7 } from "../../testing/fixtures/records.ts";
import { measureRows } from "./measures.ts";

// Wednesday 4 March 2026, noon in UTC; the week began on Monday the 2nd.
const NOW = Date.parse("2026-03-04T12:00:00.000Z");
let next = 0;
const taken = (day: string, measure: string, amount: number, extra: Record<string, unknown> = {}) =>
  moment({ id: v7(700 + next++), kind: "count", text: null, at: `${day}T08:00:00.000Z`, measure, amount, unit: measure === "weight" ? "kg" : "cm", ...extra }) as Moment;

const rows = (moments: Moment[], period: "day" | "week" = "day") =>
  measureRows(moments, period, NOW, "UTC").map((row) => [row.name, row.value, row.estimate]);

describe("weight and height beside the health area", () => {
  it.each([
    ["nothing taken", [], "day", []],
    ["a weight of today, without its day", [taken("2026-03-04", "weight", 72.44)], "day", [["Weight", "72.4 kg", false]]],
    ["the last of several, with its day when not today", [taken("2026-02-20", "weight", 74), taken("2026-03-01", "weight", 73.1)], "day", [["Weight", "73.1 kg, Sun 1 Mar", false]]],
    ["a height read from the words, in pencil", [taken("2026-02-10", "height", 171, { status: "suggested" })], "day", [["Height", "171 cm, Tue 10 Feb", true]]],
    [
      "the week's range when more than one day of it has a weight",
      [taken("2026-02-27", "weight", 75), taken("2026-03-02", "weight", 72.5), taken("2026-03-04", "weight", 72)],
      "week",
      [["Weight", "This week: 72–72.5 kg", false]],
    ],
    ["the last weight for a week with one day of weights", [taken("2026-02-27", "weight", 75), taken("2026-03-03", "weight", 72.5)], "week", [["Weight", "72.5 kg, Tue 3 Mar", false]]],
    ["its log's type when the measure is not named", [taken("2026-03-04", "height", 170, { measure: undefined, log: { type: "height" } })], "day", [["Height", "170 cm", false]]],
  ])("%s", (_, moments, period, expected) => {
    expect(rows(moments as Moment[], period as "day" | "week")).toEqual(expected);
  });

  it("leaves out what is deleted, not yet taken, in another unit or not a count", () => {
    expect(
      rows([
        taken("2026-03-03", "weight", 80, { deleted_at: "2026-03-03T09:00:00.000Z" }),
        taken("2026-03-04", "weight", 81, { at: "2026-03-04T13:00:00.000Z" }),
        taken("2026-03-03", "weight", 160, { unit: "lb" }),
        taken("2026-03-03", "weight", 82, { kind: "note" }),
        taken("2026-03-02", "weight", 70.2),
      ]),
    ).toEqual([["Weight", "70.2 kg, Mon 2 Mar", false]]);
  });
});
