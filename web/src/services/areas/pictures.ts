// The pictures of an area's day: its logs placed on the day's line from 6 AM to midnight, and the geometry of each
// kind of picture (hour bars for work, the body clock for health, people discs, money coins, joined nodes for what
// was taken in, and the plain line for the rest), with what a screen reader is told about each.
import type { Project } from "../../client/schemas/catalogue.ts";
import type { Block, Moment, PlanItem } from "../../client/schemas/timeline.ts";
import { shortDuration } from "../../lib/time.ts";
import { minuteClock } from "../insights/texts.ts";
import { rupees } from "./areas-model.ts";

const MINUTE_MS = 60_000;
const HIDDEN = new Set(["untracked", "away", "phone"]);
export const DAY_START_MIN = 360;
export const DAY_END_MIN = 1440;
const NOON_MS = 14 * 3_600_000;

export interface PictureLog {
  id: string;
  kind: "block" | "moment" | "plan";
  /** Minutes from the start of the day. */
  start: number;
  end: number;
  state: "running" | "pencil" | "plan" | "ink";
  title: string;
  type: string;
  money: number | null;
  people: string[];
  mood: string | null;
}

export interface PictureInput {
  blocks: readonly Block[];
  moments: readonly Moment[];
  plans: readonly PlanItem[];
  dayFrom: number;
  now: number;
  areaId: string;
  momentArea(moment: Moment): string | null;
  blockArea(block: Block): string | null;
  projects: readonly Pick<Project, "id" | "area_id">[];
  /** Whether plans of the area's projects still ahead are drawn (the desk's pictures). */
  withPlans: boolean;
}

const minutes = (at: number, dayFrom: number) => (at - dayFrom) / MINUTE_MS;
const isRupees = (unit: string | null | undefined) => unit?.toLowerCase() === "inr";

/** The area's logs of the day, sorted by start. */
export function pictureLogs(input: PictureInput): PictureLog[] {
  const id = input.areaId.toLowerCase();
  const logs: PictureLog[] = [];
  for (const block of input.blocks) {
    const start = Date.parse(block.start_at);
    if (block.deleted_at !== null || HIDDEN.has(block.type) || input.blockArea(block) !== id || start > input.now) continue;
    const end = Date.parse(block.end_at);
    const running = end > input.now;
    const amount = block.log?.amount ?? null;
    logs.push({
      id: block.id,
      kind: "block",
      start: minutes(start, input.dayFrom),
      end: minutes(Math.min(end, input.now), input.dayFrom),
      state: running ? "running" : block.status === "suggested" && block.locked_fields.length === 0 ? "pencil" : "ink",
      title: block.title?.trim() || block.type || "A stretch",
      type: block.log?.type ?? block.type,
      money: amount && isRupees(amount.unit) ? amount.value : null,
      people: block.people_ids,
      mood: block.log?.type === "mood" ? (block.title?.trim() ?? null) : null,
    });
  }
  for (const moment of input.moments) {
    const at = Date.parse(moment.at);
    if (moment.deleted_at !== null || at > input.now || input.momentArea(moment) !== id) continue;
    const minute = minutes(at, input.dayFrom);
    logs.push({
      id: moment.id,
      kind: "moment",
      start: minute,
      end: minute,
      state: moment.status === "suggested" ? "pencil" : "ink",
      title: moment.text?.trim() || moment.log?.type || "A moment",
      type: moment.log?.type ?? moment.kind,
      money: moment.amount !== null && isRupees(moment.unit) ? moment.amount : null,
      people: moment.people_ids,
      mood: moment.log?.type === "mood" ? (moment.text?.trim() ?? null) : null,
    });
  }
  if (input.withPlans) {
    const projects = new Set(input.projects.filter((project) => project.area_id?.toLowerCase() === id).map((project) => project.id.toLowerCase()));
    for (const plan of input.plans) {
      const start = Date.parse(plan.start_at);
      if (plan.deleted_at !== null || plan.status !== "planned" || start <= input.now || !plan.project_id || !projects.has(plan.project_id.toLowerCase())) continue;
      logs.push({
        id: plan.id,
        kind: "plan",
        start: minutes(start, input.dayFrom),
        end: minutes(Date.parse(plan.end_at), input.dayFrom),
        state: "plan",
        title: plan.title.trim() || "A plan",
        type: plan.type,
        money: null,
        people: plan.people_ids,
        mood: null,
      });
    }
  }
  return logs.sort((a, b) => a.start - b.start);
}

