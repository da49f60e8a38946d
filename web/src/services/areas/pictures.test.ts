import { describe, expect, it } from "vitest";
import type { Block, Moment, PlanItem } from "../../client/schemas/timeline.ts";
import { block, moment, planItem, v7 } from "../../testing/fixtures/records.ts";
import { initialsOf as initials } from "../../lib/labels.ts";
import { blockAreaId } from "./areas-model.ts";
import { clockHeight, coins, deskClock, hourBars, peopleDiscs, pictureLogs, sleepEdges, usualBedText, weekBars, workNumbers, xOf, type PictureLog } from "./pictures.ts";

const DAY = Date.parse("2026-03-04T00:00:00.000Z");
const at = (clock: string) => new Date(Date.parse(`2026-03-04T${clock}:00.000Z`)).toISOString();
const AREA = v7(500);
const PROJECT = v7(600);
const inArea = [{ area_id: AREA, role: "main", origin: "manual", reason: null }];

const input = (blocks: unknown[], plans: unknown[] = [], moments: unknown[] = [], withPlans = false) => ({
  blocks: blocks as Block[],
  moments: moments as Moment[],
  plans: plans as PlanItem[],
  dayFrom: DAY,
  now: Date.parse(at("10:30")),
  areaId: AREA,
  momentArea: () => AREA.toLowerCase(),
  blockArea: blockAreaId,
  projects: [{ id: PROJECT, area_id: AREA }],
  withPlans,
});

const log = (start: number, end: number, extra: Partial<PictureLog> = {}): PictureLog => ({
  id: `${start}-${end}`,
  kind: "block",
  start,
  end,
  state: "ink",
  title: "x",
  type: "focus",
  money: null,
  people: [],
  mood: null,
  ...extra,
});

describe("the logs of an area's picture", () => {
  const running = block({ id: v7(1), start_at: at("09:00"), end_at: at("12:00"), areas: inArea });
  const later = block({ id: v7(2), start_at: at("11:00"), end_at: at("11:30"), areas: inArea });
  const plan = planItem({ id: v7(3), project_id: PROJECT, start_at: at("15:00"), end_at: at("16:00"), day: "2026-03-04" });

  it("draws a stretch running now up to now, and leaves out one that has not started", () => {
    expect(pictureLogs(input([running, later])).map((entry) => [entry.start, entry.end, entry.state])).toEqual([[540, 630, "running"]]);
  });

  it("draws a plan of the area's project later today only where plans are asked for", () => {
    expect(pictureLogs(input([], [plan])).length).toBe(0);
    expect(pictureLogs(input([], [plan], [], true)).map((entry) => [entry.kind, entry.state, entry.start])).toEqual([["plan", "plan", 900]]);
  });

  it("a suggested stretch without locked fields is pencil; a suggested moment too", () => {
    const guess = block({ id: v7(4), start_at: at("08:00"), end_at: at("08:30"), status: "suggested", areas: inArea });
    const said = moment({ id: v7(5), at: at("07:00"), status: "suggested" });
    expect(pictureLogs(input([guess], [], [said])).map((entry) => entry.state)).toEqual(["pencil", "pencil"]);
  });
});

describe("picture geometry", () => {
  it.each([
    [100, 16],
    [360, 16],
    [900, 300],
    [1440, 584],
    [1500, 584],
  ])("minute %d sits at x %d", (minute, x) => expect(xOf(minute)).toBeCloseTo(x));

  it("logs overlapping the same hour never fill more than that hour", () => {
    const bars = hourBars([log(540, 600), log(545, 590, { type: "meeting" }), log(610, 640)]);
    expect(bars[3]).toEqual({ hour: 9, minutes: 60, meeting: true, parts: [{ minutes: 60, fill: "ink" }] });
    expect(bars[4]).toEqual({ hour: 10, minutes: 30, meeting: false, parts: [{ minutes: 30, fill: "ink" }] });
    expect(bars).toHaveLength(18);
  });

  it("fills an hour log by log in order of start, never past the hour: what was logged solid, a guess hatched, a plan dashed", () => {
    const bars = hourBars([log(570, 640, { state: "plan" }), log(540, 560, { state: "running" }), log(555, 575, { state: "pencil" })]);
    expect(bars[3]!.parts).toEqual([
      { minutes: 20, fill: "ink" },
      { minutes: 20, fill: "pencil" },
      { minutes: 20, fill: "plan" },
    ]);
    expect(bars[4]).toMatchObject({ minutes: 40, parts: [{ minutes: 40, fill: "plan" }] });
  });

  it("a day without sleep stretches has no wake or bed time; the arch peaks halfway", () => {
    expect(sleepEdges([], DAY)).toEqual({ wake: null, bed: null, sleptMs: 0 });
    expect(clockHeight(900, 420, 1380)).toBeCloseTo(66);
    expect(clockHeight(0, 420, 1380)).toBeCloseTo(136 - 70 * Math.sin(Math.PI * -0.15));
  });

  it("sleep ending by 2 PM wakes the day; sleep starting after puts it to bed", () => {
    const night = block({ id: v7(7), type: "sleep", start_at: "2026-03-03T23:00:00.000Z", end_at: at("06:30") });
    const nap = block({ id: v7(8), type: "sleep", start_at: at("13:00"), end_at: at("13:30") });
    const bed = block({ id: v7(9), type: "sleep", start_at: at("22:45"), end_at: "2026-03-05T06:00:00.000Z" });
    expect(sleepEdges([night, nap, bed] as Block[], DAY)).toEqual({ wake: 810, bed: 1365, sleptMs: 8 * 3_600_000 });
  });

  it("people discs grow with time, count each log as at least 5 minutes, and are dashed while only guessed", () => {
    const discs = peopleDiscs([log(600, 601, { people: ["a"] }), log(600, 700, { people: ["B"], state: "pencil" })], false);
    expect(discs.map((disc) => [disc.personId, disc.minutes, disc.guessed])).toEqual([
      ["b", 100, true],
      ["a", 5, false],
    ]);
    expect(discs[0]!.radius).toBe(50);
    expect(peopleDiscs([log(0, 10_000, { people: ["a"] })], true)[0]!.radius).toBe(56);
  });

  it("coins are sized against the day's largest amount", () => {
    expect(coins([log(600, 600, { money: 400 }), log(700, 700, { money: 100 })]).map((coin) => [coin.radius, coin.label])).toEqual([
      [32, "₹400"],
      [19, "₹100"],
    ]);
  });
});

