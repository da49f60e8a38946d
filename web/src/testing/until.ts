// Waits for a condition while React may update the screen: the waiting happens inside act(), so a request that
// answers, a retry or a timer that fires while the test waits is rendered as a user would see it, without warnings.
// Under fake timers each wait also moves them on, as vi.waitFor does, so a screen's own timers keep running.
import { notifyManager } from "@tanstack/react-query";
import { act } from "react";
import { vi } from "vitest";

const realSetTimeout = globalThis.setTimeout;
const realNow = Date.now;
const INTERVAL_MS = 15;

/** Resolves with the check's value once it stops throwing (or rejecting); fails with its last error after the limit. */
export async function until<T>(check: () => T | Promise<T>, timeoutMs = 10_000): Promise<T> {
  const end = realNow() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (realNow() > end) throw error;
    }
    await act(async () => {
      if (vi.isFakeTimers()) vi.advanceTimersByTime(INTERVAL_MS);
      await new Promise((resolve) => realSetTimeout(resolve, INTERVAL_MS));
    });
  }
}

/** Resolves with what `find` finds once it finds something (neither null nor undefined): an element still to show. */
export function untilFound<T>(find: () => T | null | undefined, timeoutMs = 10_000): Promise<T> {
  return until(() => {
    const found = find();
    if (found === null || found === undefined) throw new Error(`Nothing found yet by ${find.toString()}`);
    return found;
  }, timeoutMs);
}

/**
 * Resolves once the query cache has told its readers of every change made so far, and the screen has rendered them.
 * The cache tells them on a later turn, while a toast shows as it is pushed: a check of the screen made as soon as
 * the toast of a change shows can still see the screen from before the change.
 */
export async function cacheTold(): Promise<void> {
  let told = false;
  notifyManager.schedule(() => void (told = true));
  await until(() => {
    if (!told) throw new Error("The query cache has not told its readers yet");
  });
}
