import { describe, expect, it } from "vitest";
import type { CapturedMeeting } from "../../client/schemas/timeline.ts";
import type { Meeting, MeetingAction } from "../../client/schemas/meetings.ts";
import { capturedMeeting, meeting as fullMeeting, meetingAction, uuid, v7 } from "../../testing/fixtures/records.ts";
import { deskMeetingLine, deskSections, deskSelection, notesAndMarks } from "./desk.ts";
import { noteLineKey } from "./note-times.ts";
import { deskAnsweredLine, deskDueLabel } from "./texts.ts";

// Noon on Tuesday 3 March 2026, in UTC.
const NOW = Date.parse("2026-03-03T12:00:00.000Z");
const ANA = uuid(1);
const meeting = (n: number, title: string, started: string, fields: Record<string, unknown> = {}) =>
  capturedMeeting({ id: v7(n), title, started_at: `${started}:00.000Z`, ended_at: `${started}:30.000Z`, ...fields }) as CapturedMeeting;

const meetings = [
  meeting(1, "Standup", "2026-03-03T09:00"),
  meeting(2, "Design review", "2026-03-02T15:00", { platform: "zoom" }),
  meeting(3, "One to one", "2026-02-25T10:00", { people_ids: [ANA] }),
  meeting(4, "Quarterly plan", "2026-02-24T10:00"),
];
const ahead = [
  { id: "c1", title: "Lunch talk", start_at: "2026-03-03T13:00:00.000Z", end_at: "2026-03-03T14:00:00.000Z" },
  { id: "c2", title: "Standup", start_at: "2026-03-03T16:00:00.000Z", end_at: "2026-03-03T16:15:00.000Z" },
  { id: "c3", title: "Breakfast", start_at: "2026-03-03T08:00:00.000Z", end_at: "2026-03-03T08:30:00.000Z" },
];
const nameOf = (id: string) => (id === ANA ? "Ana Ruiz" : undefined);

const shape = (query: string) =>
  deskSections(meetings, ahead, query, NOW, "UTC", nameOf).map((section) => [
    section.title,
    section.rows.map((row) => (row.kind === "meeting" ? row.meeting.title : `ahead ${row.ahead.title}`) + (section.dayWords ? ` (${section.dayWords(row.day)})` : "")),
  ]);

describe("the desk's list", () => {
  it("cuts the meetings into today (with what the calendar still has ahead), this week and earlier", () => {
    // Breakfast has started already; the calendar's Standup is the one captured today.
    expect(shape("")).toEqual([
      ["Today", ["Standup", "ahead Lunch talk"]],
      ["Earlier this week", ["Design review (Mon)", "One to one (Wed)"]],
      ["Earlier", ["Quarterly plan (24 Feb)"]],
    ]);
  });

  it.each([
    ["a title, in any case", "STAND", [["Today", ["Standup"]]]],
    ["a person's name", "ruiz", [["Earlier this week", ["One to one (Wed)"]]]],
    ["a platform's name", "zoom", [["Earlier this week", ["Design review (Mon)"]]]],
    ["a calendar title", "lunch", [["Today", ["ahead Lunch talk"]]]],
    ["nothing at all", "zzz", []],
  ])("keeps what matches %s", (_, query, sections) => {
    expect(shape(query)).toEqual(sections);
  });

  it.each([
    ["a picked calendar row wins", "c1", v7(4), { kind: "calendar", id: "c1" }],
    ["then the meeting of the address", null, v7(4), { kind: "meeting", id: v7(4) }],
    ["then the live meeting", null, undefined, { kind: "meeting", id: v7(9) }],
  ])("selection: %s", (_, picked, routeId, expected) => {
    const live = meeting(9, "Live one", "2026-02-20T10:00", { ended_at: null });
    expect(deskSelection(picked, routeId, [...meetings, live])).toEqual(expected);
  });

  it("selects the newest meeting without a live one, and nothing without meetings", () => {
    expect(deskSelection(null, undefined, [...meetings].reverse())).toEqual({ kind: "meeting", id: v7(1) });
    expect(deskSelection(null, undefined, [])).toBeNull();
  });
});

