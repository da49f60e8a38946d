import { describe, expect, it } from "vitest";
import {
  addDays,
  clockDuration,
  clockTime,
  dayRange,
  firstName,
  holdDurations,
  hoursDuration,
  localToInstant,
  longDuration,
  parseDay,
  shortDayLabel,
  shortDuration,
  timeRange,
  typedTime,
  weekLabel,
  weekStart,
  whenLabel,
  zoneOffset,
  zonedParts,
} from "./time.ts";

const at = (iso: string) => Date.parse(iso);
/** Runtimes put a narrow no-break space before AM and PM; the tests read it as a space. */
const plain = (text: string) => text.replace(/\s/g, " ");
const MINUTE = 60_000;

describe("typed times", () => {
  const reference = at("2024-05-06T13:00:00Z");
  it.each([
    ["12", "2024-05-06T13:00:00Z", "2024-05-06T12:00:00Z"],
    ["12", "2024-05-06T01:00:00Z", "2024-05-06T00:00:00Z"],
    ["7", "2024-05-06T18:30:00Z", "2024-05-06T19:00:00Z"],
    ["7", "2024-05-06T09:00:00Z", "2024-05-06T07:00:00Z"],
    ["930", "2024-05-06T13:00:00Z", "2024-05-06T09:30:00Z"],
    ["9.30", "2024-05-06T20:00:00Z", "2024-05-06T21:30:00Z"],
    ["9 am", "2024-05-06T23:00:00Z", "2024-05-06T09:00:00Z"],
    ["9:30 p.m.", "2024-05-06T01:00:00Z", "2024-05-06T21:30:00Z"],
    ["  9   PM ", "2024-05-06T01:00:00Z", "2024-05-06T21:00:00Z"],
    ["12 am", "2024-05-06T13:00:00Z", "2024-05-06T00:00:00Z"],
    ["12pm", "2024-05-06T01:00:00Z", "2024-05-06T12:00:00Z"],
    ["21:05", "2024-05-06T01:00:00Z", "2024-05-06T21:05:00Z"],
    ["0", "2024-05-06T13:00:00Z", "2024-05-06T00:00:00Z"],
  ])("%j with the clock at %s reads %s", (text, now, expected) => {
    expect(typedTime(at(now), text, "UTC")).toBe(at(expected));
  });

  it.each(["13:75", "0 pm", "13 pm", "24", "9:5", "noon", "", "9:30 xm"])("%j reads as nothing", (text) => {
    expect(typedTime(reference, text, "UTC")).toBeNull();
  });

  it("takes the date and the nearer reading in the given zone", () => {
    // 18:30 in Kolkata: "7" is 19:00 there.
    expect(typedTime(at("2024-05-06T13:00:00Z"), "7", "Asia/Kolkata")).toBe(at("2024-05-06T13:30:00Z"));
  });
});

describe("wall times across clock changes", () => {
  it.each([
    ["New York, spring gap: the previous day's offset", "America/New_York", [2024, 3, 10, 2, 30], "2024-03-10T07:30:00Z"],
    ["New York, autumn overlap: the earlier instant", "America/New_York", [2024, 11, 3, 1, 30], "2024-11-03T05:30:00Z"],
    ["New York, just after the autumn overlap", "America/New_York", [2024, 11, 3, 2, 0], "2024-11-03T07:00:00Z"],
    ["London, spring gap", "Europe/London", [2024, 3, 31, 1, 30], "2024-03-31T01:30:00Z"],
    ["Kolkata, no changes", "Asia/Kolkata", [2024, 7, 1, 0, 0], "2024-06-30T18:30:00Z"],
  ] as const)("%s", (_, zone, [year, month, day, hour, minute], expected) => {
    expect(localToInstant({ year, month, day, hour, minute }, zone)).toBe(at(expected));
  });

  it("reads wall times and offsets to the minute", () => {
    expect(zonedParts(at("2024-11-03T05:30:59Z"), "America/New_York")).toEqual({ year: 2024, month: 11, day: 3, hour: 1, minute: 30 });
    expect(zoneOffset(at("2024-11-03T05:30:59Z"), "America/New_York")).toBe(-240 * MINUTE);
    expect(zoneOffset(at("2024-11-03T06:30:00Z"), "America/New_York")).toBe(-300 * MINUTE);
    expect(zoneOffset(at("2024-01-01T00:00:00Z"), "Asia/Kathmandu")).toBe(345 * MINUTE);
  });

  it("gives a day of a clock change its true length", () => {
    const { from, to } = dayRange("2024-03-10", "America/New_York");
    expect(from).toBe(at("2024-03-10T05:00:00Z"));
    expect(to - from).toBe(23 * 60 * MINUTE);
  });
});

