// Whether the page should keep still: the root's data-motion mark or the system's reduced-motion preference.

export const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

/** Whether a media query matches; false where media queries are not available. */
export function mediaMatches(query: string): boolean {
  return typeof matchMedia === "function" && matchMedia(query).matches;
}

export function prefersReducedMotion(root: HTMLElement = document.documentElement): boolean {
  return root.dataset.motion === "reduce" || mediaMatches(REDUCED_MOTION_QUERY);
}

/** A duration of the look (fast, base, moderate, slow) in ms; 0 when the page keeps still or the look sets none. */
export function themeDurationMs(name: "fast" | "base" | "moderate" | "slow", root: HTMLElement = document.documentElement): number {
  if (prefersReducedMotion(root)) return 0;
  const value = getComputedStyle(root).getPropertyValue(`--quv-duration-${name}`).trim();
  const number = Number.parseFloat(value);
  if (!Number.isFinite(number)) return 0;
  return value.endsWith("ms") ? number : value.endsWith("s") ? number * 1_000 : number;
}
