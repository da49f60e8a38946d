// Time helpers of every screen: wall times in IANA zones, clock texts, durations, typed times and day labels.
// Instants are milliseconds since the epoch; days are "YYYY-MM-DD" texts.

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;

export interface ZonedParts {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
}

export interface Day {
  year: number;
  month: number;
  day: number;
}

const partFormatters = new Map<string, Intl.DateTimeFormat>();
const clockFormatters = new Map<string, Intl.DateTimeFormat>();

function cached(cache: Map<string, Intl.DateTimeFormat>, zone: string, make: () => Intl.DateTimeFormat) {
  let formatter = cache.get(zone);
  if (!formatter) {
    formatter = make();
    cache.set(zone, formatter);
  }
  return formatter;
}

/** The wall time of an instant in a zone, on a 24-hour clock. */
export function zonedParts(instant: number, zone: string): ZonedParts {
  const formatter = cached(
    partFormatters,
    zone,
    () =>
      new Intl.DateTimeFormat("en-US", {
        timeZone: zone,
        hourCycle: "h23",
        year: "numeric",
        month: "numeric",
        day: "numeric",
        hour: "numeric",
        minute: "numeric",
      }),
  );
  const parts = formatter.formatToParts(instant);
  const read = (type: keyof ZonedParts) => {
    const part = parts.find((candidate) => candidate.type === type);
    if (!part) throw new Error(`Intl gave no ${type} part`);
    return Number(part.value);
  };
  return { year: read("year"), month: read("month"), day: read("day"), hour: read("hour"), minute: read("minute") };
}

const wallMs = ({ year, month, day, hour, minute }: ZonedParts) => Date.UTC(year, month - 1, day, hour, minute);

/** Local wall time minus the instant (taken to the minute below it), in ms. */
export function zoneOffset(instant: number, zone: string): number {
  const floored = Math.floor(instant / MINUTE_MS) * MINUTE_MS;
  return wallMs(zonedParts(floored, zone)) - floored;
}

const sameWall = (a: ZonedParts, b: ZonedParts) =>
  a.year === b.year && a.month === b.month && a.day === b.day && a.hour === b.hour && a.minute === b.minute;

/**
 * The instant of a local wall time. Of the offsets around it (the previous day's, that day's, the next day's) those
 * that map back to the same wall time count, the earliest instant wins (an autumn hour that happens twice is its
 * first); a wall time that a spring clock change skips takes the previous day's offset.
 */
export function localToInstant(parts: ZonedParts, zone: string): number {
  const wall = wallMs(parts);
  const offsets = [wall - DAY_MS, wall, wall + DAY_MS].map((probe) => zoneOffset(probe, zone));
  const fitting = offsets.map((offset) => wall - offset).filter((instant) => sameWall(zonedParts(instant, zone), parts));
  if (fitting.length > 0) return Math.min(...fitting);
  return wall - offsets[0]!;
}