/** Where a minute of the day sits across the 600-wide box: 6 AM at 16, midnight at 584. */
export function xOf(minute: number): number {
  const clamped = Math.min(DAY_END_MIN, Math.max(DAY_START_MIN, minute));
  return 16 + ((clamped - DAY_START_MIN) / (DAY_END_MIN - DAY_START_MIN)) * 568;
}

// ---- work: an hour a bar ----

export type BarFill = "ink" | "pencil" | "plan";

export interface HourBar {
  hour: number;
  /** Minutes of the hour filled, at most 60. */
  minutes: number;
  meeting: boolean;
  /** What fills the hour from the bottom, log by log in order of start: what was logged, QUV's guesses, plans. */
  parts: { minutes: number; fill: BarFill }[];
}

const barFill = (log: PictureLog): BarFill => (log.state === "pencil" || log.state === "plan" ? log.state : "ink");

/** Eighteen bars from 6 AM, each filled by the minutes of the logs in its hour; overlapping logs never overfill it. */
export function hourBars(logs: readonly PictureLog[]): HourBar[] {
  const ordered = [...logs].sort((a, b) => a.start - b.start);
  return Array.from({ length: 18 }, (_, index) => {
    const from = DAY_START_MIN + index * 60;
    const to = from + 60;
    let filled = 0;
    let meeting = false;
    const parts: HourBar["parts"] = [];
    for (const log of ordered) {
      const within = Math.max(0, Math.min(log.end, to) - Math.max(log.start, from));
      if (within > 0 && (log.type === "meeting" || log.type === "call")) meeting = true;
      const overlap = Math.min(within, 60 - filled);
      if (overlap <= 0) continue;
      filled += overlap;
      const fill = barFill(log);
      const last = parts.at(-1);
      if (last?.fill === fill) last.minutes += overlap;
      else parts.push({ minutes: overlap, fill });
    }
    return { hour: 6 + index, minutes: filled, meeting, parts };
  });
}

// ---- health: the body clock ----

export interface SleepEdges {
  /** Minutes from the start of the day, or null when the day has none. */
  wake: number | null;
  bed: number | null;
  sleptMs: number;
}

/** From the day's sleep stretches: up at the end of the last ending by 2 PM, to bed at one beginning after. */
export function sleepEdges(blocks: readonly Block[], dayFrom: number): SleepEdges {
  const sleeps = blocks.filter((block) => block.type === "sleep" && block.deleted_at === null);
  const noon = dayFrom + NOON_MS;
  const morning = sleeps.filter((block) => Date.parse(block.end_at) <= noon && Date.parse(block.end_at) > dayFrom);
  const last = morning.reduce<Block | null>((best, block) => (!best || Date.parse(block.end_at) > Date.parse(best.end_at) ? block : best), null);
  const night = sleeps.find((block) => Date.parse(block.start_at) >= noon && Date.parse(block.start_at) < dayFrom + 86_400_000);
  return {
    wake: last ? minutes(Date.parse(last.end_at), dayFrom) : null,
    bed: night ? minutes(Date.parse(night.start_at), dayFrom) : null,
    sleptMs: morning.reduce((sum, block) => sum + Date.parse(block.end_at) - Date.parse(block.start_at), 0),
  };
}

export const DEFAULT_WAKE_MIN = 7 * 60;
export const DEFAULT_BED_MIN = 23 * 60;

const NOON_MIN = 720;

/**
 * A usual time of the rhythm ("07:15") as minutes from the start of the day, or null; a usual bed before noon is
 * taken as after midnight.
 */
export function usualMinute(clock: string | null | undefined, bed = false): number | null {
  const match = /^(\d{2}):(\d{2})$/.exec(clock ?? "");
  if (!match) return null;
  const minute = Number(match[1]) * 60 + Number(match[2]);
  if (minute >= 1_440 || Number(match[2]) >= 60) return null;
  return bed && minute < NOON_MIN ? minute + 1_440 : minute;
}

