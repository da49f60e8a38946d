// Where the labels of short pieces go. A piece tall enough carries its own label; the others get an 18 px flag beside
// them, placed in order of importance near their top (or their line, for a moment) so that no two flags, no labelled
// piece and the now line ever overlap. A piece that finds no free place goes without.
import type { Piece } from "./model.ts";

export const FLAG = { HEIGHT_PX: 18, OWN_LABEL_PX: 16, NOW_CLEAR_PX: 1.5, TOP_LIMIT_PX: 40, BOTTOM_SLACK_PX: 4, MIN_OVERLAP_PX: 3 } as const;
const OFFSETS = [0, -2, 2, -4, 4, -6, 6, -8, 8];

export interface Placed {
  top: number;
  bottom: number;
}

export interface FlagInput {
  piece: Pick<Piece, "key" | "kind" | "s" | "e" | "ink" | "running">;
  top: number;
  bottom: number;
}

function priority({ piece }: FlagInput): number {
  if (piece.running) return Number.POSITIVE_INFINITY;
  const minutes = piece.e - piece.s;
  if (piece.kind === "moment") return 4;
  if (piece.kind === "gap") return 0.8 * minutes;
  return minutes + (piece.ink === "guess" ? 6 : 0);
}

const overlaps = (a: Placed, b: Placed) => a.top < b.bottom && b.top < a.bottom;

/** The first index of `list`, ordered by `of`, whose value is not below `value`. */
function firstAtLeast<T>(list: readonly T[], value: number, of: (entry: T) => number): number {
  let [low, high] = [0, list.length];
  while (low < high) {
    const middle = (low + high) >> 1;
    if (of(list[middle]!) < value) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * What a flag must stay off, asked once per place tried: the spans known before any flag (the labelled pieces and
 * the now line), ordered by top with the lowest bottom reached so far, and the flags placed, ordered by top. A day
 * of hundreds of short pieces asks thousands of times, so neither question walks everything kept.
 */
function keptSpans(fixed: Placed[]) {
  const spans = [...fixed].sort((a, b) => a.top - b.top);
  const reach: number[] = [];
  for (const span of spans) reach.push(Math.max(reach.at(-1) ?? Number.NEGATIVE_INFINITY, span.bottom));
  const flags: Placed[] = [];
  return {
    free(flag: Placed): boolean {
      // Of the spans starting above the flag's bottom, the one reaching lowest decides.
      const above = firstAtLeast(spans, flag.bottom, (span) => span.top);
      if (above > 0 && reach[above - 1]! > flag.top) return false;
      // Placed flags never overlap, and each is one flag tall: only those starting a flag above it can reach it.
      for (let index = firstAtLeast(flags, flag.top - 2 * FLAG.HEIGHT_PX, (span) => span.top); index < flags.length; index += 1) {
        const placed = flags[index]!;
        if (placed.top >= flag.bottom) break;
        if (overlaps(placed, flag)) return false;
      }
      return true;
    },
    add(flag: Placed) {
      flags.splice(firstAtLeast(flags, flag.top, (span) => span.top), 0, flag);
    },
  };
}

/** The flag tops of the pieces that get one, by piece key. `endY` is the window's end; `nowY` the now line's. */
export function placeFlags(inputs: readonly FlagInput[], endY: number, nowY: number | null): Map<string, number> {
  const fixed: Placed[] = [];
  if (nowY !== null) fixed.push({ top: nowY - FLAG.NOW_CLEAR_PX, bottom: nowY + FLAG.NOW_CLEAR_PX });
  const flagged: FlagInput[] = [];
  for (const input of inputs) {
    if (input.piece.kind !== "moment" && input.bottom - input.top >= FLAG.OWN_LABEL_PX) fixed.push({ top: input.top, bottom: input.bottom });
    else if (input.piece.kind !== "nodata") flagged.push(input);
  }
  const kept = keptSpans(fixed);
  // Sorting is stable: of two equal pieces the earlier keeps its place first.
  flagged.sort((a, b) => priority(b) - priority(a));
  const placed = new Map<string, number>();
  for (const input of flagged) {
    const moment = input.piece.kind === "moment";
    const anchor = moment ? input.top : input.top + Math.min(FLAG.HEIGHT_PX, input.bottom - input.top) / 2;
    for (const offset of OFFSETS) {
      const flag = { top: anchor - FLAG.HEIGHT_PX / 2 + offset, bottom: anchor + FLAG.HEIGHT_PX / 2 + offset };
      if (flag.top < FLAG.TOP_LIMIT_PX || flag.bottom > endY + FLAG.BOTTOM_SLACK_PX) continue;
      if (moment) {
        if (input.top < flag.top - FLAG.MIN_OVERLAP_PX || input.top > flag.bottom + FLAG.MIN_OVERLAP_PX) continue;
      } else {
        const need = Math.min(FLAG.MIN_OVERLAP_PX, input.bottom - input.top);
        const shared = Math.min(flag.bottom, input.bottom) - Math.max(flag.top, input.top);
        if (shared < need || shared <= 0) continue;
      }
      if (!kept.free(flag)) continue;
      kept.add(flag);
      placed.set(input.piece.key, flag.top);
      break;
    }
  }
  return placed;
}
