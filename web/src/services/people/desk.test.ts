import { describe, expect, it } from "vitest";
import { planItemSchema, type PlanItem } from "../../client/schemas/timeline.ts";
import { planItem, uuid } from "../../testing/fixtures/records.ts";
import { lastLinesOf, nextPeople, nextPlanOf, planWords, readWeekPeople, weekPeople } from "./desk.ts";

// Thursday 5 March 2026, noon in UTC.
const NOW = Date.parse("2026-03-05T12:00:00Z");
const person = (n: number, name: string, archived = false) => ({ id: uuid(n), name, archived });
const PEOPLE = [person(1, "Asha Rao"), person(2, "Nils"), person(3, "Tomas Berg"), person(4, "Gone Person", true)];
const plan = (n: number, start: string, people: number[], title = `Plan ${n}`): PlanItem =>
  planItemSchema.parse(planItem({ id: uuid(200 + n), title, start_at: start, end_at: new Date(Date.parse(start) + 3_600_000).toISOString(), people_ids: people.map(uuid) }));

describe("the words of a coming plan", () => {
  it.each([
    ["started already", "Lunch", "2026-03-05T11:30:00Z", "Lunch, now"],
    ["later today", "Lunch", "2026-03-05T13:00:00Z", "Lunch, today 1:00 PM"],
    ["tomorrow", "Lunch", "2026-03-06T09:00:00Z", "Lunch, tomorrow 9:00 AM"],
    ["later in the week", "Lunch", "2026-03-09T18:30:00Z", "Lunch, Mon 6:30 PM"],
    ["without a title", "  ", "2026-03-05T11:00:00Z", "A plan, now"],
  ])("%s", (_, title, start, words) => {
    expect(planWords({ title, start_at: start }, NOW, "UTC")).toBe(words);
  });

  it("counts today and tomorrow in the user's zone, not in UTC", () => {
    // 20:00 UTC on Thursday is already Friday 01:30 in Kolkata, where it is Thursday 17:30 now.
    expect(planWords({ title: "Call", start_at: "2026-03-05T20:00:00Z" }, NOW, "Asia/Kolkata")).toBe("Call, tomorrow 1:30 AM");
  });
});

describe("a person's next plan", () => {
  it("is the earliest one still planned, not deleted and not over", () => {
    const items = [
      { ...plan(1, "2026-03-05T09:00:00Z", []), title: "Over" },
      { ...plan(2, "2026-03-05T11:30:00Z", []), status: "done" as const },
      { ...plan(3, "2026-03-05T11:45:00Z", []), deleted_at: "2026-03-05T10:00:00Z" },
      plan(4, "2026-03-06T09:00:00Z", [], "Tomorrow"),
      plan(5, "2026-03-05T11:50:00Z", [], "Running"),
    ];
    expect(nextPlanOf(items, NOW)?.title).toBe("Running");
    expect(nextPlanOf(items.slice(0, 3), NOW)).toBeNull();
  });
});

describe("a person's last lines in a meeting", () => {
  it("are the last two said under their name, an other name or their first name, in order", () => {
    const line = (seq: number, speaker: string) => ({ seq, speaker, text: `line ${seq}` });
    const lines = [line(4, " asha "), line(1, "Asha Rao"), line(2, "Nils"), line(3, "Ammi"), line(5, "Ashanti")];
    expect(lastLinesOf(lines, { name: "Asha Rao", aliases: ["Ammi"] }).map((entry) => entry.seq)).toEqual([3, 4]);
    expect(lastLinesOf(lines, { name: "Tomas", aliases: [] })).toEqual([]);
  });
});

describe("the desk's Next and This week", () => {
  it("lists each person once at their earliest plan, by start, at most five, leaving out unknown and archived people", () => {
    const plans = [
      plan(1, "2026-03-07T09:00:00Z", [1, 2]),
      plan(2, "2026-03-06T09:00:00Z", [1]),
      plan(3, "2026-03-05T15:00:00Z", [4, 99]),
      plan(4, "2026-03-05T13:00:00Z", [3]),
    ];
    expect(nextPeople(plans, PEOPLE, NOW, "UTC")).toEqual([
      { personId: uuid(3), name: "Tomas Berg", line: "Plan 4, today 1:00 PM" },
      { personId: uuid(1), name: "Asha Rao", line: "Plan 2, tomorrow 9:00 AM" },
      { personId: uuid(2), name: "Nils", line: "Plan 1, Sat 9:00 AM" },
    ]);
    const many = Array.from({ length: 7 }, (_, n) => person(10 + n, `P${n}`));
    const crowded = many.map((_, n) => plan(10 + n, `2026-03-06T0${n}:00:00Z`, [10 + n]));
    expect(nextPeople(crowded, many, NOW, "UTC").map((entry) => entry.name)).toEqual(["P0", "P1", "P2", "P3", "P4"]);
  });

  it("lists the week's time of the people not under Next, most first, and skips less than a minute", () => {
    const times = new Map(
      [
        [uuid(1), 7_500_000],
        [uuid(2), 2_700_000],
        [uuid(3), 9_000_000],
        [uuid(4), 9_999_999],
        [uuid(5), 30_000],
      ].map(([id, ms]) => [id as string, { ms: ms as number, daysMs: [] }]),
    );
    const next = [{ personId: uuid(3).toUpperCase(), name: "Tomas Berg", line: "" }];
    expect(weekPeople(times, [...PEOPLE, person(5, "Brief")], next)).toEqual([
      { personId: uuid(1), name: "Asha Rao", line: "2 h 05 m" },
      { personId: uuid(2), name: "Nils", line: "45 m" },
    ]);
  });

  it.each([
    [
      "a list of entries",
      { people: [{ person_id: uuid(1).toUpperCase(), ms: 60_000, days_ms: [60_000, "x", -5] }, { id: uuid(2), ms: 120_000 }, { person_id: uuid(3), ms: "x" }] },
    ],
    ["entries by id", { people: { [uuid(1)]: { ms: 60_000, days_ms: [60_000, null, 0] }, [uuid(2)]: { ms: 120_000 }, [uuid(3)]: null } }],
  ])("reads the week's figures per person from %s", (_, answer) => {
    expect([...readWeekPeople(answer)]).toEqual([
      [uuid(1), { ms: 60_000, daysMs: [60_000, 0, 0] }],
      [uuid(2), { ms: 120_000, daysMs: [] }],
    ]);
  });

  it("reads an answer without people as nobody", () => {
    expect(readWeekPeople(null).size).toBe(0);
    expect(readWeekPeople({ people: "none" }).size).toBe(0);
  });
});
