import { describe, expect, it } from "vitest";
import { readDayInsights, readWeek, stretchWhen } from "./figures.ts";
import { amountWords, compareLine, countCardRows, countSheetTexts, dayCountRows, focusRows, healthCards, numbersCards, numbersHeader, rangeStrip } from "./numbers.ts";
import { duration, type Names } from "./texts.ts";

const H = 3_600_000;
const M = 60_000;
const names: Names = { area: () => undefined, project: (id) => (id === "p1" ? "Alpha" : undefined), person: (id) => (id === "u1" ? "Ilse" : undefined), group: () => undefined };
const ZONE = "Asia/Kolkata";

describe("comparing a week with the last 4", () => {
  it.each([
    [12, { lo: 2, hi: 5 }, "count", "More than any of your last 4 weeks (2 to 5)."],
    [1, { lo: 2, hi: 5 }, "count", "Fewer than any of your last 4 weeks (2 to 5)."],
    [1, { lo: 2, hi: 5 }, "amount", "Less than any of your last 4 weeks (2 to 5)."],
    [9, { lo: 2, hi: 5 }, "length", "Longer than any of your last 4 weeks (2 to 5)."],
    [1, { lo: 2, hi: 5 }, "time", "Earlier than any of your last 4 weeks (2 to 5)."],
    // On either edge the week is inside the range, not outside it.
    [5, { lo: 2, hi: 5 }, "count", "Your last 4 weeks: 2 to 5."],
    [2, { lo: 2, hi: 2 }, "count", "Your last 4 weeks: 2."],
  ] as const)("%s against %j as a %s", (value, range, measure, line) => {
    expect(compareLine(value, range, measure, String)).toBe(line);
  });

  it("the strip's scale runs to 1.14 × the largest of value, range top and guideline", () => {
    const strip = rangeStrip(40 * H, { lo: 30 * H, hi: 50 * H }, 55 * H, (ms) => duration(ms), true);
    const scale = 55 * 1.14;
    expect(strip.guide).toBeCloseTo(55 / scale);
    expect(strip.band!.from).toBeCloseTo(30 / scale);
    expect(strip.value.from).toBe(strip.value.to);
    expect(strip.label).toBe("This week 40 h; your last 4 weeks 30 h to 50 h; the guideline 55 h");
    const span = rangeStrip({ lo: 2, hi: 4 }, null, null, String, false);
    expect(span.value.to - span.value.from).toBeCloseTo(2 / (4 * 1.14));
    expect(span.label).toBe("Last week 2 to 4");
  });
});

describe("the week in numbers", () => {
  const week = readWeek({
    areas: [],
    history_days: 12,
    so_far: true,
    numbers: {
      work: { ms: 60 * H, range: { lo: 40 * H, hi: 50 * H }, pencil_ms: 2 * H },
      meetings: { share: 0.25, usual_share: 0.2, longest_free_ms: 3 * H, range: { lo: 0.1, hi: 0.3 } },
      evenings: { count: 2, range: { lo: 0, hi: 1 }, after_minute: 19 * 60, usual_end_minute: 18 * 60 + 30 },
      calls: { count: 3, ms: 90 * M, top_person_id: "u1", range: "not a range" },
      projects: [{ project_id: "p1", ms: 0, range: { lo: 1, hi: 2 } }, { ms: 5 }],
      plans: "nothing",
    },
  });

  it("before 4 weeks of days the note stands in for the band, and no row compares", () => {
    const header = numbersHeader(week, "2–8 Mar");
    expect(header.noUsual).toBe("No usual yet: 12 of 28 days. QUV calls something unusual only against your own last 4 weeks.");
    const rows = numbersCards(week.numbers!, names, true, false).flatMap((card) => card.rows);
    expect(rows.some((row) => row.subs.some((line) => line.includes("last 4 weeks (")))).toBe(false);
    // Work keeps its guideline on the strip even without a band.
    expect(rows.find((row) => row.key === "work")!.strip!.band).toBeNull();
  });

  it("with 4 weeks, rows read their figure, lines and comparison", () => {
    const cards = numbersCards(week.numbers!, names, true, true);
    expect(cards.map((card) => card.title)).toEqual(["Work", "People and projects"]);
    const rows = Object.fromEntries(cards.flatMap((card) => card.rows).map((row) => [row.key, row]));
    expect(rows.work).toMatchObject({
      value: "60 h",
      guide: "55 h a week: the line WHO and the ILO studied.",
      subs: ["2 h of it QUV guessed as Work, in pencil.", "More than any of your last 4 weeks (40 h to 50 h)."],
    });
    expect(rows.evenings).toMatchObject({ label: "Evenings after 7:00 PM", subs: ["Your usual end, about 6:30 PM, is learned from your days.", "More than any of your last 4 weeks (0 to 1)."] });
    expect(rows.meetings).toMatchObject({ value: "25% of work", subs: ["Usually 20%.", "Longest stretch without one on a workday: 3 h.", "Your last 4 weeks: 10% to 30%."] });
    expect(rows["project-p1"]).toMatchObject({ label: "Alpha", value: "None", opens: { kind: "project", id: "p1" } });
    // A range that does not read leaves the row without a comparison.
    expect(rows.calls).toMatchObject({ value: "3 calls", subs: ["1 h 30 m in all. Most with Ilse."] });
  });
});

