import { describe, expect, it } from "vitest";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import type { Block, Moment } from "../../client/schemas/timeline.ts";
import { at, block, lifeArea, moment, v7 } from "../../testing/fixtures/records.ts";
import {
  areaFigures,
  areaList,
  dayTotals,
  isAreaNameTaken,
  leadSentence,
  moodWord,
  newAreaName,
  rupees,
  summaryLine,
  tileValue,
  timeBar,
  todaySentence,
  type AreaFigures,
} from "./areas-model.ts";

const WORK = v7(501);
const HEALTH = v7(502);
const NOW = Date.parse(at("18:00"));
const inArea = (area: string, fields: Record<string, unknown> = {}) =>
  block({ areas: [{ area_id: area, role: "main", reason: null, origin: "manual" }], status: "confirmed", locked_fields: [], ...fields }) as Block;
const figuresOf = (blocks: Block[], moments: Moment[] = [], momentArea: (moment: Moment) => string | null = () => null) =>
  areaFigures({ blocks, moments, areaIds: [WORK, HEALTH], now: NOW, momentArea });
const figures = (fields: Partial<AreaFigures>): AreaFigures => ({
  ms: 0,
  pencilMs: 0,
  logs: 0,
  people: 0,
  money: 0,
  moneyCount: 0,
  mood: null,
  topProject: null,
  movedMs: 0,
  ai: 0,
  ...fields,
});
const noProject = () => undefined;

describe("the day's logged time", () => {
  const FROM = Date.parse(at("00:00"));
  const ten = Date.parse(at("10:00"));
  it.each([
    { case: "a block up to its end", fields: { start_at: at("08:00"), end_at: at("09:00") }, ms: 3_600_000 },
    { case: "a running block up to now", fields: { start_at: at("09:30"), end_at: at("11:00") }, ms: 1_800_000 },
    { case: "a block from last night from the day's start", fields: { start_at: "2026-03-01T23:30:00.000Z", end_at: at("00:30") }, ms: 1_800_000 },
    { case: "a phone call", fields: { type: "phone", start_at: at("09:00"), end_at: at("09:15") }, ms: 900_000 },
    { case: "sleep, counted on its own", fields: { type: "sleep", start_at: at("00:00"), end_at: at("06:40") }, ms: 0 },
    { case: "an away gap", fields: { type: "away", start_at: at("07:00"), end_at: at("07:30") }, ms: 0 },
    { case: "an untracked gap", fields: { type: "untracked", start_at: at("07:00"), end_at: at("07:30") }, ms: 0 },
    { case: "a deleted block", fields: { start_at: at("08:00"), end_at: at("09:00"), deleted_at: at("09:05") }, ms: 0 },
    { case: "a block that starts later", fields: { start_at: at("11:00"), end_at: at("12:00") }, ms: 0 },
  ])("counts $case", ({ fields, ms }) => {
    const counted = inArea(WORK, { id: v7(1), ...fields });
    expect(dayTotals([counted], FROM, ten)).toEqual({
      byArea: ms > 0 ? new Map([[WORK.toLowerCase(), ms]]) : new Map(),
      byType: ms > 0 ? new Map([[counted.type, ms]]) : new Map(),
      total: ms,
    });
    // The area figures of the Areas screens count the same time.
    expect(areaFigures({ blocks: [counted], moments: [], areaIds: [WORK], from: FROM, now: ten, momentArea: () => null }).get(WORK.toLowerCase())!.ms).toBe(ms);
  });

  it("puts a block without an area in the day's total and its type's only", () => {
    const loose = block({ id: v7(2), type: "meeting", start_at: at("08:00"), end_at: at("08:20"), areas: [] }) as Block;
    expect(dayTotals([loose, inArea(HEALTH, { id: v7(3), start_at: at("07:00"), end_at: at("07:40") })], FROM, ten)).toEqual({
      byArea: new Map([[HEALTH.toLowerCase(), 40 * 60_000]]),
      byType: new Map([
        ["meeting", 20 * 60_000],
        ["focus", 40 * 60_000],
      ]),
      total: 60 * 60_000,
    });
  });
});

