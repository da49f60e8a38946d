// The journal's words: how days are named and asked about, when a page was written, its paragraphs and words, the
// names marked on it, the sentences that read like promises, and the line about the day's time.
import { JOURNAL_LIMITS } from "../../client/constants.ts";
import type { JournalDayTime, JournalEntry, JournalLink, JournalPromise } from "../../client/schemas/journal.ts";
import { addDays, clockTime, dayOf, parseDay, shortDayLabel, shortDuration } from "../../lib/time.ts";

/** From this local hour the question for today asks about the whole day. */
export const EVENING_FROM_HOUR = 15;

const weekdays = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const months = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

const weekdayOf = (day: string) => {
  const { year, month, day: date } = parseDay(day);
  return weekdays[new Date(Date.UTC(year, month - 1, date)).getUTCDay()]!;
};

/** "Today", "Yesterday", else the short label. */
export function dayName(day: string, today: string): string {
  if (day === today) return "Today";
  if (day === addDays(today, -1)) return "Yesterday";
  return shortDayLabel(day);
}

/** "today", "yesterday", else the short label. */
export function dayNameLower(day: string, today: string): string {
  if (day === today || day === addDays(today, -1)) return dayName(day, today).toLowerCase();
  return shortDayLabel(day);
}

export const possessive = (day: string, today: string) => `${dayNameLower(day, today)}'s`;

/** The title of a day with nothing written yet; `hour` is the local hour now. */
export function dayQuestion(day: string, today: string, hour: number): string {
  if (day === today) return hour < EVENING_FROM_HOUR ? "How's today going?" : "How was today?";
  if (day === addDays(today, -1)) return "How was yesterday?";
  return `How was ${shortDayLabel(day)}?`;
}

/** "said at 9:41 PM", "written today at 8:02 AM", "said on Mon 3 Mar at 7:10 AM". */
export function whenLine(entry: Pick<JournalEntry, "how" | "written_at" | "day">, today: string, zone: string): string {
  const at = Date.parse(entry.written_at);
  const written = dayOf(at, zone);
  const place = written === entry.day ? "" : written === today ? "today" : `on ${shortDayLabel(written)}`;
  return `${entry.how === "said" ? "said" : "written"} ${place ? `${place} ` : ""}at ${clockTime(at, zone)}`;
}

/** "Tuesday 3 March". */
export function longDayHeading(day: string): string {
  const { month, day: date } = parseDay(day);
  return `${weekdayOf(day)} ${date} ${months[month - 1]}`;
}

/** "Tuesday, 3 March": the day browser's heading and its buttons' names. */
export function longDayTitle(day: string): string {
  const { month, day: date } = parseDay(day);
  return `${weekdayOf(day)}, ${date} ${months[month - 1]}`;
}

/** "3 Mar", or "3 Mar 2026" with the year. */
export function dateWithMonth(day: string, withYear: boolean): string {
  const { year, month, day: date } = parseDay(day);
  return `${date} ${months[month - 1]!.slice(0, 3)}${withYear ? ` ${year}` : ""}`;
}

export const monthName = (month: number) => months[month - 1]!;

/** The text split at blank lines, each paragraph trimmed, empty ones dropped. */
export function paragraphs(text: string): string[] {
  return text
    .split(/\n\s*\n/)
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

export function wordCount(text: string): number {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/).length;
}

export type NameRun = { text: string; link: null } | { text: string; link: JournalLink };

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** A link's text as it is looked for: NFC, trimmed, runs of white space as one, lower case. */
export function nameKey(text: string): string {
  return text.normalize("NFC").trim().replace(/\s+/g, " ").toLowerCase();
}

function namePattern(key: string): RegExp {
  const words = key.split(" ").map(escapeRegExp).join("\\s+");
  // Not inside a longer word: no letter, digit or underscore may touch the match; a combining mark (a Devanagari
  // vowel sign) belongs to the letter before it.
  return new RegExp(`(?<![\\p{L}\\p{M}\\p{N}_])${words}(?![\\p{L}\\p{M}\\p{N}_])`, "giu");
}

