import { describe, expect, it } from "vitest";
import { budgetLevel, hourWords, joinedWithAnd, kindsOn, movedCheckins } from "./nudges.ts";

describe("nudge settings", () => {
  it.each([
    [2, 10, "usual"],
    [1, 7, "less"],
    [3, 15, "more"],
    [2, 9, null],
    [0, 0, null],
  ])("limits of %i an hour and %i a day select %s", (hour, day, level) => {
    expect(budgetLevel(hour, day)).toBe(level);
  });

  it.each([
    ["22:00", "10 PM"],
    ["08:00", "8 AM"],
    ["00:00", "12 AM"],
    ["12:30", "12:30 PM"],
    ["09:05", "9:05 AM"],
    ["9:00", "9:00"],
  ])("%s reads %s", (clock, words) => {
    expect(hourWords(clock)).toBe(words);
  });

  it.each([
    [[], ""],
    [["9 AM"], "9 AM"],
    [["9 AM", "1 PM"], "9 AM and 1 PM"],
    [["9 AM", "1 PM", "7 PM"], "9 AM, 1 PM and 7 PM"],
  ])("joins %j as %s", (items, joined) => {
    expect(joinedWithAnd(items)).toBe(joined);
  });

  it.each([
    ["onto another check-in", ["09:00", "19:00", "19:30"], 1, 30, null],
    ["round midnight, kept sorted", ["09:00", "13:00", "23:45"], 2, 30, ["00:15", "09:00", "13:00"]],
    ["back before midnight", ["00:15", "12:00"], 0, -30, ["12:00", "23:45"]],
    ["within an hour of another", ["09:00", "10:00"], 0, 30, null],
    ["an ordinary move", ["09:00", "13:00", "19:00"], 1, -30, ["09:00", "12:30", "19:00"]],
    ["a time that is not in the list", ["09:00"], 3, 30, null],
  ])("moving a check-in %s", (_, times, index, by, expected) => {
    expect(movedCheckins(times, index, by)).toEqual(expected);
  });

  it.each([
    [{}, 10],
    [{ "N-gap": false, "N-day-end": false }, 8],
    [{ "N-gap": true }, 10],
  ])("rules %j leave %i kinds on", (rules, on) => {
    expect(kindsOn(rules)).toBe(on);
  });
});
