import { describe, expect, it } from "vitest";
import type { Block, PlanItem } from "../../client/schemas/timeline.ts";
import { at, block as blockFixture, planItem, v7 } from "../../testing/fixtures/records.ts";
import { areaRows, areaShares, countWord, dayMeetings, dayStretches, durationText, hatchedGaps, heroOf, morningItems, morningShows, nextItems, progressOf, readMorningAnswers, soFar, soFarName, type HeroInputs, type NextItem } from "./model.ts";
import { WEEK_LANE_PX, weekBar, weekColumns } from "./week.tsx";

const ms = (clock: string) => Date.parse(at(clock));
const block = (n: number, fields: Record<string, unknown>) => blockFixture({ id: v7(n), ...fields }) as unknown as Block;

describe("so far", () => {
  it("sums per project, else title, else type, up to now; leaves sleep, gaps and away out; keeps the three largest", () => {
    const items = soFar(
      [
        block(1, { title: "Deck, v2", start_at: at("08:00"), end_at: at("09:00") }),
        block(2, { title: "Email", start_at: at("09:00"), end_at: at("09:10") }),
        block(3, { title: "Ignored", project_id: v7(900), start_at: at("09:10"), end_at: at("09:40") }),
        block(4, { title: "deck", start_at: at("09:40"), end_at: at("10:40") }),
        block(5, { type: "sleep", title: "Night", start_at: at("00:00"), end_at: at("07:00") }),
        block(6, { type: "untracked", title: null, start_at: at("07:00"), end_at: at("08:00") }),
        block(7, { title: "iOS build", start_at: at("10:40"), end_at: at("12:00") }),
        block(8, { title: "Later", start_at: at("11:00"), end_at: at("12:00") }),
      ],
      ms("10:20"),
      (id) => (id === v7(900) ? "Launch" : undefined),
    );
    expect(items).toEqual([
      { name: "deck", ms: 100 * 60_000 },
      { name: "launch", ms: 30 * 60_000 },
      { name: "email", ms: 10 * 60_000 },
    ]);
  });

  it.each([
    ["Deck, v2", "deck"],
    ["iOS build", "iOS build"],
    ["PR review", "PR review"],
    ["A", "A"],
  ])("reads %s as %s", (name, read) => expect(soFarName(name)).toBe(read));
});

describe("small texts", () => {
  it.each([
    [65 * 60_000, "1 h 5 m"],
    [120 * 60_000, "2 h"],
    [59_999, "0 m"],
    [25 * 60_000, "25 m"],
  ])("prints %i ms as %s", (value, text) => expect(durationText(value)).toBe(text));

  it("counts under ten in words", () => {
    expect([0, 1, 9, 10].map(countWord)).toEqual(["No", "One", "Nine", "10"]);
  });

  it("caps the progress toward a passed target at 100 %, and counts a target under a minute as a minute", () => {
    expect(progressOf(ms("10:00"), ms("10:30"), ms("10:45"))).toBe(100);
    expect(progressOf(ms("10:00"), ms("10:30"), ms("10:15"))).toBe(50);
    expect(progressOf(ms("10:00"), ms("10:00") + 1_000, ms("10:00") + 30_000)).toBe(50);
  });
});

describe("next", () => {
  it("lists planned items and calendar meetings that start after now, by start", () => {
    const plans = [
      planItem({ id: v7(1), title: "Gym", start_at: at("18:00"), end_at: at("19:00") }),
      planItem({ id: v7(2), title: "Done already", status: "done", start_at: at("15:00"), end_at: at("16:00") }),
      planItem({ id: v7(3), title: "Started", start_at: at("11:00"), end_at: at("13:00") }),
    ] as unknown as PlanItem[];
    const meetings = [{ id: v7(9), title: "Standup", start_at: at("14:00"), end_at: at("14:15") }];
    expect(nextItems(plans, meetings, ms("12:00")).map((item) => item.title)).toEqual(["Standup", "Gym"]);
  });
});