describe("work's figures of the day", () => {
  it("the longest focus leaves out meetings, calls and breaks, and plans count for nothing", () => {
    const logs = [log(540, 660, { type: "meeting" }), log(660, 720), log(720, 800, { type: "break" }), log(800, 900, { kind: "plan", state: "plan" })];
    expect(workNumbers(logs)).toEqual({ workedMs: 260 * 60_000, meetingMs: 120 * 60_000, longestFocusMs: 60 * 60_000 });
  });
});

describe("the week, a day a bar", () => {
  const days = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"];
  it("each bar is its share of the week's largest day so far; days ahead stay empty whatever they hold", () => {
    const bars = weekBars(days, [1, 4, 2, 9, 0, 0, 0], "2026-03-04");
    expect(bars.map((bar) => bar.fill)).toEqual([0.25, 1, 0.5, 0, 0, 0, 0]);
    expect(bars.map((bar) => bar.ahead)).toEqual([false, false, false, true, true, true, true]);
    expect(bars.find((bar) => bar.today)?.day).toBe("2026-03-04");
    expect(weekBars(days, [], "2026-03-04", true).map((bar) => bar.label).join("")).toBe("MTWTFSS");
  });

  it.each([
    ["Ilse Meyer", "IM"],
    ["  ilse   van der berg ", "IV"],
    ["Asha", "AS"],
    ["", "?"],
    [undefined, "?"],
  ])("%j has the initials %s", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});

describe("the desk's body clock", () => {
  const key = "Thick is what you did; dashed is a plan.";
  it.each([
    ["the day's own times", { wake: 430, bed: 1_390 }, { wake: "06:00", sleep: "22:00" }, "Up at 7:10 AM", "Bed at 11:10 PM", `Your body clock: up at 7:10 AM, down at 11:10 PM. ${key}`],
    ["the usual times when the day has none", { wake: null, bed: null }, { wake: "06:45", sleep: "23:30" }, "Usually up at 6:45 AM", "Usual bed, 11:30 PM", `Your body clock: up at your usual 6:45 AM, down at your usual 11:30 PM. ${key}`],
    ["a usual bed after midnight", { wake: 400, bed: null }, { wake: null, sleep: "00:30" }, "Up at 6:40 AM", "Usual bed, 12:30 AM", `Your body clock: up at 6:40 AM, down at your usual 12:30 AM. ${key}`],
    ["neither", { wake: null, bed: null }, null, "Up at 7:00 AM", "Bed not yet", `Your body clock, from waking to bed. ${key}`],
    ["a usual time of another form", { wake: null, bed: null }, { wake: "7am", sleep: "25:00" }, "Up at 7:00 AM", "Bed not yet", `Your body clock, from waking to bed. ${key}`],
  ])("from %s", (_, day, usual, up, bed, caption) => {
    const clock = deskClock(day, usual);
    expect([clock.upText, clock.bedText, clock.caption]).toEqual([up, bed, caption]);
  });

  it("draws a usual bed before noon after midnight, past the day's end", () => {
    expect(deskClock({ wake: null, bed: null }, { wake: "07:00", sleep: "01:00" })).toMatchObject({ wake: 420, bed: 1_500 });
    expect(usualBedText("23:15")).toBe("11:15 PM");
    expect(usualBedText(null)).toBeNull();
  });
});

