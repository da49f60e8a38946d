// Reads a history the user exported from another service (a video watch history, a location timeline) into the
// items the service imports. Only titles and times leave the device: no addresses, coordinates or searches. The
// reader keeps what is usable and counts the rest; the import applies the caps and the batches.
import { IMPORT_LIMITS } from "./constants.ts";
import type { ImportItem, ImportSource } from "./schemas/sources.ts";

export interface HistoryReading {
  source: ImportSource;
  items: ImportItem[];
  /** Entries that were not usable. */
  skipped: number;
}

type Entry = Record<string, unknown>;

const isObject = (value: unknown): value is Entry => typeof value === "object" && value !== null && !Array.isArray(value);

/** Milliseconds of a time in an export: a number as milliseconds, 10 to 14 digits as milliseconds, other text as a date. */
export function exportTime(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string") return null;
  if (/^\d{10,14}$/.test(value)) return Number(value);
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
}

/** White space collapsed and trimmed, then at most `max` characters, with no white space left at the cut. */
export function clipText(value: unknown, max: number): string {
  if (typeof value !== "string") return "";
  const cleaned = value.replace(/\s+/g, " ").trim();
  // A text of no more UTF-16 units than the limit has no more characters either.
  if (cleaned.length <= max) return cleaned;
  const characters = Array.from(cleaned);
  return characters.length <= max ? cleaned : characters.slice(0, max).join("").trimEnd();
}

const iso = (ms: number) => new Date(ms).toISOString();

