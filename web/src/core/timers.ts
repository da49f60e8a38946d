// The clock and timers the core runs on: the platform's when it gives them, else the page's own. Tests give a
// controlled pair so that every wait of the core can be stepped through.
import type { Clock, Timers } from "../client/session.ts";

export type { Clock, Timers };

export const systemClock: Clock = { now: () => Date.now() };

export const systemTimers: Timers = {
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};
