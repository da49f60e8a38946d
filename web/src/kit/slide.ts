// Cards that move within one view slide from their old place to their new one instead of jumping, and cards that
// appear come in from a small offset. Movable elements carry `data-movable` with a key that stays theirs across
// renders; each is measured against its nearest movable ancestor, so a card moves with its section and slides only
// when it moved within it.
import { useLayoutEffect, useRef, type RefObject } from "react";
import { themeDurationMs } from "../lib/motion.ts";

/** How far below its place a new card starts, in pixels. */
const ENTER_OFFSET_PX = 8;

type Place = { left: number; top: number };

function placeOf(element: HTMLElement, root: HTMLElement): Place {
  const frame = (element.parentElement?.closest<HTMLElement>("[data-movable]") ?? root).getBoundingClientRect();
  const own = element.getBoundingClientRect();
  return { left: own.left - frame.left, top: own.top - frame.top };
}

/** Slides the root's movable elements after every render that moved them; the first render only takes their places. */
export function useSlide(root: RefObject<HTMLElement | null>): void {
  const places = useRef<Map<string, Place> | null>(null);
  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const movable = [...element.querySelectorAll<HTMLElement>("[data-movable]")];
    const now = new Map(movable.map((item) => [item.dataset.movable!, placeOf(item, element)] as const));
    const before = places.current;
    places.current = now;
    if (!before || typeof element.animate !== "function") return;
    const slide = themeDurationMs("moderate");
    const enter = themeDurationMs("base");
    const easing = getComputedStyle(document.documentElement).getPropertyValue("--quv-ease-enter").trim() || "ease-out";
    for (const item of movable) {
      const place = now.get(item.dataset.movable!)!;
      const old = before.get(item.dataset.movable!);
      if (!old) {
        if (enter > 0)
          item.animate([{ opacity: 0, transform: `translateY(${ENTER_OFFSET_PX}px)` }, { opacity: 1, transform: "none" }], { duration: enter, easing });
        continue;
      }
      const dx = old.left - place.left;
      const dy = old.top - place.top;
      if ((dx !== 0 || dy !== 0) && slide > 0) item.animate([{ transform: `translate(${dx}px, ${dy}px)` }, { transform: "none" }], { duration: slide, easing });
    }
  });
}
