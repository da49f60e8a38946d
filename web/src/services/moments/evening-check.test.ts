import { describe, expect, it } from "vitest";
import type { Switches } from "../../client/schemas/account.ts";
import type { Moment } from "../../client/schemas/timeline.ts";
import { moment, switches, v7 } from "../../testing/fixtures/records.ts";
import { checkTexts, eveningCheck } from "./evening-check.ts";

const NIGHT = Date.parse("2026-03-02T21:00:00.000Z");
let next = 0;
const count = (at: string, item: string, amount: number, fields: Record<string, unknown> = {}) =>
  moment({ id: v7(700 + next++), kind: "count", item, amount, text: null, at, ...fields }) as unknown as Moment;
const on = (...kinds: string[]) => switches({ count: Object.fromEntries(["caffeine", "smoke", "chew", "alcohol", "water"].map((kind) => [kind, kinds.includes(kind)])) }) as unknown as Switches;
// Counts on the days before today (2 March), one day each, going back from 1 March.
const before = (item: string, totals: number[]) =>
  totals.map((total, index) => count(new Date(Date.parse("2026-03-01T08:00:00.000Z") - index * 86_400_000).toISOString(), item, total));

describe("the evening check", () => {
  it.each([
    ["the lower median of the counted days", before("caffeine", [1, 2, 2, 6]), NIGHT, { item: "caffeine", usual: 4, likely: 2 }],
    ["nothing with only three counted days", before("caffeine", [1, 2, 2]), NIGHT, null],
    ["nothing before 8 PM", before("caffeine", [1, 2, 2, 6]), Date.parse("2026-03-02T19:59:00.000Z"), null],
    ["nothing when days said none leave fewer than four", before("caffeine", [0, 0, 1, 1, 1]), NIGHT, null],
    ["three or more for a heavy kind", before("caffeine", [5, 6, 7, 9]), NIGHT, { likely: 3 }],
    ["the kind counted on more days, an earlier kind winning a tie", [...before("water", [2, 2, 2, 2, 2]), ...before("caffeine", [1, 1, 1, 1, 1])], NIGHT, { item: "caffeine", usual: 5 }],
    ["a day older than a week is left out", [...before("smoke", [1, 1, 1]), count("2026-02-20T08:00:00.000Z", "smoke", 4)], NIGHT, null],
  ] as const)("proposes %s", (_name, history, now, expected) => {
    const result = eveningCheck({ today: [], history, switches: on("caffeine", "water", "smoke"), now, zone: "UTC" });
    if (expected === null) expect(result).toBeNull();
    else expect(result).toMatchObject(expected);
  });

  it("asks nothing about a kind already counted today or switched off", () => {
    const history = before("caffeine", [1, 2, 2, 6]);
    const today = [count("2026-03-02T09:00:00.000Z", "caffeine", 1)];
    expect(eveningCheck({ today, history, switches: on("caffeine"), now: NIGHT, zone: "UTC" })).toBeNull();
    expect(eveningCheck({ today: [], history, switches: on("water"), now: NIGHT, zone: "UTC" })).toBeNull();
    // A count taken back does not stand for today.
    const taken = [count("2026-03-02T09:00:00.000Z", "caffeine", 1, { deleted_at: "2026-03-02T09:01:00.000Z" })];
    expect(eveningCheck({ today: taken, history, switches: on("caffeine"), now: NIGHT, zone: "UTC" })).not.toBeNull();
  });

  it("keeps a count as the kind's usual thing", () => {
    expect(eveningCheck({ today: [], history: before("water", [1, 1, 1, 1]), switches: on("water"), now: NIGHT, zone: "UTC" })?.thing).toEqual({ item: "glass", unit: null });
    expect(eveningCheck({ today: [], history: before("alcohol", [1, 1, 1, 1]), switches: on("alcohol"), now: NIGHT, zone: "UTC" })?.thing).toBeNull();
  });

  it.each([
    ["caffeine", 0, "None today, kept for chai or coffee."],
    ["smoke", 2, "2 today, kept in pencil for smoke."],
    ["alcohol", 3, "3 or more today, kept in pencil for drink."],
  ] as const)("says what it kept for %s", (kind, n, text) => {
    expect(checkTexts.saved(kind, n)).toBe(text);
  });
});
