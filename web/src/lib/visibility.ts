// Whether the page can be seen, as React reads it: a hidden window (the desktop's hide included) needs no clock on
// screen.
import { useSyncExternalStore } from "react";

const pageVisible = () => typeof document === "undefined" || document.visibilityState !== "hidden";

function followVisibility(changed: () => void): () => void {
  if (typeof document === "undefined") return () => {};
  document.addEventListener("visibilitychange", changed);
  return () => document.removeEventListener("visibilitychange", changed);
}

export function usePageVisible(): boolean {
  return useSyncExternalStore(followVisibility, pageVisible, () => true);
}