describe("the hero", () => {
  const base: HeroInputs = { firstDay: false, paused: false, running: false, phase: "afternoon", closing: false, closingLeft: null, draftSet: false, plansToday: 0, plansTomorrow: 0, left: 0 };
  it.each([
    ["the first day wins over everything", { firstDay: true, paused: true }, { kind: "first" }],
    ["paused wins over running", { paused: true, running: true }, { kind: "paused" }],
    ["golden with two things left", { phase: "golden", left: 2 }, { bold: "Two things left today.", sub: "The rest of the day is yours." }],
    ["golden with one thing left", { phase: "golden", left: 1 }, { bold: "One thing left today." }],
    ["golden with nothing left", { phase: "golden" }, { bold: "Nothing left today." }],
    ["closing with questions", { phase: "evening", closing: true, closingLeft: 3 }, { bold: "Let’s close the day.", sub: "Three quick questions, one at a time." }],
    ["closing with one question", { phase: "evening", closing: true, closingLeft: 1 }, { sub: "One quick question, one at a time." }],
    ["closing when all is answered", { phase: "evening", closing: true, closingLeft: 0 }, { sub: "That’s the day." }],
    ["a draft set at dawn", { phase: "dawn", draftSet: true, plansToday: 2 }, { bold: "Your day is set." }],
    ["night with plans tomorrow", { phase: "night", plansTomorrow: 1 }, { bold: "Tomorrow, in pencil." }],
    ["night without", { phase: "night" }, { bold: "That’s the day." }],
    ["an afternoon with nothing running", {}, { kind: "idle" }],
  ] as const)("%s", (_name, fields, expected) => {
    expect(heroOf({ ...base, ...fields })).toMatchObject(expected);
  });
});

describe("3 things for today", () => {
  const item = (key: string, kind: "plan" | "meeting", type: string, title: string, start: string, end: string): NextItem => ({ key, kind, type, title, start: ms(start), end: ms(end), planId: null });
  const plans = [
    item("a", "plan", "focus", "Email", "08:00", "08:30"),
    item("m", "meeting", "meeting", " ", "08:30", "09:00"),
    item("b", "plan", "focus", "Deck", "09:00", "10:00"),
    item("c", "plan", "focus", "Review", "10:00", "11:00"),
    item("d", "plan", "break", "Walk", "11:00", "11:15"),
  ];
  const clock = (at: number) => new Date(at).toISOString().slice(11, 16);

  it("leads with the earlier of the longest focus plans, then what is fixed by start, three at most", () => {
    expect(morningItems(plans, clock)).toEqual([
      { key: "b", lead: "First, while you’re sharp:", title: "Deck", sub: "Your longest focus plan · 09:00" },
      { key: "a", lead: null, title: "Email at 08:00", sub: "Fixed in your day" },
      { key: "m", lead: "Then:", title: "A meeting at 08:30", sub: "Fixed in your day" },
    ]);
  });

  it.each([
    ["before the first block", 400, {}, false],
    ["in the morning with an item open", 600, {}, true],
    ["at 11:00 even with items open", 660, {}, false],
    ["once every item is answered", 600, { b: "yes", a: "no", m: "yes" }, false],
  ])("shows %s: %s", (_name, minute, answers, shown) => {
    expect(morningShows(true, minute, 480, morningItems(plans, clock), answers)).toBe(shown);
  });

  it("reads unreadable stored answers as none", () => {
    expect(readMorningAnswers("{oops")).toEqual({});
    expect(readMorningAnswers('["yes"]')).toEqual({});
    expect(readMorningAnswers('{"a":"yes","b":"maybe"}')).toEqual({ a: "yes" });
  });
});

