// Whether the page can be seen, as React reads it: a hidden window (the desktop's hide included) needs no clock on
// screen.
import { useSyncExternalStore } from "react";

export const pageVisible = (): boolean => typeof document === "undefined" || document.visibilityState !== "hidden";

/** Calls back whenever the page is hidden or shown again; answers the function that stops it. */
export function followVisibility(changed: () => void): () => void {
  if (typeof document === "undefined") return () => {};
  document.addEventListener("visibilitychange", changed);
  return () => document.removeEventListener("visibilitychange", changed);
}

export function usePageVisible(): boolean {
  return useSyncExternalStore(followVisibility, pageVisible, () => true);
}
