import { describe, expect, it } from "vitest";
import { laneColumns, laneNeed, LANE_WIDTH } from "./lane-widths.ts";
import type { Piece } from "./model.ts";

const piece = (title: string, glyph: Piece["glyph"] = null) => ({ title, glyph }) as Piece;

describe("the lanes' widths", () => {
  it.each([
    ["an empty lane says so in little room", [], LANE_WIDTH.EMPTY_CH],
    ["an app lane of short names keeps room for a name like Instagram", [piece("Zoom"), piece("Slack")], LANE_WIDTH.MIN_CH],
    ["a title with its glyph and the space around it", [piece("Launch copy", "target")], 11 + LANE_WIDTH.GLYPH_CH + LANE_WIDTH.PADDING_CH],
    ["the longest title sets the need", [piece("Run", "heart"), piece("1:1 with Lena", "pair")], 13 + LANE_WIDTH.GLYPH_CH + LANE_WIDTH.PADDING_CH],
    ["a long title takes a second line, not more of the day", [piece("Breakfast with Sofia and the kids", "heart")], LANE_WIDTH.MAX_CH],
  ])("%s", (_name, pieces, need) => {
    expect(laneNeed({ pieces })).toBe(need);
  });

  it("shares the width in the lanes' order, after what each asks", () => {
    expect(laneColumns([{ pieces: [piece("Launch plan review", "target")] }, { pieces: [] }])).toBe(`minmax(0, ${LANE_WIDTH.MAX_CH}fr) minmax(0, ${LANE_WIDTH.EMPTY_CH}fr)`);
  });
});
