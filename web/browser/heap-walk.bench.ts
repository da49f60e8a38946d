// The main window's JavaScript heap over walks through every main route, signed in as the stand-in's demo account
// in Chromium: the heap after two forced collections once Today has come in (the reference, measured in the same
// run), then after each walk. A heap that keeps growing walk after walk holds something per visit; one that levels
// off is caches filling. A benchmark, run by `make bench` (QUV_WEB_BENCH=1 npx vitest run --project bench), never by
// the tests.
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { DEMO_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { launchChromium, preparePageIn, servePage, visit } from "./harness.ts";
import { heapOverWalks } from "./main-walk.ts";
import { bindStandIn, startStandIn, type DeskSession, type StandIn } from "./stand-in.ts";

const WALKS = 5;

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

it("reports the heap after each walk through every main route beside the heap at Today", async () => {
  await visit(page, server.url, { scenario: { label: "main", standIn: { baseUrl: desk.baseUrl, userId: desk.userId, deviceId: desk.deviceId } }, path: "/" });
  await page.locator('[data-screen="today"]').first().waitFor({ timeout: 30_000 });
  await desk.settled(20_000);
  const { atToday, walks } = await heapOverWalks(page, await context.newCDPSession(page), desk, WALKS);
  const figures = walks.map((heap, index) => `walk ${index + 1} ${heap.toFixed(2)} MiB (${(heap / atToday).toFixed(2)}x)`);
  console.log(`heap after forced collections: Today ${atToday.toFixed(2)} MiB | ${figures.join(" | ")}`);
  expect(walks).toHaveLength(WALKS);
}, 600_000);