describe("figures per area", () => {
  it("counts time up to now, guessed time, movement, people and the top project", () => {
    const result = figuresOf([
      inArea(WORK, { id: v7(1), start_at: at("09:00"), end_at: at("10:00"), project_id: v7(90), people_ids: [v7(70)] }),
      inArea(WORK, { id: v7(2), start_at: at("10:00"), end_at: at("12:00"), project_id: v7(91), status: "suggested", people_ids: [v7(70).toUpperCase(), v7(71)] }),
      inArea(WORK, { id: v7(3), start_at: at("17:30"), end_at: at("19:00") }),
      inArea(HEALTH, { id: v7(4), start_at: at("07:00"), end_at: at("07:45"), log: { type: "running", type_by: "user", amount: null, tags: [] } }),
      inArea(HEALTH, { id: v7(5), type: "sleep", start_at: at("00:00"), end_at: at("06:00") }),
      inArea(WORK, { id: v7(6), start_at: at("19:00"), end_at: at("20:00") }),
      inArea(WORK, { id: v7(7), start_at: at("13:00"), end_at: at("14:00"), status: "suggested", locked_fields: ["title"] }),
    ]);
    expect(result.get(WORK.toLowerCase())).toMatchObject({ ms: 4.5 * 3_600_000, pencilMs: 2 * 3_600_000, logs: 4, people: 2, topProject: v7(91) });
    expect(result.get(HEALTH.toLowerCase())).toMatchObject({ ms: 45 * 60_000, movedMs: 45 * 60_000, logs: 1 });
  });

  it("takes money and mood from blocks and moments of the area", () => {
    const spent = { type: "food", type_by: "user", amount: { value: 1200.4, unit: "INR", by: "user" }, tags: [] };
    const result = figuresOf(
      [inArea(WORK, { log: spent, start_at: at("09:00"), end_at: at("09:10") })],
      [
        moment({ id: v7(30), kind: "note", text: "I felt calm.", log: { type: "mood", type_by: "user", amount: null, tags: [] } }) as Moment,
        moment({ id: v7(31), kind: "note", amount: 300, unit: "inr", at: at("12:00") }) as Moment,
        moment({ id: v7(32), kind: "note", at: at("19:00") }) as Moment,
      ],
      () => WORK,
    );
    expect(result.get(WORK.toLowerCase())).toMatchObject({ money: 1500.4, moneyCount: 2, mood: "calm", logs: 3 });
  });

  it.each([
    ["Feeling tired!", "tired"],
    ["  I FEEL great...", "great"],
    ["felt off", "off"],
    ["Happy", "happy"],
  ])("the mood %j reads %j", (text, word) => {
    expect(moodWord(text)).toBe(word);
  });
});

describe("words of an area", () => {
  it.each([
    [{ key: "work", off: false }, { logs: 11 }, "11 logs today"],
    [{ key: "work", off: false }, { logs: 9 }, "Nine logs today"],
    [{ key: "work", off: false }, { logs: 1 }, "One log today"],
    [{ key: "work", off: false }, { logs: 3, topProject: "p" }, "Mostly Atlas"],
    [{ key: "work", off: true }, { logs: 3 }, "Off"],
    [{ key: "health", off: false }, { logs: 0 }, "Nothing yet today"],
    [{ key: "health", off: false }, { logs: 2, movedMs: 1 }, "Moving today"],
    [{ key: "relationships", off: false }, { logs: 2, people: 1 }, "With one person"],
    [{ key: "relationships", off: false }, { logs: 2, people: 3 }, "With three people"],
    [{ key: "finance", off: false }, { logs: 4, moneyCount: 1 }, "One spend today"],
    [{ key: "knowledge", off: false }, { logs: 2, ai: 2 }, "All with AI"],
    [{ key: "knowledge", off: false }, { logs: 3, ai: 1 }, "One with AI"],
    [{ key: "knowledge", off: false }, { logs: 3 }, "Things you took in today"],
    [{ key: "private", off: false }, { logs: 2 }, "Two notes today"],
    [{ key: "misc", off: false }, { logs: 1 }, "One loose end"],
  ])("%o with %o reads %j", (area, fields, line) => {
    expect(summaryLine(area, figures(fields), "day", (id) => (id === "p" ? "Atlas" : undefined))).toBe(line);
  });

  it("a week says this week", () => {
    expect(summaryLine({ key: null, off: false }, figures({ logs: 2 }), "week", noProject)).toBe("Two logs this week");
  });

  it.each([
    [{ key: "finance", off: false }, { logs: 2, moneyCount: 2, money: 120000 }, "₹1,20,000"],
    [{ key: "knowledge", off: false }, { logs: 1 }, "1 thing"],
    [{ key: "private", off: false }, { logs: 1, mood: "calm", ms: 60_000 }, "Calm"],
    [{ key: "work", off: false }, { logs: 2, ms: 7_200_000 }, "2 h"],
    [{ key: "work", off: false }, { logs: 2 }, "2 logs"],
    [{ key: "work", off: false }, { logs: 0 }, null],
  ])("the tile of %o with %o shows %j", (area, fields, value) => {
    expect(tileValue(area, figures(fields))).toBe(value);
  });

  it.each([
    [{ key: "finance", off: false }, { logs: 1, moneyCount: 1, money: 1200 }, ["₹1,200", " spent today."]],
    [{ key: "private", off: false }, { logs: 1, mood: "calm" }, ["calm", ", you said you felt."]],
    [{ key: "work", off: false }, { logs: 3, ms: 3_600_000 }, ["1 h", " today, in three logs."]],
    [{ key: "work", off: false }, { logs: 1 }, ["One log", " today."]],
  ])("today's sentence of %o with %o", (area, fields, sentence) => {
    expect(todaySentence(area, figures(fields), noProject)).toEqual(sentence);
  });
});

