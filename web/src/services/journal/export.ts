// The journal as a document: which days an export covers, how a long range is fetched in pieces the service takes,
// and the document written as a standalone page or as plain text.
import { JOURNAL_LIMITS } from "../../client/constants.ts";
import type { JournalDayTime, JournalEntry } from "../../client/schemas/journal.ts";
import { addDays, parseDay } from "../../lib/time.ts";
import { colorTokens, fontStacks } from "../../lib/tokens.ts";
import { dateWithMonth, daySummary, longDayHeading, monthName, paragraphs, wordCount } from "./words.ts";

export type ExportChoice = { kind: "month" } | { kind: "year" } | { kind: "range"; from: string; to: string };

export interface ExportRange {
  from: string;
  to: string;
  title: string;
}

/** The days an export covers and its title; a range's dates in either order, the later one no later than today. */
export function exportRange(choice: ExportChoice, today: string): ExportRange {
  const { year, month } = parseDay(today);
  if (choice.kind === "month") return { from: `${today.slice(0, 8)}01`, to: today, title: `${monthName(month)} ${year}` };
  if (choice.kind === "year") return { from: `${today.slice(0, 5)}01-01`, to: today, title: String(year) };
  const [first, second] = choice.from <= choice.to ? [choice.from, choice.to] : [choice.to, choice.from];
  const to = second > today ? today : second;
  const from = first > to ? to : first;
  if (from === to) return { from, to, title: dateWithMonth(from, true) };
  const sameYear = from.slice(0, 4) === to.slice(0, 4);
  return { from, to, title: `${dateWithMonth(from, !sameYear)} – ${dateWithMonth(to, true)}` };
}

/** The range cut into consecutive pieces the service answers in one query each. */
export function rangeChunks(from: string, to: string): { from: string; to: string }[] {
  const chunks: { from: string; to: string }[] = [];
  for (let start = from; start <= to; ) {
    const longest = addDays(start, JOURNAL_LIMITS.MAX_RANGE_DAYS - 1);
    const end = longest < to ? longest : to;
    chunks.push({ from: start, to: end });
    start = addDays(end, 1);
  }
  return chunks;
}

export interface DocumentDay {
  day: string;
  heading: string;
  summary: string;
  paragraphs: string[];
  word: string | null;
}

export interface JournalDocument {
  title: string;
  heading: string;
  count: string;
  days: DocumentDay[];
  foot: string;
}

const counted = (count: number, unit: string) => `${count} ${unit}${count === 1 ? "" : "s"}`;

export function journalDocument(range: ExportRange, entries: readonly JournalEntry[], time: readonly JournalDayTime[], today: string): JournalDocument {
  const days = entries
    .filter((entry) => entry.deleted_at === null && entry.day >= range.from && entry.day <= range.to)
    .sort((a, b) => (a.day < b.day ? -1 : a.day > b.day ? 1 : 0))
    .map((entry) => ({
      day: entry.day,
      heading: longDayHeading(entry.day),
      summary: daySummary(
        time.find((row) => row.day === entry.day),
        entry.day === today,
      )?.time ?? "",
      paragraphs: paragraphs(entry.text),
      word: entry.word,
    }));
  const words = days.reduce((total, day) => total + day.paragraphs.reduce((sum, paragraph) => sum + wordCount(paragraph), 0), 0);
  return {
    title: range.title,
    heading: `Journal · ${range.title}`,
    count: days.length === 0 ? "No days in this range" : `${counted(days.length, "day")} · ${counted(words, "word")}`,
    days,
    foot: `Made with QUV · ${dateWithMonth(today, true)}`,
  };
}

export const NOTHING_WRITTEN = "Nothing written between these dates.";

const escapes: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
export const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (character) => escapes[character]!);

const paper = colorTokens.light;

const pageStyle = `@page{margin:22mm 20mm}
html{background:${paper.surface};color:${paper.text}}
body{max-width:38rem;margin:0 auto;padding:3rem 1.5rem;font:15px/1.5 ${fontStacks.sans}}
h1{font-family:${fontStacks.display};font-size:1.6rem;line-height:1.25;font-weight:400;letter-spacing:-0.01em}
article{margin-top:1.25rem;padding-top:1rem;border-top:1px solid ${paper.border};break-inside:avoid}
h2{font-size:0.9rem;font-weight:600;margin:0}
.time{font-size:0.8rem;color:${paper.textMuted};font-variant-numeric:tabular-nums}
.words{font-family:${fontStacks.display};font-size:1.05rem;line-height:1.6;white-space:pre-wrap}
.word{font-size:0.8rem;color:${paper.textMuted}}
.word span{font-family:${fontStacks.display};font-size:0.95rem;color:${paper.text}}
.empty{font-family:${fontStacks.display};color:${paper.textMuted}}
footer{font-size:0.8rem;color:${paper.textMuted};margin-top:1.75rem}`;

/** A standalone page of the document. */
export function documentHtml(document: JournalDocument): string {
  const days =
    document.days.length === 0
      ? `<p class="empty">${escapeHtml(NOTHING_WRITTEN)}</p>`
      : document.days
          .map((day) =>
            [
              `<article><h2>${escapeHtml(day.heading)}</h2>`,
              day.summary ? `<p class="time">${escapeHtml(day.summary)}</p>` : "",
              ...day.paragraphs.map((paragraph) => `<p class="words">${escapeHtml(paragraph)}</p>`),
              day.word !== null ? `<p class="word">In one word: <span>${escapeHtml(day.word)}</span></p>` : "",
              "</article>",
            ].join(""),
          )
          .join("\n");
  const heading = escapeHtml(document.heading);
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${heading}</title>
<style>${pageStyle}</style>
</head>
<body>
<h1>${heading}</h1>
${days}
<footer>${escapeHtml(document.foot)}</footer>
</body>
</html>
`;
}

/** The document as plain text. */
export function documentText(document: JournalDocument): string {
  const days =
    document.days.length === 0
      ? NOTHING_WRITTEN
      : document.days
          .map((day) => {
            const head = day.summary ? `${day.heading}\n${day.summary}` : day.heading;
            const word = day.word !== null ? `\n\nIn one word: ${day.word}` : "";
            return `${head}\n\n${day.paragraphs.join("\n\n")}${word}`;
          })
          .join("\n\n\n");
  return `${document.heading}\n\n\n${days}\n\n\n${document.foot}\n`;
}

export const documentFileName = (document: JournalDocument, form: "html" | "txt") => `QUV journal, ${document.title}.${form}`;
export const DOCUMENT_MIME = { html: "text/html;charset=utf-8", txt: "text/plain;charset=utf-8" } as const;
