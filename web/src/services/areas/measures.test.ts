import { describe, expect, it } from "vitest";
import type { Moment } from "../../client/schemas/timeline.ts";
import { moment, v7 } from "../../testing/fixtures/records.ts";
import { dailyCountRows, healthCounts, measureRows } from "./measures.ts";

// Wednesday 4 March 2026, noon in UTC; the week began on Monday the 2nd.
const NOW = Date.parse("2026-03-04T12:00:00.000Z");
let next = 0;
const UNITS: Record<string, string> = { weight: "kg", height: "cm", steps: "steps", burned: "kcal", calories: "kcal" };
const taken = (day: string, measure: string, amount: number, extra: Record<string, unknown> = {}) =>
  moment({ id: v7(700 + next++), kind: "count", text: null, at: `${day}T08:00:00.000Z`, measure, amount, unit: UNITS[measure], ...extra }) as Moment;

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

describe("the day's health counts", () => {
  const dayFrom = Date.parse("2026-03-04T00:00:00.000Z");
  const counts = (moments: Moment[]) => healthCounts(moments, dayFrom, NOW);

  it("adds up the day's steps and calories, takes the latest weight and height, and says when one is a guess", () => {
    expect(
      counts([
        taken("2026-03-03", "steps", 9_000),
        taken("2026-03-04", "steps", 2_400, { at: "2026-03-04T07:00:00.000Z" }),
        taken("2026-03-04", "steps", 3_100, { at: "2026-03-04T11:00:00.000Z" }),
        taken("2026-03-04", "steps", 500, { at: "2026-03-04T12:30:00.000Z" }),
        taken("2026-03-04", "burned", 180),
        taken("2026-03-04", "burned", 95.5, { at: "2026-03-04T11:30:00.000Z" }),
        taken("2026-03-04", "calories", 640, { status: "suggested" }),
        taken("2026-03-04", "weight", 72.8, { at: "2026-03-04T06:00:00.000Z" }),
        taken("2026-03-04", "weight", 72.4, { at: "2026-03-04T09:00:00.000Z" }),
        taken("2026-03-04", "steps", 700, { deleted_at: "2026-03-04T10:00:00.000Z" }),
      ]),
    ).toEqual({ steps: 5_500, burnedKcal: 275.5, eatenKcal: 640, weightKg: 72.4, heightCm: null, guessed: true });
  });

  it("counts nothing on a day without counts, and nothing is a guess", () => {
    expect(counts([taken("2026-03-03", "height", 170), moment({ id: v7(799), kind: "note", text: "A walk", at: "2026-03-04T08:00:00.000Z" }) as Moment])).toEqual({
      steps: null,
      burnedKcal: null,
      eatenKcal: null,
      weightKg: null,
      heightCm: null,
      guessed: false,
    });
  });

  const week = [
    taken("2026-03-01", "steps", 20_000),
    taken("2026-03-02", "steps", 8_000),
    taken("2026-03-03", "steps", 6_000),
    taken("2026-03-03", "steps", 4_000, { at: "2026-03-03T18:00:00.000Z" }),
    taken("2026-03-03", "burned", 420),
  ];
  it.each([
    ["today's steps, in Indian grouping", [...week, taken("2026-03-04", "steps", 112_345)], "day", [["Steps", "1,12,345 steps today", false], ["Calories burned", "None today", false]]],
    ["none today while the week has some", week, "day", [["Steps", "None today", false], ["Calories burned", "None today", false]]],
    ["a day's average over the week's days that have one", week, "week", [["Steps", "This week: 9,000 steps a day", false], ["Calories burned", "This week: 420 kcal a day", false]]],
    ["nothing before Monday makes a row", [taken("2026-03-01", "steps", 20_000)], "day", []],
    ["calories burned that QUV read, in pencil", [taken("2026-03-04", "burned", 300, { status: "suggested" })], "day", [["Calories burned", "300 kcal today", true]]],
  ])("steps and calories burned beside the health area: %s", (_, moments, period, expected) => {
    expect(dailyCountRows(moments as Moment[], period as "day" | "week", NOW, "UTC").map((row) => [row.name, row.value, row.estimate])).toEqual(expected);
  });
});