/** The zone the runtime is set to, else "UTC". */
export function resolvedZone(): string {
  try {
    return new Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}

/** A US English 12-hour clock time: hour without leading zero, two-digit minutes, AM or PM (9:05 AM). */
export function clockTime(instant: number, zone: string): string {
  const formatter = cached(
    clockFormatters,
    zone,
    () => new Intl.DateTimeFormat("en-US", { timeZone: zone, hour: "numeric", minute: "2-digit", hour12: true }),
  );
  return formatter.format(instant);
}

export function hourOf(instant: number, zone: string): number {
  return zonedParts(instant, zone).hour;
}

const typedPattern = /^(\d{1,2})(?:[:.]?(\d{2}))?(?: ?([ap])\.?m\.?)?$/;

/**
 * The instant a typed time means on the reference's local date: 9, 9:30, 9.30, 930, 9 am, 9:30 p.m., 21:05. Without
 * am or pm an hour from 1 to 12 is read as the morning or the evening time, whichever is nearer to the reference.
 */
export function typedTime(reference: number, text: string, zone: string): number | null {
  const match = typedPattern.exec(text.trim().toLowerCase().replace(/\s+/g, " "));
  if (!match) return null;
  const hour = Number(match[1]);
  const minute = match[2] === undefined ? 0 : Number(match[2]);
  const half = match[3];
  if (minute > 59) return null;
  const { year, month, day } = zonedParts(reference, zone);
  const at = (hour24: number) => localToInstant({ year, month, day, hour: hour24, minute }, zone);
  if (half) {
    if (hour < 1 || hour > 12) return null;
    return at((hour % 12) + (half === "p" ? 12 : 0));
  }
  if (hour > 23) return null;
  if (hour === 0 || hour > 12) return at(hour);
  const morning = at(hour % 12);
  const evening = at((hour % 12) + 12);
  return Math.abs(evening - reference) < Math.abs(morning - reference) ? evening : morning;
}

const wholeMinutes = (ms: number) => Math.max(0, Math.floor(ms / MINUTE_MS));
const twoDigits = (value: number) => String(value).padStart(2, "0");

/** "1 h 05 m", or "5 m" under an hour. */
export function shortDuration(ms: number): string {
  const minutes = wholeMinutes(ms);
  const hours = Math.floor(minutes / 60);
  return hours > 0 ? `${hours} h ${twoDigits(minutes % 60)} m` : `${minutes} m`;
}

const durationInText = /\d+ h(?: \d+ m(?:in)?)?\b|\d+ m(?:in)?\b/g;

/**
 * Running text with each duration in it ("1 h 30 m", "45 min") held together by no-break spaces: a line that broke
 * inside one would leave "1 h 30" at its end and "m" at the next one's start.
 */
export function holdDurations(text: string): string {
  return text.replace(durationInText, (duration) => duration.replaceAll(" ", "\u00a0"));
}

/**
 * "1 h 5 m", "2 h" or "25 m": time spent, in the whole minutes gone by. A block still running is counted this way
 * wherever its time shows, so one stretch never reads a minute apart on two screens.
 */
export function spentDuration(ms: number): string {
  const minutes = wholeMinutes(ms);
  const hours = Math.floor(minutes / 60);
  if (hours === 0) return `${minutes} m`;
  return minutes % 60 === 0 ? `${hours} h` : `${hours} h ${minutes % 60} m`;
}

/** "2 h" for whole hours, else the short duration. */
export function hoursDuration(ms: number): string {
  const minutes = wholeMinutes(ms);
  return minutes > 0 && minutes % 60 === 0 ? `${minutes / 60} h` : shortDuration(ms);
}

/** "1:05:09": hours, then two-digit minutes and seconds. */
export function clockDuration(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 3600)}:${twoDigits(Math.floor(seconds / 60) % 60)}:${twoDigits(seconds % 60)}`;
}

const counted = (count: number, unit: string) => `${count} ${unit}${count === 1 ? "" : "s"}`;

/** "1 hour 1 minute", as a screen reader should say a duration. */
export function longDuration(ms: number): string {
  const minutes = wholeMinutes(ms);
  const hours = Math.floor(minutes / 60);
  if (hours === 0) return counted(minutes, "minute");
  return minutes % 60 === 0 ? counted(hours, "hour") : `${counted(hours, "hour")} ${counted(minutes % 60, "minute")}`;
}

const halfOfDay = /\s*([AP]M)$/;

/** "9:00 – 10:30 AM": two clock times, the first AM or PM dropped when both share it. */
export function timeRange(a: string, b: string): string {
  const first = halfOfDay.exec(a)?.[1];
  const shared = first !== undefined && first === halfOfDay.exec(b)?.[1];
  return `${shared ? a.replace(halfOfDay, "") : a} – ${b}`;
}

const dayText = ({ year, month, day }: Day) => `${String(year).padStart(4, "0")}-${twoDigits(month)}-${twoDigits(day)}`;

/** The local day of an instant. */
export function dayOf(instant: number, zone: string): string {
  return dayText(zonedParts(instant, zone));
}

export function parseDay(text: string): Day {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (match) {
    const day = { year: Number(match[1]), month: Number(match[2]), day: Number(match[3]) };
    const date = new Date(Date.UTC(day.year, day.month - 1, day.day));
    if (date.getUTCFullYear() === day.year && date.getUTCMonth() === day.month - 1 && date.getUTCDate() === day.day) {
      return day;
    }
  }
  throw new Error("not a YYYY-MM-DD day");
}

const utcOfDay = (text: string) => {
  const { year, month, day } = parseDay(text);
  return new Date(Date.UTC(year, month - 1, day));
};
const dayOfUtc = (date: Date) => dayText({ year: date.getUTCFullYear(), month: date.getUTCMonth() + 1, day: date.getUTCDate() });

export function addDays(day: string, count: number): string {
  const date = utcOfDay(day);
  date.setUTCDate(date.getUTCDate() + count);
  return dayOfUtc(date);
}

/** From the day's local midnight to the next day's. */
export function dayRange(day: string, zone: string): { from: number; to: number } {
  const midnight = (text: string) => localToInstant({ ...parseDay(text), hour: 0, minute: 0 }, zone);
  return { from: midnight(day), to: midnight(addDays(day, 1)) };
}

const weekdays = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "Mon 5 Jan". */
export function shortDayLabel(day: string): string {
  const date = utcOfDay(day);
  return `${weekdays[date.getUTCDay()]!.slice(0, 3)} ${date.getUTCDate()} ${months[date.getUTCMonth()]}`;
}

/** The Monday of the day's week. */
export function weekStart(day: string): string {
  return addDays(day, -((utcOfDay(day).getUTCDay() + 6) % 7));
}

/** "5–11 Jan", "29 Dec – 4 Jan", or with both years when the week spans two: "29 Dec 2025 – 4 Jan 2026". */
export function weekLabel(day: string): string {
  const first = parseDay(weekStart(day));
  const last = parseDay(addDays(weekStart(day), 6));
  const month = (part: Day) => months[part.month - 1]!;
  if (first.year !== last.year) {
    return `${first.day} ${month(first)} ${first.year} – ${last.day} ${month(last)} ${last.year}`;
  }
  if (first.month === last.month) return `${first.day}–${last.day} ${month(last)}`;
  return `${first.day} ${month(first)} – ${last.day} ${month(last)}`;
}

const SIX_DAYS_MS = 518_400_000;

/** "Today, 9:05 AM"; "Monday, 9:05 AM" within six days (unless long); else "Mon 5 Jan, 9:05 AM". */
export function whenLabel(instant: number, now: number, zone: string, long = false): string {
  const time = clockTime(instant, zone);
  const day = dayOf(instant, zone);
  if (day === dayOf(now, zone)) return `Today, ${time}`;
  if (!long && Math.abs(now - instant) < SIX_DAYS_MS) return `${weekdays[utcOfDay(day).getUTCDay()]}, ${time}`;
  return `${shortDayLabel(day)}, ${time}`;
}

const titles = new Set(["mr", "mrs", "ms", "dr"]);

/** The first word of a name, or the first two when the first is a title (Dr Mehta). */
export function firstName(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  const [first = "", second] = words;
  return second !== undefined && titles.has(first.toLowerCase().replace(/\.$/, "")) ? `${first} ${second}` : first;
}

export const WORKING_HOURS = { start: 8, end: 18 } as const;

/** "{n} min ago" within the hour, "today, {time}", "yesterday", else the date. */
export function agoText(instant: number, now: number, zone: string): string {
  const ago = now - instant;
  if (ago >= 0 && ago < 3_600_000) return `${Math.floor(ago / 60_000)} min ago`;
  const day = dayOf(instant, zone);
  const today = dayOf(now, zone);
  if (day === today) return `today, ${clockTime(instant, zone)}`;
  if (day === addDays(today, -1)) return "yesterday";
  return shortDayLabel(day);
}
