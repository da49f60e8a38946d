// Whether the page should keep still: the root's data-motion mark or the system's reduced-motion preference.

export const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

/** Whether a media query matches; false where media queries are not available. */
export function mediaMatches(query: string): boolean {
  return typeof matchMedia === "function" && matchMedia(query).matches;
}

export function prefersReducedMotion(root: HTMLElement = document.documentElement): boolean {
  return root.dataset.motion === "reduce" || mediaMatches(REDUCED_MOTION_QUERY);
}
