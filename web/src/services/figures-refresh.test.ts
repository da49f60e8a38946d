import { describe, expect, it } from "vitest";
import { queryKeys } from "../lib/query-keys.ts";
import { figuresTouched } from "./figures-refresh.ts";

const KOLKATA = "Asia/Kolkata";
const BERLIN = "Europe/Berlin";
// Wednesday 4 March 2026 in Kolkata (UTC+05:30); its week runs from Monday 2 March to Sunday 8 March.
const ist = (day: string, clock: string) => `2026-03-${day}T${clock}:00+05:30`;

describe("which figures a change of the timeline reaches into", () => {
  it.each([
    // A day's figures, across the zone's day edges: a change ending on the day's first instant reaches into it.
    ["a change the evening before", queryKeys.insightsFigures("day", "2026-03-04", KOLKATA), ist("03", "22:00"), ist("03", "23:59"), false],
    ["a change ending at the day's first instant", queryKeys.insightsFigures("day", "2026-03-04", KOLKATA), ist("03", "23:00"), ist("04", "00:00"), true],
    ["a change inside the day", queryKeys.insightsFigures("day", "2026-03-04", KOLKATA), ist("04", "10:00"), ist("04", "10:30"), true],
    ["a moment at the next day's first instant", queryKeys.insightsFigures("day", "2026-03-04", KOLKATA), ist("05", "00:00"), ist("05", "00:00"), false],
    ["a change across the whole day", queryKeys.insightsFigures("day", "2026-03-04", KOLKATA), ist("01", "09:00"), ist("06", "09:00"), true],
    // A week's figures, from Monday's first instant to Sunday's last, whichever kind.
    ["Sunday night in the week", queryKeys.insightsFigures("week", "2026-03-02", KOLKATA), ist("08", "23:00"), ist("08", "23:30"), true],
    ["the Sunday before the week", queryKeys.insightsFigures("weekAreas", "2026-03-02", KOLKATA), ist("01", "09:00"), ist("01", "23:59"), false],
    ["the Monday after the week", queryKeys.insightsFigures("weekPeople", "2026-03-02", KOLKATA), ist("09", "00:00"), ist("09", "08:00"), false],
    ["the timesheet's week", queryKeys.timesheet("2026-03-02", KOLKATA), ist("05", "09:00"), ist("05", "10:00"), true],
    ["the timesheet's CSV of that week", [...queryKeys.timesheet("2026-03-02", KOLKATA), "csv"], ist("05", "09:00"), ist("05", "10:00"), true],
    ["the timesheet's earlier week", queryKeys.timesheet("2026-02-23", KOLKATA), ist("05", "09:00"), ist("05", "10:00"), false],
    // The projects' week is keyed by any day of it and counted in the account's zone.
    ["Monday morning in the projects' week of a Wednesday", queryKeys.projectWeek("2026-03-04"), ist("02", "01:30"), ist("02", "02:00"), true],
    ["Monday morning in the zone, still Sunday in UTC", queryKeys.projectWeek("2026-03-04"), ist("02", "01:30"), ist("02", "02:00"), false, "UTC"],
    // A zone the key names counts, not the account's.
    ["a day counted in New York", queryKeys.insightsFigures("day", "2026-03-04", "America/New_York"), ist("04", "09:00"), ist("04", "10:00"), false],
    // The day clocks go forward has 23 hours: half an hour past its last is the next day.
    ["half an hour after Berlin's short day", queryKeys.insightsFigures("day", "2026-03-29", BERLIN), "2026-03-29T22:30:00Z", "2026-03-29T22:40:00Z", false],
    ["the last hour of Berlin's short day", queryKeys.insightsFigures("day", "2026-03-29", BERLIN), "2026-03-29T21:30:00Z", "2026-03-29T21:40:00Z", true],
    // A page counts its usual and its recent items from earlier weeks too: any change reaches it.
    ["a project's page, a month back", queryKeys.page("project", "A1"), "2026-02-02T09:00:00Z", "2026-02-02T10:00:00Z", true],
    // What is not figures, or not figures of days.
    ["the day's records", queryKeys.day("2026-03-04", KOLKATA), ist("04", "10:00"), ist("04", "10:30"), false],
    ["Monday's review", ["insights", "review", "2026-03-02", KOLKATA], ist("04", "10:00"), ist("04", "10:30"), false],
    ["the catalogue", queryKeys.projects(), ist("04", "10:00"), ist("04", "10:30"), false],
  ])("%s", (_what, key, from, to, touched, zone = KOLKATA) => {
    expect(figuresTouched(key, Date.parse(from), Date.parse(to), zone)).toBe(touched);
  });
});
