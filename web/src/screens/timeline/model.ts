// The day timeline as it is drawn: which stretch of the day shows and at what scale, the hour marks, the night band,
// and the lanes with their pieces (the main lane from blocks, gaps, meetings and missing data; the device lanes from
// app groups; the plan lane). Everything here is worked out afresh on each render from the day's rows.
import type { Block, Layer, Moment, PlanItem } from "../../client/schemas/timeline.ts";
import { blockRunningAt } from "../../core/continue-offer.ts";
import type { Day } from "../../core/day.ts";
import type { MeetingAhead } from "../../core/day-data.ts";
import { blockTitle } from "../../lib/labels.ts";
import { clockTime, dayRange, hoursDuration, localToInstant, parseDay, timeRange, zoneOffset } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { blockTypeWords, deviceLanes, type BlockGlyphName, type DeviceLane } from "../../lib/vocabulary.ts";
import { appGroups, groupFitWords, type AppGroup } from "./app-groups.ts";

export const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;

/** The top and bottom margins of the drawn day, in pixels. */
export const LAYOUT = { TOP_PX: 46, BOTTOM_PX: 10, FOOT_PX: 36, EDGE_PX: 4, MIN_HEIGHT_PX: 240, HOURS_SCALE: 2 } as const;
const GAP_MIN_MS = 15 * MINUTE_MS;
/** Sleep that ended this long before the window still folds into the night band. */
const NIGHT_REACH_MS = 3 * HOUR_MS;

export type Zoom = "day" | "hours";
export type PieceKind = "block" | "gap" | "moment" | "nodata" | "app";
export type Ink = "ink" | "guess" | "plan" | "app";
export type PieceGlyph = BlockGlyphName | "plus" | "meeting";

export interface Piece {
  key: string;
  kind: PieceKind;
  /** Minutes from the window's start. */
  s: number;
  e: number;
  ink: Ink;
  /** The life area id of the piece, when it has one. */
  area: string | null;
  glyph: PieceGlyph | null;
  title: string;
  meta: string;
  sub: string | null;
  /** The label beside a piece too short to carry its own. */
  flag: string;
  flagMeta: string;
  running: boolean;
  ahead: boolean;
  /** Starts before the window. */
  cut: boolean;
  state: "planned" | "current" | "done" | "skipped" | null;
  /** A card of the day's questions is about this piece. */
  tied: boolean;
  spoken: string;
  block?: Block;
  plan?: PlanItem;
  meeting?: MeetingAhead;
  mark?: Moment;
  group?: AppGroup;
}

/** The model is made again as the minutes go by; a piece whose fields are all the same draws the same. */
export function samePiece(a: Piece, b: Piece): boolean {
  if (a === b) return true;
  const keys = Object.keys(a) as (keyof Piece)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}

/** A drawn piece's props are the same when its piece is, by its fields, and every other prop is the very same. */
export function samePieceProps<P extends { piece: Piece }>(before: P, after: P): boolean {
  const keys = Object.keys(after) as (keyof P)[];
  return (
    keys.length === Object.keys(before).length &&
    keys.every((key) => (key === "piece" ? samePiece(before.piece, after.piece) : before[key] === after[key]))
  );
}

export interface Lane {
  key: "main" | DeviceLane | "plan";
  name: string;
  pieces: Piece[];
  empty: string;
}

export interface NightBand {
  text: string;
  spoken: string;
  /** The sleep block the band opens, if any. */
  block: Block | null;
  pencil: boolean;
}

export interface TimelineModel {
  from: number;
  to: number;
  minutes: number;
  /** Minutes from `from` to now, when now lies in the window. */
  now: number | null;
  hours: { m: number; word: string }[];
  top: NightBand;
  bottom: string;
  lanes: Lane[];
  /** Stretches without any block, in ms. */
  noData: { from: number; to: number }[];
}

const glyphOfType = (type: keyof typeof blockTypeWords): BlockGlyphName => blockTypeWords[type].glyph;

/** The start of the local hour an instant lies in. */
function hourFloor(instant: number, zone: string): number {
  const local = instant + zoneOffset(instant, zone);
  return instant - (((local % HOUR_MS) + HOUR_MS) % HOUR_MS);
}

