// The day's logged time, alone in its module: the tray's day line, the side navigation and Insights' day read it
// without the rest of the areas model.
import type { Block } from "../../client/schemas/timeline.ts";

/** Block types whose time is nobody's logged time: sleep is counted on its own, untracked and away are gaps. */
const NOT_LOGGED_TYPES = new Set(["sleep", "untracked", "away"]);

/**
 * Whether a block's time counts as logged time: what every total of the day says, an area's time in the side
 * navigation, on Today, on Areas and the tray's day line alike.
 */
export function isLoggedTime(block: Pick<Block, "deleted_at" | "type">): boolean {
  return block.deleted_at === null && !NOT_LOGGED_TYPES.has(block.type);
}

/** A block's logged time between `from` (the day's start) and now: 0 when it does not count or lies outside. */
export function loggedMs(block: Pick<Block, "deleted_at" | "type" | "start_at" | "end_at">, from: number, now: number): number {
  if (!isLoggedTime(block)) return 0;
  return Math.max(0, Math.min(Date.parse(block.end_at), now) - Math.max(Date.parse(block.start_at), from));
}

export interface DayTotals {
  /** By the main area's id in lower case. */
  byArea: Map<string, number>;
  /** By the block's type. */
  byType: Map<string, number>;
  total: number;
}

const add = (sums: Map<string, number>, key: string, ms: number) => sums.set(key, (sums.get(key) ?? 0) + ms);

/** The day's logged time so far: each area's, each type's and the whole day's. */
export function dayTotals(blocks: Iterable<Block>, from: number, now: number): DayTotals {
  const byArea = new Map<string, number>();
  const byType = new Map<string, number>();
  let total = 0;
  for (const block of blocks) {
    const ms = loggedMs(block, from, now);
    if (ms === 0) continue;
    total += ms;
    add(byType, block.type, ms);
    const areaId = blockAreaId(block);
    if (areaId !== null) add(byArea, areaId, ms);
  }
  return { byArea, byType, total };
}

/** A block's area: its main area's id in lower case. */
export function blockAreaId(block: Pick<Block, "areas">): string | null {
  return block.areas.find((area) => area.role === "main")?.area_id.toLowerCase() ?? null;
}