describe("the lead sentence", () => {
  const areas = [
    { id: WORK, key: "work", name: "Work", off: false },
    { id: HEALTH, key: "health", name: "Health", off: false },
  ];
  it("a week of only guessed time still names the area with the most and says what is guessed", () => {
    const byArea = new Map([
      [WORK.toLowerCase(), figures({ logs: 2, ms: 7_200_000, pencilMs: 7_200_000 })],
      [HEALTH.toLowerCase(), figures({ logs: 1, ms: 1_800_000, pencilMs: 1_800_000 })],
    ]);
    expect(leadSentence(areas, byArea, "week", false)).toEqual({
      lead: "This week so far,",
      main: "Work took the most.",
      sub: "2 h of your 2 h 30 m. 2 h 30 m is QUV's guess.",
    });
  });

  it.each([
    ["nothing logged on a past day", areas, "day", true, { lead: "That day,", main: "nothing logged yet." }],
    ["every area off", areas.map((area) => ({ ...area, off: true })), "week", false, { lead: "Seven areas.", main: "Turn on the ones you want." }],
  ] as const)("%s", (_case, list, period, past, expected) => {
    expect(leadSentence(list, new Map(), period, past)).toMatchObject(expected);
  });
});

describe("areas and new names", () => {
  it("lists the default areas in their order, then the user's own by name", () => {
    const list = areaList([
      lifeArea({ id: v7(1), key: null, name: "Family" }) as LifeArea,
      lifeArea({ id: v7(2), key: "misc", name: "Miscellaneous" }) as LifeArea,
      lifeArea({ id: v7(3), key: null, name: "Admin", archived: true }) as LifeArea,
      lifeArea({ id: v7(4), key: "health", name: "Health" }) as LifeArea,
    ]);
    expect(list.map((entry) => [entry.name, entry.off, entry.canTurnOff])).toEqual([
      ["Health", false, false],
      ["Miscellaneous", false, true],
      ["Admin", true, true],
      ["Family", false, true],
    ]);
  });

  it("a 30-character name is cut to 24 before it is checked against the areas", () => {
    const name = newAreaName("  side   projects and other  small things ");
    expect(name).toBe("Side projects and other");
    expect(isAreaNameTaken(name, [{ name: " side projects and other " }])).toBe(true);
  });

  it.each([
    [0, "₹0"],
    [999.5, "₹1,000"],
    [1200, "₹1,200"],
    [120000, "₹1,20,000"],
    [12345678, "₹1,23,45,678"],
  ])("%s rupees read %s", (amount, text) => {
    expect(rupees(amount)).toBe(text);
  });

  it.each([
    ["more than every one of the last weeks", 9, 5, [4, 6, 7, 8], "More than any of your last 4 weeks"],
    ["less than every one", 1, 5, [4, 6, 7, 8], "Less than any of your last 4 weeks"],
    ["between", 5, 5, [4, 6, 7, 8], "Your usual by now: about 5 h"],
    ["without a usual", 5, null, [], "No usual yet"],
  ])("the time bar %s", (_case, hours, usual, weeks, sub) => {
    const h = 3_600_000;
    const bar = timeBar(hours * h, usual === null ? null : usual * h, weeks.map((week) => week * h));
    expect(bar.sub).toBe(sub);
    expect(bar.fill).toBeLessThanOrEqual(1);
  });
});
