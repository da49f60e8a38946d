import { describe, expect, it } from "vitest";
import { relativeTime, unitValue } from "./values.ts";

const zone = "Asia/Kolkata";
// Tuesday 3 March 2026, 12:00 in Kolkata.
const now = Date.parse("2026-03-03T06:30:00.000Z");
const HOUR = 3_600_000;

describe("figures by unit", () => {
  it.each([
    [1536, "bytes", "1.5 KB"],
    [512, "bytes", "512 B"],
    [5 * 1024 ** 5, "bytes", "5120 TB"],
    [0.0123, "usd", "$0.0123"],
    [12.5, "usd", "$12.50"],
    [0, "usd", "$0"],
    [0.257, "ratio", "25.7 %"],
    [999.6, "ms", "1000 ms"],
    [1500, "ms", "1.5 s"],
    [90_000, "ms", "1.5 min"],
    [1234567, "count", "12,34,567"],
    [null, "count", "—"],
    ["not a time", "time", "not a time"],
    ["plain words", "text", "plain words"],
    ["2026-03-03T06:00:00.000Z", "time", "30 min ago"],
  ])("%s as %s is %s", (value, unit, text) => {
    expect(unitValue(value, unit, now, zone)).toBe(text);
  });
});

describe("relative time", () => {
  it.each([
    [-60_000, "just now"],
    [-59 * 60_000, "59 min ago"],
    [-3 * HOUR, "today, 9:00 AM"],
    [-20 * HOUR, "yesterday"],
    [-50 * HOUR, "Sun 1 Mar"],
    [3 * HOUR, "today, 3:00 PM"],
    [13 * HOUR, "tomorrow"],
    [30 * HOUR, "tomorrow"],
    [50 * HOUR, "in 2 days (Thu 5 Mar)"],
  ])("%i ms from now reads %s", (offset, text) => {
    expect(relativeTime(now + offset, now, zone)).toBe(text);
  });
});