/** The video's id: the link's `v` parameter when it reads as one. */
function videoId(url: string): string {
  const v = /[?&]v=([^&#]*)/.exec(url)?.[1] ?? "";
  return /^[A-Za-z0-9_-]{6,20}$/.test(v) ? v : "";
}

function readWatchHistory(entries: unknown[], now: number): HistoryReading {
  let skipped = 0;
  const oldest = now - IMPORT_LIMITS.IMPORT_MAX_AGE_MS;
  const found: { start: number; item: Omit<ImportItem, "end"> }[] = [];
  for (const entry of entries) {
    const start = isObject(entry) ? exportTime(entry.time) : null;
    const details = isObject(entry) && Array.isArray(entry.details) ? entry.details : [];
    const isAd = details.some((detail) => isObject(detail) && typeof detail.name === "string" && detail.name.toLowerCase().includes("google ads"));
    if (!isObject(entry) || start === null || start < oldest || start > now || typeof entry.titleUrl !== "string" || isAd) {
      skipped += 1;
      continue;
    }
    const title = clipText(clipText(entry.title, Infinity).replace(/^Watched( |$)/, ""), IMPORT_LIMITS.TITLE_MAX_CHARS);
    const subtitle = Array.isArray(entry.subtitles) ? entry.subtitles.find(isObject) : undefined;
    const detail = clipText(subtitle?.name, IMPORT_LIMITS.DETAIL_MAX_CHARS);
    const music = typeof entry.header === "string" && entry.header.toLowerCase().includes("music");
    found.push({
      start,
      item: {
        external_id: `yt:${start}:${videoId(entry.titleUrl)}`,
        type: music ? "listen" : "watch",
        start: iso(start),
        title: title === "" ? "A video" : title,
        detail: detail === "" ? null : detail,
      },
    });
  }
  found.sort((a, b) => a.start - b.start || (a.item.external_id < b.item.external_id ? -1 : a.item.external_id > b.item.external_id ? 1 : 0));
  const seen = new Set<string>();
  const unique = found.filter(({ item }) => {
    if (seen.has(item.external_id)) {
      skipped += 1;
      return false;
    }
    seen.add(item.external_id);
    return true;
  });
  // Nobody knows how long a video played: until the next one began, at most the usual guess, at least a minute.
  const items = unique.map(({ start, item }, index) => {
    const next = unique[index + 1]?.start;
    const until = next === undefined ? start + IMPORT_LIMITS.WATCH_GUESS_MS : next > start ? next : start + 60_000;
    const end = Math.max(start + 60_000, Math.min(start + IMPORT_LIMITS.WATCH_GUESS_MS, until));
    return { ...item, end: iso(end) };
  });
  return { source: "youtube_history", items, skipped };
}

function placeTitle(semanticType: unknown, name: unknown): string {
  const known = clipText(name, Number.MAX_SAFE_INTEGER);
  if (known !== "") return clipText(`At ${known}`, IMPORT_LIMITS.TITLE_MAX_CHARS);
  const type = typeof semanticType === "string" ? semanticType.toUpperCase() : "";
  if (type.includes("HOME")) return "At home";
  if (type.includes("WORK")) return "At work";
  return "At a place";
}

// A motorbike is checked before cycling: "MOTORCYCLING" holds "CYCL" too.
const travels: [string[], string][] = [
  [["WALK"], "Walking"],
  [["RUN"], "Running"],
  [["MOTORCYCL"], "On a motorbike"],
  [["CYCL", "BICYCLE"], "Cycling"],
  [["BUS"], "On a bus"],
  [["TRAIN", "SUBWAY", "TRAM", "METRO", "RAIL"], "On a train"],
  [["FLY", "PLANE"], "Flying"],
  [["FERRY", "BOAT"], "On a boat"],
  [["VEHICLE", "DRIV", "CAR", "TAXI"], "Driving"],
];

export function travelTitle(activityType: unknown): string {
  const type = typeof activityType === "string" ? activityType.toUpperCase().replace(/[\s-]/g, "_") : "";
  return travels.find(([words]) => words.some((word) => type.includes(word)))?.[1] ?? "Travelling";
}

interface Segment {
  type: "visit" | "move";
  title: string;
  start: number | null;
  end: number | null;
}

const topCandidate = (value: unknown): Entry => (isObject(value) && isObject(value.topCandidate) ? value.topCandidate : {});

function semanticSegment(entry: Entry): Segment | null {
  const start = exportTime(entry.startTime);
  const end = exportTime(entry.endTime);
  if (isObject(entry.visit)) {
    const candidate = topCandidate(entry.visit);
    return { type: "visit", title: placeTitle(candidate.semanticType ?? candidate.type, null), start, end };
  }
  if (isObject(entry.activity)) {
    const candidate = topCandidate(entry.activity);
    return { type: "move", title: travelTitle(candidate.type ?? candidate.semanticType), start, end };
  }
  return null;
}

function timelineObject(entry: Entry): Segment | "unreadable" {
  const visit = isObject(entry.placeVisit) ? entry.placeVisit : null;
  const activity = isObject(entry.activitySegment) ? entry.activitySegment : null;
  const held = visit ?? activity;
  if (!held || !isObject(held.duration)) return "unreadable";
  const duration = held.duration;
  const start = exportTime(duration.startTimestamp ?? duration.startTimestampMs);
  const end = exportTime(duration.endTimestamp ?? duration.endTimestampMs);
  if (visit) {
    const location = isObject(visit.location) ? visit.location : {};
    return { type: "visit", title: placeTitle(location.semanticType, location.name), start, end };
  }
  return { type: "move", title: travelTitle(activity!.activityType), start, end };
}

function readLocationTimeline(value: unknown, now: number): HistoryReading {
  let skipped = 0;
  const segments: Segment[] = [];
  const semantic = Array.isArray(value) ? value : isObject(value) && Array.isArray(value.semanticSegments) ? value.semanticSegments : null;
  for (const entry of semantic ?? []) {
    if (!isObject(entry)) {
      skipped += 1;
      continue;
    }
    // Raw location points say nothing of a stretch; they are neither kept nor counted.
    const segment = semanticSegment(entry);
    if (segment) segments.push(segment);
  }
  const objects = isObject(value) && Array.isArray(value.timelineObjects) ? value.timelineObjects : [];
  for (const entry of objects) {
    const segment = isObject(entry) ? timelineObject(entry) : "unreadable";
    if (segment === "unreadable") skipped += 1;
    else segments.push(segment);
  }

  const oldest = now - IMPORT_LIMITS.IMPORT_MAX_AGE_MS;
  const seen = new Set<string>();
  const kept: { start: number; item: ImportItem }[] = [];
  for (const segment of segments) {
    const { start, end } = segment;
    const id = `maps:${segment.type}:${start}:${end}`;
    if (start === null || end === null || end <= start || end - start > IMPORT_LIMITS.SPAN_MAX_MS || start < oldest || start > now || seen.has(id)) {
      skipped += 1;
      continue;
    }
    seen.add(id);
    kept.push({ start, item: { external_id: id, type: segment.type, start: iso(start), end: iso(Math.min(end, now)), title: segment.title, detail: null } });
  }
  kept.sort((a, b) => a.start - b.start);
  return { source: "maps_timeline", items: kept.map(({ item }) => item), skipped };
}

/** What an exported file holds: a watch history, a location timeline, or null for anything else. */
export function readExportedHistory(value: unknown, now: number): HistoryReading | null {
  if (Array.isArray(value)) {
    const first = value.find(isObject);
    if (!first) return null;
    if ("titleUrl" in first || "header" in first) return readWatchHistory(value, now);
    if ("startTime" in first && ("visit" in first || "activity" in first || "timelinePath" in first)) return readLocationTimeline(value, now);
    return null;
  }
  if (isObject(value) && (Array.isArray(value.semanticSegments) || Array.isArray(value.timelineObjects))) return readLocationTimeline(value, now);
  return null;
}
