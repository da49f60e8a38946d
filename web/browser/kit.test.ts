// The kit and the looks as Chromium paints them: the gallery page applies the theme from a preferences store on a
// controlled clock, and the tests read the colours, sizes and transitions the page really shows.
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchChromium, servePage } from "./harness.ts";
import { galleryPage } from "./setup.ts";

let browser: Browser;
let server: { url: string; close: () => Promise<void> };
let page: Page;

beforeAll(async () => {
  [browser, server] = await Promise.all([launchChromium(), servePage(inject("galleryDir"))]);
  page = await (await browser.newContext()).newPage();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

interface Preferences {
  loaded?: boolean;
  theme?: string;
  look?: string;
  weatherSky?: boolean;
}

async function open(preferences: Preferences, media: { colorScheme?: "light" | "dark"; reducedMotion?: "reduce" | "no-preference" } = {}) {
  await page.emulateMedia({ colorScheme: media.colorScheme ?? "light", reducedMotion: media.reducedMotion ?? "no-preference" });
  await page.goto(`${server.url}/${galleryPage}`);
  await page.waitForFunction(() => "__GALLERY__" in window);
  await setPreferences({ loaded: true, ...preferences });
}

const setPreferences = (patch: Preferences) =>
  page.evaluate((patch) => (window as unknown as { __GALLERY__: { setPreferences(p: unknown): void } }).__GALLERY__.setPreferences(patch), patch);
const gallery = <T>(script: string) => page.evaluate(`window.__GALLERY__.${script}`) as Promise<T>;
/** After the view transition (if any) has run its update. */
const settled = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

/** A colour as the page paints it: a CSS value resolved on a probe element. */
const paint = (value: string) =>
  page.evaluate((value) => {
    const probe = document.createElement("div");
    probe.style.backgroundColor = value;
    document.body.append(probe);
    const color = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return color;
  }, value);
const style = (selector: string, property: string) =>
  page.evaluate(([selector, property]) => getComputedStyle(document.querySelector(selector)!).getPropertyValue(property), [selector, property] as const);
const writtenProperties = () =>
  page.evaluate(() => Array.from({ length: document.documentElement.style.length }, (_, index) => document.documentElement.style.item(index)).filter((name) => name.startsWith("--")));

describe("the looks, painted", () => {
  it("paints the night sky for Aura's dark theme, and the stylesheet's own colours again for Classic", async () => {
    await open({ look: "next", theme: "dark" });
    await settled();
    expect(await style("body", "background-color")).toBe("rgb(11, 12, 19)");
    expect(await style("body", "color")).toBe("rgb(243, 243, 246)");
    // The log row's tile reads the area palette the look wrote.
    expect(await style(".lg-tile", "background-color")).toBe(await paint("var(--n-area-rose-tint)"));

    await setPreferences({ look: "classic", theme: "light" });
    await settled();
    expect(await writtenProperties()).toEqual([]);
    expect(await style("body", "background-color")).toBe("rgb(244, 241, 234)");
    expect(await style(".lg-tile", "background-color")).toBe(await paint("var(--quv-category-rose-fill)"));
    expect(await gallery("state()")).toEqual({ reports: ["dark", "light"], transitions: 1 });
  });

  it("leaves the system's dark scheme in charge under Classic's system theme", async () => {
    await open({ look: "classic", theme: "system" }, { colorScheme: "dark" });
    expect(await page.evaluate(() => document.documentElement.dataset.theme ?? null)).toBeNull();
    expect(await style("body", "background-color")).toBe("rgb(18, 17, 16)");
  });

  it("repaints a following sky without a transition, and switches without one when motion is reduced", async () => {
    await open({ look: "next", theme: "sky" });
    const first = await style("body", "background-color");
    expect(first).toBe("rgb(245, 246, 246)");
    // 22:00 in London, after the summer sunset: the evening sky.
    await gallery("tick(8 * 60 * 60 * 1000)");
    await settled();
    expect(await style("body", "background-color")).toBe("rgb(16, 14, 23)");
    expect(await gallery("state()")).toEqual({ reports: ["light", "dark"], transitions: 0 });

    await open({ look: "next", theme: "dark" }, { reducedMotion: "reduce" });
    await setPreferences({ look: "classic", theme: "light" });
    expect(await style("body", "background-color")).toBe("rgb(244, 241, 234)");
    expect(await gallery("state()")).toEqual({ reports: ["dark", "light"], transitions: 0 });
  });
});

describe("the kit, painted", () => {
  beforeEach(async () => {
    await open({ look: "classic", theme: "light" });
  });

  it("tints chips and marks from the stylesheet's tokens", async () => {
    expect(await style(".cat", "background-color")).toBe("rgb(221, 235, 233)");
    expect(await style(".cat .dot", "background-color")).toBe("rgb(47, 113, 107)");
    expect(await style(".kind-chip", "border-top-color")).toBe("rgb(143, 78, 117)");
    expect(await style(".kind-chip svg", "color")).toBe("rgb(143, 78, 117)");
    expect(await style('.quv-mark[data-tone="quiet"]', "color")).toBe("rgb(138, 131, 120)");
    expect(await style(".btn[aria-busy]", "cursor")).toBe("progress");
  });

  it("sizes the microphone buttons and hides what only screen readers hear", async () => {
    const sizes = await page.$$eval(".mic", (mics) => mics.map((mic) => [mic.getBoundingClientRect().width, mic.getAttribute("data-size")]));
    expect(sizes).toEqual([
      [64, "desktop"],
      [44, "tray"],
      [64, "desktop"],
    ]);
    const spoken = await page.$eval('[data-part="duration"] .sr-only', (element) => element.getBoundingClientRect().width);
    expect(spoken).toBeLessThanOrEqual(1);
    expect(await page.textContent('[data-part="duration"] [aria-hidden="true"]')).toBe("1 h 01 m");
    expect(await page.$eval("legend.sr-only", (legend) => legend.getBoundingClientRect().width)).toBeLessThanOrEqual(1);
  });

  it("draws the voice ring's bars in the recording colour while listening, and lets them fade out after", async () => {
    await gallery('setRing("listening")');
    for (let frame = 0; frame < 8; frame += 1) {
      await gallery("pushLevel(0.8)");
      await settled();
    }
    const bars = ".voice-ring__bars path";
    expect((await page.getAttribute(bars, "d"))!.split("M")).toHaveLength(57);
    expect(await style(".voice-ring__bars", "stroke")).toBe("rgb(180, 69, 42)");
    expect(Number(await page.getAttribute(bars, "opacity"))).toBeCloseTo(0.9, 3);
    const ring = await page.$eval(".voice-ring", (element) => element.getBoundingClientRect().width);
    expect(ring).toBe(200);

    await gallery('setRing("idle")');
    await page.waitForFunction(() => Number(getComputedStyle(document.querySelector(".voice-ring__bars")!).opacity) === 0);
  });
});
