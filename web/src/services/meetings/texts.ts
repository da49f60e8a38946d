// The words every meeting screen shares: titles, platforms, brief lines, days, action items and the day groups of a
// list. Pure functions of the records, the zone and the time, so the list, the page and the settings agree.
import type { Meeting, MeetingAction } from "../../client/schemas/meetings.ts";
import type { CapturedMeeting } from "../../client/schemas/timeline.ts";
import { addDays, clockTime, dayOf, shortDayLabel, timeRange } from "../../lib/time.ts";

export const MEETING_TEXT = {
  aMeeting: "A meeting",
  saveFailed: "That didn’t save. Check your connection and try again.",
  offline: "You're offline. Try again when you're back.",
  briefWaiting: "The brief comes in a minute or two.",
  briefLive: "Capturing now. The brief comes once it ends.",
  briefWriting: "Writing the brief.",
  briefNoLines: "No lines: captions stayed off.",
  briefConsent: "The brief waits until you agree to QUV’s use of AI.",
  briefFailed: "The brief couldn’t be written. Write it again on your computer.",
} as const;

export function meetingTitle(meeting: { title: string | null }): string {
  return meeting.title?.trim() || MEETING_TEXT.aMeeting;
}

export function platformName(platform: string): string {
  if (platform === "meet") return "Google Meet";
  if (platform === "teams") return "Teams";
  if (platform === "zoom") return "Zoom";
  return "A call";
}

export const isLive = (meeting: Pick<CapturedMeeting, "ended_at">) => meeting.ended_at === null;

/** The line under a list row's title: where the brief stands, or its summary once it is ready. */
export function briefLine(meeting: CapturedMeeting): string {
  if (isLive(meeting)) return MEETING_TEXT.briefLive;
  switch (meeting.brief_status) {
    case "ready":
      return meeting.summary?.trim() || MEETING_TEXT.briefWaiting;
    case "writing":
      return MEETING_TEXT.briefWriting;
    case "no_lines":
      return MEETING_TEXT.briefNoLines;
    case "needs_consent":
      return MEETING_TEXT.briefConsent;
    case "failed":
      return MEETING_TEXT.briefFailed;
    default:
      return MEETING_TEXT.briefWaiting;
  }
}

export function dayLabel(day: string, today: string): string {
  if (day === today) return "Today";
  if (day === addDays(today, 1)) return "Tomorrow";
  if (day === addDays(today, -1)) return "Yesterday";
  return shortDayLabel(day);
}

export function meetingRange(meeting: Pick<CapturedMeeting, "started_at" | "ended_at">, zone: string): string {
  const start = clockTime(Date.parse(meeting.started_at), zone);
  if (meeting.ended_at === null) return `since ${start}`;
  return timeRange(start, clockTime(Date.parse(meeting.ended_at), zone));
}

/** "Today, 9:00 – 9:30 AM · Teams", or "since" the start for a live meeting. */
export function whenLine(meeting: CapturedMeeting, now: number, zone: string): string {
  const day = dayLabel(dayOf(Date.parse(meeting.started_at), zone), dayOf(now, zone));
  return `${day}, ${meetingRange(meeting, zone)} · ${platformName(meeting.platform)}`;
}

/** A clock time without its AM or PM. */
export const bareTime = (instant: number, zone: string) => clockTime(instant, zone).replace(/\s*[AP]M$/, "");

export function dueLabel(due: string | null, today: string): string | null {
  if (due === null) return null;
  if (due <= today) return "today";
  return `by ${shortDayLabel(due).slice(0, 3)}`;
}

export function ownerLabel(item: Pick<MeetingAction, "mine" | "owner_name">): string {
  if (item.mine) return "You";
  return item.owner_name?.trim() || "Nobody named";
}

const ownsIt = (item: Pick<MeetingAction, "mine" | "owner_name">) => item.mine || !item.owner_name?.trim();

/** What an answered item reads as; null for one still proposed. */
export function answeredLine(item: MeetingAction, nameOf: (personId: string) => string | undefined): string | null {
  switch (item.status) {
    case "accepted":
      return ownsIt(item) ? "In your plans" : `A follow-up with ${item.owner_name!.trim()}, in your plans`;
    case "reassigned":
      return `Given to ${assigneeName(item, nameOf)}`;
    case "dismissed":
      return "Dismissed";
    default:
      return null;
  }
}

/** What an answered item reads as on the desk: whose it is now; null for one still proposed. */
export function deskAnsweredLine(item: MeetingAction, nameOf: (personId: string) => string | undefined): string | null {
  switch (item.status) {
    case "accepted":
      return ownsIt(item) ? "Yours" : `Waiting on ${item.owner_name!.trim()}`;
    case "reassigned":
      return `Waiting on ${assigneeName(item, nameOf)}`;
    case "dismissed":
      return "Dismissed";
    default:
      return null;
  }
}

/** The due on the desk: as in the list, but "tomorrow" for tomorrow. */
export function deskDueLabel(due: string | null, today: string): string | null {
  return due !== null && due === addDays(today, 1) ? "tomorrow" : dueLabel(due, today);
}

export function assigneeName(item: Pick<MeetingAction, "assignee_person_id" | "assignee_name">, nameOf: (personId: string) => string | undefined): string {
  return (item.assignee_person_id ? nameOf(item.assignee_person_id) : undefined) ?? (item.assignee_name?.trim() || "someone");
}

