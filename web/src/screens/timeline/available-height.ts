// How tall the whole-day timeline may be: from the top of its body to the window's bottom. The top is read once
// before the day's pieces exist, while the page is light to lay out, and after that only from a ResizeObserver's
// callback, which runs once the layout is done; a day of hundreds of pieces never forces a layout of its own, and
// is drawn at its scale the first time instead of once more when the height comes in.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";

/** The body's ref, and the height below its top; null until it is known (draw nothing scaled before then). */
export function useAvailableHeight<T extends HTMLElement>(): [RefObject<T | null>, number | null] {
  const ref = useRef<T>(null);
  const [height, setHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    // The body's top in the page, not in the window: a page still scrolled from the last screen would take the header's
    // height for the day's and draw it taller than the window.
    const pageTop = (box: DOMRect) => box.top + window.scrollY;
    const box = element.getBoundingClientRect();
    let top = pageTop(box);
    let width = box.width;
    const fit = () => setHeight(window.innerHeight - Math.max(0, top));
    fit();
    // A taller window moves nothing above the body; a narrower one can wrap the header, which the observer sees.
    window.addEventListener("resize", fit);
    const observer =
      typeof ResizeObserver === "function"
        ? new ResizeObserver(() => {
            const now = element.getBoundingClientRect();
            if (now.width === width) return;
            [top, width] = [pageTop(now), now.width];
            fit();
          })
        : null;
    observer?.observe(element);
    return () => {
      window.removeEventListener("resize", fit);
      observer?.disconnect();
    };
  }, []);
  return [ref, height];
}