/** The usual bed time of the rhythm in 12-hour form, or null when it is not known. */
export function usualBedText(sleep: string | null | undefined): string | null {
  const minute = usualMinute(sleep, true);
  return minute === null ? null : minuteClock(minute);
}

export interface DeskClock {
  wake: number;
  bed: number;
  /** Where each edge came from: the day itself, the user's usual, or neither (the default). */
  wakeFrom: "day" | "usual" | "default";
  bedFrom: "day" | "usual" | "default";
  /** "Up at 7:10 AM" or "Usually up at 7:00 AM". */
  upText: string;
  /** "Bed at 11:20 PM", "Usual bed, 11:00 PM" or "Bed not yet". */
  bedText: string;
  caption: string;
}

const CLOCK_KEY = "Thick is what you did; dashed is a plan.";

/** The desk's body clock: the day's own edges, else the user's usual ones from the rhythm, else 7 AM to 11 PM. */
export function deskClock(sleep: Pick<SleepEdges, "wake" | "bed">, usual: { wake?: string | null; sleep?: string | null } | null | undefined): DeskClock {
  const usualWake = usualMinute(usual?.wake);
  const usualBed = usualMinute(usual?.sleep, true);
  const wakeFrom = sleep.wake !== null ? "day" : usualWake !== null ? "usual" : "default";
  const bedFrom = sleep.bed !== null ? "day" : usualBed !== null ? "usual" : "default";
  const wake = sleep.wake ?? usualWake ?? DEFAULT_WAKE_MIN;
  const bed = sleep.bed ?? usualBed ?? DEFAULT_BED_MIN;
  const parts = [
    wakeFrom === "day" ? `up at ${minuteClock(wake)}` : wakeFrom === "usual" ? `up at your usual ${minuteClock(wake)}` : null,
    bedFrom === "day" ? `down at ${minuteClock(bed)}` : bedFrom === "usual" ? `down at your usual ${minuteClock(bed)}` : null,
  ].filter((part): part is string => part !== null);
  return {
    wake,
    bed,
    wakeFrom,
    bedFrom,
    upText: `${wakeFrom === "usual" ? "Usually up at" : "Up at"} ${minuteClock(wake)}`,
    bedText: bedFrom === "day" ? `Bed at ${minuteClock(bed)}` : bedFrom === "usual" ? `Usual bed, ${minuteClock(bed)}` : "Bed not yet",
    caption: parts.length > 0 ? `Your body clock: ${parts.join(", ")}. ${CLOCK_KEY}` : `Your body clock, from waking to bed. ${CLOCK_KEY}`,
  };
}

/** The height of the body clock's arch at a minute, between waking and bed. */
export function clockHeight(minute: number, wake: number, bed: number): number {
  const t = Math.min(1.15, Math.max(-0.15, (minute - wake) / Math.max(1, bed - wake)));
  return 136 - 70 * Math.sin(Math.PI * t);
}

// ---- relationships, finance ----

export interface Disc {
  personId: string;
  minutes: number;
  radius: number;
  guessed: boolean;
}

/** One disc per person (at most 7, or 4 when small), bigger for more time; each log counts at least 5 minutes. */
export function peopleDiscs(logs: readonly PictureLog[], small: boolean): Disc[] {
  const byPerson = new Map<string, { minutes: number; inked: boolean }>();
  for (const log of logs) {
    for (const person of log.people) {
      const key = person.toLowerCase();
      const entry = byPerson.get(key) ?? { minutes: 0, inked: false };
      entry.minutes += Math.max(5, log.end - log.start);
      if (log.state !== "pencil" && log.state !== "plan") entry.inked = true;
      byPerson.set(key, entry);
    }
  }
  return [...byPerson.entries()]
    .sort((a, b) => b[1].minutes - a[1].minutes)
    .slice(0, small ? 4 : 7)
    .map(([personId, entry]) => ({ personId, minutes: entry.minutes, radius: Math.min(56, 18 + Math.sqrt(entry.minutes) * 3.2), guessed: !entry.inked }));
}