describe("what the user counts", () => {
  it.each([
    ["caffeine", 1, "1 cup"],
    ["caffeine", { lo: 2, hi: 3 }, "2 to 3 cups"],
    ["smoke", 0.5, "0.5 cigarettes and bidis"],
    ["chew", 1, "1 pinch or pouch"],
    ["alcohol", { lo: 1, hi: 2.25 }, "1 to 2.3 standard drinks"],
    ["water", 0, "None"],
    ["kombucha", 2, "2"],
  ] as const)("%s %j reads %s", (item, amount, words) => {
    expect(amountWords(item, amount)).toBe(words);
  });

  it("the day's rows tell times, mg and the usual, and name what is on but not logged", () => {
    const at = (clock: string) => new Date(Date.parse(`2026-03-04T${clock}:00+05:30`)).toISOString();
    const day = readDayInsights({
      counts: [
        { item: "caffeine", amount: 2, first_at: at("08:00"), last_at: at("15:10"), mg: { lo: 64, hi: 236 }, usual: { lo: 2, hi: 3 } },
        { item: "water", amount: 1, first_at: at("09:00"), last_at: at("09:00") },
        { item: "smoke", amount: 0 },
        { amount: 3 },
      ],
      not_logged: ["alcohol", "chew"],
      workouts: { ms: 160 * M, count: 2 },
    });
    const { rows, notLogged } = dayCountRows(day.health, ZONE);
    expect(rows.map((row) => [row.label, row.value, ...row.subs])).toEqual([
      ["Chai and coffee", "2 cups", "First at 8:00 AM, last at 3:10 PM.", "About 60 to 240 mg so far.", "Your last 4 weeks: 2 to 3 cups a day."],
      ["Water", "1 glass", "At 9:00 AM"],
      ["Smoking", "None"],
      ["Workouts this week", "2 h 40 m", "2 workouts from Health Connect."],
    ]);
    expect(rows.at(-1)!.guide).toBe("150 min a week: the WHO’s guideline for adults. Reached.");
    expect(notLogged).toBe("Nothing logged yet today: Drinks and Chewed tobacco.");
  });

  it("patterns gather days until both sides have enough, then tell the difference", () => {
    const health = readWeek({
      health: {
        patterns: [
          { kind: "caffeine", need: 5, with_days: 7, without_days: 2 },
          { kind: "alcohol", need: 5, with_days: 6, without_days: 6, diff_ms: -40 * M, lo_ms: -55 * M, hi_ms: -20 * M },
          { kind: "coffee", need: 5 },
        ],
        before_smoke: { need: 5, days: 6, n: 10, after_caffeine: 4, after_meeting: 2, at_break: 5, nothing: 3 },
      },
    }).health!;
    const rows = healthCards(health, true, true).flatMap((card) => card.rows);
    expect(rows[0]).toMatchObject({
      value: "5 of 5 days",
      progress: 1,
      subs: ["QUV says something once there are 5 workdays with chai or coffee after 4 PM and 5 without. Without: 2 of 5."],
    });
    expect(rows[1]).toMatchObject({ value: "40 min shorter", subs: ["On 6 days with it than on 6 without (20 min to 55 min). Could be chance."] });
    expect(rows[2]!.bars!.map((bar) => [bar.label, bar.fill])).toEqual([
      ["After chai or coffee", 0.4],
      ["After a meeting", 0.2],
      ["At a break", 0.5],
    ]);
  });

  it("the count sheet tells a gap, a said none and an amount apart", () => {
    const count = readWeek({
      health: {
        counts: [
          {
            item: "alcohol",
            figure: { lo: 3, hi: 5 },
            kinds: [{ name: "Large peg", amount: { lo: 2, hi: 4 } }],
            daily: [
              { date: "2026-03-02", amount: null },
              { date: "2026-03-03", amount: 0, none: true },
              { date: "2026-03-04", amount: { lo: 1, hi: 2 } },
            ],
          },
        ],
      },
    }).health!.counts[0]!;
    const texts = countSheetTexts(count, false, "2–8 Mar");
    expect(texts).toMatchObject({ title: "Drinks", sub: "Last week, 2–8 Mar", figureLabel: "Standard drinks", figure: "3 to 5 standard drinks" });
    expect(texts.days.map((day) => day.text)).toEqual(["Nothing logged", "None, you said", "1 to 2 standard drinks"]);
    expect(texts.kinds).toEqual([{ name: "Large peg", text: "2 to 4 standard drinks" }]);
  });
});

