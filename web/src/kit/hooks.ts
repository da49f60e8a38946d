// Small hooks of the kit: media queries, the narrow window, reduced motion and a value that settles.
import { useEffect, useState, useSyncExternalStore } from "react";
import { useAppCore } from "../core/context.tsx";
import { mediaMatches, REDUCED_MOTION_QUERY } from "../lib/motion.ts";

/** Whether the media query matches, following its changes; false where media queries are not available. */
export function useMedia(query: string): boolean {
  return useSyncExternalStore(
    (changed) => {
      if (typeof matchMedia !== "function") return () => {};
      const list = matchMedia(query);
      list.addEventListener("change", changed);
      return () => list.removeEventListener("change", changed);
    },
    () => mediaMatches(query),
    () => false,
  );
}

export const NARROW_QUERY = "(max-width: 720px)";

export function useNarrow(): boolean {
  return useMedia(NARROW_QUERY);
}

export function useReducedMotion(): boolean {
  return useMedia(REDUCED_MOTION_QUERY);
}

/** The value as it was once it stopped changing for the delay, on the core's timers. */
export function useDebounced<T>(value: T, delayMs: number): T {
  const { timers } = useAppCore();
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    if (Object.is(value, settled)) return;
    const handle = timers.setTimeout(() => setSettled(value), delayMs);
    return () => timers.clearTimeout(handle);
  }, [value, settled, delayMs, timers]);
  return settled;
}