/** A paragraph cut into plain runs and the names of the links found in it; overlapping names keep the first. */
export function nameRuns(paragraph: string, links: readonly JournalLink[]): NameRun[] {
  const text = paragraph.normalize("NFC");
  const found: { start: number; end: number; link: JournalLink }[] = [];
  for (const link of links) {
    const key = nameKey(link.moment.text);
    if ([...key].length < JOURNAL_LIMITS.NAME_MIN_CHARS) continue;
    for (const match of text.matchAll(namePattern(key))) found.push({ start: match.index, end: match.index + match[0].length, link });
  }
  found.sort((a, b) => a.start - b.start);
  const runs: NameRun[] = [];
  let at = 0;
  for (const occurrence of found) {
    if (occurrence.start < at) continue;
    if (occurrence.start > at) runs.push({ text: text.slice(at, occurrence.start), link: null });
    runs.push({ text: text.slice(occurrence.start, occurrence.end), link: occurrence.link });
    at = occurrence.end;
  }
  if (at < text.length) runs.push({ text: text.slice(at), link: null });
  return runs;
}

const promisePatterns = [
  /\bi(?:'ll|’ll| will| shall|'m going to|’m going to| am going to| need to| have to| must| promised| should| want to)\b/i,
  /^(?:need|have|must) to\b/i,
  /^gotta\b/i,
  /^must\b/i,
  /(?:remind me|remember|don't forget|don’t forget|do not forget|promised) to\b/i,
  /(?:unga|ungi|oonga|oongi|enge)\b/i,
  /(?:na|ni|ne)\s+(?:hai|hain|hoga|hogi|padega|padegi)\b/i,
  /yaad se/i,
];

const PROMISE_MIN_CHARS = 8;
const PROMISES_OFFERED = 3;

/** At most three sentences of the page that read like promises, in text order. */
export function promiseSentences(text: string): string[] {
  const found: string[] = [];
  for (const match of text.matchAll(/[^.!?।\n]*[.!?।]|[^.!?।\n]+/g)) {
    const sentence = match[0].trim();
    const length = [...sentence].length;
    if (length < PROMISE_MIN_CHARS || length > JOURNAL_LIMITS.PROMISE_MAX_CHARS) continue;
    const bare = sentence.replace(/^["'“”‘’«»()[\]{}\-–—\s]+/, "");
    if (!promisePatterns.some((pattern) => pattern.test(bare))) continue;
    found.push(sentence);
    if (found.length === PROMISES_OFFERED) break;
  }
  return found;
}

export interface PromiseRow {
  text: string;
  promise: JournalPromise | null;
}

/** The sentences found, each with its stored promise, then the stored promises whose sentence left the page. */
export function promiseRows(text: string, promises: readonly JournalPromise[]): PromiseRow[] {
  const live = promises.filter((promise) => promise.moment.deleted_at === null);
  const rows = promiseSentences(text).map((sentence) => ({ text: sentence, promise: live.find((promise) => promise.moment.text === sentence) ?? null }));
  const paired = new Set(rows.map((row) => row.promise));
  for (const promise of live) if (!paired.has(promise)) rows.push({ text: promise.moment.text, promise });
  return rows;
}

const summaryKinds = [
  ["focus", "Focus"],
  ["meeting", "Meetings"],
  ["break", "Breaks"],
  ["personal", "Personal"],
  ["phone", "Phone"],
] as const;

export interface DaySummary {
  time: string;
  with: string;
  on: string;
}

/** The two largest kinds of the day's time, who it was with and what it was on; null with none of the three. */
export function daySummary(row: JournalDayTime | null | undefined, isToday: boolean): DaySummary | null {
  if (!row) return null;
  const parts = summaryKinds
    .map(([kind, label]) => ({ label, minutes: row.minutes[kind] ?? 0 }))
    .filter((part) => part.minutes > 0)
    .sort((a, b) => b.minutes - a.minutes)
    .slice(0, 2)
    .map((part) => `${part.label} ${shortDuration(part.minutes * 60_000)}`);
  const time = parts.length > 0 ? `${parts.join(" · ")}${isToday ? ", so far" : ""}` : "";
  const withNames = row.people.map((person) => person.name).join(", ");
  const on = row.projects.map((project) => project.name).join(", ");
  return time || withNames || on ? { time, with: withNames, on } : null;
}

/** Spaces inside a summary part that must not break. */
export const unbroken = (text: string) => text.replace(/ /g, "\u00a0");
