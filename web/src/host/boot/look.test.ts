import { describe, expect, it, vi } from "vitest";
import { settleOrTimeout } from "./look.ts";

describe("settle or time out", () => {
  it.each([
    ["a promise that resolves", () => Promise.resolve(1), 0],
    ["a promise that rejects", () => Promise.reject(new Error("unreadable")), 0],
    ["a promise that never settles", () => new Promise(() => {}), 400],
  ])("waits for %s, at most 400 ms", async (_, make, settlesAfter) => {
    vi.useFakeTimers();
    let settled = false;
    void settleOrTimeout(make()).then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(Math.max(0, settlesAfter - 1));
    expect(settled).toBe(settlesAfter === 0);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
  });
});