/** The people an item can go to: the meeting's, each once, less its owner. */
export function reassignChoices(
  peopleIds: readonly string[],
  item: Pick<MeetingAction, "owner_name">,
  nameOf: (personId: string) => string | undefined,
): { id: string; name: string }[] {
  const owner = item.owner_name?.trim().toLowerCase() ?? "";
  const seen = new Set<string>();
  const choices: { id: string; name: string }[] = [];
  for (const id of peopleIds) {
    const key = id.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    const name = nameOf(id);
    if (name === undefined || (owner !== "" && name.trim().toLowerCase() === owner)) continue;
    choices.push({ id, name });
  }
  return choices;
}

/**
 * The list's filters: everyone, then the user's groups that hold someone of the listed meetings, then those people
 * (each once, and only with a name to show).
 */
export function filterChips(
  meetings: readonly Pick<CapturedMeeting, "people_ids">[],
  groups: readonly { id: string; name: string; person_ids: readonly string[] }[],
  nameOf: (personId: string) => string | undefined,
): { id: string; name: string }[] {
  const met = new Set<string>();
  const people: { id: string; name: string }[] = [];
  for (const id of meetings.flatMap((meeting) => meeting.people_ids)) {
    if (met.has(id.toLowerCase())) continue;
    met.add(id.toLowerCase());
    const name = nameOf(id);
    if (name) people.push({ id: `p:${id}`, name });
  }
  const withSomeone = groups.filter((group) => group.person_ids.some((id) => met.has(id.toLowerCase())));
  return [{ id: "all", name: "Everyone" }, ...withSomeone.map((group) => ({ id: `g:${group.id}`, name: group.name })), ...people];
}

export interface DayGroup<T> {
  day: string;
  label: string;
  meetings: T[];
}

/** Newest first, cut into runs of the same local day. */
export function dayGroups<T extends Pick<CapturedMeeting, "started_at">>(meetings: readonly T[], now: number, zone: string): DayGroup<T>[] {
  const today = dayOf(now, zone);
  const sorted = [...meetings].sort((a, b) => Date.parse(b.started_at) - Date.parse(a.started_at));
  const groups: DayGroup<T>[] = [];
  for (const meeting of sorted) {
    const day = dayOf(Date.parse(meeting.started_at), zone);
    const last = groups.at(-1);
    if (last?.day === day) last.meetings.push(meeting);
    else groups.push({ day, label: dayLabel(day, today), meetings: [meeting] });
  }
  return groups;
}

export const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? "" : "s"}`;

/** "12 lines · 2 decisions · 1 action item to check", for a meeting with lines. */
export function countsLine(meeting: CapturedMeeting): string | null {
  if (meeting.lines === 0) return null;
  const parts = [plural(meeting.lines, "line")];
  if (meeting.decisions > 0) parts.push(plural(meeting.decisions, "decision"));
  if (meeting.actions_open > 0) parts.push(`${plural(meeting.actions_open, "action item")} to check`);
  return parts.join(" · ");
}

export type CalendarState = "checking" | "quiet" | "connected" | "connect";

export function calendarState(status: "pending" | "error" | "success", connections: readonly { kind: string; state: string }[] | undefined): CalendarState {
  if (status === "pending") return "checking";
  if (status === "error" || !connections) return "quiet";
  const stateOf = (kind: string) => connections.find((connection) => connection.kind === kind)?.state;
  if (["google_calendar", "outlook_calendar"].some((kind) => ["on", "needs_attention"].includes(stateOf(kind) ?? ""))) return "connected";
  return stateOf("google_calendar") === "off" ? "connect" : "quiet";
}

/** The brief as plain text for the clipboard: title, when, summary, decisions and the items not dismissed. */
export function briefText(meeting: Pick<Meeting, "title" | "brief" | "actions">, when: string): string {
  const lines = [meetingTitle(meeting), when, ""];
  if (meeting.brief) {
    lines.push(`Summary: ${meeting.brief.summary}`, "");
    if (meeting.brief.decisions.length > 0) {
      lines.push("Decisions:", ...meeting.brief.decisions.map((decision) => `- ${decision.text}`), "");
    }
  }
  if (meeting.actions.length > 0) {
    lines.push("Action items:");
    for (const item of meeting.actions) {
      if (item.status === "dismissed") continue;
      const owner = item.mine ? "You" : item.owner_name?.trim();
      lines.push(`- ${item.text}${owner ? ` (${owner})` : ""}`);
    }
  }
  return lines.join("\n").trim();
}

export type LineMode = "both" | "raw" | "en";
type Line = Meeting["transcript"][number];

/** The text a line shows, and the text under it in mode both. */
export function lineTexts(line: Line, mode: LineMode): { main: string; under: string | null } {
  const own = line.text_latin ?? line.text;
  const twin = line.twin ? (line.twin.text_latin ?? line.twin.text) : null;
  if (mode === "en") return { main: twin ?? own, under: null };
  if (mode === "raw") return { main: own, under: null };
  return { main: own, under: twin };
}

export const isBilingual = (transcript: readonly Line[]) => transcript.some((line) => line.text_latin !== null || line.twin !== null);

/** Where the query occurs in a text, case-insensitively, as [start, end) pairs. */
export function hitsIn(text: string, query: string): [number, number][] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return [];
  const haystack = text.toLowerCase();
  const hits: [number, number][] = [];
  for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) hits.push([at, at + needle.length]);
  return hits;
}

/** The state of the brief, the first that applies. */
export function briefState(meeting: Pick<Meeting, "ended_at" | "brief_status" | "brief">): "live" | "ready" | "writing" | "no_lines" | "needs_consent" | "failed" {
  if (meeting.ended_at === null) return "live";
  if (meeting.brief_status === "ready") return meeting.brief ? "ready" : "writing";
  if (meeting.brief_status === "no_lines" || meeting.brief_status === "needs_consent" || meeting.brief_status === "failed") return meeting.brief_status;
  return "writing";
}
