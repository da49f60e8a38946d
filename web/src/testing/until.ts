// Waits for a condition while React may update the screen: the waiting happens inside act(), so a request that
// answers, a retry or a timer that fires while the test waits is rendered as a user would see it, without warnings.
import { act } from "react";

const realSetTimeout = globalThis.setTimeout;

export async function until(check: () => void, timeoutMs = 10_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    await act(async () => {
      await new Promise((resolve) => realSetTimeout(resolve, 15));
    });
    try {
      check();
      return;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
  }
}
