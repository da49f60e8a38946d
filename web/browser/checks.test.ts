// The walk's checks of the frame and the type scale find what they are meant to: a title or a way back out of its
// place, and text set in a size that is none of the scale's tokens.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { fontSizes, framePlaces, offScale, type Frame } from "./checks.ts";
import { launchChromium } from "./harness.ts";

describe("the frame's places", () => {
  const titled = (left: number, top: number, extra: Partial<Frame> = {}): Frame => ({ title: { left, top, bottom: top + 32 }, back: null, sub: null, gutterLeft: 264, ...extra });
  const frames = (changed: Record<string, Frame>) => ({
    today: titled(264, 36),
    settings: titled(264, 36),
    you: titled(264, 36, { sub: { left: 264, top: 72 } }),
    meetings: titled(264, 36, { back: { left: 264, top: 8 } }),
    timeline: titled(264, 36, { back: { left: 264, top: 8 } }),
    ...changed,
  });
  const faults = (changed: Record<string, Frame>, untitled: string[] = [], covered: string[] = []) =>
    Object.fromEntries(Object.entries(framePlaces(frames(changed), 264, new Set(untitled), new Set(covered))).filter(([, off]) => off.length > 0).map(([name, off]) => [name, off.map((entry) => entry.element)]));

  it.each<{ case: string; changed: Record<string, Frame>; found: Record<string, string[]> }>([
    { case: "every part in its place", changed: {}, found: {} },
    { case: "a title after its way back, on one line", changed: { meetings: titled(316, 36, { back: { left: 264, top: 36 } }) }, found: { meetings: ["title", "back link"] } },
    { case: "a title lower than the others", changed: { settings: titled(264, 60) }, found: { settings: ["title"] } },
    { case: "a way back further in", changed: { timeline: titled(264, 36, { back: { left: 280, top: 8 } }) }, found: { timeline: ["back link"] } },
    { case: "the line about the title beside it", changed: { you: titled(264, 36, { sub: { left: 360, top: 40 } }) }, found: { you: ["line under the title"] } },
    { case: "content off the gutter", changed: { settings: titled(264, 36, { gutterLeft: 270 }) }, found: { settings: ["content"] } },
    { case: "a screen without a title", changed: { settings: { ...titled(0, 0), title: null } }, found: { settings: ["title"] } },
  ])("finds $case", ({ changed, found }) => {
    expect(faults(changed)).toEqual(found);
  });

  it("lets a hero screen and a covered screen show no title, and finds a hero screen that shows one", () => {
    const none = { ...titled(0, 0), title: null };
    expect(faults({ today: none, settings: none }, ["today"], ["settings"])).toEqual({});
    expect(faults({}, ["today"])).toEqual({ today: ["title"] });
  });
});

describe("the type scale", () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(() => browser?.close());

  it("lists the sizes in use and finds text in a size that none of the tokens gives", async () => {
    const page = await browser.newPage();
    await page.setContent(`<style>
      :root { --quv-text-sm: .8125rem; --quv-text-base: .9375rem; --n-t-page-title-size: 26px; }
      p { font-size: var(--quv-text-base); } h1 { font-size: var(--n-t-page-title-size); } .off { font-size: 14px; }
    </style><h1>Today</h1><p>Body</p><p>More</p><p class="off">Off the scale</p><p class="off" hidden>Hidden</p>`);
    expect(await fontSizes(page)).toEqual({ "14": 1, "15": 2, "26": 1 });
    expect(await offScale(page)).toEqual([{ element: 'p.off "Off the scale"', detail: "14 px, the scale is 13, 15, 26 px" }]);
    await page.close();
  });
});
