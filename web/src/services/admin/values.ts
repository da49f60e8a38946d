// How the admin area and the tester pages write figures: values by unit, and instants relative to now in a zone.
import { numberText } from "../../lib/value-text.ts";
import { addDays, clockTime, dayOf, shortDayLabel } from "../../lib/time.ts";

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;

const oneDecimal = (value: number) => String(Math.round(value * 10) / 10);

/** "just now", "5 min ago", "today, 9:05 AM", "yesterday", "in 2 days (Thu 5 Mar)", "tomorrow", else the short day. */
export function relativeTime(instant: number, now: number, zone: string): string {
  const today = dayOf(now, zone);
  const day = dayOf(instant, zone);
  if (instant <= now) {
    const ago = now - instant;
    if (ago < 2 * MINUTE_MS) return "just now";
    if (ago < HOUR_MS) return `${Math.floor(ago / MINUTE_MS)} min ago`;
    if (day === today) return `today, ${clockTime(instant, zone)}`;
    if (day === addDays(today, -1)) return "yesterday";
    return shortDayLabel(day);
  }
  const ahead = instant - now;
  if (day === today && ahead < DAY_MS) return `today, ${clockTime(instant, zone)}`;
  const days = Math.floor(ahead / DAY_MS);
  if (days >= 2) return `in ${days} days (${shortDayLabel(day)})`;
  return "tomorrow";
}

const byteUnits = ["B", "KB", "MB", "GB", "TB"];

/** A figure in its unit; null or absent shows "—". Text in the `time` unit is an instant told relative to now. */
export function unitValue(value: number | string | null | undefined, unit: string, now: number, zone: string): string {
  if (value === null || value === undefined) return "—";
  if (typeof value === "string") {
    if (unit !== "time") return value;
    const at = Date.parse(value);
    return Number.isNaN(at) ? value : relativeTime(at, now, zone);
  }
  switch (unit) {
    case "usd":
      if (value === 0) return "$0";
      return `$${value.toFixed(Math.abs(value) < 1 ? 4 : 2)}`;
    case "bytes": {
      let size = value;
      let at = 0;
      while (Math.abs(size) >= 1024 && at < byteUnits.length - 1) {
        size /= 1024;
        at += 1;
      }
      return `${at === 0 ? String(value) : oneDecimal(size)} ${byteUnits[at]}`;
    }
    case "ms":
      if (value < 1000) return `${Math.round(value)} ms`;
      if (value < 60_000) return `${oneDecimal(value / 1000)} s`;
      return `${oneDecimal(value / 60_000)} min`;
    case "ratio":
      return `${oneDecimal(value * 100)} %`;
    default:
      return numberText(value);
  }
}