describe("durations", () => {
  it.each([
    [0, "0 m", "0 m", "0:00:00", "0 minutes"],
    [59_999, "0 m", "0 m", "0:00:59", "0 minutes"],
    [60 * 1000, "1 m", "1 m", "0:01:00", "1 minute"],
    [61 * MINUTE, "1 h 01 m", "1 h 01 m", "1:01:00", "1 hour 1 minute"],
    [120 * MINUTE, "2 h 00 m", "2 h", "2:00:00", "2 hours"],
    [125 * MINUTE + 9_000, "2 h 05 m", "2 h 05 m", "2:05:09", "2 hours 5 minutes"],
    [-5_000, "0 m", "0 m", "0:00:00", "0 minutes"],
  ])("%d ms", (ms, short, hours, clock, long) => {
    expect([shortDuration(ms), hoursDuration(ms), clockDuration(ms), longDuration(ms)]).toEqual([short, hours, clock, long]);
  });

  // "_" stands for a no-break space.
  it.each([
    ["QUV can plan 1 h 30 m of focus, tomorrow at 9:00 AM.", "QUV can plan 1_h_30_m of focus, tomorrow at 9:00 AM."],
    ["2 h of focus and 45 min of calls", "2_h of focus and 45_min of calls"],
    ["1 h 05 m today, 5 m of it in pencil", "1_h_05_m today, 5_m of it in pencil"],
    ["10 meetings, 3 mins, 4 hours at 10 AM", "10 meetings, 3 mins, 4 hours at 10 AM"],
  ])("holds the durations in %j together", (text, held) => {
    expect(holdDurations(text).replaceAll("\u00a0", "_")).toBe(held);
  });
});

describe("clock texts and day labels", () => {
  it("drops the first half of day only when both times share it", () => {
    const time = (iso: string) => clockTime(at(iso), "UTC");
    expect(plain(timeRange(time("2024-05-06T09:00:00Z"), time("2024-05-06T10:30:00Z")))).toBe("9:00 – 10:30 AM");
    expect(plain(timeRange(time("2024-05-06T11:00:00Z"), time("2024-05-06T13:05:00Z")))).toBe("11:00 AM – 1:05 PM");
  });

  it.each([
    ["2026-01-07", "2026-01-05", "5–11 Jan"],
    ["2025-03-31", "2025-03-31", "31 Mar – 6 Apr"],
    ["2025-12-31", "2025-12-29", "29 Dec 2025 – 4 Jan 2026"],
    ["2024-03-03", "2024-02-26", "26 Feb – 3 Mar"],
  ])("the week of %s starts %s and reads %s", (day, monday, label) => {
    expect(weekStart(day)).toBe(monday);
    expect(weekLabel(day)).toBe(label);
  });

  it("labels days the British way and counts days by the calendar", () => {
    expect(shortDayLabel("2026-01-05")).toBe("Mon 5 Jan");
    expect(shortDayLabel("2025-09-30")).toBe("Tue 30 Sep");
    expect(addDays("2024-02-28", 1)).toBe("2024-02-29");
    expect(addDays("2024-01-01", -1)).toBe("2023-12-31");
  });

  it.each(["2024-02-30", "2024-2-3", "20240203", "2024-13-01", ""])("refuses %j as a day", (text) => {
    expect(() => parseDay(text)).toThrow("not a YYYY-MM-DD day");
  });

  it.each([
    ["2026-01-07T09:05:00Z", false, "Today, 9:05 AM"],
    ["2026-01-05T09:05:00Z", false, "Monday, 9:05 AM"],
    ["2026-01-05T09:05:00Z", true, "Mon 5 Jan, 9:05 AM"],
    ["2025-12-31T18:00:00Z", false, "Wed 31 Dec, 6:00 PM"],
  ])("%s (long %s) reads %j", (instant, long, expected) => {
    expect(plain(whenLabel(at(instant), at("2026-01-07T12:00:00Z"), "UTC", long))).toBe(expected);
  });

  it.each([
    ["Asha Rao", "Asha"],
    ["  Asha  ", "Asha"],
    ["Dr. Mehta Kumar", "Dr. Mehta"],
    ["mrs Iyer", "mrs Iyer"],
    ["Dr", "Dr"],
    ["Drew Barry", "Drew"],
    ["", ""],
  ])("the first name of %j is %j", (name, expected) => {
    expect(firstName(name)).toBe(expected);
  });
});
