// The capture card's rules: what a captured window becomes as a moment on the service, how it reads on the card, and
// the local list of window titles, which never leave this computer.
import type { CapturePut } from "../../client/schemas/timeline.ts";
import { appDisplayName } from "../../lib/app-names.ts";

export const CAPTURE_TITLES_KEY = "capture-titles";
export const CAPTURE_TITLES_MAX = 200;

export interface WindowCapture {
  kind: "window";
  at_ms: number;
  app: string;
  site?: string | null | undefined;
  title: string;
}

/** The card's second line for a captured window. */
export function captureLine(capture: WindowCapture): string {
  const label = appDisplayName(capture.app);
  const place = capture.site ? `${label} on ${capture.site}` : label;
  return capture.title.trim() ? `${place}, in “${capture.title}”. The window’s title stays on this computer.` : `${place}.`;
}

/** The capture as the service stores it: one moment, named by the site or the application, without the title. */
export function capturePut(capture: WindowCapture, itemId: string): CapturePut {
  const label = appDisplayName(capture.app);
  const at = new Date(capture.at_ms).toISOString();
  return {
    app: capture.app,
    label,
    source: "desktop",
    started_at: at,
    ended_at: at,
    items: [{ id: itemId, kind: "moment", title: capture.site || label, url: capture.site ? `https://${capture.site}/` : null, at }],
  };
}

/** The stored titles with one more; past the limit the smallest ids (the oldest, being time-ordered) go first. */
export function withTitle(stored: string | null, captureId: string, title: string): string {
  let titles: Record<string, string> = {};
  try {
    const parsed: unknown = stored ? JSON.parse(stored) : {};
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) {
      titles = Object.fromEntries(Object.entries(parsed).filter((entry): entry is [string, string] => typeof entry[1] === "string"));
    }
  } catch {
    // a damaged list starts again
  }
  titles[captureId] = title;
  const kept = Object.keys(titles).sort().slice(-CAPTURE_TITLES_MAX);
  return JSON.stringify(Object.fromEntries(kept.map((id) => [id, titles[id]!])));
}
