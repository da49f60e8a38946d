import { describe, expect, it } from "vitest";
import { SwipeTracker, type SwipeStep } from "./swipe.ts";

function tracker(can: Partial<Record<SwipeStep, boolean>> = { [-1]: true, 1: true }) {
  const moves: SwipeStep[] = [];
  const offsets: number[] = [];
  const swipe = new SwipeTracker({ can: (step) => can[step] ?? false, move: (step) => moves.push(step), follow: (offset) => offsets.push(offset) });
  return { swipe, moves, offsets };
}
const at = (pointerType: string, clientX: number, clientY = 0) => ({ pointerType, clientX, clientY });

describe("swipes", () => {
  it.each([
    ["a touch swipe of 80 px to the left goes to the next item", "touch", [-30, -80], [1]],
    ["a pen swipe to the right goes to the previous one", "pen", [20, 75], [-1]],
    ["a short swipe springs back", "touch", [-30, -60], []],
    ["the mouse never swipes", "mouse", [-30, -120], []],
  ] as const)("%s", (_name, kind, xs, moves) => {
    const { swipe, moves: made } = tracker();
    swipe.down(at(kind, 0));
    for (const x of xs) swipe.moveTo(at(kind, x));
    swipe.up(at(kind, xs.at(-1)!));
    expect(made).toEqual(moves);
  });

  it("gives up when the finger first goes down the page, and waits for 12 px and a flat enough line", () => {
    const { swipe, moves } = tracker();
    swipe.down(at("touch", 0));
    expect(swipe.moveTo(at("touch", 10, 0))).toBe(false);
    expect(swipe.moveTo(at("touch", 5, 14))).toBe(false);
    expect(swipe.moveTo(at("touch", -100, 14))).toBe(false);
    swipe.up(at("touch", -100, 14));
    expect(moves).toEqual([]);
  });

  it("follows at 0.9, and at 0.25 toward an end with nothing more; the ending click is swallowed once", () => {
    const { swipe, offsets, moves } = tracker({ [-1]: false, 1: true });
    swipe.down(at("touch", 0));
    swipe.moveTo(at("touch", -40));
    swipe.moveTo(at("touch", 40));
    expect(offsets).toEqual([-36, 10]);
    swipe.up(at("touch", 100));
    expect(moves).toEqual([]);
    expect(offsets.at(-1)).toBe(0);
    expect(swipe.takeClick()).toBe(true);
    expect(swipe.takeClick()).toBe(false);
  });
});

describe("wheel gestures", () => {
  const wheel = (deltaX: number, deltaY = 0, deltaMode = 0, ctrlKey = false) => ({ deltaX, deltaY, deltaMode, ctrlKey });

  it("adds up horizontal movement to a move, then swallows the rest of the gesture until it is quiet", () => {
    const { swipe, moves } = tracker();
    expect(swipe.wheel(wheel(40), 0)).toBe(true);
    expect(swipe.wheel(wheel(40), 50)).toBe(true);
    expect(moves).toEqual([1]);
    expect(swipe.wheel(wheel(80), 300)).toBe(true);
    expect(swipe.wheel(wheel(80), 600)).toBe(true);
    expect(moves).toEqual([1]);
    swipe.wheel(wheel(80), 1_100);
    expect(moves).toEqual([1, 1]);
  });

  it.each([
    ["drops a sum after 140 ms without wheel events", [wheel(40), wheel(40)], [0, 200], []],
    ["counts a line as 16 px", [wheel(5, 0, 1)], [0], [1]],
    ["ignores mostly vertical movement", [wheel(40, 40), wheel(40, 40)], [0, 10], []],
    ["ignores the wheel with Ctrl", [wheel(100, 0, 0, true)], [0], []],
    ["moves back with a leftward wheel", [wheel(-90)], [0], [-1]],
  ] as const)("%s", (_name, events, times, expected) => {
    const { swipe, moves } = tracker();
    events.forEach((event, index) => swipe.wheel(event, times[index]!));
    expect(moves).toEqual(expected);
  });
});