const NIGHT_TYPES = new Set(["sleep", "untracked", "away"]);

/**
 * The shown window: from 6 AM, or the hour of the earliest block that starts before it (sleep, untracked and away
 * do not count), to midnight; late in the evening it reaches 45 minutes past now, rounded up to the hour, at most to
 * 5 AM of the next day.
 */
export function shownWindow(day: string, zone: string, blocks: readonly Block[], now: number): { from: number; to: number } {
  const range = dayRange(day, zone);
  const sixAm = localToInstant({ ...parseDay(day), hour: 6, minute: 0 }, zone);
  let from = sixAm;
  for (const block of blocks) {
    if (block.deleted_at !== null || NIGHT_TYPES.has(block.type)) continue;
    const start = Date.parse(block.start_at);
    if (start < from && Date.parse(block.end_at) > range.from) from = Math.max(range.from, hourFloor(start, zone));
  }
  const cap = range.from + 29 * HOUR_MS;
  let to = range.to;
  if (now > range.to - 30 * MINUTE_MS && now < cap) {
    const reach = now + 45 * MINUTE_MS;
    const hour = hourFloor(reach, zone);
    to = Math.min(cap, Math.max(range.to, hour === reach ? hour : hour + HOUR_MS));
  }
  return { from, to };
}

/** Pixels per minute: the whole day fitted into the page, or two per minute in hours zoom. */
export function scaleFor(zoom: Zoom, availableHeight: number, minutes: number): number {
  if (zoom === "hours") return LAYOUT.HOURS_SCALE;
  const height = Math.max(LAYOUT.MIN_HEIGHT_PX, availableHeight);
  const room = height - LAYOUT.TOP_PX - LAYOUT.BOTTOM_PX - LAYOUT.FOOT_PX - LAYOUT.EDGE_PX;
  return Math.min(1.1, Math.max(0.3, room / Math.max(1, minutes)));
}

export const minuteY = (m: number, scale: number) => LAYOUT.TOP_PX + m * scale;

/** An hour's word closer to the now line than a line of its text (16 px) and a little would sit under the line's time. */
export const NOW_TIME_CLEAR_PX = 20;

/** The hour marks that keep their word beside the now line's time: those nearer than a line of text give way. */
export function hoursBesideNow(hours: TimelineModel["hours"], now: number | null, scale: number): TimelineModel["hours"] {
  if (now === null) return hours;
  const nowY = minuteY(now, scale);
  return hours.filter((hour) => Math.abs(minuteY(hour.m, scale) - nowY) >= NOW_TIME_CLEAR_PX);
}

/** "9:00 – 10:30 AM". */
export const spanText = (from: number, to: number, zone: string) => timeRange(clockTime(from, zone), clockTime(to, zone));

function hourWord(instant: number, zone: string): string {
  const time = clockTime(instant, zone);
  if (time === "12:00 PM") return "Noon";
  if (time === "12:00 AM") return "Midnight";
  return time.replace(":00", "");
}

function hourMarks(from: number, to: number, zone: string) {
  const marks: { m: number; word: string }[] = [];
  for (let at = hourFloor(from, zone); at <= to; at = hourFloor(at + HOUR_MS + MINUTE_MS, zone)) {
    if (at >= from) marks.push({ m: (at - from) / MINUTE_MS, word: hourWord(at, zone) });
  }
  return marks;
}

/** The band above the window: last night's sleep, folded, or what the window leaves out. */
export function nightBand(blocks: readonly Block[], from: number, sixAm: number, zone: string): NightBand {
  const sleep = blocks.find(
    (block) =>
      block.deleted_at === null &&
      block.type === "sleep" &&
      Date.parse(block.start_at) < from &&
      Date.parse(block.end_at) > from - NIGHT_REACH_MS,
  );
  if (!sleep) return { text: from < sixAm ? "Before then" : "Before 6 AM", spoken: "", block: null, pencil: false };
  const start = Date.parse(sleep.start_at);
  const end = Date.parse(sleep.end_at);
  const text = `Slept ${hoursDuration(end - start)}, ${clockTime(start, zone)} to ${clockTime(end, zone)}`;
  const pencil = sleep.status === "suggested";
  return { text, spoken: `The night, folded. ${text}${pencil ? ", QUV's guess" : ""}. Open it`, block: sleep, pencil };
}

