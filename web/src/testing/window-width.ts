// A jsdom window of a given width: its media queries answer as a browser of that size would.
import { vi } from "vitest";

/** Stubs matchMedia for a window `width` pixels wide; `vi.unstubAllGlobals()` takes it back. */
export function windowOf(width: number): void {
  vi.stubGlobal("matchMedia", (query: string) => {
    const min = /min-width: (\d+)px/.exec(query);
    const max = /max-width: (\d+)px/.exec(query);
    const matches = min ? width >= Number(min[1]) : max ? width <= Number(max[1]) : false;
    return { matches, media: query, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} };
  });
}
