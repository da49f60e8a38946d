import { describe, expect, it } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import { reasonLine } from "../areas/reason-line.ts";
import { readReview, type Insight } from "./review.ts";
import { cardTexts, countRange, duration, evidenceView, hourMark, minuteClock, newAreaTexts, notNowLine, triedLine, type Names } from "./texts.ts";

const ZONE = "Asia/Kolkata";
// Wednesday 8 January 2025, 10:00 in Kolkata.
const NOW = Date.parse("2025-01-08T10:00:00+05:30");
const names: Names = {
  area: (id) => ({ a1: "Work", a2: "Health" })[id?.toLowerCase() ?? ""],
  project: (id) => ({ p1: "Alpha" })[id?.toLowerCase() ?? ""],
  person: (id) => ({ u1: "Asha" })[id?.toLowerCase() ?? ""],
  group: (id) => ({ g1: "Family" })[id?.toLowerCase() ?? ""],
};
const context = { names, zone: ZONE, now: NOW };

const finding = (kind: string, facts: unknown, extra: Partial<Insight> = {}): Insight => ({
  id: "i1",
  kind,
  status: "open",
  facts,
  sure: { hits: 4, of: 5, unit: "days" },
  evidence: [],
  try: null,
  plan_item_id: null,
  area_id: null,
  answered_at: null,
  ...extra,
});
const local = (clock: string, date = "2025-01-08") => new Date(Date.parse(`${date}T${clock}:00+05:30`)).toISOString();
const tryAt = (start: string, end: string, title = "Focus") => ({ title, type: "focus", start_at: start, end_at: end });

describe("text forms", () => {
  it.each([
    [45 * 60_000, false, "45 m"],
    [2 * 3_600_000, false, "2 h"],
    [(2 * 60 + 5) * 60_000, false, "2 h 5 m"],
    [(2 * 60 + 5) * 60_000, true, "2 h 5 min"],
    [29_999, false, "0 m"],
    [30_000, false, "1 m"],
  ])("duration %d (min %s) reads %s", (ms, min, text) => expect(duration(ms, min)).toBe(text));

  it.each([
    [0, "12:00 AM"],
    [725, "12:05 PM"],
    [21 * 60 + 5, "9:05 PM"],
    [1440 + 60, "1:00 AM"],
  ])("minute %d reads %s", (minute, text) => expect(minuteClock(minute)).toBe(text));

  it("an hour mark of 24 reads 12 AM", () => expect([hourMark(9), hourMark(12), hourMark(24)]).toEqual(["9 AM", "12 PM", "12 AM"]));

  it.each([
    [3, 3, "3"],
    [3, 4, "3 or 4"],
    [2, 5, "2 to 5"],
  ])("a count range %d–%d reads %s", (lo, hi, text) => expect(countRange({ lo, hi })).toBe(text));
});