/** Stretches of at least 15 minutes without any block, from when the first device reported to the day's end (on
 * today to 15 minutes ago); none without a reporting device. */
export function noDataSpans(
  blocks: readonly Block[],
  range: { from: number; to: number },
  day: Day,
  firstReport: number | null,
  now: number,
): { from: number; to: number }[] {
  if (day.planOnly || firstReport === null) return [];
  const start = Math.max(range.from, firstReport);
  const end = day.kind === "today" ? Math.min(range.to, now - TIMING.NO_DATA_LAG_MS) : range.to;
  const covered = blocks
    .filter((block) => block.deleted_at === null)
    .map((block) => [Date.parse(block.start_at), Date.parse(block.end_at)] as const)
    .sort((a, b) => a[0] - b[0]);
  const spans: { from: number; to: number }[] = [];
  let cursor = start;
  const add = (to: number) => {
    if (to - cursor >= TIMING.NO_DATA_MIN_MS) spans.push({ from: cursor, to });
  };
  for (const [blockStart, blockEnd] of covered) {
    if (blockEnd <= cursor) continue;
    if (blockStart >= end) break;
    if (blockStart > cursor) add(blockStart);
    cursor = Math.max(cursor, blockEnd);
  }
  if (cursor < end) add(end);
  return spans;
}

export interface ModelInputs {
  day: Day;
  zone: string;
  now: number;
  blocks: readonly Block[];
  layers: readonly Layer[];
  plans: readonly PlanItem[];
  meetings: readonly MeetingAhead[];
  /** When the account's first device began reporting, if any did. */
  firstReport: number | null;
  projectName(id: string): string | undefined;
  placeName?(id: string): string | undefined;
  /** Block ids a card of the day's questions is about. */
  tied?: ReadonlySet<string>;
}

const mainArea = (block: Block) => block.areas.find((area) => area.role === "main")?.area_id ?? null;

interface Frame {
  from: number;
  to: number;
  zone: string;
}

function placeIn(frame: Frame, start: number, end: number) {
  const s = (Math.max(start, frame.from) - frame.from) / MINUTE_MS;
  const e = (Math.min(end, frame.to) - frame.from) / MINUTE_MS;
  return { s, e: Math.max(s, e), cut: start < frame.from };
}

const basePiece = {
  area: null,
  glyph: null,
  sub: null,
  running: false,
  ahead: false,
  state: null,
  tied: false,
} as const;

function blockPiece(block: Block, frame: Frame, inputs: ModelInputs, running: boolean): Piece {
  const { zone, now } = inputs;
  const start = Date.parse(block.start_at);
  const target = block.target_end_at ? Date.parse(block.target_end_at) : null;
  const end = running ? Math.max(now, target ?? now) : Date.parse(block.end_at);
  const name = blockTitle(block, inputs.projectName);
  const title = block.call ? `${name} · ${hoursDuration(Date.parse(block.end_at) - start)}` : name;
  const guess = block.status === "suggested";
  const span = spanText(start, end, zone);
  const meta = running
    ? `Since ${clockTime(start, zone)}${target && target > now ? ` · till ${clockTime(target, zone)}` : ""}`
    : `${span} · ${hoursDuration(end - start)}`;
  const project = block.project_id ? inputs.projectName(block.project_id) : undefined;
  const place = block.place_id ? inputs.placeName?.(block.place_id) : undefined;
  const sub = [project && project !== name ? project : null, place ?? null].filter(Boolean).join(" · ") || null;
  return {
    ...basePiece,
    key: `block:${block.id.toLowerCase()}`,
    kind: "block",
    ...placeIn(frame, start, end),
    ink: guess ? "guess" : "ink",
    area: mainArea(block),
    glyph: glyphOfType(block.type),
    title,
    meta,
    sub,
    flag: title,
    flagMeta: running ? "now" : hoursDuration(end - start),
    running,
    ahead: start > now,
    tied: inputs.tied?.has(block.id.toLowerCase()) ?? false,
    spoken: `${title}, ${running ? meta : span}${guess ? ", QUV's guess" : ""}`,
    block,
  };
}

