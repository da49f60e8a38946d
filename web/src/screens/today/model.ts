// What the Today screen derives from the day: the time so far by name, what comes next, the stretches of the day
// arc, the hero's words, and the small texts (durations, counts in words) the screen prints.
import type { Block, Moment, PlanItem } from "../../client/schemas/timeline.ts";
import type { MeetingAhead } from "../../core/day-data.ts";
import { typeLabel } from "../../lib/labels.ts";
import { spentDuration } from "../../lib/time.ts";
import type { GreetingPhase } from "../../theme/sky.ts";

const MINUTE_MS = 60_000;
export const ARC = { FROM_MINUTE: 360, SPAN_MINUTES: 1_080 } as const;
const LEFT_OUT: ReadonlySet<string> = new Set(["sleep", "untracked", "away"]);

/** "1 h 5 m", "2 h" or "25 m": Today's durations are time spent, as everywhere else. */
export const durationText = spentDuration;

const WORDS = ["No", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"];

/** Counts under ten as words ("No", "One" … "Nine"), others as figures. */
export function countWord(count: number): string {
  return WORDS[count] ?? String(count);
}


/** A name as the so-far line reads it: a leading capital before a small letter lowered, cut at its first comma. */
export function soFarName(name: string): string {
  const cut = name.split(",")[0]!.trim();
  return /^\p{Lu}\p{Ll}/u.test(cut) ? cut.charAt(0).toLowerCase() + cut.slice(1) : cut;
}

export interface SoFarItem {
  name: string;
  ms: number;
}

/** Time per project (else title, else type) of blocks started before now, up to now; the three largest. */
export function soFar(blocks: readonly Block[], now: number, projectName: (id: string) => string | undefined): SoFarItem[] {
  const totals = new Map<string, SoFarItem>();
  for (const block of blocks) {
    if (block.deleted_at !== null || LEFT_OUT.has(block.type)) continue;
    const start = Date.parse(block.start_at);
    if (start >= now) continue;
    const ms = Math.min(Date.parse(block.end_at), now) - start;
    if (ms <= 0) continue;
    const project = block.project_id ? projectName(block.project_id) : undefined;
    const name = soFarName(project || block.title?.trim() || typeLabel(block.type));
    const key = name.toLowerCase();
    const entry = totals.get(key) ?? { name, ms: 0 };
    entry.ms += ms;
    totals.set(key, entry);
  }
  return [...totals.values()]
    .filter((entry) => entry.ms >= MINUTE_MS)
    .sort((a, b) => b.ms - a.ms)
    .slice(0, 3);
}

/** "So far: deck 1 h 5 m, email 20 m." */
export function soFarSentence(label: string, items: readonly SoFarItem[]): string {
  return `${label}: ${items.map((item) => `${item.name} ${durationText(item.ms)}`).join(", ")}.`;
}

export interface NextItem {
  key: string;
  kind: "plan" | "meeting";
  title: string;
  type: string;
  start: number;
  end: number;
  planId: string | null;
}

/** Plans still planned and calendar meetings that start after now, by start then key. */
export function nextItems(plans: readonly PlanItem[], meetings: readonly MeetingAhead[], now: number): NextItem[] {
  const items: NextItem[] = [];
  for (const plan of plans) {
    if (plan.deleted_at !== null || plan.status !== "planned" || Date.parse(plan.start_at) <= now) continue;
    items.push({ key: `plan:${plan.id}`, kind: "plan", title: plan.title, type: plan.type, start: Date.parse(plan.start_at), end: Date.parse(plan.end_at), planId: plan.id });
  }
  for (const meeting of meetings) {
    if (Date.parse(meeting.start_at) <= now) continue;
    items.push({ key: `meeting:${meeting.id}`, kind: "meeting", title: meeting.title, type: "meeting", start: Date.parse(meeting.start_at), end: Date.parse(meeting.end_at), planId: null });
  }
  return items.sort((a, b) => a.start - b.start || a.key.localeCompare(b.key));
}

/** The detail under what runs: the project, then "with" and the first person, then the others, by middle dots. */
export function nowDetail(project: string | null, people: readonly string[]): string {
  return [project, people[0] ? `with ${people[0]}` : null, ...people.slice(1)].filter(Boolean).join(" · ");
}

/** How far a running block has come toward its target, in percent, capped at 100. */
export function progressOf(since: number, target: number, now: number): number {
  return Math.min(100, ((now - since) / Math.max(MINUTE_MS, target - since)) * 100);
}

export interface HeroInputs {
  firstDay: boolean;
  paused: boolean;
  running: boolean;
  phase: GreetingPhase;
  closing: boolean;
  /** How many questions the closing still asks, while it asks. */
  closingLeft: number | null;
  draftSet: boolean;
  plansToday: number;
  plansTomorrow: number;
  /** Planned items and meetings left today. */
  left: number;
}

export type Hero =
  | { kind: "first" }
  | { kind: "paused" }
  | { kind: "closing"; bold: string; sub: string }
  | { kind: "words"; bold: string; sub: string | null }
  | { kind: "running" }
  | { kind: "idle" };

/** The hero's first rule that applies. */
export function heroOf(input: HeroInputs): Hero {
  if (input.firstDay) return { kind: "first" };
  if (input.paused) return { kind: "paused" };
  if (input.running) return { kind: "running" };
  if (input.phase === "evening" && input.closing) {
    if (input.closingLeft !== null && input.closingLeft > 0) {
      const n = countWord(input.closingLeft);
      return { kind: "closing", bold: "Let’s close the day.", sub: `${n} quick question${input.closingLeft === 1 ? "" : "s"}, one at a time.` };
    }
    return { kind: "closing", bold: "Let’s close the day.", sub: "That’s the day." };
  }
  if (input.draftSet && input.phase === "dawn" && input.plansToday > 0) return { kind: "words", bold: "Your day is set.", sub: null };
  if (input.draftSet && input.phase === "night" && input.plansTomorrow > 0) return { kind: "words", bold: "Tomorrow is set.", sub: null };
  if (input.phase === "golden") {
    const bold = input.left === 0 ? "Nothing left today." : `${countWord(input.left)} thing${input.left === 1 ? "" : "s"} left today.`;
    return { kind: "words", bold, sub: "The rest of the day is yours." };
  }
  if (input.phase === "dawn" && input.plansToday > 0) return { kind: "words", bold: "Your day, in pencil.", sub: "Up early. Here’s the day from your calendar." };
  if (input.phase === "night") {
    return input.plansTomorrow > 0
      ? { kind: "words", bold: "Tomorrow, in pencil.", sub: "Today is on your timeline." }
      : { kind: "words", bold: "That’s the day.", sub: "Today is on your timeline." };
  }
  return { kind: "idle" };
}

/** The arc's point at a minute of the day (a quadratic Bézier from 6 AM to midnight), or so far outside it. */
export function arcPoint(minute: number, outward = 0): { x: number; y: number } {
  const u = Math.min(1, Math.max(0, (minute - ARC.FROM_MINUTE) / ARC.SPAN_MINUTES));
  const [x0, y0, cx, cy, x1, y1] = [12, 86, 184, -6, 356, 86];
  const a = (1 - u) * (1 - u);
  const b = 2 * (1 - u) * u;
  const c = u * u;
  const point = { x: a * x0 + b * cx + c * x1, y: a * y0 + b * cy + c * y1 };
  if (outward === 0) return point;
  // The normal that points away from the arc's inside: the tangent turned a quarter.
  const dx = 2 * (1 - u) * (cx - x0) + 2 * u * (x1 - cx);
  const dy = 2 * (1 - u) * (cy - y0) + 2 * u * (y1 - cy);
  const length = Math.hypot(dx, dy);
  return { x: point.x + (dy / length) * outward, y: point.y - (dx / length) * outward };
}

/** The arc's path from one minute to another, sampled finely enough to read as a curve. */
export function arcPath(fromMinute: number, toMinute: number): string {
  const steps = Math.max(2, Math.ceil(Math.abs(toMinute - fromMinute) / 15));
  const points = Array.from({ length: steps + 1 }, (_, index) => arcPoint(fromMinute + ((toMinute - fromMinute) * index) / steps));
  return points.map((point, index) => `${index === 0 ? "M" : "L"}${point.x.toFixed(1)} ${point.y.toFixed(1)}`).join(" ");
}

export interface Stretch {
  key: string;
  /** Instants in ms; a moment's two ends are its time. */
  from: number;
  to: number;
  kind: "done" | "running" | "plan" | "moment";
  /** Life area ids, the main area first. */
  areas: string[];
  label: string;
}

const areasOf = (block: Block) =>
  [...block.areas].sort((a, b) => Number(b.role === "main") - Number(a.role === "main")).map((area) => area.area_id.toLowerCase());

export interface StretchInputs {
  blocks: readonly Block[];
  /** The planned items and meetings still ahead. */
  next: readonly NextItem[];
  moments: readonly Moment[];
  now: number;
  runningId: string | null;
  clock(at: number): string;
  title(block: Block): string;
}

/**
 * What the day arc and the strip draw: blocks started before now (untracked and away left out; the running one up
 * to now, the others up to their end or now), the plans and meetings ahead, and the moments so far as points.
 */
export function dayStretches({ blocks, next, moments, now, runningId, clock, title }: StretchInputs): Stretch[] {
  const stretches: Stretch[] = [];
  const started = blocks.filter((block) => block.deleted_at === null && block.type !== "untracked" && block.type !== "away" && Date.parse(block.start_at) < now);
  for (const block of started) {
    const running = block.id.toLowerCase() === runningId?.toLowerCase();
    const from = Date.parse(block.start_at);
    const to = running ? now : Math.min(Date.parse(block.end_at), now);
    const label = `${title(block)}, ${clock(from)} to ${running ? "now" : clock(to)}`;
    stretches.push({ key: `block:${block.id}`, from, to, kind: running ? "running" : "done", areas: areasOf(block), label });
  }
  for (const item of next) stretches.push({ key: item.key, from: item.start, to: item.end, kind: "plan", areas: [], label: `${item.title}, ${clock(item.start)}, planned` });
  for (const moment of moments) {
    const at = Date.parse(moment.at);
    if (moment.deleted_at !== null || at > now) continue;
    const under = started.find((block) => Date.parse(block.start_at) <= at && Date.parse(block.end_at) > at);
    const what = moment.item?.trim() || moment.text?.trim() || "A moment";
    stretches.push({ key: `moment:${moment.id}`, from: at, to: at, kind: "moment", areas: under ? areasOf(under).slice(0, 1) : [], label: `${what}, ${clock(at)}` });
  }
  return stretches;
}

/** A stretch cut evenly among its areas (one piece without any), in minutes. */
export function areaShares(from: number, to: number, areas: readonly string[]): { from: number; to: number; area: string | null }[] {
  if (areas.length === 0) return [{ from, to, area: null }];
  const share = (to - from) / areas.length;
  return areas.map((area, index) => ({ from: from + index * share, to: from + (index + 1) * share, area }));
}

/** The moon's disc as a path, lit on the right while waxing and on the left while waning. */
export function moonShape(x: number, y: number, r: number, lit: number, waxing: boolean): string {
  const rx = r * Math.abs(1 - 2 * Math.min(1, Math.max(0, lit)));
  const litSweep = waxing ? 1 : 0;
  const edgeSweep = lit > 0.5 === waxing ? 1 : 0;
  return `M${x} ${y - r}A${r} ${r} 0 0 ${litSweep} ${x} ${y + r}A${rx} ${r} 0 0 ${edgeSweep} ${x} ${y - r}Z`;
}

/** The moon's path along the arc, 9 units outside it, from moonrise to moonset (in minutes), sampled at 25 points. */
export function moonPath(rise: number, set: number): { x: number; y: number }[] {
  const from = Math.max(ARC.FROM_MINUTE, rise);
  const to = Math.min(ARC.FROM_MINUTE + ARC.SPAN_MINUTES, set);
  if (to <= from) return [];
  return Array.from({ length: 25 }, (_, index) => arcPoint(from + ((to - from) * index) / 24, 9));
}

export const MORNING_ITEMS = 3;
const MORNING_END_MINUTE = 660;

export interface MorningItem {
  key: string;
  lead: string | null;
  title: string;
  sub: string;
}

/** "3 things for today": the longest focus plan first, then meetings and the other plans ahead, three at most. */
export function morningItems(plans: readonly NextItem[], clock: (at: number) => string): MorningItem[] {
  const focus = plans.filter((item) => item.kind === "plan" && item.type === "focus");
  const longest = focus.reduce<NextItem | null>((best, item) => (!best || item.end - item.start > best.end - best.start ? item : best), null);
  const items: MorningItem[] = [];
  if (longest) items.push({ key: longest.key, lead: "First, while you’re sharp:", title: longest.title, sub: `Your longest focus plan · ${clock(longest.start)}` });
  for (const item of plans) {
    if (items.length >= MORNING_ITEMS) break;
    if (item.key === longest?.key) continue;
    const title = item.kind === "meeting" && !item.title.trim() ? "A meeting" : item.title;
    items.push({ key: item.key, lead: null, title: `${title} at ${clock(item.start)}`, sub: "Fixed in your day" });
  }
  if (items[2]) items[2] = { ...items[2], lead: "Then:" };
  return items;
}

/** Whether the morning card shows: from the day's first block (not sleep) until 11:00, while something is unanswered. */
export function morningShows(on: boolean, minute: number, firstBlockMinute: number | null, items: readonly MorningItem[], answers: Readonly<Record<string, string>>): boolean {
  if (!on || firstBlockMinute === null || minute < firstBlockMinute || minute >= MORNING_END_MINUTE) return false;
  return items.some((item) => !answers[item.key]);
}

/** The stored answers of a day; anything unreadable counts as none. */
export function readMorningAnswers(text: string | null): Record<string, "yes" | "no"> {
  try {
    const value: unknown = JSON.parse(text ?? "{}");
    if (!value || typeof value !== "object" || Array.isArray(value)) return {};
    return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, "yes" | "no"] => entry[1] === "yes" || entry[1] === "no"));
  } catch {
    return {};
  }
}

