import { describe, expect, it } from "vitest";
import { centreSquare, dataUrlBytes, smallEnough } from "./photo.ts";

const ofBytes = (bytes: number) => `data:image/jpeg;base64,${"A".repeat(Math.ceil(bytes / 3) * 4)}`;

describe("the profile photo", () => {
  it.each([
    ["the best quality when it fits", [150_000, 90_000, 60_000], 0.86],
    ["the next quality down when the best is too large", [200_001, 199_998, 60_000], 0.72],
    ["the lowest quality as the last try", [400_000, 300_000, 199_998], 0.6],
    ["nothing when none fits", [400_000, 300_000, 200_001], null],
  ])("takes %s", async (_, sizes, expected) => {
    const tried: number[] = [];
    const chosen = await smallEnough(async (quality) => {
      tried.push(quality);
      return ofBytes(sizes[tried.length - 1]!);
    });
    expect(chosen === null ? null : tried.at(-1)).toBe(expected);
  });

  it("counts a data URL's bytes without its padding", () => {
    expect([dataUrlBytes("data:x;base64,QUJD"), dataUrlBytes("data:x;base64,QUI="), dataUrlBytes("data:x;base64,QQ==")]).toEqual([3, 2, 1]);
  });

  it.each([
    [640, 480, { x: 80, y: 0, side: 480 }],
    [300, 900, { x: 0, y: 300, side: 300 }],
    [320, 320, { x: 0, y: 0, side: 320 }],
  ])("crops %ix%i to its centre square", (width, height, square) => {
    expect(centreSquare(width, height)).toEqual(square);
  });
});