function gapPiece(block: Block, frame: Frame, inputs: ModelInputs): Piece {
  const start = Date.parse(block.start_at);
  const end = Date.parse(block.end_at);
  const span = spanText(start, end, inputs.zone);
  return {
    ...basePiece,
    key: `gap:${block.id.toLowerCase()}`,
    kind: "gap",
    ...placeIn(frame, start, end),
    ink: "guess",
    glyph: "plus",
    title: "What was it?",
    meta: `${span} · ${hoursDuration(end - start)}`,
    flag: "What was it?",
    flagMeta: hoursDuration(end - start),
    tied: inputs.tied?.has(block.id.toLowerCase()) ?? false,
    spoken: `What was it? ${span}`,
    block,
  };
}

export function planState(item: PlanItem, now: number): "planned" | "current" | "done" | "skipped" {
  if (item.status !== "planned") return item.status;
  return Date.parse(item.start_at) <= now && Date.parse(item.end_at) > now ? "current" : "planned";
}

function planPiece(item: PlanItem, frame: Frame, now: number): Piece {
  const start = Date.parse(item.start_at);
  const end = Date.parse(item.end_at);
  const span = spanText(start, end, frame.zone);
  const state = planState(item, now);
  return {
    ...basePiece,
    key: `plan:${item.id.toLowerCase()}`,
    kind: "block",
    ...placeIn(frame, start, end),
    ink: item.status === "done" ? "ink" : "plan",
    glyph: item.type === "meeting" ? "meeting" : item.type === "meal" ? "cup" : glyphOfType(item.type),
    title: item.title,
    meta: `${span} · Plan`,
    flag: item.title,
    flagMeta: hoursDuration(end - start),
    ahead: start > now,
    state,
    spoken: `${item.title}, ${span}, plan${state === "planned" || state === "current" ? "" : `, ${state}`}`,
    plan: item,
  };
}

function meetingPiece(meeting: MeetingAhead, frame: Frame, now: number): Piece {
  const start = Date.parse(meeting.start_at);
  const end = Date.parse(meeting.end_at);
  const title = meeting.title.trim() && meeting.title !== "Meeting" ? meeting.title : "A meeting";
  const span = spanText(start, end, frame.zone);
  return {
    ...basePiece,
    key: `meeting:${meeting.id.toLowerCase()}`,
    kind: "block",
    ...placeIn(frame, start, end),
    ink: "plan",
    glyph: "meeting",
    title,
    meta: `${span} · ${hoursDuration(end - start)}`,
    flag: title,
    flagMeta: hoursDuration(end - start),
    ahead: start > now,
    spoken: `${title}, ${span}, from your calendar`,
    meeting,
  };
}

function noDataPiece(span: { from: number; to: number }, frame: Frame): Piece {
  const from = clockTime(span.from, frame.zone);
  const to = clockTime(span.to, frame.zone);
  return {
    ...basePiece,
    key: `nodata:${span.from}`,
    kind: "nodata",
    ...placeIn(frame, span.from, span.to),
    ink: "guess",
    title: "No data",
    meta: spanText(span.from, span.to, frame.zone),
    flag: "No data",
    flagMeta: "",
    spoken: `No data, ${from}–${to}`,
  };
}

/** The day's blocks that can lend an app group their area, with their times read once for all the groups. */
interface BlockSpan {
  block: Block;
  start: number;
  end: number;
}

const areaSpans = (blocks: readonly Block[]): BlockSpan[] =>
  blocks
    .filter((block) => block.deleted_at === null && block.type !== "untracked")
    .map((block) => ({ block, start: Date.parse(block.start_at), end: Date.parse(block.end_at) }));

function appPiece(group: AppGroup, frame: Frame, blocks: readonly BlockSpan[]): Piece {
  const middle = (group.from + group.to) / 2;
  const under = blocks.find((span) => span.start <= middle && span.end > middle)?.block;
  const title = group.kind === "switching" ? "Switching apps" : group.apps.slice(0, 2).join(" + ");
  const fit = groupFitWords[group.fit];
  const meta = `${hoursDuration(group.to - group.from)}${fit ? ` · ${fit}` : ""}`;
  return {
    ...basePiece,
    key: `app:${group.id}`,
    kind: "app",
    ...placeIn(frame, group.from, group.to),
    ink: "app",
    area: under ? mainArea(under) : null,
    title,
    meta,
    flag: title,
    flagMeta: hoursDuration(group.to - group.from),
    spoken: `${group.label}, ${spanText(group.from, group.to, frame.zone)}`,
    group,
  };
}

