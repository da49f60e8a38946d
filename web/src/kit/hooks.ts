// Small hooks of the kit: media queries, the narrow window, reduced motion, and things that arrive.
import { useRef, useSyncExternalStore } from "react";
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

/**
 * False for the value a component first rendered with, true once a different value has come (and for every value
 * after it): what was there on arrival stays still, what comes later animates in.
 */
export function useArrived<T>(value: T): boolean {
  const first = useRef(value);
  const arrived = useRef(false);
  if (!arrived.current && !Object.is(value, first.current)) arrived.current = true;
  return arrived.current;
}
