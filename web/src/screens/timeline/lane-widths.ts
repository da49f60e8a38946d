// How the day views share their width among the lanes: each lane as wide as what it holds asks. Equal lanes gave an
// app lane of "Slack" as much room as the Plan lane's "Breakfast with Sofia", and cut nearly every title on the desk.
import type { Lane } from "./model.ts";

export const LANE_WIDTH = {
  /** An empty lane only says so, over a few lines. */
  EMPTY_CH: 8,
  /** Room for an app's name ("Instagram") and the space around it. */
  MIN_CH: 12,
  /** A longer title takes a second line rather than the other lanes' room. */
  MAX_CH: 20,
  /** A type's glyph before the title. */
  GLYPH_CH: 2,
  /** The space around a label, inside its piece. */
  PADDING_CH: 4,
} as const;

/** What a lane asks for, in characters: its longest title with its glyph and the space around it, within the bounds above. */
export function laneNeed(lane: Pick<Lane, "pieces">): number {
  if (lane.pieces.length === 0) return LANE_WIDTH.EMPTY_CH;
  const longest = Math.max(...lane.pieces.map((piece) => piece.title.length + (piece.glyph ? LANE_WIDTH.GLYPH_CH : 0)));
  return Math.min(LANE_WIDTH.MAX_CH, Math.max(LANE_WIDTH.MIN_CH, longest + LANE_WIDTH.PADDING_CH));
}

/** The grid columns of lanes side by side, in the lanes' order: each a share of the width after what it asks. */
export function laneColumns(lanes: readonly Pick<Lane, "pieces">[]): string {
  return lanes.map((lane) => `minmax(0, ${laneNeed(lane)}fr)`).join(" ");
}