const inWindow = (frame: Frame) => (piece: Piece) => piece.e > 0 && piece.s < (frame.to - frame.from) / MINUTE_MS;

/** The main lane: blocks and gaps of what happened, the meetings still ahead, and stretches without data. */
function mainPieces(frame: Frame, inputs: ModelInputs, noData: { from: number; to: number }[]): Piece[] {
  const { now, day } = inputs;
  const running = day.showsNow ? blockRunningAt(inputs.blocks, now) : null;
  const pieces: Piece[] = [];
  for (const block of inputs.blocks) {
    if (block.deleted_at !== null) continue;
    if (block.type === "untracked") {
      if (Date.parse(block.end_at) - Date.parse(block.start_at) >= GAP_MIN_MS) pieces.push(gapPiece(block, frame, inputs));
      continue;
    }
    pieces.push(blockPiece(block, frame, inputs, running?.id === block.id));
  }
  if (day.planOnly) for (const item of inputs.plans) pieces.push(planPiece(item, frame, now));
  for (const meeting of inputs.meetings) pieces.push(meetingPiece(meeting, frame, now));
  for (const span of noData) pieces.push(noDataPiece(span, frame));
  return pieces.filter(inWindow(frame)).sort((a, b) => a.s - b.s || a.e - b.e || a.key.localeCompare(b.key));
}

const DEVICE_ORDER: DeviceLane[] = ["laptop", "monitor_2", "other_computer", "phone"];
const ALWAYS_SHOWN = new Set<DeviceLane>(["laptop", "phone"]);

function deviceEmpty(day: Day, lane: string): string {
  const name = lane.toLowerCase();
  if (day.kind === "tomorrow") return `Your ${name} adds its day as it happens.`;
  return day.kind === "today" ? `Nothing from your ${name} yet.` : `Nothing from your ${name}.`;
}

export function buildTimeline(inputs: ModelInputs): TimelineModel {
  const { day, zone, now } = inputs;
  const range = dayRange(day.day, zone);
  const window = shownWindow(day.day, zone, inputs.blocks, now);
  const frame: Frame = { ...window, zone };
  const minutes = (window.to - window.from) / MINUTE_MS;
  const sixAm = localToInstant({ ...parseDay(day.day), hour: 6, minute: 0 }, zone);
  const noData = noDataSpans(inputs.blocks, range, day, inputs.firstReport, now);
  const lanes: Lane[] = [{ key: "main", name: "Main", pieces: mainPieces(frame, inputs, noData), empty: "" }];
  const underGroups = areaSpans(inputs.blocks);
  for (const lane of DEVICE_ORDER) {
    const layers = inputs.layers.filter((layer) => layer.lane === lane);
    if (layers.length === 0 && !ALWAYS_SHOWN.has(lane)) continue;
    const name = deviceLanes[lane];
    const pieces = appGroups(layers).map((group) => appPiece(group, frame, underGroups)).filter(inWindow(frame));
    lanes.push({ key: lane, name, pieces, empty: deviceEmpty(day, name) });
  }
  const plans = inputs.plans.filter((item) => item.deleted_at === null).map((item) => planPiece(item, frame, now));
  lanes.push({ key: "plan", name: "Plan", pieces: plans.filter(inWindow(frame)), empty: day.kind === "past" ? "Nothing was planned." : "Nothing planned." });
  return {
    ...window,
    minutes,
    now: day.showsNow && now >= window.from && now <= window.to ? (now - window.from) / MINUTE_MS : null,
    hours: hourMarks(window.from, window.to, zone),
    top: nightBand(inputs.blocks, window.from, sixAm, zone),
    bottom: "After midnight",
    lanes,
    noData,
  };
}

/** The guessed blocks of a day that have started by now, in order: what the check flow walks through. */
export function blocksToCheck(blocks: readonly Block[], now: number): Block[] {
  return blocks.filter(
    (block) => block.deleted_at === null && block.status === "suggested" && block.type !== "untracked" && Date.parse(block.start_at) <= now,
  );
}
