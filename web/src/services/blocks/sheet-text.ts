// What the block and plan sheets work out from a block: its typed or stepped edges, the example of "Say a change",
// the origin line, why a block sits in its life area, and the chips of projects and people to pick from.
import type { LifeArea, Project } from "../../client/schemas/catalogue.ts";
import type { Block, BlockArea } from "../../client/schemas/timeline.ts";
import { clockTime, typedTime } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";

const MINUTE_MS = 60_000;

export type Edge = "start" | "end";

/** Where an edge goes: rounded to the minute and at least a minute from the other edge; null when it stays put. */
function heldEdge(start: number, end: number, edge: Edge, wanted: number): number | null {
  const minute = Math.round(wanted / MINUTE_MS) * MINUTE_MS;
  const next = edge === "start" ? Math.min(minute, end - MINUTE_MS) : Math.max(minute, start + MINUTE_MS);
  return next === (edge === "start" ? start : end) ? null : next;
}

/** A typed time for an edge, read against the edge's own time; null when the text is no time or nothing changes. */
export function typedEdge(span: { start: number; end: number }, edge: Edge, text: string, zone: string): number | null {
  const current = edge === "start" ? span.start : span.end;
  const wanted = typedTime(current, text, zone);
  return wanted === null ? null : heldEdge(span.start, span.end, edge, wanted);
}

/** An edge moved by ↑ or ↓: five minutes under the same one-minute rule. */
export function steppedEdge(span: { start: number; end: number }, edge: Edge, direction: 1 | -1): number | null {
  const current = edge === "start" ? span.start : span.end;
  return heldEdge(span.start, span.end, edge, current + direction * TIMING.EDGE_STEP_MS);
}

/** "9", "2:45": a time as people say it, without AM or PM and without ":00". */
export function spokenTime(instant: number, zone: string): string {
  return clockTime(instant, zone).replace(/\s*[AP]M$/, "").replace(/:00$/, "");
}

/** The example under "Say a change": how the user might correct this block out loud. */
export function sayChangeExample(block: Pick<Block, "start_at" | "end_at">, title: string, running: boolean, zone: string): string {
  const name = title.toLowerCase();
  const start = Date.parse(block.start_at);
  if (running) return `started ${name} at ${spokenTime(start - 10 * MINUTE_MS, zone)}`;
  const end = Date.parse(block.end_at);
  const moved = end - start > 20 * MINUTE_MS ? end - 10 * MINUTE_MS : end + 10 * MINUTE_MS;
  return `${name} was from ${spokenTime(start, zone)} to ${spokenTime(moved, zone)}`;
}

export function planSayExample(item: { title: string; start_at: string }, zone: string): string {
  return `${item.title.toLowerCase()} ${spokenTime(Date.parse(item.start_at) + 30 * MINUTE_MS, zone)} pe kar do`;
}

const ORIGIN_TEXT: Record<string, string> = {
  calendar: "From your calendar",
  rule: "From one of your rules",
  device: "From your devices",
  manual: "Added by you",
  suggestion: "Suggested from your devices",
};

export function originText(origin: string): string | null {
  return ORIGIN_TEXT[origin] ?? null;
}

const sameId = (a: string | null | undefined, b: string) => a?.toLowerCase() === b.toLowerCase();

/**
 * Why a block sits in its life area: "QUV guessed Work: Launch is a Work project." or "It’s Work.". The project is
 * named only when it belongs to that area, so that the line never gives a reason that is not so. Null without an area.
 */
export function areaWhy(
  area: Pick<LifeArea, "id" | "name"> | undefined,
  project: Pick<Project, "name" | "area_id" | "area_ids"> | undefined,
  guessed: boolean,
): string | null {
  if (!area) return null;
  const lead = guessed ? `QUV guessed ${area.name}` : `It’s ${area.name}`;
  const inArea = project !== undefined && (sameId(project.area_id, area.id) || (project.area_ids ?? []).some((id) => sameId(id, area.id)));
  return inArea ? `${lead}: ${project.name} is a ${area.name} project.` : `${lead}.`;
}

/** The block's areas with another one as the main: the others stay, the one picked leaves their list. */
export function withMainArea(areas: readonly BlockArea[], areaId: string): Pick<BlockArea, "area_id" | "role" | "reason">[] {
  const others = areas.filter((area) => area.role !== "main" && !sameId(area.area_id, areaId)).map(({ area_id, role, reason }) => ({ area_id, role, reason }));
  return [{ area_id: areaId, role: "main", reason: null }, ...others];
}

interface Named {
  id: string;
  name: string;
  archived: boolean;
}

/**
 * Chips to pick from: the current ones first, then those of the day's other blocks (the latest-starting first), up
 * to a limit; while searching, those whose names contain the text. Archived entries only when current.
 */
export function pickChips<T extends Named>(
  all: readonly T[],
  current: readonly string[],
  otherBlocks: readonly Block[],
  idsOf: (block: Block) => readonly string[],
  search: string,
  limit: number,
): T[] {
  const byId = new Map(all.map((entry) => [entry.id.toLowerCase(), entry]));
  const isCurrent = new Set(current.map((id) => id.toLowerCase()));
  const usable = (entry: T | undefined): entry is T => entry !== undefined && (!entry.archived || isCurrent.has(entry.id.toLowerCase()));
  const text = search.trim().toLowerCase();
  if (text) return all.filter((entry) => usable(entry) && entry.name.toLowerCase().includes(text)).slice(0, 6);
  const chosen = new Map<string, T>();
  for (const id of current) {
    const entry = byId.get(id.toLowerCase());
    if (usable(entry)) chosen.set(entry.id.toLowerCase(), entry);
  }
  const latestFirst = [...otherBlocks].sort((a, b) => Date.parse(b.start_at) - Date.parse(a.start_at));
  for (const block of latestFirst) {
    for (const id of idsOf(block)) {
      if (chosen.size >= limit) break;
      const entry = byId.get(id.toLowerCase());
      if (usable(entry)) chosen.set(entry.id.toLowerCase(), entry);
    }
  }
  return [...chosen.values()].slice(0, Math.max(limit, current.length));
}

/** The entry of that name, compared without case. */
export const byName = <T extends { name: string; archived?: boolean }>(all: readonly T[], name: string): T | undefined =>
  all.find((entry) => !entry.archived && entry.name.trim().toLowerCase() === name.trim().replace(/\s+/g, " ").toLowerCase());
