// Whether a scrolling box holds more than it shows above or below its edges: what a line or a shadow at a cut edge
// says. Followed through the box's scrolling and through changes of its size or of its content's.
import { useLayoutEffect, useState } from "react";

export interface ScrollEdges {
  above: boolean;
  below: boolean;
}

const NONE: ScrollEdges = { above: false, below: false };

/** The box's cut edges, with a pixel of tolerance for fractional scroll positions. */
export function useScrollEdges(box: HTMLElement | null): ScrollEdges {
  const [edges, setEdges] = useState<ScrollEdges>(NONE);
  useLayoutEffect(() => {
    if (!box) return;
    const measure = () => {
      const above = box.scrollTop > 1;
      const below = box.scrollTop + box.clientHeight < box.scrollHeight - 1;
      setEdges((was) => (was.above === above && was.below === below ? was : { above, below }));
    };
    measure();
    // The content's size is watched through the box's children: a group that opens or closes changes no box size.
    const resized = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    const watchChildren = () => {
      resized?.disconnect();
      resized?.observe(box);
      for (const child of Array.from(box.children)) resized?.observe(child);
    };
    watchChildren();
    const added = typeof MutationObserver === "function" ? new MutationObserver(() => (watchChildren(), measure())) : null;
    added?.observe(box, { childList: true });
    box.addEventListener("scroll", measure, { passive: true });
    return () => {
      resized?.disconnect();
      added?.disconnect();
      box.removeEventListener("scroll", measure);
    };
  }, [box]);
  return box ? edges : NONE;
}