/** One coin per amount, sized against the day's largest. */
export function coins(logs: readonly PictureLog[]): { id: string; x: number; radius: number; label: string }[] {
  const amounts = logs.filter((log) => log.money !== null && log.money > 0);
  const largest = Math.max(0, ...amounts.map((log) => log.money!));
  return amounts.map((log) => ({ id: log.id, x: xOf(log.start), radius: 6 + 26 * Math.sqrt(log.money! / largest), label: rupees(log.money!) }));
}

// ---- captions and labels ----

const SOLID = "Solid is yours; hatched or dashed is QUV's guess or a plan. Open a log below.";

export function pictureCaption(key: string | null): string {
  switch (key) {
    case "work":
      return `An hour a bar from 6 AM. ${SOLID}`;
    case "health":
      return `Your body clock, from waking to bed. ${SOLID}`;
    case "relationships":
      return "Each person you were with today, bigger for more time. Dashed is QUV's guess.";
    case "finance":
      return "Each amount on the day's line, bigger for more. Dashed is QUV's guess.";
    case "knowledge":
      return "What you took in, joined in the order you did it. Larger dots were with AI.";
    default:
      return `Today's logs on one line. ${SOLID}`;
  }
}

/** Work's figures of the day: worked, in meetings, and the longest stretch that was neither a meeting, a call nor a break. */
export function workNumbers(logs: readonly PictureLog[]): { workedMs: number; meetingMs: number; longestFocusMs: number } {
  const done = logs.filter((log) => log.kind === "block");
  const ms = (log: PictureLog) => (log.end - log.start) * MINUTE_MS;
  return {
    workedMs: done.reduce((sum, log) => sum + ms(log), 0),
    meetingMs: done.filter((log) => log.type === "meeting").reduce((sum, log) => sum + ms(log), 0),
    longestFocusMs: Math.max(0, ...done.filter((log) => !["meeting", "call", "break"].includes(log.type)).map(ms)),
  };
}

// ---- the week: a day a bar ----

export interface WeekBar {
  day: string;
  /** "Mon" … "Sun", or a single letter in a square cell. */
  label: string;
  /** How high, as a share of the week's largest day. */
  fill: number;
  ms: number;
  today: boolean;
  /** A day after today: drawn empty. */
  ahead: boolean;
}

const WEEKDAY_LABELS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

/** One bar per day, Monday to Sunday, as high as its share of the week's largest day; the days ahead stay empty. */
export function weekBars(days: readonly string[], dayMs: readonly number[], today: string, letters = false): WeekBar[] {
  const shown = days.map((day, index) => (day > today ? 0 : Math.max(0, dayMs[index] ?? 0)));
  const largest = Math.max(0, ...shown);
  return days.map((day, index) => ({
    day,
    label: letters ? WEEKDAY_LABELS[index]!.charAt(0) : WEEKDAY_LABELS[index]!,
    fill: largest > 0 ? shown[index]! / largest : 0,
    ms: shown[index]!,
    today: day === today,
    ahead: day > today,
  }));
}

/** What the week bars tell a screen reader: the days so far with their times. */
export function weekBarsLabel(name: string, bars: readonly WeekBar[]): string {
  const sofar = bars.filter((bar) => !bar.ahead && bar.ms > 0).map((bar) => `${bar.label} ${shortDuration(bar.ms)}`);
  return `${name} this week: ${sofar.length > 0 ? sofar.join(", ") : "nothing yet"}`;
}

export const WEEK_CAPTION = "A day a bar, Monday to Sunday; the days ahead are empty until they happen.";

// ---- the desk's pictures ----


/** The size of a person's disc on the desk, in pixels. */
export function deskDiscSize(minutes: number, large: boolean): number {
  return Math.min(large ? 76 : 44, (large ? 40 : 30) + Math.sqrt(minutes) * 1.6);
}

export const DESK_CAPTIONS = {
  work: "An hour a bar from 6 AM. Solid is yours, hatched is QUV's guess, dashed is a plan; a camera marks a meeting.",
  relationships: "Each circle is someone you spent time with, sized by the time; dashed is still ahead.",
} as const;
