// Opening a page in the user's browser. The desktop opens only the pages on its list and may fail to start a
// browser; either way the user is told, so a link never looks as if it worked when nothing opened.
import { DesktopError } from "../host/contract/errors.ts";
import { TIMING } from "../lib/timing.ts";
import type { ToastStore } from "./toasts.ts";

export const NO_BROWSER_TEXT = "This window can't open pages in your browser.";

/** What the toast says when a page did not open: the desktop's own sentence, or a plain one. */
export function notOpenedText(error: unknown): string {
  const reason = error instanceof DesktopError && error.kind !== "ipc" ? error.message : "The browser couldn't be opened.";
  return `Couldn't open that page. ${reason}`;
}

interface Opener {
  openExternal?(url: string): Promise<void>;
}

/** Opens a page in the browser; answers null when it opened, else what to tell the user. */
export async function tryOpen(platform: Opener, url: string): Promise<string | null> {
  if (!platform.openExternal) return NO_BROWSER_TEXT;
  try {
    await platform.openExternal(url);
    return null;
  } catch (error) {
    return notOpenedText(error);
  }
}

/** Opens a page in the browser; answers whether it opened, and tells the user in a danger toast when it did not. */
export async function openOutside(core: { platform: Opener; toasts: ToastStore }, url: string): Promise<boolean> {
  const problem = await tryOpen(core.platform, url);
  if (problem !== null) core.toasts.push({ tone: "danger", text: problem, durationMs: TIMING.NOTICE_TOAST_MS });
  return problem === null;
}
