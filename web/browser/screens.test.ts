// The main screens with a lived-in day, as a user sees them in Chromium: at both sides of the desk width, in both
// looks, light and dark. Every view passes the page-wide checks (nothing wider than the window, no text cut by its
// box, readable contrast, one h1, underlines only on links in text), the day's drawing keeps its marks apart and off
// the aside, and every screen of one width starts its title and its content at the same place. The screenshots are
// written to build/screens/ for a person to look at.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Page } from "playwright-core";
import { SEEDED_AREAS, SEEDED_PEOPLE, SEEDED_PROJECTS } from "../src/testing/seeded-day.ts";
import { frame, overlaps, pageChecks, type Frame, type Offender } from "./checks.ts";
import { collectErrors, openSeededDay, shotsDir, visit, type SeededBrowser } from "./harness.ts";

let opened: SeededBrowser;
let page: Page;
let errors: string[] = [];

beforeAll(async () => {
  opened = await openSeededDay(inject("pageDir"), inject("fakeHostScript"));
  page = opened.page;
  collectErrors(page, () => errors);
});
afterAll(() => opened?.close());

const looks = ["next", "classic"] as const;
const schemes = ["light", "dark"] as const;
const widths = [850, 1280];
const views = looks.flatMap((look) => schemes.flatMap((scheme) => widths.map((width) => ({ look, scheme, width }))));

/** The screens looked at, each with what shows that its content has come. */
const screens = [
  { name: "today", path: "/today", ready: '[data-screen="today"]' },
  { name: "timeline", path: "/timeline", ready: ".tl-body, .vtl, .tl-desk" },
  { name: "areas", path: "/areas", ready: ".areas-tile, .areas-cell" },
  { name: "people", path: "/people", ready: ".people-list, .people-row" },
  { name: "meetings", path: "/meetings", ready: ".meetings-list, .meetings-desk" },
  { name: "plans", path: "/plans", ready: '#main h1:text-is("Plans")' },
  { name: "journal", path: "/journal", ready: '#main h1:text-is("Journal")' },
  { name: "you", path: "/you", ready: '#main h1:text-is("You")' },
  { name: "settings", path: "/settings", ready: '#main h1:text-is("Settings")' },
  { name: "look", path: "/settings/look", ready: '#main h1:text-is("Settings"), #main h2:text-is("Look")' },
  { name: "find", path: "/find", ready: '#main h1:text-matches("^(Find|Ask)$")' },
  { name: "projects", path: "/projects", ready: '#main h1:text-is("Projects")' },
  { name: "connections", path: "/connections", ready: "#main #connections" },
  { name: "connection", path: "/connections/github", ready: "#main #connection" },
  { name: "timesheet", path: "/timesheet", ready: '#main h1:has-text("Timesheet")' },
  { name: "insights", path: "/areas/insights", ready: '#main h1:text-is("Insights")' },
  { name: "area", path: `/areas/${SEEDED_AREAS[0]!.id}`, ready: "#main .area-page, #main [class*=area-page]" },
  { name: "person", path: `/people/${SEEDED_PEOPLE[0]!.id}`, ready: '#main :is(h1, h2):text-is("Priya Raman")' },
  { name: "project-page", path: `/page/project/${SEEDED_PROJECTS[0]!.id}`, ready: '#entity-page .pg-hero__name:text-is("Launch")' },
];

/** What a view was drawn with: a theme that fixes the sky for the next look, the system's scheme for classic. */
function scenario(look: (typeof looks)[number], scheme: (typeof schemes)[number]) {
  const theme = look === "next" ? (scheme === "dark" ? "night" : "afternoon") : scheme;
  return { label: "main", service: { seed: "day" as const }, stores: { "ui-prefs.json": { "quv.prefs.look": look, "quv.prefs.theme": theme } } };
}

/** Opens the view once, at Today: the screens are then reached as the desktop reaches them, by navigating. */
async function open(view: (typeof views)[number]) {
  await page.setViewportSize({ width: view.width, height: 800 });
  await visit(page, opened.origin, { scenario: scenario(view.look, view.scheme), colorScheme: view.scheme, path: "/" });
  await page.locator('[data-screen="today"], [data-placeholder="today"]').first().waitFor();
}

async function settle(name: string, ready: string) {
  try {
    await page.locator(ready).first().waitFor({ timeout: 15_000 });
    // Content, not its stand-ins: no skeleton or busy region left, then the page-change motion done.
    await page.waitForFunction(() => document.querySelectorAll('#main [aria-busy="true"], #main .skeleton').length === 0, null, { timeout: 15_000 });
  } catch (error) {
    const busy = await page.evaluate(() => Array.from(document.querySelectorAll('#main [aria-busy="true"], #main .skeleton')).map((element) => element.outerHTML.slice(0, 120)));
    throw new Error(`${name} did not show its content: ${busy.join(" | ") || (error as Error).message}`);
  }
  await page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => {}))));
}

