// What the You pages say: times of day in 12-hour words, the usual day and its bands, the working hours, goals'
// weeks, the year's sentences and what QUV knows, counted.
import { shortDuration } from "../../lib/time.ts";
import { numberText } from "../../lib/value-text.ts";

/** "09:30" → "9:30 AM", "00:05" → "12:05 AM"; a value of another form is shown as it is. */
export function clock12(value: string): string {
  const parts = /^(\d{2}):(\d{2})$/.exec(value);
  if (!parts) return value;
  const hour = Number(parts[1]);
  return `${hour % 12 === 0 ? 12 : hour % 12}:${parts[2]} ${hour < 12 ? "AM" : "PM"}`;
}

export interface UsualDay {
  weeks?: number;
  days?: number;
  wake?: string | null;
  work?: { start: string; end: string } | null;
  move?: string[];
  sleep?: string | null;
  patterns?: { text: string; sub?: string | null }[];
}

/** "Up 7:00 AM · work 9:30 AM to 6:30 PM · sleep 11:00 PM", or the days of logs when nothing is known. */
export function usualDayLine(day: UsualDay): string {
  const parts = [
    day.wake ? `Up ${clock12(day.wake)}` : null,
    day.work ? `work ${clock12(day.work.start)} to ${clock12(day.work.end)}` : null,
    day.sleep ? `sleep ${clock12(day.sleep)}` : null,
  ].filter((part): part is string => part !== null);
  return parts.length > 0 ? parts.join(" · ") : `${day.days ?? 0} days of logs`;
}

const DAY_MINUTES = 1_440;
const MOVE_MINUTES = 40;
const minutesOf = (value: string | null | undefined): number | null => {
  const parts = value ? /^(\d{2}):(\d{2})$/.exec(value) : null;
  return parts ? Number(parts[1]) * 60 + Number(parts[2]) : null;
};

export interface DayBand {
  kind: "sleep" | "work" | "move";
  from: number;
  to: number;
}

/** The bands of the 24-hour strip, in minutes of the day. */
export function dayBands(day: UsualDay): DayBand[] {
  const bands: DayBand[] = [];
  const wake = minutesOf(day.wake);
  const sleep = minutesOf(day.sleep);
  if (wake !== null) bands.push({ kind: "sleep", from: 0, to: wake });
  if (sleep !== null) {
    if (sleep < 12 * 60) bands.push({ kind: "sleep", from: 0, to: wake === null ? sleep : Math.min(sleep, wake) });
    else bands.push({ kind: "sleep", from: sleep, to: DAY_MINUTES });
  }
  const start = minutesOf(day.work?.start);
  const end = minutesOf(day.work?.end);
  if (start !== null && end !== null && end > start) bands.push({ kind: "work", from: start, to: end });
  for (const move of day.move ?? []) {
    const at = minutesOf(move);
    if (at !== null) bands.push({ kind: "move", from: at, to: Math.min(at + MOVE_MINUTES, DAY_MINUTES) });
  }
  return bands;
}

export interface DayArc {
  /** The work span along the arc, as fractions of it from waking (0) to sleep (1). */
  work: { from: number; to: number } | null;
  /** Each move time that falls between waking and sleep, as a fraction of the arc. */
  moves: number[];
}

const ARC_FROM = 6 * 60;
const ARC_TO = 23 * 60;

/** Where the day's work and moves sit on the arc from waking (or 6:00) to sleep (or 23:00); a sleep after midnight
 * stretches the arc into the next morning. */
export function dayArc(day: UsualDay): DayArc {
  const from = minutesOf(day.wake) ?? ARC_FROM;
  let to = minutesOf(day.sleep) ?? ARC_TO;
  if (to <= from) to += DAY_MINUTES;
  const span = to - from;
  const along = (minute: number) => (minute - from) / span;
  const clamp = (value: number) => Math.min(1, Math.max(0, value));
  const start = minutesOf(day.work?.start);
  const end = minutesOf(day.work?.end);
  let work: DayArc["work"] = null;
  if (start !== null && end !== null && end > start) {
    const piece = { from: clamp(along(start)), to: clamp(along(end)) };
    if (piece.to > piece.from) work = piece;
  }
  const moves: number[] = [];
  for (const move of day.move ?? []) {
    const at = minutesOf(move);
    if (at === null) continue;
    const place = along(at < from ? at + DAY_MINUTES : at);
    if (place >= 0 && place <= 1) moves.push(place);
  }
  return { work, moves };
}

