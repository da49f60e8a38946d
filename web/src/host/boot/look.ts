// The look of a window: the theme applied from the preferences (and passed on to the window's own frame), and a
// short wait for the saved preferences so that the first paint already has the right colours.
import type { PreferencesStore } from "../../core/prefs.ts";
import { applyTheme } from "../../theme/apply.ts";
import { setWindowTheme } from "../adapter/windows.ts";

/** How long the boot waits for the saved preferences before it mounts anyway. */
export const preferencesWaitMs = 400;

/** Applies the look and keeps it applied; the returned function stops that (its sky timer and its subscriptions). */
export async function applyLook(prefs: PreferencesStore, document: Document): Promise<() => void> {
  const stop = applyTheme(prefs, document, { onApplied: (scheme) => void setWindowTheme(scheme) });
  await settleOrTimeout(prefs.ready, preferencesWaitMs);
  return stop;
}

/** Resolves when the promise settles or when the time has passed, whichever comes first; never rejects. */
export function settleOrTimeout(promise: Promise<unknown>, ms = 400): Promise<void> {
  return new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    promise.then(done, done);
  });
}
