// The meeting page's words and the small facts its parts share.
import type { Meeting } from "../../../client/schemas/meetings.ts";
import { clockTime, dayOf, shortDayLabel, shortDuration } from "../../../lib/time.ts";
import { meetingRange, platformName, plural } from "../../../services/meetings/texts.ts";

export const PAGE_TEXT = {
  gone: "This meeting is gone.",
  goneBody: "It may have been deleted.",
  failed: "Couldn’t load this meeting.",
  retry: "Try again",
  deleted: "This meeting’s transcript and brief are deleted",
  deletedBody: "The meeting stays on your day, from your calendar. Undo brings everything back.",
  noLines: "No lines from this meeting",
  noLinesBody: "Captions stayed off, so QUV had nothing to read. The meeting stays on your day, from your calendar.",
  onDay: "See it on your day",
  liveStatus: "Capturing now. The brief comes once the meeting ends; this page fills in by itself.",
  writingStatus: "The transcript is ready now. The brief takes about a minute after the call; this page fills in by itself.",
  consentTitle: "The brief waits for your OK",
  consentBody: "To write it, QUV sends the captions to OpenAI. It waits until you agree to QUV’s use of AI.",
  consentLink: "Review and agree",
  failedTitle: "The brief couldn’t be written",
  failedBody: "Write it again; your answers stay as they are.",
  writeAgain: "Write the brief again",
  noDecisions: "No decisions in this one.",
  noActions: "No action items in this one.",
  noMarks: "No marks yet. Mark a line from the transcript.",
  notePlaceholder: "Only you see it",
  noteHint: "Only you see it. It’s never sent to the AI.",
  search: "Search this meeting",
  noMatch: "No match",
  sameSource: "Lines are kept exactly as captured.",
  markLine: "Mark this line",
  copy: "Copy the brief",
  export: "Export as Markdown",
  remove: "Delete this meeting",
  liveNote: "Wait until the meeting ends to write its brief.",
  copied: "The brief is copied.",
  saved: "Saved as Markdown.",
  more: "More",
  deskLive: "Live · capturing",
  deskCopy: "Copy brief",
  deskCopied: "Copied the brief",
  deskTranscript: "Transcript",
  deskLines: "Lines",
  deskMarked: "Marked",
  quickNote: "Write a note. It stays yours and goes into the brief.",
  quickNoteLabel: "A note for this meeting",
  quickNoteKept: "Note kept. It goes into the brief.",
  deskNotesChanged: "Your notes changed: updating",
  deskImportant: "What was important",
  deskFromNote: "from your note",
  deskYouMarked: "You marked this",
  deskFromNotes: "From your notes and marks",
  deskNotesAndMarks: "Your notes and marks",
  deskNothingMarked: "Hover a line to mark it a highlight, a decision or an action, or write a note below. Both go into the brief.",
  deskWhenEnds: "When the call ends QUV writes the brief: what mattered, the decisions, the action items, with these folded in.",
  deskNote: "Note",
  deskTyped: "You, typed",
} as const;

export const NOTE_MAX = 10_000;
export const FLASH_MS = 1_400;
export const DESK_FLASH_MS = 1_800;
/** While the reader is this close to the end of a live transcript, new lines keep it scrolled to the end. */
export const FOLLOW_PX = 48;
export const COPIED_MS = 4_000;


export type Line = Meeting["transcript"][number];
export type Mark = Meeting["marks"][number];
export const languageName = (code: string) => (code === "hi" ? "Hindi" : "English");
export const byStart = (a: Line, b: Line) => Date.parse(a.started_at) - Date.parse(b.started_at) || a.seq - b.seq;
export const markIcon = (kind: string) => (kind === "task" ? "task" : kind === "decision" ? "decision" : "highlight");

export function metaLine(meeting: Meeting, zone: string): string {
  const day = shortDayLabel(dayOf(Date.parse(meeting.started_at), zone));
  const time =
    meeting.ended_at === null
      ? `since ${clockTime(Date.parse(meeting.started_at), zone)}`
      : `${meetingRange(meeting, zone)} · ${shortDuration(Date.parse(meeting.ended_at) - Date.parse(meeting.started_at))}`;
  let line = `${day} · ${time} · ${platformName(meeting.platform)}`;
  if (meeting.lines > 0 || meeting.transcript.length > 0) line += ` · ${plural(Math.max(meeting.lines, meeting.transcript.length), "line")}`;
  const others = meeting.co_capture.map((entry) => entry.name);
  return `${line} · ${others.length > 0 ? `captured by you and ${others.join(" and ")}` : "captured by you"}`;
}

