// An answer to a question, made ready to draw: its tint, the part of the sentence set in bold, the geometry of its
// picture, and where each of its links leads.
import type { AskRef, Bars, Sparkline, Strip } from "../../client/schemas/ask.ts";
import type { SearchResult } from "../../client/schemas/search.ts";
import { dayOf } from "../../lib/time.ts";

export const askTexts = {
  field: "Ask, or find something you said",
  waiting: "Reading your logs",
  close: "Close the answer",
  retry: "Try again",
  failures: {
    offline: "You're offline. Ask again when you're back online.",
    too_many: "That's a lot of questions this hour. Try again in a while.",
    failed: "QUV couldn't answer that just now. Try again.",
  },
  inYourWords: "In your words",
  examples: ["How much on coffee this month?", "Does Tomas still owe me?"],
} as const;

export type AskFailure = keyof typeof askTexts.failures;

/** The area whose tint an answer of this kind takes, or null. */
export function answerArea(kind: string | null): string | null {
  if (kind === "spent" || kind === "owed") return "finance";
  if (kind === "measure") return "health";
  if (kind === "decided") return "work";
  return null;
}

const money = String.raw`[₹$€£¥]\s?\d[\d,]*(?:\.\d+)?|[A-Z]{3} \d[\d,]*(?:\.\d+)?`;
const measure = String.raw`\d[\d,]*(?:\.\d+)? ?(?:kg|cm|km|kcal|pages)(?![\p{L}\p{N}])`;
const duration = String.raw`\d+ h(?: \d+ m)?(?![\p{L}\p{N}])|\d+ m(?![\p{L}\p{N}])`;
const figure = new RegExp(`(?<![\\p{L}\\p{N}])(?:${money}|${measure}|${duration})`, "u");
const yesNo = /^(Yes|No)(?![\p{L}\p{N}])/u;

/** The sentence in three parts, the middle one set in bold: a leading Yes or No, else its first figure. */
export function boldPart(sentence: string): { before: string; bold: string; after: string } | null {
  const leading = yesNo.exec(sentence);
  const match = leading ?? figure.exec(sentence);
  if (!match) return null;
  return { before: sentence.slice(0, match.index), bold: match[0], after: sentence.slice(match.index + match[0].length) };
}

const oneDecimal = (value: number) => Math.round(value * 10) / 10;

export const SPARK = { width: 300, height: 96, left: 10, top: 6, plotWidth: 226, plotHeight: 66 } as const;

export interface SparkGeometry {
  path: string;
  dots: { x: number; y: number; r: number }[];
  band: { y: number; height: number; lowY: number; highY: number } | null;
  low: number;
  high: number;
}

/** The line, dots and band of a sparkline, in the plot box's own coordinates. */
export function sparkGeometry(picture: Pick<Sparkline, "points" | "band">): SparkGeometry {
  const values = [...picture.points.map((point) => point.value), ...(picture.band ? [picture.band.low, picture.band.high] : [])];
  let low = Math.min(...values);
  let high = Math.max(...values);
  if (low === high) {
    low -= 1;
    high += 1;
  }
  const pad = (high - low) * 0.12;
  low -= pad;
  high += pad;
  const y = (value: number) => oneDecimal((1 - (value - low) / (high - low)) * SPARK.plotHeight);
  const n = picture.points.length;
  const x = (index: number) => (n === 1 ? SPARK.plotWidth / 2 : oneDecimal((index / (n - 1)) * SPARK.plotWidth));
  const dots = picture.points.map((point, index) => ({ x: x(index), y: y(point.value), r: index === n - 1 ? 4.5 : 2.5 }));
  const path = dots.map((dot, index) => `${index === 0 ? "M" : "L"}${dot.x} ${dot.y}`).join(" ");
  const band = picture.band
    ? { y: y(picture.band.high), height: Math.max(1, oneDecimal(y(picture.band.low) - y(picture.band.high))), lowY: y(picture.band.low), highY: y(picture.band.high) }
    : null;
  return { path, dots, band, low, high };
}

/** Each row's share of the scale in percent (one decimal), and the mark's. */
export function barShares(picture: Pick<Bars, "rows" | "mark">): { rows: number[]; mark: number | null } {
  const max = Math.max(0, ...picture.rows.map((row) => row.value), picture.mark?.value ?? 0);
  const share = (value: number) => (max === 0 ? 0 : oneDecimal((value / max) * 100));
  return { rows: picture.rows.map((row) => share(row.value)), mark: picture.mark ? share(picture.mark.value) : null };
}

export const STRIP = { width: 300, height: 52, lineY: 22, startX: 12, openEndX: 196, endX: 284, labelY: 46, toLabelX: 288 } as const;

export function stripGeometry(picture: Pick<Strip, "open">) {
  return {
    line: { x1: STRIP.startX, x2: picture.open ? STRIP.openEndX : STRIP.endX },
    dashed: picture.open ? { x1: STRIP.openEndX, x2: STRIP.endX } : null,
  };
}

export interface Destination {
  to: string;
  params: Record<string, string>;
  search?: Record<string, string>;
}

/** Where a link of an answer leads: a block on its day, a meeting (at its line), or the day of its time. */
export function refDestination(ref: AskRef, zone: string): Destination {
  const date = dayOf(Date.parse(ref.at), zone);
  if (ref.kind === "block") return { to: "/day/$date/blocks/$blockId", params: { date, blockId: ref.id } };
  if (ref.kind === "meeting") return { to: "/meetings/$meetingId", params: { meetingId: ref.id }, ...(ref.line_id ? { search: { line: ref.line_id } } : {}) };
  return { to: "/day/$date", params: { date } };
}

/** A found result opens its meeting, or its day. */
export function resultDestination(result: Pick<SearchResult, "source" | "id" | "day">): Destination {
  if (result.source === "meeting") return { to: "/meetings/$meetingId", params: { meetingId: result.id } };
  return { to: "/day/$date", params: { date: result.day } };
}

export const resultGroups = [
  { key: "all", label: "All" },
  { key: "capture", label: "Captures" },
  { key: "log", label: "Logs" },
  { key: "meeting", label: "Meetings" },
  { key: "journal", label: "Journal" },
] as const;
export type ResultGroup = Exclude<(typeof resultGroups)[number]["key"], "all">;

export function groupOf(result: Pick<SearchResult, "source">): ResultGroup {
  return result.source === "capture" || result.source === "meeting" || result.source === "journal" ? result.source : "log";
}

const groupOrder: readonly ResultGroup[] = ["capture", "log", "meeting", "journal"];

/** The results of the chosen group, in group order (stable within a group). */
export function groupedResults<R extends Pick<SearchResult, "source">>(results: readonly R[], chosen: ResultGroup | "all"): R[] {
  const kept = chosen === "all" ? [...results] : results.filter((result) => groupOf(result) === chosen);
  return kept.map((result, index) => ({ result, index })).sort((a, b) => groupOrder.indexOf(groupOf(a.result)) - groupOrder.indexOf(groupOf(b.result)) || a.index - b.index).map(({ result }) => result);
}
