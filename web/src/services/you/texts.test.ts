import { describe, expect, it } from "vitest";
import { clock12, dayArc, dayBands, daysText, goalLine, knowsCounts, splitSentence, usualDayLine, type Goal } from "./texts.ts";

describe("the You pages' words", () => {
  it.each([
    ["09:30", "9:30 AM"],
    ["00:05", "12:05 AM"],
    ["12:00", "12:00 PM"],
    ["23:59", "11:59 PM"],
    ["9:30", "9:30"],
    ["late", "late"],
  ])("%s reads %s", (value, words) => {
    expect(clock12(value)).toBe(words);
  });

  it.each([
    [{ wake: "07:00", work: { start: "09:30", end: "18:30" }, sleep: "23:00" }, "Up 7:00 AM · work 9:30 AM to 6:30 PM · sleep 11:00 PM"],
    [{ sleep: "00:30" }, "sleep 12:30 AM"],
    [{ days: 9 }, "9 days of logs"],
  ])("the usual day %j reads %s", (day, line) => {
    expect(usualDayLine(day)).toBe(line);
  });

  it.each([
    ["sleep after midnight, before waking", { wake: "07:00", sleep: "01:00" }, [{ kind: "sleep", from: 0, to: 420 }, { kind: "sleep", from: 0, to: 60 }]],
    ["sleep before midnight", { wake: "06:30", sleep: "22:30" }, [{ kind: "sleep", from: 0, to: 390 }, { kind: "sleep", from: 1350, to: 1440 }]],
    ["work that ends before it starts is left out", { work: { start: "22:00", end: "02:00" } }, []],
    ["a move late at night is cut at midnight", { move: ["23:50"] }, [{ kind: "move", from: 1430, to: 1440 }]],
  ])("bands: %s", (_, day, bands) => {
    expect(dayBands(day)).toEqual(bands);
  });

  it.each([
    ["without wake or sleep, from 6:00 to 23:00", { work: { start: "09:00", end: "17:30" }, move: ["14:30"] }, { work: { from: 3 / 17, to: 11.5 / 17 }, moves: [8.5 / 17] }],
    ["sleep after midnight stretches the arc", { wake: "08:00", sleep: "00:00", move: ["23:00"] }, { work: null, moves: [15 / 16] }],
    ["a move after midnight, before that sleep", { wake: "08:00", sleep: "02:00", move: ["01:00", "05:00"] }, { work: null, moves: [17 / 18] }],
    ["work before waking is cut at waking", { wake: "10:00", sleep: "22:00", work: { start: "08:00", end: "16:00" } }, { work: { from: 0, to: 0.5 }, moves: [] }],
    ["work wholly after sleep is not drawn", { wake: "06:00", sleep: "20:00", work: { start: "20:30", end: "23:00" } }, { work: null, moves: [] }],
  ])("arc: %s", (_, day, arc) => {
    const drawn = dayArc(day);
    expect({ work: drawn.work && { from: +drawn.work.from.toFixed(6), to: +drawn.work.to.toFixed(6) }, moves: drawn.moves.map((at) => +at.toFixed(6)) }).toEqual({
      work: arc.work && { from: +arc.work.from.toFixed(6), to: +arc.work.to.toFixed(6) },
      moves: arc.moves.map((at) => +at.toFixed(6)),
    });
  });

  it.each([
    [[1, 2, 3, 4, 5], "Mon to Fri"],
    [[5, 1, 3], "Mon, Wed, Fri"],
    [[6], "Sat"],
    [[6, 7], "Sat to Sun"],
  ])("days %j read %s", (days, text) => {
    expect(daysText(days)).toBe(text);
  });

  const goal = (overrides: Partial<Goal>): Goal => ({ id: "g", words: "Run more", measure: null, ...overrides });
  it.each([
    ["no measure", goal({}), null],
    ["runs with a unit", goal({ measure: "running", unit: "km", this_week: { count: 3, amount: 150000 }, last_week: { count: 1, amount: 0 } }), "3 runs, 1,50,000 km this week, 1 run last week"],
    ["another log type", goal({ measure: "yoga", this_week: { count: 1 }, last_week: { count: 0 } }), "1 time this week, 0 times last week"],
    ["time", goal({ measure: "time", this_week: { ms: 5_400_000 }, last_week: { ms: 0 } }), "1 h 30 m this week, nothing yet last week"],
  ])("a goal with %s", (_, given, line) => {
    expect(goalLine(given)).toBe(line);
  });

  it.each([
    ["You ran 42 km this year.", " 42 km ", { before: "You ran ", figure: "42 km", after: " this year." }],
    ["You ran 42 km this year.", "50 km", null],
    ["A quiet year.", null, null],
    ["12 calls, then 12 more.", "12", { before: "", figure: "12", after: " calls, then 12 more." }],
  ])("%j split around %j", (text, figure, parts) => {
    expect(splitSentence(text, figure)).toEqual(parts);
  });

  it("counts what QUV knows, leaving out the empty groups", () => {
    const item = (id: string) => ({ id, name: id });
    expect(knowsCounts({ people: [item("a"), item("b"), item("c")], places: [item("p")], apps: [] })).toBe("3 people, 1 place");
    expect(knowsCounts({})).toBe("");
  });
});