describe("focus and meetings", () => {
  it.each([
    [{ type: "meeting", app: null }, " Right after it: a meeting."],
    [{ type: "untracked", app: "Slack" }, " Right after it: Slack."],
    [{ type: "sleep" }, " Right after it: sleep."],
    [null, ""],
  ])("a longest focus broken off by %j", (broken, tail) => {
    const week = readWeek({
      focus: { focus_ms: 5 * H, focus_usual_ms: 4 * H, longest: { ms: 2 * H, title: "Report", start_at: "2026-03-03T04:00:00.000Z", broken_by: broken }, workdays: 3 },
    });
    const rows = focusRows(week.focus!, true, ZONE);
    expect(rows[0]!.subs).toEqual(["usually about 4 h by now"]);
    expect(rows.find((row) => row.key === "longest")!.subs).toEqual([`Report, Tuesday from 9:30 AM.${tail}`]);
    expect(rows.find((row) => row.key === "start")!.subs).toEqual(["QUV can tell once you've had 6 workdays."]);
  });
});

describe("the health side card", () => {
  const day = readDayInsights({
    counts: [
      { item: "caffeine", amount: 2, mg: { lo: 64, hi: 236 } },
      { item: "smoke", amount: 1, nicotine_mg: { lo: 1, hi: 2 } },
    ],
    calories: { range: { lo: 1204, hi: 1496 }, logs: 1 },
  }).health;
  const week = readWeek({ health: { counts: [{ item: "caffeine", figure: 2.5 }, { item: "water", figure: null }] } }).health;

  it("today: amounts in words, with mg as QUV's estimate, calories, and the cut-off when caffeine is counted", () => {
    expect(countCardRows(day, week, "day", { on: true, minute: 840 }).map((row) => [row.name, row.value, row.estimate])).toEqual([
      ["Chai and coffee", "2 cups · ≈ 60 to 240 mg caffeine", true],
      ["Smoking", "1 cigarette or bidi · ≈ 1 to 2 mg nicotine", true],
      ["Calories", "≈ 1200 to 1500 kcal from 1 log", true],
      ["Cut-off time", "2:00 PM", false],
    ]);
  });

  it("the week's figure replaces today's, and an item with nothing logged all week and nothing today is left out", () => {
    const rows = countCardRows(day, week, "week", { on: false, minute: 840 });
    expect(rows.slice(0, 2).map((row) => row.value)).toEqual(["This week: 2.5 cups a day", "1 cigarette or bidi · ≈ 1 to 2 mg nicotine"]);
    expect(rows.some((row) => row.name === "Water" || row.name === "Cut-off time")).toBe(false);
  });
});

describe("when a stretch in pencil ran", () => {
  const ist = (day: string, clock: string) => new Date(Date.parse(`${day}T${clock}:00+05:30`)).toISOString();
  const NOW = Date.parse(ist("2026-03-04", "10:00"));
  it.each([
    [ist("2026-03-04", "09:00"), ist("2026-03-04", "09:30"), "Today, 9:00 – 9:30 AM"],
    [ist("2026-03-04", "09:30"), ist("2026-03-04", "11:00"), "Today, 9:30 AM – now"],
    [ist("2026-03-03", "23:30"), ist("2026-03-04", "00:30"), "Yesterday, 11:30 PM – 12:30 AM"],
    [ist("2026-03-01", "14:00"), ist("2026-03-01", "15:00"), "Sun 1 Mar, 2:00 – 3:00 PM"],
  ])("%s to %s reads %s", (start_at, end_at, when) => {
    expect(stretchWhen({ start_at, end_at }, NOW, ZONE)).toBe(when);
  });
});
