// The day around a found result: the stretch of hours that holds it and what happened near it, with the blocks and
// kept moments laid out in minutes from the window's start.
import type { SearchResult } from "../../client/schemas/search.ts";
import type { Block, Moment } from "../../client/schemas/timeline.ts";
import { clockTime, dayOf, dayRange, zonedParts } from "../../lib/time.ts";
import type { SearchGlyphName } from "./chips.ts";
import { kindLabel } from "./words.ts";

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
/** How far past the result the window reaches at least, so what followed it shows. */
const AFTER_MS = 80 * MINUTE_MS;
const MARGIN_MS = 15 * MINUTE_MS;

export interface DayLookups {
  projectName?(id: string): string | null | undefined;
  personName?(id: string): string | null | undefined;
}

export interface FoundBlock {
  id: string;
  type: string;
  title: string;
  sub: string;
  start: number;
  end: number;
  /** Minutes from the window's start, and length in minutes. */
  top: number;
  height: number;
  /** The result's own stretch, or the block it was said in. */
  tied: boolean;
}

export interface FoundMark {
  id: string;
  at: number;
  top: number;
  label: string;
  pencil: boolean;
  /** The result itself. */
  found: boolean;
  glyph: SearchGlyphName | null;
}

export interface FoundDay {
  from: number;
  to: number;
  ticks: { at: number; top: number; label: string }[];
  blocks: FoundBlock[];
  marks: FoundMark[];
}

/** The start of the local hour at or before the instant. */
function hourFloor(instant: number, zone: string): number {
  const { minute } = zonedParts(instant, zone);
  return instant - minute * MINUTE_MS - (((instant % MINUTE_MS) + MINUTE_MS) % MINUTE_MS);
}

const isLive = (record: { deleted_at: string | null }) => record.deleted_at === null;
const minutes = (ms: number) => Math.round(ms / MINUTE_MS);

export function foundDay(
  result: SearchResult,
  timeline: { blocks: readonly Block[]; moments: readonly Moment[] },
  day: string,
  zone: string,
  lookups: DayLookups = {},
): FoundDay {
  const bounds = dayRange(day, zone);
  const within = (ms: number) => Math.min(bounds.to, Math.max(bounds.from, ms));
  const resultAt = Date.parse(result.at);

  const blocks = timeline.blocks
    .filter((block) => isLive(block) && block.type !== "untracked")
    .map((block) => ({ block, start: within(Date.parse(block.start_at)), end: within(Date.parse(block.end_at)) }))
    .filter(({ start, end }) => end > start)
    .sort((a, b) => a.start - b.start);
  const moments = timeline.moments
    .filter((moment) => isLive(moment) && moment.text && moment.kind !== "count" && moment.id !== result.id)
    .map((moment) => ({ moment, at: Date.parse(moment.at) }))
    .filter(({ at }) => at >= bounds.from && at < bounds.to);

  const points = [resultAt, ...blocks.flatMap(({ start, end }) => [start, end]), ...moments.map(({ at }) => at)]
    .filter((point) => point >= bounds.from && point <= bounds.to);
  const first = points.length > 0 ? Math.min(...points) : within(resultAt);
  const last = Math.max(...points, Math.min(resultAt + AFTER_MS, bounds.to));
  const from = Math.max(bounds.from, hourFloor(first - MARGIN_MS, zone));
  const to = Math.min(bounds.to, hourFloor(last + MARGIN_MS, zone) + HOUR_MS);
  const top = (ms: number) => minutes(ms - from);

  const ticks: FoundDay["ticks"] = [];
  for (let at = hourFloor(from, zone) === from ? from : hourFloor(from, zone) + HOUR_MS; at <= to; at += HOUR_MS) {
    ticks.push({ at, top: top(at), label: clockTime(at, zone).replace(":00", "") });
  }

  const projectName = (id: string | null) => (id ? (lookups.projectName?.(id) ?? null) : null);
  const foundBlocks = blocks.map(({ block, start, end }): FoundBlock => {
    const title = block.title || projectName(block.project_id) || "";
    const lowerTitle = title.toLowerCase();
    const people = block.people_ids.map((id) => lookups.personName?.(id)).filter((name): name is string => !!name);
    const peopleShown = people.length > 0 && !people.some((name) => lowerTitle.includes(name.toLowerCase()));
    const project = projectName(block.project_id);
    const sub = [peopleShown ? people.join(", ") : null, project && project !== title ? project : null].filter(Boolean).join(" · ");
    const shownStart = Math.max(start, from);
    const shownEnd = Math.min(end, to);
    return {
      id: block.id,
      type: block.type,
      title,
      sub,
      start,
      end,
      top: top(shownStart),
      height: Math.max(0, minutes(shownEnd - shownStart)),
      tied: (result.source === "stretch" && result.id === block.id) || result.during?.id === block.id,
    };
  });

  const marks: FoundMark[] = moments.map(({ moment, at }) => ({
    id: moment.id,
    at,
    top: top(at),
    label: `${kindLabel(moment.kind)}, ${clockTime(at, zone)}: ${moment.text}`,
    pencil: moment.status === "suggested",
    found: false,
    glyph: null,
  }));
  if (result.source !== "stretch") {
    marks.push({
      id: result.id,
      at: resultAt,
      top: top(resultAt),
      label: `${kindLabel(result.kind)}, ${clockTime(resultAt, zone)}: ${result.text ?? ""}`,
      pencil: result.status === "suggested",
      found: true,
      glyph: result.source === "journal" ? "journal" : "words",
    });
  }
  marks.sort((a, b) => a.at - b.at);
  return { from, to, ticks, blocks: foundBlocks, marks };
}

/** A moment of the day as a result: its block is the latest-starting live one that holds its time. */
export function momentAsResult(moment: Moment, blocks: readonly Block[], zone: string): SearchResult {
  const at = Date.parse(moment.at);
  const during =
    blocks
      .filter((block) => isLive(block) && Date.parse(block.start_at) <= at && at < Date.parse(block.end_at))
      .sort((a, b) => Date.parse(b.start_at) - Date.parse(a.start_at))[0] ?? null;
  return {
    id: moment.id,
    source: "moment",
    kind: moment.kind,
    at: moment.at,
    day: dayOf(at, zone),
    text: moment.text,
    cut_start: false,
    cut_end: false,
    status: moment.status,
    project_id: moment.project_id,
    people_ids: moment.people_ids,
    log_id: moment.voice_log_id,
    version: moment.version,
    block_type: during?.type ?? null,
    during: during ? { id: during.id, title: during.title, type: during.type, start_at: during.start_at, end_at: during.end_at } : null,
    area_id: null,
  };
}

/** A found moment as the day now has it: the loaded moment's status and version where they moved on. */
export function freshResult(result: SearchResult, moments: readonly Moment[]): SearchResult {
  const loaded = moments.find((moment) => moment.id === result.id && isLive(moment));
  if (!loaded || (loaded.status === result.status && loaded.version === result.version)) return result;
  return { ...result, status: loaded.status, version: loaded.version };
}
