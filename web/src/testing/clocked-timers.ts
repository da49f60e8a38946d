// A clock and timers for the core that move only when a test advances them: the page's Date is faked and set, and
// the due timers fire in the order of their times, each inside act with the clock at its time, so ten idle seconds
// take no time at all. The test's afterEach gives the real timers back (vi.useRealTimers).
import { act } from "react";
import { vi } from "vitest";
import type { Timers } from "../core/timers.ts";

export function clockedTimers(start: number) {
  vi.useFakeTimers({ toFake: ["Date"], now: start });
  let next = 1;
  let pending: { id: number; at: number; callback: () => void }[] = [];
  const timers: Timers = {
    setTimeout: (callback, ms) => {
      const id = next++;
      pending.push({ id, at: Date.now() + Math.max(0, ms), callback });
      return id;
    },
    clearTimeout: (handle) => void (pending = pending.filter((entry) => entry.id !== handle)),
  };
  return {
    timers,
    clock: { now: () => Date.now() },
    /** Moves the clock on by `ms`, firing every timer that falls due on the way. */
    async advance(ms: number) {
      const end = Date.now() + ms;
      for (;;) {
        const due = pending.filter((entry) => entry.at <= end).sort((a, b) => a.at - b.at || a.id - b.id)[0];
        if (!due) break;
        pending = pending.filter((entry) => entry !== due);
        vi.setSystemTime(Math.max(Date.now(), due.at));
        await act(async () => due.callback());
      }
      vi.setSystemTime(end);
    },
  };
}
