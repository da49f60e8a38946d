// Moving the main window through its routes as the desktop does, and reading its JavaScript heap, for the page's
// benchmarks.
import type { CDPSession, Page } from "playwright-core";
import { navigateMain } from "./harness.ts";
import type { DeskSession } from "./stand-in.ts";

/** Every main route, from Today round to Today. */
export const MAIN_ROUTES = ["/timeline", "/areas", "/people", "/meetings", "/journal", "/insights", "/settings", "/"];
/** What a screen shows while its answers are still on their way. */
export const BUSY = '[aria-busy="true"], .skeleton, .pv-skeleton';

/**
 * The heap in MiB once two full collections have run. The fake desktop keeps every call the page made (tests read
 * them back) in the page's own heap; it forgets them first, so the figure is the page's.
 */
export async function heapMiB(cdp: CDPSession): Promise<number> {
  await cdp.send("Runtime.evaluate", { expression: "window.__QUV_FAKE__?.calls.splice(0), undefined" });
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("HeapProfiler.collectGarbage");
  const usage = (await cdp.send("Runtime.getHeapUsage")) as { usedSize: number };
  return usage.usedSize / 1_048_576;
}

/** Moves to a route as the desktop does and waits until its answers are in and nothing shows as loading. */
export async function showRoute(page: Page, desk: DeskSession, route: string): Promise<void> {
  const before = await page.evaluate(() => {
    for (const heading of Array.from(document.querySelectorAll("h1"))) heading.setAttribute("data-shown-before", "");
    return (document.querySelector("#main") ?? document.body).textContent ?? "";
  });
  await navigateMain(page, route);
  await page.waitForFunction(
    (text) => document.querySelector("h1:not([data-shown-before])") !== null || ((document.querySelector("#main") ?? document.body).textContent ?? "") !== text,
    before,
    { timeout: 20_000, polling: 50 },
  );
  await desk.settled(20_000);
  await page.waitForFunction((selector) => document.querySelector(selector) === null, BUSY, { timeout: 20_000, polling: 100 });
}

/** The heap after each walk through every main route, the first figure at Today before any walk. */
export async function heapOverWalks(page: Page, cdp: CDPSession, desk: DeskSession, walks: number): Promise<{ atToday: number; walks: number[] }> {
  const atToday = await heapMiB(cdp);
  const after: number[] = [];
  for (let walk = 0; walk < walks; walk++) {
    for (const route of MAIN_ROUTES) await showRoute(page, desk, route);
    after.push(await heapMiB(cdp));
  }
  return { atToday, walks: after };
}
