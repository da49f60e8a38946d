// What a pointer and the keyboard meet on the day views, with the stand-in's demo account at the walk's hour in both
// widths and in the program's own window: the Plan lane's add button takes a click at its middle, as a user presses
// it, and opens the plan drafting sheet; and the walk's check of where a focus ring starts passes on the page's own
// stylesheet and finds its fault in one broken on purpose (one rule added).
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { DEMO_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { keyboardWalk, ringGaps, type Offender } from "./checks.ts";
import { collectErrors, launchChromium, motionDone, preparePageIn, servePage, visit } from "./harness.ts";
import { bindStandIn, relayLive, startStandIn, type DeskSession, type LiveRelay, type StandIn } from "./stand-in.ts";

let browser: Browser;
let server: { url: string; close: () => Promise<void> };
let service: StandIn;
let context: BrowserContext;
let desk: DeskSession;
let relay: LiveRelay;
let page: Page;
const errors: string[] = [];

beforeAll(async () => {
  // The walk's hour of the demo day: a morning lived, a block running, plans still to come.
  [browser, server, service] = await Promise.all([launchChromium(), servePage(inject("pageDir")), startStandIn({ clockAt: "14:30" })]);
  context = await browser.newContext({ timezoneId: service.zone });
  await context.clock.install({ time: service.now() });
  desk = await bindStandIn(context, service, DEMO_EMAIL);
  relay = await relayLive(context, desk);
  page = await preparePageIn(context, server.url, inject("fakeHostScript"));
  collectErrors(page, () => errors);
}, 90_000);
afterAll(async () => {
  await relay?.close();
  await browser?.close();
  await server?.close();
  await service?.stop();
});

const sizes = [
  { width: 850, height: 800 },
  { width: 1100, height: 720 },
  { width: 1280, height: 800 },
];

const navigate = (path: string) =>
  page.evaluate((to) => (window as unknown as { __QUV_FAKE__: { emitTo(l: string, e: string, p: unknown): void } }).__QUV_FAKE__.emitTo("main", "navigate", { path: to }), path);

/** The main window at this size, at Today or moved on to `route` as the desktop moves it, its answers in. */
async function show(size: (typeof sizes)[number], route: "/today" | "/timeline") {
  await page.setViewportSize(size);
  const standIn = { baseUrl: desk.baseUrl, userId: desk.userId, deviceId: desk.deviceId };
  await visit(page, server.url, { scenario: { label: "main", visible: true, standIn }, path: "/" });
  await page.locator(".today--narrow, .today--desk .tl-desk").first().waitFor();
  if (route === "/timeline") {
    await navigate(route);
    await page.locator(".tl-piece__item .tl-piece").first().waitFor();
  }
  await desk.settled();
  await page.waitForFunction(() => document.querySelector('[aria-busy="true"], .skeleton') === null);
  await page.evaluate(() => document.fonts.ready);
  await motionDone(page);
}

/** On a narrow page the lanes show one at a time: the Plan lane is chosen with the lane switch, by pointer. */
async function planLane(width: number) {
  if (width >= 860) return;
  await page.locator(".tl-lane-switch button", { hasText: "Plan" }).click();
  await page.locator(".tl-lane--plan").waitFor();
}

/** What `check` reports with `rule` added to the page's stylesheet. */
async function withRule(rule: string, check: (page: Page) => Promise<Offender[]>): Promise<Offender[]> {
  const style = await page.addStyleTag({ content: rule });
  try {
    return await check(page);
  } finally {
    await style.evaluate((element) => (element as Element).remove());
  }
}

describe.each(sizes)("at $width × $height", (size) => {
  it("the Plan lane's add button opens the plan drafting sheet at a click on its middle", { timeout: 60_000 }, async () => {
    await show(size, "/timeline");
    await planLane(size.width);
    const add = page.getByRole("button", { name: "Plan something" });
    const box = (await add.boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.locator(".draft-sheet").waitFor({ timeout: 5_000 });
    expect(errors.splice(0)).toEqual([]);
  });

  it("the check of where a ring starts passes on Today and the timeline", { timeout: 180_000 }, async () => {
    for (const route of ["/today", "/timeline"] as const) {
      await show(size, route);
      expect(await keyboardWalk(page), route).toEqual({ rings: [], ringGaps: [] });
    }
    expect(errors.splice(0)).toEqual([]);
  });

  it("the check of where a ring starts finds its fault in a stylesheet broken on purpose", { timeout: 180_000 }, async () => {
    await show(size, "/timeline");
    // The ring drawn round the padding box, inside a button's border: a bordered button's ring starts 1 px out.
    const inside = await withRule(
      ".press:focus-visible { outline: none !important; } .press:focus-visible::after { content: ''; position: absolute; inset: -2px; border-radius: inherit; box-shadow: 0 0 0 2px var(--quv-color-focus-ring); }",
      ringGaps,
    );
    expect(inside.length, JSON.stringify(inside)).toBeGreaterThan(0);
    for (const found of inside) expect(found.detail).toMatch(/^its ring starts 1\.0 px outside its \w+ edge(, 1\.0 px outside its \w+ edge)*; 2 px is its place$/);
    expect(errors.splice(0)).toEqual([]);
  });
});