export interface DayMeeting {
  key: string;
  start: number;
  title: string;
  state: "Live" | "Brief ready" | "Ahead" | null;
  meetingId: string | null;
}

interface Captured {
  id: string;
  title: string | null;
  started_at: string;
  ended_at: string | null;
  brief_status: string;
}

const capturedState = (meeting: Captured): DayMeeting["state"] =>
  meeting.ended_at === null ? "Live" : meeting.brief_status === "ready" ? "Brief ready" : null;

/** The day's meetings: meeting blocks matched to the captured meetings that overlap them, then unmatched captures and calendar meetings ahead. */
export function dayMeetings(blocks: readonly Block[], captured: readonly Captured[], ahead: readonly MeetingAhead[], dayFrom: number, dayTo: number, now: number): DayMeeting[] {
  const rows: DayMeeting[] = [];
  const used = new Set<string>();
  const todays = captured.filter((meeting) => {
    const start = Date.parse(meeting.started_at);
    return start >= dayFrom && start < dayTo;
  });
  for (const block of blocks) {
    if (block.deleted_at !== null || block.type !== "meeting") continue;
    const from = Date.parse(block.start_at);
    const to = Date.parse(block.end_at);
    const match = todays.find((meeting) => !used.has(meeting.id) && Date.parse(meeting.started_at) < to && (meeting.ended_at === null ? now : Date.parse(meeting.ended_at)) > from);
    if (match) used.add(match.id);
    const title = block.title?.trim() || match?.title?.trim() || "A meeting";
    rows.push({ key: `block:${block.id}`, start: from, title, state: match ? capturedState(match) : from > now ? "Ahead" : null, meetingId: match?.id ?? null });
  }
  for (const meeting of todays) {
    if (used.has(meeting.id)) continue;
    rows.push({ key: `meeting:${meeting.id}`, start: Date.parse(meeting.started_at), title: meeting.title?.trim() || "A meeting", state: capturedState(meeting), meetingId: meeting.id });
  }
  for (const meeting of ahead) {
    const start = Date.parse(meeting.start_at);
    if (start <= now || rows.some((row) => row.start === start && row.title === meeting.title)) continue;
    rows.push({ key: `calendar:${meeting.id}`, start, title: meeting.title, state: "Ahead", meetingId: null });
  }
  return rows.sort((a, b) => a.start - b.start || a.key.localeCompare(b.key));
}