describe("the desk's line under a meeting's title", () => {
  const start = "2026-03-03T11:00:00.000Z";
  const end = Date.parse("2026-03-03T12:00:00.000Z");
  it.each([
    ["a finished meeting", { ended_at: "2026-03-03T11:30:00.000Z", source: "extension" }, [], end, "11:00 – 11:30 AM · from Meet’s captions · audio never kept"],
    ["a live one in Chrome, ending with its calendar event", { ended_at: null, source: "extension" }, ["Ana", "Ravi"], end, "11:00 AM – 12:00 PM · Ana, Ravi · from Meet’s captions in Chrome · audio never kept"],
    ["a live one whose event ends before it started", { ended_at: null, source: "desktop" }, [], Date.parse(start) - 1, "11:00 AM · from Meet’s captions · audio never kept"],
    ["a call on another platform", { ended_at: null, source: "desktop", platform: "other" }, [], null, "11:00 AM · audio never kept"],
  ])("%s", (_, fields, names, calendarEnd, expected) => {
    const line = deskMeetingLine({ started_at: start, platform: "meet", ...fields }, names, calendarEnd, "UTC");
    expect(line.replaceAll("\u00a0", " ")).toBe(expected);
  });
});

describe("an action item on the desk", () => {
  const item = (fields: Record<string, unknown>) => meetingAction(fields) as MeetingAction;
  it.each([
    ["still proposed", { status: "proposed" }, null],
    ["accepted, the user's own", { status: "accepted", mine: true, owner_name: "Ana" }, "Yours"],
    ["accepted without an owner", { status: "accepted", mine: false, owner_name: "  " }, "Yours"],
    ["accepted, someone else's", { status: "accepted", mine: false, owner_name: " Ravi " }, "Waiting on Ravi"],
    ["given to a known person", { status: "reassigned", assignee_person_id: ANA, assignee_name: null }, "Waiting on Ana Ruiz"],
    ["given to a typed name", { status: "reassigned", assignee_person_id: null, assignee_name: "Mo" }, "Waiting on Mo"],
    ["given to nobody named", { status: "reassigned", assignee_person_id: null, assignee_name: null }, "Waiting on someone"],
    ["dismissed", { status: "dismissed" }, "Dismissed"],
  ])("%s", (_, fields, expected) => {
    expect(deskAnsweredLine(item(fields), nameOf)).toBe(expected);
  });

  it.each([
    [null, null],
    ["2026-03-02", "today"],
    ["2026-03-04", "tomorrow"],
    ["2026-03-06", "by Fri"],
  ])("due %s reads %s", (due, expected) => {
    expect(deskDueLabel(due, "2026-03-03")).toBe(expected);
  });
});

describe("the desk's notes and marks", () => {
  const clock = (time: string) => `2026-03-03T${time}:00.000Z`;
  const line = (n: number, time: string) => ({ id: v7(700 + n), seq: n, speaker: "Ana", text: `Line ${n}`, text_latin: null, started_at: clock(time), ended_at: clock(time), track: "remote", own: false, twin: null });
  const mark = (n: number, lineId: string | null, time: string) => ({ id: v7(900 + n), kind: "highlight", line_id: lineId, at: clock(time) });

  it("puts marks at their line's start, note lines when they were typed here or else as the service knows, and unknown times last", () => {
    const meeting = fullMeeting({
      transcript: [line(1, "10:20"), line(2, "10:05")],
      // The first mark was made late, but its line was said at 10:20; the second points at no line.
      marks: [mark(1, v7(701).toUpperCase(), "10:50"), mark(2, null, "10:10")],
      note: "Typed here\n  \nKnown to the service\nNever stamped\nTyped here too",
      note_times: [
        { key: noteLineKey("Known to the service"), at: clock("10:15"), how: "said" },
        { key: noteLineKey("Typed here"), at: clock("10:59"), how: "typed" },
      ],
    }) as Meeting;
    const typedAt = { [noteLineKey("Typed here")]: Date.parse(clock("10:00")), [noteLineKey("Typed here too")]: Date.parse(clock("10:30")) };
    const shown = notesAndMarks(meeting, typedAt).map((entry) => (entry.kind === "mark" ? `mark ${entry.line?.text ?? "no line"}` : `note ${entry.text}`));
    expect(shown).toEqual(["note Typed here", "mark no line", "note Known to the service", "mark Line 1", "note Typed here too", "note Never stamped"]);
  });
});