const DAY_NAMES = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"] as const;
export const dayName = (day: number) => DAY_NAMES[day - 1] ?? String(day);

/** "Mon to Fri" for a run of days, else "Mon, Wed, Fri". */
export function daysText(days: readonly number[]): string {
  const sorted = [...new Set(days)].sort((a, b) => a - b);
  if (sorted.length === 0) return "";
  const run = sorted.length > 1 && sorted.every((day, index) => index === 0 || day === sorted[index - 1]! + 1);
  return run ? `${dayName(sorted[0]!)} to ${dayName(sorted.at(-1)!)}` : sorted.map(dayName).join(", ");
}

export const workingHoursText = (hours: { start: string; end: string; days: number[] }) =>
  `${clock12(hours.start)} to ${clock12(hours.end)}, ${daysText(hours.days)}`;

export const LANGUAGES: Readonly<Record<string, string>> = {
  en: "English",
  hi: "Hindi (Hinglish)",
  mr: "Marathi",
  ta: "Tamil",
  te: "Telugu",
  bn: "Bengali",
  gu: "Gujarati",
  kn: "Kannada",
};
export const languageName = (code: string) => LANGUAGES[code] ?? code.toUpperCase();

export interface GoalPeriod {
  count?: number;
  amount?: number | null;
  ms?: number;
}
export interface Goal {
  id: string;
  words: string;
  measure: { type?: string | null } | string | null;
  unit?: string | null;
  this_week?: GoalPeriod | number | null;
  last_week?: GoalPeriod | number | null;
}

const TYPE_WORDS: Record<string, [string, string]> = {
  running: ["run", "runs"],
  workout: ["workout", "workouts"],
  journal: ["page", "pages"],
  call: ["call", "calls"],
  meeting: ["meeting", "meetings"],
};

const periodOf = (value: Goal["this_week"]): GoalPeriod => (typeof value === "number" ? { ms: value } : (value ?? {}));

function periodText(goal: Goal, type: string | null, value: Goal["this_week"]): string {
  const period = periodOf(value);
  if (type === null) {
    const ms = period.ms ?? 0;
    return ms > 0 ? shortDuration(ms) : "nothing yet";
  }
  const count = period.count ?? 0;
  const [one, many] = TYPE_WORDS[type] ?? ["time", "times"];
  const amount = period.amount ?? 0;
  return `${count} ${count === 1 ? one : many}${goal.unit && amount > 0 ? `, ${numberText(amount)} ${goal.unit}` : ""}`;
}

/** "3 runs, 12 km this week, 1 run last week"; null for a goal without a measure. */
export function goalLine(goal: Goal): string | null {
  if (!goal.measure) return null;
  const type = typeof goal.measure === "string" ? goal.measure : (goal.measure.type ?? null);
  const logType = type === "time" || type === "duration" ? null : type;
  return `${periodText(goal, logType, goal.this_week)} this week, ${periodText(goal, logType, goal.last_week)} last week`;
}

/** The sentence split around the first place its figure occurs; whole when there is no figure in it. */
export function splitSentence(text: string, figure: string | null | undefined): { before: string; figure: string; after: string } | null {
  const wanted = figure?.trim() ?? "";
  const at = wanted === "" ? -1 : text.indexOf(wanted);
  if (at < 0) return null;
  return { before: text.slice(0, at), figure: wanted, after: text.slice(at + wanted.length) };
}

export const KNOWS_GROUPS = [
  ["people", "person", "people"],
  ["places", "place", "places"],
  ["projects", "project", "projects"],
  ["words", "word", "words"],
  ["apps", "app", "apps"],
] as const;
export type KnowsGroup = (typeof KNOWS_GROUPS)[number][0];
export interface KnownItem {
  id: string;
  name: string;
  means?: string | null;
}
export type Knows = Partial<Record<KnowsGroup, KnownItem[]>>;

/** "3 people, 2 places", leaving out what is at 0; empty when QUV knows nothing yet. */
export function knowsCounts(knows: Knows): string {
  return KNOWS_GROUPS.flatMap(([group, one, many]) => {
    const count = knows[group]?.length ?? 0;
    return count > 0 ? [`${count} ${count === 1 ? one : many}`] : [];
  }).join(", ");
}