const HATCH_MIN_MINUTES = 15;

/**
 * The hatched stretches of the desk's strip, in minutes of the day: gaps of 15 minutes or more between blocks, and
 * after the last block up to now when nothing runs.
 */
export function hatchedGaps(stretches: readonly { from: number; to: number }[], nowMinute: number, running: boolean): { from: number; to: number }[] {
  const sorted = [...stretches].sort((a, b) => a.from - b.from);
  const gaps: { from: number; to: number }[] = [];
  let cursor: number | null = null;
  for (const stretch of sorted) {
    if (cursor !== null && stretch.from - cursor >= HATCH_MIN_MINUTES) gaps.push({ from: cursor, to: stretch.from });
    cursor = Math.max(cursor ?? stretch.to, stretch.to);
  }
  if (!running && cursor !== null && nowMinute - cursor >= HATCH_MIN_MINUTES) gaps.push({ from: cursor, to: nowMinute });
  return gaps;
}

export const FIRST_LOG_TEXT = "Your first log fills this in. Nothing yet, and that’s fine.";
export const UNDER_A_MINUTE = "Under a minute so far. It fills in as the time goes.";
export const NO_AREA_TEXT = "In no area yet";

/**
 * The rows of the desk's "Today so far": each area with a minute or more, then the time in no area, so that time
 * logged never leaves the heading with nothing under it.
 */
export function areaRows(byArea: ReadonlyMap<string, number>, total: number): { areaId: string | null; ms: number }[] {
  const rows: { areaId: string | null; ms: number }[] = [...byArea].filter(([, ms]) => ms >= MINUTE_MS).map(([areaId, ms]) => ({ areaId, ms }));
  const inAreas = [...byArea.values()].reduce((sum, ms) => sum + ms, 0);
  if (total - inAreas >= MINUTE_MS) rows.push({ areaId: null, ms: total - inAreas });
  return rows;
}
