// What runs now, as every window of the program tells it: the main window and the tray popup signed in as the
// stand-in's demo account over HTTP, with the stand-in's live socket handed to both pages as the desktop hands it to
// its windows. The time moves on, each time further than a block whose end stays put counts as running: both
// windows name the same running block and the same time so far throughout, and Insights and the running block's area
// page agree with the side navigation. Screenshots go to build/screens/.
import path from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { TIMING } from "../src/lib/timing.ts";
import { DEMO_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { collectErrors, launchChromium, navigateMain, preparePageIn, servePage, shotsDir, visit } from "./harness.ts";
import { bindStandIn, relayLive, startStandIn, type DeskSession, type LiveRelay, type StandIn } from "./stand-in.ts";

const MINUTE_MS = 60_000;
/** Each move of the time: past the grace after which a block whose end stays put counts as ended. */
const STEP_MS = TIMING.RUNNING_GRACE_MS + MINUTE_MS;
const MOVES = 4;

let browser: Browser;
let server: { url: string; close: () => Promise<void> };
let service: StandIn;
let context: BrowserContext;
let desk: DeskSession;
let relay: LiveRelay;
let main: Page;
let tray: Page;
const errors: string[] = [];

beforeAll(async () => {
  [browser, server, service] = await Promise.all([launchChromium(), servePage(inject("pageDir")), startStandIn()]);
  // The day the demo account is first used on is the day the test reads throughout: not one about to end.
  const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  const clock = new Intl.DateTimeFormat("en-GB", { timeZone: zone, hour: "numeric", minute: "numeric", hourCycle: "h23" }).formatToParts(Date.now());
  const minuteOfDay = Number(clock.find((part) => part.type === "hour")!.value) * 60 + Number(clock.find((part) => part.type === "minute")!.value);
  if (minuteOfDay > 22 * 60) await service.control("POST", "/clock", { advance_ms: 3 * 3_600_000 });
  context = await browser.newContext({ timezoneId: zone });
  // The pages' time starts at the stand-in's and flows on with it; the test moves both forward together.
  await context.clock.install({ time: ((await service.control("GET", "/clock")).body as { now_ms: number }).now_ms });
  desk = await bindStandIn(context, service, DEMO_EMAIL);
  relay = await relayLive(context, desk);
  const standIn = { baseUrl: desk.baseUrl, userId: desk.userId, deviceId: desk.deviceId };
  main = await preparePageIn(context, server.url, inject("fakeHostScript"));
  await main.setViewportSize({ width: 1280, height: 800 });
  await visit(main, server.url, { scenario: { label: "main", visible: true, standIn } });
  // Areas: the side navigation shows what runs beside every screen but the two that show it large, Today and the day.
  await main.locator('[data-screen="today"]').waitFor();
  await navigate("/areas");
  tray = await preparePageIn(context, server.url, inject("fakeHostScript"));
  await tray.setViewportSize({ width: 388, height: 800 });
  await visit(tray, server.url, { scenario: { label: "tray", visible: true, standIn } });
  for (const page of [main, tray]) collectErrors(page, () => errors);
}, 90_000);
afterAll(async () => {
  await relay?.close();
  await browser?.close();
  await server?.close();
  await service?.stop();
});

/** Minutes of a duration as the screens write it ("1 h 04 m", "1 h 4 m", "2 h", "18 m"). */
function minutesOf(text: string): number {
  const found = /^(?:(\d+) h)?\s*(?:(\d+) m)?$/.exec(text.trim());
  if (!found || (found[1] === undefined && found[2] === undefined)) throw new Error(`not a duration: "${text}"`);
  return Number(found[1] ?? 0) * 60 + Number(found[2] ?? 0);
}

interface Told {
  running: string | null;
  soFar: number | null;
}

/**
 * What the main window's side navigation tells: the running block, each area's time, and the day's time so far as
 * their sum (every block of the demo account's day has its area).
 */
async function mainTells(): Promise<Told & { areas: Record<string, number> }> {
  const read = await main.evaluate(() => {
    const areas = Array.from(document.querySelectorAll<HTMLAnchorElement>('.sidenav a.navlink[href^="/areas/"]')).flatMap((link) => {
      const time = link.querySelector(".num")?.textContent;
      return time ? [[link.querySelector(".navlink__label")!.textContent!, time] as const] : [];
    });
    return { running: document.querySelector(".nav-now__title")?.textContent ?? null, areas };
  });
  const areas = Object.fromEntries(read.areas.map(([name, time]) => [name, minutesOf(time)]));
  const times = Object.values(areas);
  return { running: read.running, soFar: times.length === 0 ? null : times.reduce((sum, minutes) => sum + minutes, 0), areas };
}

/** What the tray popup tells: its running block and the day's time so far. */
async function trayTells(): Promise<Told> {
  const read = await tray.evaluate(() => ({ running: document.querySelector(".tray__title")?.textContent ?? null, day: document.querySelector(".tray__day")?.textContent ?? null }));
  const soFar = read.day === null ? null : /^Today so far (.+?)(?: · |$)/.exec(read.day)?.[1];
  return { running: read.running, soFar: soFar === undefined || soFar === null ? null : minutesOf(soFar) };
}

/** Each area's time on Insights' day (only areas with time show there). */
async function insightsTells(): Promise<Record<string, number>> {
  const rows = await main.evaluate(() =>
    Array.from(document.querySelectorAll('section[aria-label="By life area"] .figure-bar')).map((row) => [row.querySelector(".figure-bar__name")!.textContent!.trim(), row.children[1]!.textContent!] as const),
  );
  return Object.fromEntries(rows.map(([name, time]) => [name, minutesOf(time)]));
}

const withTime = (areas: Record<string, number>) => Object.fromEntries(Object.entries(areas).filter(([, minutes]) => minutes > 0));

/**
 * Reads until what is read passes the check (a hang guard only bounds it); a failure shows the last reading. The guard
 * outlasts a minute of the service's: on a loaded machine a window's pull and render can wait many seconds, and the
 * next minute's word of the service brings every window up to date again.
 */
async function settles<T>(read: () => Promise<T>, check: (value: T) => boolean, what: string): Promise<T> {
  const deadline = Date.now() + 90_000;
  for (;;) {
    const value = await read();
    if (check(value)) return value;
    if (Date.now() > deadline) throw new Error(`${what}: ${JSON.stringify(value)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** What either window named as running at any reading, once both first agreed. */
const named = new Set<string | null>();
let watching = false;

/** Both windows, once they tell the same: what runs is named alike, and the time so far is the same. */
const agreed = () =>
  settles(
    async () => {
      const told = { main: await mainTells(), tray: await trayTells() };
      if (watching) for (const window of [told.main, told.tray]) named.add(window.running);
      return told;
    },
    ({ main: desk, tray: popup }) => desk.running !== null && desk.running === popup.running && desk.soFar !== null && desk.soFar === popup.soFar,
    "the main window and the tray disagree",
  );

/** Opens a path in the main window, as the desktop does. */
const navigate = (to: string) => navigateMain(main, to);

type Logged = { requests: { status: number | string | null }[]; last_seq: number };

/** Moves the time on: the service's first, which moves what runs and says so, then the pages' once both took it in. */
async function moveOn(ms: number): Promise<void> {
  const since = ((await service.control("GET", "/requests?path=/none")).body as Logged).last_seq;
  await service.control("POST", "/clock", { advance_ms: ms });
  await settles(
    async () => ((await service.control("GET", `/requests?since=${since}&path=/v1/changes`)).body as Logged).requests,
    (pulls) => pulls.length >= 2 && pulls.every((pull) => pull.status !== null),
    "the windows did not both pull the change",
  );
  await desk.settled();
  await context.clock.fastForward(ms);
}

describe("what runs now", () => {
  it("every window names the same running block and the same time so far as the hours pass", { timeout: 600_000 }, async () => {
    const first = await agreed();
    expect(first.main.running).not.toBe("Nothing running");
    watching = true;
    for (let move = 1; move <= MOVES; move += 1) {
      await moveOn(STEP_MS);
      const now = await agreed();
      // The same block runs on, and its time with it: no window let it end.
      expect([now.main.running, now.tray.running]).toEqual([first.main.running, first.main.running]);
      expect(now.main.soFar).toBeGreaterThanOrEqual(first.main.soFar! + (move * STEP_MS) / MINUTE_MS - 1);
    }
    // Not for a moment did either window say that nothing runs, or name another block.
    expect([...named]).toEqual([first.main.running]);
    await main.screenshot({ path: path.join(shotsDir, "now-everywhere-main.png") });
    await tray.screenshot({ path: path.join(shotsDir, "now-everywhere-tray.png") });
    // Today says the same time so far as the tray.
    await navigate("/");
    await settles(
      async () => ({ today: await main.evaluate(() => document.querySelector('section[aria-label="So far"] b.num')?.textContent ?? null), tray: (await trayTells()).soFar }),
      ({ today, tray: popup }) => today !== null && minutesOf(today) === popup,
      "Today and the tray disagree",
    );
    expect(errors).toEqual([]);
  });

  it("Insights adds up each area's time as the side navigation does, also after the time moved on", { timeout: 300_000 }, async () => {
    await navigate("/areas/insights");
    for (let move = 0; move < 2; move += 1) {
      if (move > 0) await moveOn(STEP_MS);
      await settles(
        async () => ({ side: withTime((await mainTells()).areas), insights: await insightsTells() }),
        ({ side, insights }) => Object.keys(side).length > 0 && JSON.stringify(side) === JSON.stringify(insights),
        "Insights and the side navigation disagree",
      );
    }
    await main.screenshot({ path: path.join(shotsDir, "now-everywhere-insights.png") });
    expect(errors).toEqual([]);
  });

  it("the running block's area page counts its week on as the side navigation counts the day", { timeout: 300_000 }, async () => {
    // The area of the running block is the one whose time grows as the time moves on.
    const areaLinks = () =>
      main.evaluate(() =>
        Object.fromEntries(Array.from(document.querySelectorAll<HTMLAnchorElement>('.sidenav a.navlink[href^="/areas/"]')).map((link) => [link.querySelector(".navlink__label")!.textContent!, link.getAttribute("href")!])),
      );
    const first = (await agreed()).main.areas;
    await moveOn(STEP_MS);
    const moved = (await agreed()).main.areas;
    const running = Object.keys(moved).find((name) => moved[name]! - (first[name] ?? 0) >= STEP_MS / MINUTE_MS - 1)!;
    expect(running).toBeDefined();
    await navigate(`/page/area/${(await areaLinks())[running]!.split("/").pop()!}`);
    const weekTime = () => main.evaluate(() => document.querySelector(".pg-week__figure .num")?.textContent ?? null);
    const week = await settles(weekTime, (time) => time !== null, "the area's page shows no week");
    await moveOn(STEP_MS);
    const day = (await agreed()).main.areas[running]!;
    // The page's week grows as much as the side navigation's day, to the minute either way.
    await settles(weekTime, (time) => time !== null && Math.abs(minutesOf(time) - minutesOf(week!) - (day - moved[running]!)) <= 1, "the area's page and the side navigation disagree");
    expect(errors).toEqual([]);
  });
});
