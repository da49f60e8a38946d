// The words search writes: dates, ranges and months relative to this year, time labels, a result's lines, and the
// matched terms marked in a snippet.
import type { SearchResult } from "../../client/schemas/search.ts";
import { addDays, clockTime, dayOf, parseDay, shortDayLabel } from "../../lib/time.ts";
import { fixedTimeIds, type FixedTimeId } from "./state.ts";
import { searchTexts } from "./texts.ts";

const monthShort = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const monthLong = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

const yearOf = (today: string) => parseDay(today).year;

/** "3 Mar", or "3 Mar 2025" when not this year. */
export function dateWords(day: string, today: string): string {
  const { year } = parseDay(day);
  return dayMonth(day, year !== yearOf(today));
}

function dayMonth(day: string, withYear: boolean): string {
  const { year, month, day: date } = parseDay(day);
  return `${date} ${monthShort[month - 1]}${withYear ? ` ${year}` : ""}`;
}

/** "3 Mar"; "3–9 Mar" within a month; "28 Dec 2025–3 Jan" across months. */
export function rangeWords(from: string, to: string, today: string): string {
  if (from === to) return dateWords(from, today);
  const a = parseDay(from);
  const b = parseDay(to);
  if (a.year === b.year && a.month === b.month) {
    return `${a.day}–${b.day} ${monthShort[b.month - 1]}${b.year !== yearOf(today) ? ` ${b.year}` : ""}`;
  }
  return `${dayMonth(from, a.year !== b.year)}–${dateWords(to, today)}`;
}

const monthPattern = /^(\d{4})-(0[1-9]|1[0-2])$/;

export function isMonthId(id: string): boolean {
  return monthPattern.test(id);
}

/** "March", or "March 2025" when not this year. */
export function monthWords(month: string, today: string): string {
  const match = monthPattern.exec(month);
  if (!match) return month;
  const year = Number(match[1]);
  return `${monthLong[Number(match[2]) - 1]}${year !== yearOf(today) ? ` ${year}` : ""}`;
}

const isFixed = (id: string): id is FixedTimeId => (fixedTimeIds as readonly string[]).includes(id);

/** A time id as a label: "Last week", "In March". */
export function timeLabel(id: string, today: string): string {
  if (isFixed(id)) return searchTexts.times[id];
  return isMonthId(id) ? searchTexts.inMonth(monthWords(id, today)) : id;
}

/** A time id inside a sentence: "last week", "March". */
export function runningTime(id: string, today: string): string {
  if (isFixed(id)) return searchTexts.times[id].toLowerCase();
  return isMonthId(id) ? monthWords(id, today) : id;
}

/** "Today, 9:41 PM", "Yesterday, 9:41 PM", "Mon 3 Mar, 9:41 PM" (with the year when not this year). */
export function momentTime(at: number, now: number, zone: string): string {
  const day = dayOf(at, zone);
  const today = dayOf(now, zone);
  const label =
    day === today
      ? "Today"
      : day === addDays(today, -1)
        ? "Yesterday"
        : `${shortDayLabel(day)}${parseDay(day).year !== yearOf(today) ? ` ${parseDay(day).year}` : ""}`;
  return `${label}, ${clockTime(at, zone)}`;
}

export function kindLabel(kind: string): string {
  return searchTexts.kinds[kind] ?? kind;
}

export function pluralKind(kind: string): string {
  return searchTexts.kindsPlural[kind] ?? kindLabel(kind);
}

const atMs = (result: Pick<SearchResult, "at">) => Date.parse(result.at);
const duringTitle = (result: SearchResult) => (result.source === "stretch" ? null : result.during?.title || null);
const joined = (...parts: (string | null | undefined)[]) => parts.filter((part) => part !== null && part !== undefined && part !== "").join(" · ");

/** "Idea · Yesterday, 9:41 PM · Standup". */
export function metaLine(result: SearchResult, now: number, zone: string): string {
  return joined(kindLabel(result.kind), momentTime(atMs(result), now, zone), duringTitle(result));
}

/** "9:41 PM · Idea · Standup". */
export function shortLine(result: SearchResult, zone: string): string {
  return joined(clockTime(atMs(result), zone), kindLabel(result.kind), duringTitle(result));
}

export function foundAtLine(result: SearchResult, zone: string): string {
  const base = searchTexts.day.foundAt(clockTime(atMs(result), zone));
  if (result.source === "journal") return base + searchTexts.day.inJournal;
  const title = duringTitle(result);
  return title ? base + searchTexts.day.during(title) : base;
}

/** Where the words came from, or null. */
export function sourceLine(result: SearchResult, zone: string): string | null {
  if (result.source === "log") return searchTexts.sheet.yourLog(clockTime(atMs(result), zone));
  if (result.source === "journal") return searchTexts.sheet.yourJournal;
  if (result.source === "stretch") return searchTexts.sheet.yourStretch;
  return result.log_id ? searchTexts.sheet.yourLogPlain : null;
}

export function inPencil(result: Pick<SearchResult, "status">): boolean {
  return result.status === "suggested";
}

export interface TextPiece {
  text: string;
  marked: boolean;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The text in pieces, each term that starts a word marked to the end of that word; case does not matter. */
export function markTerms(text: string, terms: readonly string[]): TextPiece[] {
  const normal = text.normalize("NFC");
  const sought = [...new Set(terms.map((term) => term.normalize("NFC").trim()).filter((term) => term !== ""))].sort((a, b) => b.length - a.length);
  if (sought.length === 0 || normal === "") return normal === "" ? [] : [{ text: normal, marked: false }];
  const pattern = new RegExp(`(?<![\\p{L}\\p{M}\\p{N}])(?:${sought.map(escapeRegExp).join("|")})[\\p{L}\\p{M}\\p{N}]*`, "giu");
  const pieces: TextPiece[] = [];
  let last = 0;
  for (const match of normal.matchAll(pattern)) {
    if (match.index > last) pieces.push({ text: normal.slice(last, match.index), marked: false });
    pieces.push({ text: match[0], marked: true });
    last = match.index + match[0].length;
  }
  if (last < normal.length) pieces.push({ text: normal.slice(last), marked: false });
  return pieces;
}
