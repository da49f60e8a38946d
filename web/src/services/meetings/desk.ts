// The meetings desk's list column: which meeting is shown beside the list, and the list itself cut into today, the rest
// of the week and earlier, narrowed by a typed query over titles, people and platforms.
import type { Meeting } from "../../client/schemas/meetings.ts";
import type { CapturedMeeting } from "../../client/schemas/timeline.ts";
import type { MeetingAhead } from "../../core/day-data.ts";
import { addDays, clockTime, dayOf, shortDayLabel, timeRange } from "../../lib/time.ts";
import { noteLineKey, noteLines } from "./note-times.ts";
import { meetingTitle, platformName } from "./texts.ts";

export const DESK_TEXT = {
  title: "Meetings",
  today: "Today",
  thisWeek: "Earlier this week",
  earlier: "Earlier",
  search: "Search meetings",
  searchLabel: "Search meetings by title or person",
  noMatch: "No meeting matches.",
  live: "Live",
  brief: "Brief",
  ahead: "Ahead",
  notStarted: "Not started.",
  notStartedBody: "When you join it in Chrome, QUV’s extension reads Meet’s captions and the transcript starts here, live.",
} as const;

export type DeskRow =
  | { kind: "meeting"; id: string; start: number; meeting: CapturedMeeting; day: string }
  | { kind: "calendar"; id: string; start: number; ahead: MeetingAhead; day: string };

export interface DeskSection {
  title: string;
  /** How a row's day is written in this section, or null where the section says it. */
  dayWords: ((day: string) => string) | null;
  rows: DeskRow[];
}

/** What the middle shows: a picked calendar row, else the route's meeting, else the live one, else the newest. */
export function deskSelection(
  picked: string | null,
  routeId: string | undefined,
  meetings: readonly CapturedMeeting[],
): { kind: "calendar"; id: string } | { kind: "meeting"; id: string } | null {
  if (picked) return { kind: "calendar", id: picked };
  if (routeId) return { kind: "meeting", id: routeId };
  const live = meetings.find((meeting) => meeting.ended_at === null);
  if (live) return { kind: "meeting", id: live.id };
  const newest = [...meetings].sort((a, b) => Date.parse(b.started_at) - Date.parse(a.started_at))[0];
  return newest ? { kind: "meeting", id: newest.id } : null;
}

const weekday = (day: string) => shortDayLabel(day).split(" ")[0]!;
const dayAndMonth = (day: string) => shortDayLabel(day).split(" ").slice(1).join(" ");

export function deskSections(
  meetings: readonly CapturedMeeting[],
  ahead: readonly MeetingAhead[],
  query: string,
  now: number,
  zone: string,
  nameOf: (personId: string) => string | undefined,
): DeskSection[] {
  const today = dayOf(now, zone);
  const weekFrom = addDays(today, -6);
  const needle = query.trim().toLowerCase();
  const has = (text: string | undefined) => text !== undefined && text.toLowerCase().includes(needle);
  const matches = (meeting: CapturedMeeting) =>
    needle === "" || has(meetingTitle(meeting)) || has(platformName(meeting.platform)) || meeting.people_ids.some((id) => has(nameOf(id)));

  const shown = meetings.filter(matches).map((meeting): DeskRow => {
    const start = Date.parse(meeting.started_at);
    return { kind: "meeting", id: meeting.id, start, meeting, day: dayOf(start, zone) };
  });
  // A calendar meeting that was captured shows once, as the captured one, whether or not the query keeps that one.
  const capturedToday = new Set(meetings.filter((meeting) => dayOf(Date.parse(meeting.started_at), zone) >= today).map(meetingTitle));
  const calendar = ahead
    .filter((entry) => Date.parse(entry.start_at) > now && !capturedToday.has(entry.title.trim()) && (needle === "" || has(entry.title)))
    .map((entry): DeskRow => {
      const start = Date.parse(entry.start_at);
      return { kind: "calendar", id: entry.id, start, ahead: entry, day: dayOf(start, zone) };
    });

  const newestFirst = (a: DeskRow, b: DeskRow) => b.start - a.start;
  const sections: DeskSection[] = [
    { title: DESK_TEXT.today, dayWords: null, rows: [...shown.filter((row) => row.day >= today), ...calendar].sort((a, b) => a.start - b.start) },
    { title: DESK_TEXT.thisWeek, dayWords: weekday, rows: shown.filter((row) => row.day < today && row.day >= weekFrom).sort(newestFirst) },
    { title: DESK_TEXT.earlier, dayWords: dayAndMonth, rows: shown.filter((row) => row.day < weekFrom).sort(newestFirst) },
  ];
  return sections.filter((section) => section.rows.length > 0);
}

const SHORT_PLATFORMS: Record<string, string> = { meet: "Meet", teams: "Teams", zoom: "Zoom" };

/**
 * The line under a meeting's title on the desk: its start (a live one without a known end) or its time range, who was
 * in it, whose captions it came from, and that no audio was kept.
 */
export function deskMeetingLine(
  meeting: Pick<CapturedMeeting, "started_at" | "ended_at" | "platform" | "source">,
  names: readonly string[],
  calendarEnd: number | null,
  zone: string,
): string {
  const start = Date.parse(meeting.started_at);
  const end = meeting.ended_at !== null ? Date.parse(meeting.ended_at) : calendarEnd !== null && calendarEnd > start ? calendarEnd : null;
  const short = SHORT_PLATFORMS[meeting.platform];
  const live = meeting.ended_at === null;
  return [
    end === null ? clockTime(start, zone) : timeRange(clockTime(start, zone), clockTime(end, zone)),
    names.join(", "),
    short ? `from ${short}’s captions${live && meeting.source === "extension" ? " in Chrome" : ""}` : "",
    "audio never kept",
  ]
    .filter((part) => part !== "")
    .join("\u00a0· ");
}

type Line = Meeting["transcript"][number];
type Mark = Meeting["marks"][number];

export type NoteOrMark =
  | { kind: "mark"; mark: Mark; line: Line | null; at: number }
  | { kind: "note"; text: string; key: string; at: number | null };

/**
 * The user's marks and note lines as one list by time: a mark at its line's start (or its own time), a note line when
 * it was typed, as this computer stamped it or else as the service knows it; note lines of unknown time come last.
 */
export function notesAndMarks(
  meeting: Pick<Meeting, "marks" | "transcript" | "note" | "note_times">,
  typedAt: Readonly<Record<string, number>>,
): NoteOrMark[] {
  const lines = new Map(meeting.transcript.map((line) => [line.id.toLowerCase(), line]));
  const known = new Map((meeting.note_times ?? []).map((entry) => [entry.key, Date.parse(entry.at)]));
  const entries: NoteOrMark[] = [
    ...meeting.marks.map((mark): NoteOrMark => {
      const line = (mark.line_id && lines.get(mark.line_id.toLowerCase())) || null;
      return { kind: "mark", mark, line, at: Date.parse(line?.started_at ?? mark.at) };
    }),
    ...noteLines(meeting.note).map((text): NoteOrMark => {
      const key = noteLineKey(text);
      const at = typedAt[key] ?? known.get(key);
      return { kind: "note", text, key, at: at !== undefined && Number.isFinite(at) ? at : null };
    }),
  ];
  const order = (entry: NoteOrMark) => entry.at ?? Number.POSITIVE_INFINITY;
  // A stable sort: marks and note lines of one time keep the order they came in.
  return entries.map((entry, index) => ({ entry, index })).sort((a, b) => order(a.entry) - order(b.entry) || a.index - b.index).map(({ entry }) => entry);
}