describe("the day's meetings", () => {
  const captured = (id: number, fields: Record<string, unknown>) => ({ id: v7(id), title: null, started_at: at("09:00"), ended_at: at("09:30"), brief_status: "pending", ...fields });
  it("matches meeting blocks to the captures that overlap them, and adds the rest and the calendar ahead", () => {
    const rows = dayMeetings(
      [
        block(1, { type: "meeting", title: "Standup", start_at: at("09:00"), end_at: at("09:15") }),
        block(2, { type: "meeting", title: "Review", start_at: at("14:00"), end_at: at("15:00") }),
        block(3, { type: "focus", title: "Deck", start_at: at("10:00"), end_at: at("11:00") }),
      ],
      [captured(10, { brief_status: "ready", started_at: at("09:02"), ended_at: at("09:14") }), captured(11, { title: "Call with Asha", started_at: at("11:30"), ended_at: null })],
      [{ id: v7(20), title: "Planning", start_at: at("16:00"), end_at: at("16:30") }],
      ms("00:00"),
      ms("23:59"),
      ms("12:00"),
    );
    expect(rows.map((row) => [row.title, row.state, row.meetingId])).toEqual([
      ["Standup", "Brief ready", v7(10)],
      ["Call with Asha", "Live", v7(11)],
      ["Review", "Ahead", null],
      ["Planning", "Ahead", null],
    ]);
  });
});

describe("the week", () => {
  it("heads each day, marks today and the days ahead, and totals what was tracked up to now", () => {
    const range = (day: string) => ({ from: Date.parse(`${day}T00:00:00.000Z`), to: Date.parse(`${day}T00:00:00.000Z`) + 86_400_000 });
    const blocks = (day: string) =>
      day === "2026-03-02"
        ? [block(1, { start_at: at("09:00"), end_at: at("11:00") }), block(2, { type: "sleep", start_at: at("00:00"), end_at: at("07:00") })]
        : [];
    const columns = weekColumns("2026-03-02", "2026-03-02", blocks, range, ms("10:00"));
    expect(columns.map((column) => [column.head, column.note, column.tracked])).toEqual([
      ["Mon 2", "Today", 3_600_000],
      ["Tue 3", "Plans only", null],
      ["Wed 4", "Plans only", null],
      ["Thu 5", "Plans only", null],
      ["Fri 6", "Plans only", null],
      ["Sat 7", "Plans only", null],
      ["Sun 8", "Plans only", null],
    ]);
    expect(weekColumns("2026-02-23", "2026-03-02", () => [], range, ms("10:00"))[0]).toMatchObject({ head: "Mon 23", note: "Feb", tracked: 0 });
  });
});

describe("a stretch in the week's lane", () => {
  // The day's midnight is 00:00 of the fixtures' date; the lane runs from its 6 AM (0 px) to midnight, 0.62 px a minute.
  const midnight = ms("00:00");
  const hour = 3_600_000;
  it.each([
    ["a morning's hour", ms("09:00"), ms("10:00"), { top: 111.6, height: 37.2 }],
    ["a night's sleep from 11 PM ends at the lane's foot", ms("23:00"), ms("23:00") + 8 * hour, { top: 632.4, height: WEEK_LANE_PX - 632.4 }],
    ["the end of a night that began the evening before starts at the lane's head", ms("00:00") - hour, ms("06:30"), { top: 0, height: 18.6 }],
    ["a stretch of the small hours leaves no mark", ms("01:30"), ms("02:00"), null],
    ["a stretch that ends at 6 AM leaves no mark", ms("05:00"), ms("06:00"), null],
    ["a stretch of a minute is still seen", ms("12:00"), ms("12:01"), { top: 223.2, height: 2 }],
  ])("%s", (_case, start, end, bar) => {
    const placed = weekBar(start, end, midnight);
    if (bar === null) expect(placed).toBeNull();
    else {
      expect(placed?.top).toBeCloseTo(bar.top, 6);
      expect(placed?.height).toBeCloseTo(bar.height, 6);
    }
  });
});