async function show(screen: (typeof screens)[number], view: (typeof views)[number]) {
  await page.evaluate((path) => (window as unknown as { __QUV_FAKE__: { emitTo(l: string, e: string, p: unknown): void } }).__QUV_FAKE__.emitTo("main", "navigate", { path }), screen.path);
  await settle(screen.name, screen.ready);
  await page.screenshot({ path: path.join(shotsDir, `${screen.name}-${view.width}-${view.look}-${view.scheme}.png`) });
}

/** A block's sheet over the timeline, opened as a user opens it: the guessed review of the morning. */
async function showBlockSheet(view: (typeof views)[number]) {
  await page.locator('button.tl-piece[aria-label*="Pricing page review"]').first().click();
  await page.getByRole("dialog").locator(".area-row").waitFor();
  await page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => {}))));
  await page.screenshot({ path: path.join(shotsDir, `block-sheet-${view.width}-${view.look}-${view.scheme}.png`) });
}

const nonEmpty = (found: Record<string, Offender[]>) => Object.fromEntries(Object.entries(found).filter(([, offenders]) => offenders.length > 0));

describe.each(views)("the main screens at $width px, $look look, $scheme", (view) => {
  it("pass the page-wide checks, keep the day's marks apart, and share one frame", { timeout: 180_000 }, async () => {
    errors = [];
    const problems: Record<string, Record<string, Offender[]>> = {};
    const frames: Record<string, Frame> = {};
    const note = (name: string, found: Record<string, Offender[]>) => {
      if (Object.keys(nonEmpty(found)).length > 0) problems[name] = nonEmpty(found);
    };
    await open(view);
    for (const screen of screens) {
      await show(screen, view);
      const found = await pageChecks(page);
      if (screen.name === "timeline") found.marksCross = await overlaps(page, ".tl-flag, .moment-mark, .tl-hours__mark, .tl-now__time, .tl-piece--labelled", ".tl-aside");
      if (screen.name === "today") found.marksCross = await overlaps(page, ".tl-desk__hours > li, .tl-desk__now > span");
      // Search is in the header of every screen on the desk, once; not on narrow windows, and not on Find itself.
      const searches = await page.locator(".page__search").count();
      if (searches !== (view.width >= 900 && screen.name !== "find" ? 1 : 0)) found.search = [{ element: ".page__search", detail: `${searches} on the screen` }];
      note(screen.name, found);
      frames[screen.name] = await frame(page);
      if (screen.name === "timeline") {
        await showBlockSheet(view);
        note("block sheet", await pageChecks(page));
        await page.keyboard.press("Escape");
        await page.getByRole("dialog").waitFor({ state: "detached" });
      }
    }
    expect(errors).toEqual([]);
    expect(problems).toEqual({});
    // Screens with a visible header start it at one place; every screen starts its content at one gutter.
    const titled = Object.entries(frames).filter(([, found]) => found.titleLeft !== null);
    const header = ([, found]: [string, Frame]) => ({ left: found.titleLeft, top: found.titleTop });
    expect(Object.fromEntries(titled.map((entry) => [entry[0], header(entry)]))).toEqual(Object.fromEntries(titled.map(([name]) => [name, header(titled[0]!)])));
    const gutter = frames.today!.gutterLeft;
    expect(Object.fromEntries(Object.entries(frames).map(([name, found]) => [name, found.gutterLeft]))).toEqual(Object.fromEntries(Object.keys(frames).map((name) => [name, gutter])));
  });
});

describe("the desk's day", () => {
  it("names every piece in sight, a long one that began above the scrolled view too", { timeout: 60_000 }, async () => {
    errors = [];
    // A new account: the only piece is the stretch without data since the first device began reporting.
    await page.setViewportSize({ width: 1280, height: 800 });
    await visit(page, opened.origin, { scenario: { label: "main", service: {} }, path: "/" });
    await page.locator(".tl-desk__item").first().waitFor();
    const unnamed = await page.evaluate(() => {
      const view = document.querySelector(".tl-desk__scroll")!.getBoundingClientRect();
      const head = document.querySelector(".tl-desk__head")!.getBoundingClientRect();
      return Array.from(document.querySelectorAll<HTMLElement>(".tl-desk__item"))
        .filter((item) => {
          const box = item.getBoundingClientRect();
          return box.bottom > head.bottom + 24 && box.top < view.bottom && box.height >= 24;
        })
        .filter((item) => {
          const label = item.querySelector(".tl-piece__label")?.getBoundingClientRect();
          return !label || label.top < head.bottom - 1 || label.bottom > view.bottom;
        })
        .map((item) => item.querySelector("button")?.getAttribute("aria-label") ?? item.outerHTML.slice(0, 80));
    });
    expect(unnamed).toEqual([]);
    expect(errors).toEqual([]);
  });
});