describe("card texts", () => {
  it.each([
    [0, "Slack came up during 4 of your focus stretches last week."],
    [2, "Slack came up during 4 of your focus stretches last week, 2 in their first 10 minutes."],
    [3, "Slack came up during 4 of your focus stretches last week, most in their first 10 minutes."],
    [4, "Slack came up during 4 of your focus stretches last week, all in their first 10 minutes."],
  ])("focus breaks with %d early of 4", (early, say) => {
    const texts = cardTexts(finding("focus_breaks", { app: "Slack", early, usual: 0.4 }, { sure: { hits: 4, of: 9, unit: "stretches" } }), context)!;
    expect(texts.say).toBe(say);
    expect(texts.sure).toMatch(/^4 of 9 stretches.* Most weeks it doesn't\.$/);
  });

  it("a late-evening range reads as counts", () => {
    const facts = (lo: number, hi: number) => ({ late: 1, range: { lo, hi }, late_after_minute: 1290, usual_end_minute: null });
    expect(cardTexts(finding("late_evenings", facts(3, 4)), context)!.say).toBe(
      "You worked after 9:30 PM on 1 evening last week; your last 4 weeks had 3 or 4.",
    );
  });

  it("a try reads tomorrow for tomorrow, and the weekday for later today or later this week", () => {
    const say = (start: string) =>
      cardTexts(finding("late_evenings", { late: 4, range: { lo: 0, hi: 1 }, late_after_minute: 1260, usual_end_minute: 1110 }, { try: tryAt(start, start) }), context)!.try;
    expect(say(local("18:30", "2025-01-09"))).toBe("A “Wrap up” reminder, tomorrow at 6:30 PM?");
    expect(say(local("18:30"))).toBe("A “Wrap up” reminder, Wednesday at 6:30 PM?");
    expect(say(local("09:00", "2025-01-10"))).toBe("A “Wrap up” reminder, Friday at 9:00 AM?");
  });

  it("focus start names the meetings of the first conflict's day and how the late days went", () => {
    const facts = {
      before_minute: 600,
      usual_start_minute: 560,
      late_ratio: 0.5,
      conflicts: [
        { start_at: local("09:30", "2025-01-14"), end_at: local("10:00", "2025-01-14") },
        { start_at: local("11:00", "2025-01-14"), end_at: local("11:30", "2025-01-14") },
        { start_at: local("14:00", "2025-01-14"), end_at: local("14:30", "2025-01-14") },
        { start_at: local("09:00", "2025-01-15"), end_at: local("09:30", "2025-01-15") },
      ],
    };
    const texts = cardTexts(finding("focus_start", facts, { try: tryAt(local("09:00", "2025-01-09"), local("11:00", "2025-01-09")) }), context)!;
    expect(texts.say).toBe("Your best focus starts before 10:00 AM. Tuesday has meetings at 9:30 AM, 11:00 AM and 2:00 PM.");
    expect(texts.note).toBe("Each bar is that day's longest focus. On the 1 day it began later, it was about half as long.");
    expect(texts.try).toBe("Keep your best hours for focus? QUV can plan 2 h of focus, tomorrow at 9:00 AM.");
  });

  it("durations of said-versus-actual and night findings end in min", () => {
    expect(cardTexts(finding("said_actual", { said_ms: 45 * 60_000, avg_ms: 65 * 60_000, over: 3, of: 5 }), context)!.say).toBe(
      "Your “for 45 min” stretches ran 1 h 5 min on average last week; 3 of 5 ran over.",
    );
    const night = { diff_ms: -40 * 60_000, lo_ms: -70 * 60_000, hi_ms: -10 * 60_000, with_days: 1, without_days: 6, sure_word: "likely", also_late_days: 1 };
    const texts = cardTexts(finding("alcohol_night", night), context)!;
    expect(texts.say).toBe("On 1 day with a drink, your phone-free night was 40 min shorter (10 min to 1 h 10 min) than on 6 days you said none. Could be chance.");
    expect(texts.sure).toBe("Likely, not sure yet: it needs to hold on later days too. 1 of those 1 days also had work late in the evening.");
  });

  it("counted items read their amounts and units; drinks in whole numbers", () => {
    expect(cardTexts(finding("count_range", { item: "alcohol", figure: { lo: 6.4, hi: 9.6 }, range: { lo: 1, hi: 3 }, outside: "more" }), context)!.say).toBe(
      "Drinks: 6 to 10 standard drinks last week, more than any of your last 4 weeks (1 – 3).",
    );
    expect(cardTexts(finding("count_range", { item: "caffeine", figure: 1.25, range: { lo: 2, hi: 2.04 }, outside: "less" }), context)!.say).toBe(
      "Chai and coffee: 1.3 cups a day last week, fewer than any of your last 4 weeks (2).",
    );
  });

  it("names fall back when the catalogue does not know them", () => {
    const texts = cardTexts(finding("project_time", { project_id: "p9", ms: 7_200_000, range: { lo: 600_000, hi: 3_600_000 }, outside: "more" }), context)!;
    expect(texts.say).toBe("A project took 2 h last week, more than any of your last 4 weeks (10 m – 1 h).");
  });

  it.each([
    ["facts of the wrong shape", finding("work_hours", { ms: "many" })],
    ["no facts", finding("meeting_share", null)],
    ["a kind this build does not know", finding("mystery", {})],
    ["the new-area proposal", finding("new_area", { theme: { by: "keyword", key: "garden", label: "Garden" }, ms: 1, area_id: null })],
  ])("%s has no card", (_name, insight) => expect(cardTexts(insight, context)).toBeNull());
});

describe("answered lines", () => {
  it("a dismissed finding of the week of Monday 6 January 2025 comes back after Mon 10 Feb", () => {
    expect(notNowLine("meeting_share", "2025-01-06")).toBe("Not now. Time in meetings won't come up again before Mon 10 Feb.");
    expect(notNowLine("something_new", "2025-01-06")).toBe("Not now. This won't come up again before Mon 10 Feb.");
  });

  it.each([
    ["phone_free_nights", "Set: “Phone away”, tomorrow at 10:30 PM."],
    ["meeting_share", "Planned for tomorrow, 10:30 PM: “Phone away”."],
  ])("the tried line of %s", (kind, line) => {
    const start = local("22:30", "2025-01-09");
    expect(triedLine(finding(kind, {}, { status: "tried", try: tryAt(start, start, "Phone away") }), context)).toBe(line);
  });
});

describe("the new-area proposal", () => {
  const proposal = (areaId: string | null, hits: number, of: number) =>
    finding("new_area", { theme: { by: "keyword", key: "garden", label: "Garden" }, ms: 5_400_000, area_id: areaId }, { sure: { hits, of, unit: "stretches" } });

  it.each([
    [null, 0, 3, "3 stretches, none confirmed yet.", "Keep them where they are"],
    ["a2", 1, 1, "1 stretch, all in Health now.", "Keep in Health"],
    ["a2", 2, 5, "5 stretches, 2 in Health now.", "Keep in Health"],
    ["a9", 2, 5, "5 stretches, 2 in its area now.", "Keep in its area"],
  ])("in area %s with %d of %d", (areaId, hits, of, sure, keep) => {
    const texts = newAreaTexts(proposal(areaId, hits, of), names)!;
    expect(texts.say).toBe("Make a new area, Garden, for these 1 h 30 m over two weeks?");
    expect([texts.sure, texts.create, texts.keep]).toEqual([sure, "Create Garden", keep]);
  });
});

describe("evidence", () => {
  it("weekly rows read Last week for the last date and the week's Monday for the others", () => {
    const rows = ["2024-12-09", "2024-12-30", "2025-01-06"].map((date) => ({ date, ms: 3_600_000 * 50, hit: date === "2025-01-06" }));
    const insight = readReview({
      insights: [{ id: "i1", kind: "work_hours", status: "open", facts: null, sure: { hits: 1, of: 4, unit: "weeks" }, evidence: rows }],
    }).insights[0]!;
    expect(evidenceView(insight, context).rows.map((row) => [row.day, row.value, row.hit, row.label])).toEqual([
      ["Wk of 9 Dec", "50 h", false, "Wk of 9 Dec: 50 h"],
      ["Wk of 30 Dec", "50 h", false, "Wk of 30 Dec: 50 h"],
      ["Last week", "50 h", true, "Last week: 50 h"],
    ]);
  });

  it("focus bars sit on an axis that stretches to hold the earliest start and latest end", () => {
    const insight = finding(
      "focus_start",
      { before_minute: 600, usual_start_minute: null, late_ratio: null, conflicts: [] },
      {
        evidence: [
          { date: "2025-01-06", block_id: null, start_at: local("07:30", "2025-01-06"), ms: 60 * 60_000, title: null, after_ms: null, hit: true },
          { date: "2025-01-07", block_id: null, start_at: local("17:00", "2025-01-07"), ms: 150 * 60_000, title: null, after_ms: null, hit: false },
        ],
      },
    );
    const view = evidenceView(insight, context);
    // 7 AM to 8 PM: 13 hours.
    expect(view.axis).toMatchObject({ firstHour: 7, lastHour: 20, marker: { label: "10 AM" }, endLabel: "8 PM" });
    expect(view.axis!.marker.at).toBeCloseTo(3 / 13);
    expect(view.rows[0]!.bar!.from).toBeCloseTo(0.5 / 13);
    expect(view.rows[0]!.bar!.width).toBeCloseTo(1 / 13);
    expect(view.rows[1]!.label).toBe("Tue 7 Jan: from 5:00 PM, 2 h 30 m");
  });

  it("a night finding's note counts the days shown", () => {
    const night = { diff_ms: 1, lo_ms: 1, hi_ms: 1, with_days: 5, without_days: 5, sure_word: "sure", also_late_days: 0 };
    const evidence = [true, false].map((hit, index) => ({ date: `2025-01-0${index + 1}`, block_id: null, start_at: null, ms: 7 * 3_600_000, title: null, after_ms: null, hit }));
    const view = evidenceView(finding("caffeine_night", night, { evidence }), context);
    expect(view.rows.map((row) => row.label)).toEqual(["Wed 1 Jan: with, 7 h", "Thu 2 Jan: without, 7 h"]);
    expect(view.note).toContain("; 2 days in all.");
  });
});

describe("the reason line of a block's area", () => {
  const of = (origin: string, reason: string | null, extra: Partial<Block> = {}) =>
    ({ type: "focus", project_id: "p1", people_ids: ["u1", "u9"], voice_log_id: null, areas: [{ area_id: "A1", role: "main", origin, reason }], ...extra }) as Block;

  it.each([
    [of("manual", null), "Work", "as you picked.", false],
    [of("voice", null), "Work", "because you said so.", false],
    [of("rule", "quv:rule:0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"), "Work", "by one of your rules.", false],
    [of("project", null), "Work", "because Alpha is a work project.", false],
    [of("people", null), "Work", "because it was with Asha, someone.", false],
    [of("rule", "quv:type", { type: "meeting" }), "Work", "because it's a meeting.", false],
    [of("rule", "quv:guess:project", { project_id: "p7" }), "Work?", "Probably a project.", true],
    [of("rule", "quv:guess:app:Figma"), "Work?", "Mostly Figma.", true],
    [of("rule", "quv:guess:type", { type: "personal" }), "Work?", "Your own time.", true],
    [of("manual", null, { areas: [{ area_id: "zz", role: "main", origin: "manual", reason: null }] as Block["areas"] }), "Its area", "as you picked.", false],
  ])("%#", (block, lead, rest, pencil) => expect(reasonLine(block, names)).toEqual({ lead, rest, pencil }));

  it("a block without a main area has no line", () => {
    expect(reasonLine(of("manual", null, { areas: [] }), names)).toBeNull();
  });
});
