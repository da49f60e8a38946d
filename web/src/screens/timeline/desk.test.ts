import { describe, expect, it } from "vitest";
import { deskPlace, gripEnd } from "./desk.ts";

const MINUTE = 60_000;
const START = Date.parse("2026-03-02T04:30:00.000Z");

describe("the desk's day", () => {
  // The model's minutes count from its window, which starts at 5 AM here (60 minutes before the grid's 6 AM).
  it.each([
    ["a piece inside the day", { s: 300, e: 360 }, { top: 384, height: 96, size: null }],
    ["a piece from before 6 AM is cut at the top", { s: 0, e: 90 }, { top: 0, height: 48, size: null }],
    ["under 30 px is small", { s: 300, e: 318 }, { top: 384, height: 28.8, size: "small" }],
    ["under 14 px is tiny", { s: 300, e: 308 }, { top: 384, height: 12.8, size: "tiny" }],
    ["a piece that ends by 6 AM is not drawn", { s: 0, e: 60 }, null],
    ["a piece after midnight is not drawn", { s: 1_141, e: 1_200 }, null],
  ])("%s", (_name, piece, expected) => {
    const dayFrom = Date.parse("2026-03-01T18:30:00.000Z");
    const place = deskPlace(piece, dayFrom + 300 * MINUTE, dayFrom);
    if (expected === null) expect(place).toBeNull();
    else expect({ ...place, height: Number(place?.height.toFixed(1)) }).toEqual(expected);
  });

  it.each([
    ["7 minutes down rounds to 5", 11.2, 65],
    ["8 minutes down rounds to 10", 12.8, 70],
    ["far up stops 5 minutes after the start", -5_000, 5],
    ["far down stops at the limit", 5_000, 90],
  ])("the grip: %s", (_name, travel, minutes) => {
    expect(gripEnd(START, START + 60 * MINUTE, travel, START + 90 * MINUTE)).toBe(START + minutes * MINUTE);
  });

  it("a block that started under 5 minutes before the limit keeps its end", () => {
    expect(gripEnd(START, START + 2 * MINUTE, 100, START + 3 * MINUTE)).toBe(START + 2 * MINUTE);
  });
});
