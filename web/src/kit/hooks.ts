// Small hooks of the kit: media queries, the narrow window and reduced motion.
import { useSyncExternalStore } from "react";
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
