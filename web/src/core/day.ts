// One day as the day views show it: which day, how it is titled, where the arrows lead, and the rows of the timeline
// that fall in its range.
import type { Block, Layer, Moment, PlanItem } from "../client/schemas/timeline.ts";
import { addDays, dayOf, shortDayLabel } from "../lib/time.ts";
import type { TimelineRows } from "./timeline-rows.ts";

export type DayKind = "today" | "tomorrow" | "past";

export interface Day {
  day: string;
  kind: DayKind;
  title: "Today" | "Tomorrow" | "Yesterday" | null;
  dateText: string;
  previous: string;
  next: string | null;
  showsNow: boolean;
  planOnly: boolean;
}

/** The day shown for a requested date; a day after tomorrow is shown as tomorrow. */
export function dayFor(requested: string, now: number, zone: string): Day {
  const today = dayOf(now, zone);
  const tomorrow = addDays(today, 1);
  const day = requested > tomorrow ? tomorrow : requested;
  const kind: DayKind = day === today ? "today" : day === tomorrow ? "tomorrow" : "past";
  const title = kind === "today" ? "Today" : kind === "tomorrow" ? "Tomorrow" : day === addDays(today, -1) ? "Yesterday" : null;
  return {
    day,
    kind,
    title,
    dateText: shortDayLabel(day),
    previous: addDays(day, -1),
    next: kind === "tomorrow" ? null : addDays(day, 1),
    showsNow: kind === "today",
    planOnly: kind === "tomorrow",
  };
}

export interface DayView {
  blocks: Block[];
  layers: Layer[];
  plans: PlanItem[];
  moments: Moment[];
}

type Span = { id: string; start_at: string; end_at: string; deleted_at: string | null };

const bySpan = (a: Span, b: Span) =>
  Date.parse(a.start_at) - Date.parse(b.start_at) || Date.parse(a.end_at) - Date.parse(b.end_at) || a.id.localeCompare(b.id);

function overlapping<T extends Span>(rows: Iterable<T>, from: number, to: number): T[] {
  return [...rows].filter((row) => row.deleted_at === null && Date.parse(row.start_at) < to && Date.parse(row.end_at) > from).sort(bySpan);
}

/** The rows that are not deleted and overlap [from, to), by start, end and id; the moments inside it, by time and id. */
export function dayView(rows: TimelineRows, from: number, to: number): DayView {
  const moments = [...rows.moments.values()]
    .filter((moment) => moment.deleted_at === null && Date.parse(moment.at) >= from && Date.parse(moment.at) < to)
    .sort((a, b) => Date.parse(a.at) - Date.parse(b.at) || a.id.localeCompare(b.id));
  return {
    blocks: overlapping(rows.blocks.values(), from, to),
    layers: overlapping(rows.layers.values(), from, to),
    plans: overlapping(rows.plans.values(), from, to),
    moments,
  };
}

/** Planned items of the given days that have not ended, by day, each day's by start. */
export function comingPlans(plans: Iterable<PlanItem>, days: readonly string[], now: number): Map<string, PlanItem[]> {
  const grouped = new Map<string, PlanItem[]>(days.map((day) => [day, []]));
  for (const item of plans) {
    if (item.deleted_at !== null || item.status !== "planned" || Date.parse(item.end_at) <= now) continue;
    grouped.get(item.day)?.push(item);
  }
  for (const items of grouped.values()) items.sort(bySpan);
  return grouped;
}
