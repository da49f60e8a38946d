// Timers for the core that fire only when a test says so: a debounce or a delay is stepped, not waited for.
import { act } from "react";
import type { Timers } from "../core/timers.ts";

export function steppedTimers() {
  let pending: { id: number; callback: () => void }[] = [];
  let next = 1;
  const timers: Timers = {
    setTimeout: (callback) => {
      const id = next++;
      pending.push({ id, callback });
      return id;
    },
    clearTimeout: (handle) => void (pending = pending.filter((entry) => entry.id !== handle)),
  };
  return {
    timers,
    /** Fires every timer set so far, inside act. */
    fire() {
      const due = pending;
      pending = [];
      act(() => due.forEach((entry) => entry.callback()));
    },
  };
}
