// The main window's JavaScript heap over walks through every main route, signed in as the stand-in's demo account
// in Chromium: the heap after two forced collections once Today has come in (the reference, measured in the same
// run), then after each walk. A heap that keeps growing walk after walk holds something per visit; one that levels
// off is caches filling. A benchmark, run by `make bench` (QUV_WEB_BENCH=1 npx vitest run --project bench), never by
// the tests.
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import type { Browser, BrowserContext, CDPSession, Page } from "playwright-core";
import { DEMO_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { launchChromium, preparePageIn, servePage, visit } from "./harness.ts";
import { bindStandIn, startStandIn, type DeskSession, type StandIn } from "./stand-in.ts";

const WALKS = 5;
const ROUTES = ["/timeline", "/areas", "/people", "/meetings", "/journal", "/insights", "/settings", "/"];
const busy = '[aria-busy="true"], .skeleton, .pv-skeleton';

let browser: Browser;
let server: { url: string; close: () => Promise<void> };
let service: StandIn;
let context: BrowserContext;
let desk: DeskSession;
let page: Page;

beforeAll(async () => {
  [browser, server, service] = await Promise.all([launchChromium(), servePage(inject("pageDir")), startStandIn()]);
  context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  desk = await bindStandIn(context, service, DEMO_EMAIL);
  page = await preparePageIn(context, server.url, inject("fakeHostScript"));
}, 60_000);
afterAll(async () => {
  await browser?.close();
  await server?.close();
  await service?.stop();
});

/** The heap in MiB once two full collections have run. */
async function heapMiB(cdp: CDPSession): Promise<number> {
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("HeapProfiler.collectGarbage");
  const usage = (await cdp.send("Runtime.getHeapUsage")) as { usedSize: number };
  return usage.usedSize / 1_048_576;
}

/** Moves to a route as the desktop does and waits until its answers are in and nothing shows as loading. */
async function show(route: string): Promise<void> {
  const before = await page.evaluate(() => {
    for (const heading of Array.from(document.querySelectorAll("h1"))) heading.setAttribute("data-shown-before", "");
    return (document.querySelector("#main") ?? document.body).textContent ?? "";
  });
  await page.evaluate((to) => (window as unknown as { __QUV_FAKE__: { emitTo(l: string, e: string, p: unknown): void } }).__QUV_FAKE__.emitTo("main", "navigate", { path: to }), route);
  await page.waitForFunction(
    (text) => document.querySelector("h1:not([data-shown-before])") !== null || ((document.querySelector("#main") ?? document.body).textContent ?? "") !== text,
    before,
    { timeout: 20_000, polling: 50 },
  );
  await desk.settled(20_000);
  await page.waitForFunction((selector) => document.querySelector(selector) === null, busy, { timeout: 20_000, polling: 100 });
}

it("reports the heap after each walk through every main route beside the heap at Today", async () => {
  await visit(page, server.url, { scenario: { label: "main", standIn: { baseUrl: desk.baseUrl, userId: desk.userId, deviceId: desk.deviceId } }, path: "/" });
  await page.locator('[data-screen="today"]').first().waitFor({ timeout: 30_000 });
  await desk.settled(20_000);
  const cdp = await context.newCDPSession(page);
  const atToday = await heapMiB(cdp);
  const walks: number[] = [];
  for (let walk = 0; walk < WALKS; walk++) {
    for (const route of ROUTES) await show(route);
    walks.push(await heapMiB(cdp));
  }
  const figures = walks.map((heap, index) => `walk ${index + 1} ${heap.toFixed(2)} MiB (${(heap / atToday).toFixed(2)}x)`);
  console.log(`heap after forced collections: Today ${atToday.toFixed(2)} MiB | ${figures.join(" | ")}`);
  expect(walks).toHaveLength(WALKS);
}, 600_000);
