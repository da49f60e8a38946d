// What a heavy day costs the main window, beside the demo account's own day in the same run: the stand-in's demo day
// laid as 300 blocks and 50 moments (POST /__control/heavy-day) against the same account as seeded. For each day:
// when Today has drawn the day's pieces (from the navigation's start, median of LOADS cold loads taken in turns),
// the renderer main thread's task time while Today comes in and while the timeline comes in (from a Chromium trace),
// and the JavaScript heap at Today and after each of WALKS walks through every main route, collections forced.
// A heap that keeps growing walk after walk holds something per visit. A benchmark, run by `make bench`
// (QUV_WEB_BENCH=1), never by the tests.
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import type { Browser, BrowserContext, CDPSession, Page } from "playwright-core";
import { DEMO_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { median, pageProcess, scriptCost } from "../tools/trace-cost.ts";
import { launchChromium, servePage } from "./harness.ts";
import { BUSY, heapOverWalks, showRoute } from "./main-walk.ts";
import { bindStandIn, startStandIn, type DeskSession, type StandIn } from "./stand-in.ts";
import { traced } from "./trace.ts";

const LOADS = Number(process.env.QUV_TRACE_LOADS ?? 3);
const WALKS = 3;

interface Day {
  name: string;
  service: StandIn;
}

interface Load {
  drawnMs: number;
  pieces: number;
  todayTaskMs: number;
  timelineTaskMs: number;
}

let browser: Browser;
let app: { url: string; close: () => Promise<void> };
let normal: Day;
let heavy: Day;

beforeAll(async () => {
  const [launched, served, normalService, heavyService] = await Promise.all([launchChromium(), servePage(inject("pageDir")), startStandIn(), startStandIn()]);
  [browser, app] = [launched, served];
  normal = { name: "demo day", service: normalService };
  heavy = { name: "heavy day", service: heavyService };
  const laid = await heavyService.control("POST", "/heavy-day", {});
  if (laid.status !== 200) throw new Error(`the stand-in laid no heavy day: ${laid.status} ${JSON.stringify(laid.body)}`);
}, 120_000);
afterAll(async () => {
  await browser?.close();
  await app?.close();
  await Promise.all([normal?.service.stop(), heavy?.service.stop()]);
});

/** A main window at Today on the day's account, in a context of its own; the page is left for the caller. */
async function openToday(day: Day, context: BrowserContext): Promise<{ page: Page; cdp: CDPSession; desk: DeskSession }> {
  const desk = await bindStandIn(context, day.service, DEMO_EMAIL);
  await context.addInitScript((given) => {
    (window as unknown as { __QUV_FAKE_SCENARIO__: unknown }).__QUV_FAKE_SCENARIO__ = given;
  }, { label: "main", visible: true, standIn: { baseUrl: desk.baseUrl, userId: desk.userId, deviceId: desk.deviceId } });
  await context.addInitScript({ path: inject("fakeHostScript") });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  return { page, cdp, desk };
}

/** When Today first showed the day's pieces with nothing loading, in ms from the navigation's start, and how many. */
async function drawn(page: Page, within: string): Promise<{ at: number; pieces: number }> {
  const handle = await page.waitForFunction(
    ([screen, busy]) => {
      const pieces = document.querySelectorAll(`${screen} .tl-piece`).length;
      return pieces > 0 && document.querySelector(busy) === null ? { at: performance.now(), pieces } : null;
    },
    [within, BUSY] as const,
    { polling: "raf", timeout: 60_000 },
  );
  return (await handle.jsonValue()) as { at: number; pieces: number };
}

/** One cold load of Today, then the timeline, each traced until its day is drawn and its answers are in. */
async function load(day: Day): Promise<Load> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const { page, cdp, desk } = await openToday(day, context);
    let today = { at: 0, pieces: 0 };
    const todayEvents = await traced(cdp, async () => {
      await page.goto(`${app.url}/`);
      today = await drawn(page, '[data-screen="today"]');
      await desk.settled(20_000);
    });
    const pid = pageProcess(todayEvents, app.url);
    const timelineEvents = await traced(cdp, async () => {
      await showRoute(page, desk, "/timeline");
      await drawn(page, ".tl-body, .vtl, .tl-desk");
    });
    return {
      drawnMs: today.at,
      pieces: today.pieces,
      todayTaskMs: scriptCost(todayEvents, pid).mainThreadMs,
      timelineTaskMs: scriptCost(timelineEvents, pid).mainThreadMs,
    };
  } finally {
    await context.close();
  }
}

/** The heap at Today and after each walk through every main route. */
async function walks(day: Day): Promise<{ atToday: number; walks: number[] }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const { page, cdp, desk } = await openToday(day, context);
    await page.goto(`${app.url}/`);
    await drawn(page, '[data-screen="today"]');
    await desk.settled(20_000);
    return await heapOverWalks(page, cdp, desk, WALKS);
  } finally {
    await context.close();
  }
}

const ratio = (value: number, reference: number) => `${(value / reference).toFixed(2)}x`;

it("reports when Today draws a heavy day, the main thread's tasks and the heap over walks, beside the demo day", async () => {
  const days = [normal, heavy];
  const loads = new Map<Day, Load[]>(days.map((day) => [day, []]));
  for (let round = 0; round < LOADS; round++) for (const day of days) loads.get(day)!.push(await load(day));
  const heaps = new Map<Day, Awaited<ReturnType<typeof walks>>>();
  for (const day of days) heaps.set(day, await walks(day));

  const of = (day: Day, pick: (run: Load) => number) => median(loads.get(day)!.map(pick));
  const row = (label: string, pick: (run: Load) => number) => {
    const [base, big] = [of(normal, pick), of(heavy, pick)];
    return `${label.padEnd(34)}${base.toFixed(0).padStart(12)}${big.toFixed(0).padStart(12)}${ratio(big, base).padStart(9)}`;
  };
  const heapLine = (day: Day) => {
    const { atToday, walks: after } = heaps.get(day)!;
    return `heap, ${day.name}: Today ${atToday.toFixed(2)} MiB | ${after.map((heap, index) => `walk ${index + 1} ${heap.toFixed(2)} MiB (${ratio(heap, atToday)})`).join(" | ")}`;
  };
  const drawnLater = of(heavy, (run) => run.drawnMs) - of(normal, (run) => run.drawnMs);
  console.log(
    [
      `a heavy day beside the demo day, median of ${LOADS} cold loads each, taken in turns; main-thread task time is CPU from a Chromium trace`,
      `${"".padEnd(34)}${normal.name.padStart(12)}${heavy.name.padStart(12)}${"ratio".padStart(9)}`,
      row("pieces Today draws", (run) => run.pieces),
      row("Today drawn, ms from navigation", (run) => run.drawnMs),
      row("main thread while Today loads, ms", (run) => run.todayTaskMs),
      row("main thread while the timeline, ms", (run) => run.timelineTaskMs),
      `the heavy day draws ${drawnLater.toFixed(0)} ms later`,
      heapLine(normal),
      heapLine(heavy),
    ].join("\n"),
  );
  expect(of(heavy, (run) => run.pieces)).toBeGreaterThan(of(normal, (run) => run.pieces));
}, 1_800_000);
