// Where a plan's bar lies on the day track of the plans screen (06:00 to 24:00 local time), and what is ahead today.
import type { PlanItem } from "../../client/schemas/timeline.ts";
import { dayRange, localToInstant, parseDay, timeRange } from "../../lib/time.ts";

export const TRACK_START_HOUR = 6;
/** A bar never gets thinner than this share of the track, in per cent. */
export const MIN_BAR_PERCENT = 1.5;

export function trackOf(day: string, zone: string): { from: number; to: number } {
  return { from: localToInstant({ ...parseDay(day), hour: TRACK_START_HOUR, minute: 0 }, zone), to: dayRange(day, zone).to };
}

/** The bar's left edge and width in per cent of the track, clipped to it. */
export function barPlacement(start: number, end: number, track: { from: number; to: number }): { left: number; width: number } {
  const span = track.to - track.from;
  const clip = (at: number) => Math.min(track.to, Math.max(track.from, at));
  const left = ((clip(start) - track.from) / span) * 100;
  const width = Math.max(MIN_BAR_PERCENT, ((clip(end) - clip(start)) / span) * 100);
  return { left: Math.min(left, 100 - width), width };
}

/** "9:00–10:30 AM": the shared range of two clock times, with the dash set close. */
export function compactRange(start: string, end: string): string {
  return timeRange(start, end).replace(" – ", "–");
}

export interface AheadEntry {
  id: string;
  kind: "plan" | "meeting";
  title: string;
  start: number;
  end: number;
  projectId: string | null;
}

/** Today's plans and calendar meetings that have not ended, by start. */
export function aheadToday(
  plans: readonly Pick<PlanItem, "id" | "title" | "start_at" | "end_at" | "project_id">[],
  meetings: readonly { id: string; title: string; start_at: string; end_at: string }[],
  now: number,
): AheadEntry[] {
  const entries: AheadEntry[] = [
    ...plans.map((item) => ({ id: item.id, kind: "plan" as const, title: item.title, start: Date.parse(item.start_at), end: Date.parse(item.end_at), projectId: item.project_id })),
    ...meetings.map((meeting) => ({ id: meeting.id, kind: "meeting" as const, title: meeting.title, start: Date.parse(meeting.start_at), end: Date.parse(meeting.end_at), projectId: null })),
  ];
  return entries.filter((entry) => entry.end > now).sort((a, b) => a.start - b.start || a.id.localeCompare(b.id));
}

/** How an entry ahead is marked: started, a plan, or from the calendar. */
export function aheadKind(entry: AheadEntry, now: number): "Now" | "Plan" | "Calendar" {
  if (entry.start <= now) return "Now";
  return entry.kind === "plan" ? "Plan" : "Calendar";
}