describe("the desk strip's hatched gaps", () => {
  it.each([
    ["a gap of 14 minutes stays plain", [{ from: 540, to: 600 }, { from: 614, to: 660 }], 700, true, []],
    ["a gap of 15 minutes is hatched", [{ from: 540, to: 600 }, { from: 615, to: 660 }], 700, true, [{ from: 600, to: 615 }]],
    ["overlapping blocks leave no gap, in any order", [{ from: 600, to: 700 }, { from: 540, to: 660 }], 720, true, []],
    ["after the last block, up to now, when nothing runs", [{ from: 540, to: 600 }], 640, false, [{ from: 600, to: 640 }]],
    ["nothing after the last block while something runs", [{ from: 540, to: 600 }], 640, true, []],
    ["no blocks, no gaps", [], 640, false, []],
  ])("%s", (_name, stretches, now, running, expected) => {
    expect(hatchedGaps(stretches, now, running)).toEqual(expected);
  });
});

describe("the day arc's stretches", () => {
  const clock = (at: number) => new Date(at).toISOString().slice(11, 16);
  const area = (id: string, role: "main" | "also") => ({ area_id: id, role, reason: null, origin: "auto" });
  const stretches = () =>
    dayStretches({
      blocks: [
        block(1, { title: "Deck", start_at: at("09:00"), end_at: at("11:40"), areas: [area("B", "also"), area("A", "main")] }),
        block(2, { title: "Run", start_at: at("11:00"), end_at: at("11:30") }),
        block(3, { type: "untracked", title: null, start_at: at("08:00"), end_at: at("09:00") }),
        block(4, { type: "away", title: null, start_at: at("07:00"), end_at: at("08:00") }),
        block(5, { title: "Later", start_at: at("12:00"), end_at: at("13:00") }),
      ],
      next: [{ key: "plan:p", kind: "plan", title: "Review", type: "focus", start: ms("13:00"), end: ms("14:00"), planId: "p" }],
      moments: [
        { id: "m1", at: at("09:30"), item: "Idea", text: null, deleted_at: null },
        { id: "m2", at: at("11:45"), item: "Later note", text: null, deleted_at: null },
      ] as never,
      now: ms("11:20"),
      runningId: v7(2).toUpperCase(),
      clock,
      title: (entry) => entry.title ?? "",
    });

  it("reads the blocks up to now, the plans ahead and the moments so far, each with its spoken label", () => {
    expect(stretches().map(({ kind, label, from, to }) => ({ kind, label, from: clock(from), to: clock(to) }))).toEqual([
      { kind: "done", label: "Deck, 09:00 to 11:20", from: "09:00", to: "11:20" },
      { kind: "running", label: "Run, 11:00 to now", from: "11:00", to: "11:20" },
      { kind: "plan", label: "Review, 13:00, planned", from: "13:00", to: "14:00" },
      { kind: "moment", label: "Idea, 09:30", from: "09:30", to: "09:30" },
    ]);
  });

  it("puts the main area first, gives a moment the area of its block, and shares a stretch evenly among its areas", () => {
    const [deck, , , idea] = stretches();
    expect(deck!.areas).toEqual(["a", "b"]);
    expect(idea!.areas).toEqual(["a"]);
    expect(areaShares(0, 90, deck!.areas)).toEqual([
      { from: 0, to: 45, area: "a" },
      { from: 45, to: 90, area: "b" },
    ]);
    expect(areaShares(0, 90, [])).toEqual([{ from: 0, to: 90, area: null }]);
  });
});

describe("the desk's time by area", () => {
  const MINUTE = 60_000;
  it.each([
    ["nothing logged", [], 0, []],
    ["two areas", [["work", 90 * MINUTE], ["health", 20 * MINUTE]], 110 * MINUTE, [["work", 90], ["health", 20]]],
    ["time in no area follows the areas", [["work", 30 * MINUTE]], 75 * MINUTE, [["work", 30], [null, 45]]],
    ["only time in no area", [], 40 * MINUTE, [[null, 40]]],
    ["under a minute anywhere is left out", [["work", 30_000]], 50_000, []],
  ] as const)("%s", (_, byArea, total, rows) => {
    const got = areaRows(new Map(byArea as unknown as [string, number][]), total).map(({ areaId, ms }) => [areaId, ms / MINUTE]);
    expect(got).toEqual(rows);
  });
});
