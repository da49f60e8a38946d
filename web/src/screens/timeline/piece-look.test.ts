import { describe, expect, it } from "vitest";
import { labelFit } from "./piece-look.tsx";

describe("a piece's label fit", () => {
  it.each([
    ["under 16 px: no label of its own", 15.9, 16, null],
    ["16 px: one line as high as its inner box, in a thin border", 16, 16, { lines: 1, line: 14, thin: true }],
    ["a 30-minute piece at 0.55 px a minute", 16.5, 16, { lines: 1, line: 14, thin: true }],
    ["19 px: a whole line inside the usual border", 19, 16, { lines: 1, line: 16, thin: false }],
    ["36 px: two lines", 36, 16, { lines: 2, line: 16, thin: false }],
    ["the desk's 14 px lines at 16 px", 16, 14, { lines: 1, line: 14, thin: true }],
    ["the desk's 14 px lines at 17 px", 17, 14, { lines: 1, line: 14, thin: false }],
    ["the desk's 20-minute piece", 32, 14, { lines: 2, line: 14, thin: false }],
  ])("%s", (_case, height, line, expected) => {
    expect(labelFit(height, line)).toEqual(expected);
  });

  it("never sets its lines past the piece's inner box", () => {
    for (const linePx of [14, 16]) {
      for (let height = 16; height <= 120; height += 0.1) {
        const fit = labelFit(height, linePx)!;
        const inner = height - 2 * (fit.thin ? 1 : 1.5);
        expect(fit.lines * fit.line, `${height.toFixed(1)} px in lines of ${linePx}`).toBeLessThanOrEqual(inner);
      }
    }
  });
});
