// Every route of the main window, signed in as the stand-in's demo account over HTTP, as a user sees it in
// Chromium: at both sides of the desk width, in both looks, light and dark. Each screen shows real content within a
// few seconds (no skeleton, no failure state), prints no console error, passes the page-wide checks (nothing wider
// than the window, no text cut by its box, readable contrast, one h1, underlines only on links in text), the day's
// drawing keeps its marks apart and off the aside, and every screen of one width puts its way back, its title and the
// line under it in one place and starts its content at one gutter; the sizes its text is set in are all of the type
// scale, and are written to build/screens/type-sizes-*.json. One page load per view; the routes are reached as the desktop reaches them, by navigating. The
// views walk side by side, each in a browser context of its own. The day views walk again in the program's own window
// (1100 × 720). Everything is seen at the same afternoon hour of the demo account's day, whatever the hour of the run.
// A day view shortens no more than a few of the demo day's titles, gives each piece the label or flag it should have
// and runs no title over its piece's border; on Today and the timeline every stop of the keyboard's walk shows its focus
// ring, 2 px outside the control. On every screen each control in sight takes a click at its middle: nothing lies over
// it there. The screenshots are written to build/screens/ for a person to look at.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it, onTestFinished } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { DEMO_EMAIL, NEW_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { dayPieces, fontSizes, frame, framePlaces, keyboardWalk, overlaps, pageChecks, quietIndent, shortened, type Frame, type Offender } from "./checks.ts";
import { collectErrors, launchChromium, motionDone, navigateMain, preparePageIn, servePage, shotsDir as shots, visit, type Scenario } from "./harness.ts";
import { bindStandIn, relayLive, startStandIn, type DeskSession, type LiveRelay, type StandIn } from "./stand-in.ts";
import { SEEDED_NOW } from "../src/testing/seeded-day.ts";

let browser: Browser;
let server: { url: string; close: () => Promise<void> };
let service: StandIn;
let ids: DemoIds;

/**
 * The hour of the demo account's day the walk sees, in its zone: an afternoon with a morning lived, a block running and
 * plans still to come. Before sunset in every season, so the sky and the greeting are the afternoon's too.
 */
const WALK_CLOCK = "14:30";

beforeAll(async () => {
  mkdirSync(shots, { recursive: true });
  [browser, server, service] = await Promise.all([launchChromium(), servePage(inject("pageDir")), startStandIn({ clockAt: WALK_CLOCK })]);
  const reader = await browser.newContext();
  ids = await demoIds(await bindStandIn(reader, service, DEMO_EMAIL));
  await reader.close();
}, 60_000);
afterAll(async () => {
  await browser?.close();
  await server?.close();
  await service?.stop();
});

/**
 * A main window of its own: a browser context signed in on the stand-in as `email` (or on the page's fake service
 * when null), with the stand-in's live socket handed to its page as the desktop does (so what runs stays current
 * while the walk goes on for minutes), one page in it, and what that page printed as errors. The groups of views
 * below each walk in a window of their own, side by side, so that one view's waits for the service leave the machine
 * to another's drawing.
 */
interface Window {
  context: BrowserContext;
  desk: DeskSession;
  relay: LiveRelay;
  page: Page;
  errors: string[];
}

async function openWindow(email: string): Promise<Window> {
  const context = await browser.newContext({ timezoneId: service.zone });
  let relay: LiveRelay | undefined;
  try {
    // The page's clock runs with the service's, from the walk's hour.
    await context.clock.install({ time: service.now() });
    const desk = await bindStandIn(context, service, email);
    relay = await relayLive(context, desk);
    const page = await preparePageIn(context, server.url, inject("fakeHostScript"));
    const errors: string[] = [];
    collectErrors(page, () => errors);
    return { context, desk, relay, page, errors };
  } catch (error) {
    await relay?.close();
    await context.close();
    throw error;
  }
}

/** A window of its own for each group of tests below, opened before its first test and closed after its last. */
function windowFor(email: string): () => Window {
  let opened: Window | undefined;
  beforeAll(async () => {
    opened = await openWindow(email);
  }, 60_000);
  afterAll(async () => {
    await opened?.relay.close();
    await opened?.context.close();
  });
  return () => opened!;
}

interface DemoIds {
  area: string;
  health: string;
  project: string;
  person: string;
  group: string;
  tag: string;
  block: string;
  plan: string;
  yesterday: string;
  yesterdayBlock: string;
  yesterdayPlan: string;
  meeting: string | null;
  shared: string | null;
  voiceLog: string | null;
  adminSection: string | null;
}

type Row = { id: string; start_at?: string; end_at?: string; day?: string; type?: string; voice_log_id?: string | null; source_log_id?: string | null };

/** The demo account's records the routes name, read as the desktop reads them. */
async function demoIds(session: DeskSession): Promise<DemoIds> {
  const list = async (path: string, key: string) => ((await session.read(path)) as Record<string, Row[]>)[key] ?? [];
  const now = new Date(service.now());
  const dayOf = (date: Date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  // Up to the end of tomorrow: early in the day, today's plan is all still to come.
  const dayAfter = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 2);
  const timeline = (await session.read(`/v1/timeline?from=${yesterday.toISOString()}&to=${dayAfter.toISOString()}`)) as { blocks: Row[]; plan_items: Row[] };
  // A block is on the days it runs in: just after midnight, the block running then began the evening before.
  const runsIn = (row: Row, day: string) => {
    const [year, month, date] = day.split("-").map(Number) as [number, number, number];
    const from = new Date(year, month - 1, date).getTime();
    const to = new Date(year, month - 1, date + 1).getTime();
    return Date.parse(row.start_at!) < to && Date.parse(row.end_at ?? row.start_at!) > from;
  };
  const onDay = (rows: Row[], day: string) => rows.filter((row) => (row.day ? row.day === day : runsIn(row, day)) && row.type !== "sleep");
  const today = dayOf(now);
  const first = <T,>(rows: T[], what: string): T => {
    if (rows[0] === undefined) throw new Error(`the demo account has no ${what}`);
    return rows[0];
  };
  const [areas, projects, people, groups, tags, meetings, shared] = await Promise.all([
    list("/v1/life-areas", "life_areas"),
    list("/v1/projects", "projects"),
    list("/v1/people", "people"),
    list("/v1/groups", "groups"),
    list("/v1/tags", "tags"),
    list("/v1/meetings", "meetings"),
    list("/v1/shared-groups", "shared_groups").catch(() => []),
  ]);
  const sections = ((await session.read("/v1/admin/sections").catch(() => ({ sections: [] }))) as { sections: Row[] }).sections;
  return {
    area: first(areas, "life area").id,
    health: first(areas.filter((area) => (area as Row & { key?: string }).key === "health"), "health area").id,
    project: first(projects, "project").id,
    person: first(people, "person").id,
    group: first(groups, "group").id,
    tag: first(tags, "tag").id,
    block: first(onDay(timeline.blocks, today), "block today").id,
    plan: first(onDay(timeline.plan_items, today), "plan today").id,
    yesterday: dayOf(yesterday),
    yesterdayBlock: first(onDay(timeline.blocks, dayOf(yesterday)), "block yesterday").id,
    yesterdayPlan: first(onDay(timeline.plan_items, dayOf(yesterday)), "plan yesterday").id,
    meeting: meetings[0]?.id ?? null,
    shared: shared[0]?.id ?? null,
    voiceLog: [...timeline.blocks.map((block) => block.voice_log_id), ...timeline.plan_items.map((item) => item.source_log_id)].find((id) => id) ?? null,
    // The admin area opens on its first section, so the walk moves to another one where there is one.
    adminSection: (sections[1] ?? sections[0])?.id ?? null,
  };
}

interface Route {
  name: string;
  /** The address, from the demo account's ids; null when the account has nothing for it to name. */
  path: (ids: DemoIds) => string | null;
  /** What shows that its real content has come, beyond a title and no skeleton. */
  content?: string;
}

const SETTINGS = ["account", "general", "meetings", "privacy", "devices", "tracking", "shortcut", "places", "nudges", "rules", "count", "areas", "people", "look", "help", "testing"];

/** Every route of the route table a user can stand on in the main window (redirects are checked apart). */
const routes: Route[] = [
  // The desk's lanes load after the screen: its look is whole once they are there.
  { name: "today", path: () => "/today", content: '.today--narrow, .today--desk .tl-desk' },
  { name: "today-block", path: (d) => `/today/blocks/${d.block}`, content: '[role="dialog"]' },
  { name: "today-plan", path: (d) => `/today/plan/${d.plan}`, content: '[role="dialog"]' },
  { name: "plan-review", path: (d) => (d.voiceLog ? `/today/plan/review/${d.voiceLog}` : null) },
  { name: "timeline", path: () => "/timeline", content: ".tl-body, .vtl, .tl-desk" },
  { name: "timeline-block", path: (d) => `/timeline/blocks/${d.block}`, content: '[role="dialog"]' },
  { name: "timeline-plan", path: (d) => `/timeline/plan/${d.plan}`, content: '[role="dialog"]' },
  { name: "day", path: (d) => `/day/${d.yesterday}`, content: ".tl-body, .vtl, .tl-desk" },
  { name: "day-block", path: (d) => `/day/${d.yesterday}/blocks/${d.yesterdayBlock}`, content: '[role="dialog"]' },
  { name: "day-plan", path: (d) => `/day/${d.yesterday}/plan/${d.yesterdayPlan}`, content: '[role="dialog"]' },
  { name: "areas", path: () => "/areas", content: ".areas-tile, .areas-cell" },
  { name: "areas-week", path: () => "/areas?view=week", content: ".areas-tile, .areas-cell" },
  { name: "area", path: (d) => `/areas/${d.area}` },
  // The phone's counts: the page's Steps, and on the desk the steps and calories burned of What you count.
  { name: "area-health", path: (d) => `/areas/${d.health}`, content: ".area-page__number" },
  { name: "area-logs", path: (d) => `/areas/${d.area}/logs` },
  { name: "logs", path: () => "/logs" },
  { name: "insights", path: () => "/areas/insights" },
  { name: "type", path: () => "/type/meeting" },
  { name: "tag", path: (d) => `/tag/${d.tag}` },
  { name: "names", path: () => "/names" },
  { name: "plans", path: () => "/plans" },
  { name: "find", path: () => "/find" },
  { name: "meetings", path: () => "/meetings", content: ".meetings-list, .meetings-desk" },
  { name: "meeting", path: (d) => (d.meeting ? `/meetings/${d.meeting}` : null) },
  { name: "projects", path: () => "/projects" },
  { name: "project", path: (d) => `/projects/${d.project}` },
  { name: "connections", path: () => "/connections", content: "#main #connections" },
  { name: "connection", path: () => "/connections/github", content: "#main #connection" },
  { name: "meeting-capture", path: () => "/connections/meeting-capture" },
  { name: "people", path: () => "/people", content: ".people-list, .people-row" },
  { name: "people-requests", path: () => "/people/requests" },
  { name: "new-group", path: () => "/people/new-group" },
  { name: "group", path: (d) => `/people/group/${d.group}` },
  { name: "shared-group", path: (d) => (d.shared ? `/people/shared/${d.shared}` : null) },
  { name: "person", path: (d) => `/people/${d.person}` },
  { name: "you", path: () => "/you" },
  { name: "profile", path: () => "/you/profile" },
  { name: "knows", path: () => "/you/knows" },
  { name: "year", path: () => "/you/year" },
  { name: "you-projects", path: () => "/you/projects" },
  ...SETTINGS.map((section) => ({ name: `settings-${section}`, path: () => `/settings/${section}` })),
  { name: "settings", path: () => "/settings" },
  { name: "page-project", path: (d) => `/page/project/${d.project}` },
  { name: "page-area", path: (d) => `/page/area/${d.area}` },
  { name: "timesheet", path: () => "/timesheet" },
  { name: "feedback", path: () => "/feedback" },
  { name: "journal", path: () => "/journal" },
  { name: "admin", path: () => "/admin" },
  { name: "admin-section", path: (d) => (d.adminSection ? `/admin/${d.adminSection}` : null) },
];

/**
 * Routes whose screen shows a hero of its own on a narrow window, its title kept for screen readers: Today (the plan
 * review lands there) and the areas, an area's page beside them.
 */
const heroOnNarrow = new Set(["today", "plan-review", "areas", "areas-week", "area", "area-health"]);
/** Screens whose own search stands in for the header's. */
const searchOfItsOwn = new Set(["find", "insights"]);
/** Routes that open a sheet over their screen, whose header then lies under the sheet's scrim. */
const covered = new Set(routes.filter((route) => route.content === '[role="dialog"]').map((route) => route.name));

interface KnownDefect {
  /** The route's name in the table above. */
  route: string;
  /**
   * The check that finds it: a page-wide check's name, "consoleErrors", "content" (no real content: a skeleton left, a
   * failure state, or the route's content missing) or "path" (the account names nothing for the route to show).
   */
  check: string;
  /** What is wrong, for whoever mends it (then the entry goes). */
  what: string;
  /** Only at this width; at both when absent. */
  width?: number;
  /** Set when it shows only on some days (the demo day is today's, a weekday's or a weekend's, seen at the walk's hour). */
  sometimes?: true;
}

/**
 * What is known to be wrong, so the walk stays green while it is mended elsewhere: an entry lets that check fail on
 * that route, and only there. An entry that no longer fails (and is not marked `sometimes`) fails the walk, so the
 * table shrinks as screens and seeds are mended.
 */
const KNOWN_DEFECTS: KnownDefect[] = [
];

const looks = ["next", "classic"] as const;
const schemes = ["light", "dark"] as const;
const widths = [850, 1280];
/** The routes that draw the day as lanes of time. */
const DAY_VIEWS = ["today", "timeline", "day"];
/** The program's main window, as it opens. */
const PROGRAM_WINDOW = { width: 1100, height: 720 };
type View = { look: (typeof looks)[number]; scheme: (typeof schemes)[number]; width: number; height: number; walk: "every route" | "the day views" };
const views: View[] = looks.flatMap((look) =>
  schemes.flatMap((scheme) => [
    ...widths.map((width) => ({ look, scheme, width, height: 800, walk: "every route" as const })),
    { look, scheme, ...PROGRAM_WINDOW, walk: "the day views" as const },
  ]),
);

/**
 * How many titles (a piece's own, or its flag's) a day view may shorten on the demo day, at any width. The lanes are
 * as wide as what they hold, a title takes a second line where its piece is tall enough, and the times give way
 * before it: at the walk's hour the demo day shortens none at 850, 1100 or 1280 px, on a weekday or a weekend. A few
 * are allowed for what the seeds may yet bring (a stretch of a few minutes under a long name); equal lanes and titles
 * kept to one line shortened 7 to 13 a view.
 */
const MAX_SHORTENED_TITLES = 3;

/** What a view was drawn with: a theme that fixes the sky for the next look, the system's scheme for classic. */
function scenario(view: View, desk: DeskSession): Scenario {
  const theme = view.look === "next" ? (view.scheme === "dark" ? "night" : "afternoon") : view.scheme;
  return { label: "main", standIn: { baseUrl: desk.baseUrl, userId: desk.userId, deviceId: desk.deviceId }, stores: { "ui-prefs.json": { "quv.prefs.look": view.look, "quv.prefs.theme": theme } } };
}

/** Opens the view once, at Today: the routes are then reached as the desktop reaches them, by navigating. */
async function open({ page, desk }: Window, view: View) {
  await page.setViewportSize({ width: view.width, height: view.height });
  await visit(page, server.url, { scenario: scenario(view, desk), colorScheme: view.scheme, path: "/" });
  await page.locator('[data-screen="today"]').first().waitFor();
}

/**
 * Motion that never ends on a screen at rest: the engine draws it every frame for as long as the screen is seen,
 * whatever else the page does.
 */
const endlessMotion = (at: Page): Promise<Offender[]> =>
  at.evaluate(() =>
    document
      .getAnimations()
      .filter((animation) => animation.effect?.getComputedTiming().endTime === Infinity)
      .map((animation) => {
        const target = (animation.effect as KeyframeEffect | null)?.target;
        const name = animation instanceof CSSAnimation ? animation.animationName : "a scripted animation";
        return { element: target ? `${target.tagName.toLowerCase()}.${target.getAttribute("class") ?? ""}` : "none", detail: `${name} runs forever` };
      }),
  );

const busy = '[aria-busy="true"], .skeleton, .pv-skeleton';
const openPane = '.split[data-open="true"] > .split__detail';
/** A screen's whole "nothing yet" state: the kit's empty state, or a screen's own (its class ends in "-empty"). */
const firstRun = '.empty, [class$="-empty"], [class*="-empty "]';

/** One thing a screen waits for on its way in, named for the report when it never comes. */
type Step = { step: string; until: () => Promise<unknown> };

/**
 * Waits for a screen's steps, then for its answers (those of the stand-in's session, when there is one), no skeleton or busy region and the motion done; says what never
 * came. A failure state is a fault here: the service answered everything.
 */
async function settle(at: Page, session: DeskSession | null, element: string, steps: Step[]): Promise<Offender[]> {
  const missing: Offender[] = [];
  let step = "its answers";
  try {
    for (const next of steps) {
      step = next.step;
      await next.until();
    }
    step = "its answers";
    await session?.settled();
    step = "no busy region";
    await at.waitForFunction((selector) => document.querySelectorAll(selector).length === 0, busy, { timeout: 5_000, polling: 50 });
    // A list with its detail open beside it shows something there, never an empty pane.
    step = "the detail beside the list";
    await at.waitForFunction(
      (selector) => Array.from(document.querySelectorAll(selector)).every((pane) => (pane.textContent ?? "").trim() !== ""),
      openPane,
      { timeout: 5_000, polling: 50 },
    );
  } catch (error) {
    const left = await at.evaluate((selector) => Array.from(document.querySelectorAll(selector)).map((found) => found.outerHTML.slice(0, 100)), busy);
    missing.push({ element, detail: `waiting for ${step}: ${left.length > 0 ? `still busy: ${left.join(" | ")}` : (error as Error).message.split("\n")[0]!}` });
  }
  await motionDone(at);
  const failed = await at.locator('button:text-is("Try again"):visible').count();
  if (failed > 0) missing.push({ element, detail: `${failed} failure state(s) with "Try again"` });
  return missing;
}

/**
 * Moves to a route and waits for its content. `here`: the view opened at this route, so nothing changes on the way.
 * `lived`: the account has lived in a week, so a first-run state is a fault too.
 */
async function show(at: Page, session: DeskSession, route: Route, address: string, here: boolean, lived = true): Promise<Offender[]> {
  // The window's history lives in the page, so the address is not in location: a route has come when a new title,
  // other words than before or a sheet show.
  const before = await at.evaluate(() => {
    for (const heading of Array.from(document.querySelectorAll("h1"))) heading.setAttribute("data-shown-before", "");
    return (document.querySelector("#main") ?? document.body).textContent ?? "";
  });
  await navigateMain(at, address);
  const changed = () =>
    at.waitForFunction(
      (text) =>
        document.querySelector('h1:not([data-shown-before]), [role="dialog"]') !== null ||
        ((document.querySelector("#main") ?? document.body).textContent ?? "") !== text,
      before,
      { timeout: 5_000, polling: 50 },
    );
  const content = route.content;
  const missing = await settle(at, session, address, [
    ...(here ? [] : [{ step: "the route", until: changed }]),
    { step: "a title", until: () => at.locator("h1").first().waitFor({ state: "attached", timeout: 5_000 }) },
    ...(content ? [{ step: content, until: () => at.locator(content).first().waitFor({ timeout: 5_000 }) }] : []),
  ]);
  if (lived) {
    const empty = await at.locator(firstRun).filter({ visible: true }).allTextContents();
    if (empty.length > 0) missing.push({ element: address, detail: `first-run state: ${empty.map((text) => text.slice(0, 60)).join(" | ")}` });
  }
  return missing;
}

/**
 * The desk journal's day browser marks each day with words by a dot a user can see; the demo account wrote on each of
 * the six days before today, so a month that shows one of them shows a dot on it.
 */
const dayDots = (at: Page): Promise<Offender[]> =>
  at.evaluate(() => {
    const days = Array.from(document.querySelectorAll<HTMLButtonElement>(".journal-days__day"));
    const today = days.find((day) => day.getAttribute("aria-current") === "date");
    if (!today) return [];
    const before = days.slice(Math.max(0, days.indexOf(today) - 6), days.indexOf(today));
    const off: { element: string; detail: string }[] = [];
    for (const day of before) {
      const dot = day.querySelector(".journal-days__dot");
      const style = dot ? getComputedStyle(dot) : null;
      const box = dot?.getBoundingClientRect();
      const seen = style !== null && box !== undefined && box.width > 0 && box.height > 0 && style.opacity !== "0" && style.visibility === "visible" && style.backgroundColor !== "rgba(0, 0, 0, 0)";
      if (!seen) off.push({ element: day.getAttribute("aria-label") ?? day.textContent ?? "", detail: dot ? "its dot cannot be seen" : "no dot on a day with words" });
    }
    return off;
  });

/** Screens whose quiet buttons under text are set on that text's edge; the others still set them a padding in. */
const quietLined = new Set([
  "today",
  "areas-week",
  "journal",
  "timesheet",
  "settings",
  ...SETTINGS.map((section) => `settings-${section}`),
  "connections",
  "connection",
  "meeting-capture",
  "meetings",
  "feedback",
  "areas",
  "area",
  "area-health",
  "area-logs",
  "logs",
  "type",
  "tag",
  "names",
  "find",
  "projects",
  "project",
  "you-projects",
  "people",
  "people-requests",
  "new-group",
  "group",
  "shared-group",
  "person",
  "you",
  "profile",
  "knows",
  "year",
  "page-project",
  "page-area",
]);

/** Elements whose text breaks over more than one line: a figure such as "13 h 30 m" reads wrong split. */
const wrapped = (at: Page, selector: string): Promise<Offender[]> =>
  at.evaluate((cells) => {
    const off: { element: string; detail: string }[] = [];
    for (const cell of Array.from(document.querySelectorAll(cells))) {
      const range = document.createRange();
      range.selectNodeContents(cell);
      const tops = new Set(Array.from(range.getClientRects()).filter((rect) => rect.width > 0).map((rect) => Math.round(rect.top)));
      if (tops.size > 1) off.push({ element: cell.textContent ?? "", detail: `over ${tops.size} lines` });
    }
    return off;
  }, selector);

const nonEmpty = (found: Record<string, Offender[]>) => Object.fromEntries(Object.entries(found).filter(([, offenders]) => offenders.length > 0));

/**
 * Sorts what the checks found on each route into the known defects and the problems. Clean: no problem, and no known
 * defect of a route walked here (at its width) that no longer fails.
 */
function defectLedger() {
  const problems: Record<string, Record<string, Offender[]>> = {};
  const seen = new Set<KnownDefect>();
  const walked: { route: string; width: number }[] = [];
  const applies = (defect: KnownDefect, route: string, width: number) => defect.route === route && (defect.width === undefined || defect.width === width);
  return {
    note(route: string, found: Record<string, Offender[]>, width: number) {
      walked.push({ route, width });
      for (const [check, offenders] of Object.entries(nonEmpty(found))) {
        const defect = KNOWN_DEFECTS.find((entry) => entry.check === check && applies(entry, route, width));
        if (defect) seen.add(defect);
        else (problems[route] ??= {})[check] = offenders;
      }
    },
    expectClean() {
      expect(problems).toEqual({});
      const mended = KNOWN_DEFECTS.filter((defect) => !defect.sometimes && !seen.has(defect) && walked.some(({ route, width }) => applies(defect, route, width)));
      expect(mended.map((defect) => `${defect.route} ${defect.check}: no longer fails, take it out of the known defects`)).toEqual([]);
    },
  };
}

describe.concurrent.each(views)("$walk at $width px, $look look, $scheme", (view) => {
  const main = windowFor(DEMO_EMAIL);
  it("shows real content, passes the page-wide checks, keeps the day's marks apart, and shares one frame", { timeout: 900_000 }, async () => {
    const { page, desk, errors } = main();
    const frames: Record<string, Frame> = {};
    // The sizes the view's text is set in, over all its routes, for whoever tunes the type scale.
    const sizes: Record<string, number> = {};
    const ledger = defectLedger();
    const note = (name: string, found: Record<string, Offender[]>) => ledger.note(name, found, view.width);
    await open(main(), view);
    for (const route of view.walk === "every route" ? routes : routes.filter((entry) => DAY_VIEWS.includes(entry.name))) {
      const address = route.path(ids);
      if (address === null) {
        note(route.name, { path: [{ element: route.name, detail: "the demo account has nothing for this route to show" }] });
        continue;
      }
      const found: Record<string, Offender[]> = { content: await show(page, desk, route, address, route === routes[0]) };
      await page.screenshot({ path: path.join(shots, `${route.name}-${view.width}-${view.look}-${view.scheme}.png`) });
      Object.assign(found, await pageChecks(page));
      for (const [size, count] of Object.entries(await fontSizes(page))) sizes[size] = (sizes[size] ?? 0) + count;
      // What the page printed since the last route (the first also takes the view's load).
      found.consoleErrors = errors.splice(0).map((text) => ({ element: address, detail: text }));
      if (route.name === "timeline") found.marksCross = await overlaps(page, ".tl-flag, .moment-mark, .tl-hours__mark, .tl-now__time, .tl-piece--labelled", ".tl-aside");
      if (route.name === "today") {
        found.marksCross = await overlaps(page, ".tl-desk__hours > li, .tl-desk__now > span");
        // Today is the screen left open while nothing happens.
        found.endlessMotion = await endlessMotion(page);
      }
      if (DAY_VIEWS.includes(route.name)) {
        const cut = await shortened(page, ".tl-piece__title, .tl-flag__title");
        if (cut.length > MAX_SHORTENED_TITLES) found.shortenedTitles = cut;
        found.dayPieces = await dayPieces(page);
      }
      // The screens a user walks with the keyboard most: every stop shows where the focus is, its ring 2 px out.
      if (route.name === "today" || route.name === "timeline") {
        const walk = await keyboardWalk(page);
        found.focusRings = walk.rings;
        found.ringGaps = walk.ringGaps;
      }
      if (route.name === "journal") found.dayDots = await dayDots(page);
      if (route.name === "timesheet") found.figureWraps = await wrapped(page, ".ts-table :is(thead th, td)");
      if (quietLined.has(route.name)) found.quietIndent = await quietIndent(page);
      // Search is in the header of every screen of the shell on the desk, once; not on narrow windows, not on the
      // screens that are a search of their own (Find, and Insights with its search over the user's words).
      if (!route.name.startsWith("admin")) {
        const searches = await page.locator(".page__search").count();
        if (searches !== (view.width >= 900 && !searchOfItsOwn.has(route.name) ? 1 : 0)) found.search = [{ element: ".page__search", detail: `${searches} on the screen` }];
        frames[route.name] = await frame(page);
      }
      note(route.name, found);
      if (await page.getByRole("dialog").count()) {
        await page.keyboard.press("Escape");
        await page.getByRole("dialog").waitFor({ state: "detached" });
      }
    }
    writeFileSync(path.join(shots, `type-sizes-${view.width}-${view.look}-${view.scheme}.json`), `${JSON.stringify(sizes, null, 2)}\n`);
    // Every screen of a width puts its title, its way back and the line about it in one place, and starts its
    // content at Today's gutter.
    const untitled = view.width < 900 ? heroOnNarrow : new Set<string>();
    for (const [name, off] of Object.entries(framePlaces(frames, frames.today!.gutterLeft, untitled, covered))) note(name, { frame: off });
    ledger.expectClean();
  });
});

/** The small windows, each at the size it fits itself to, on the demo account: what shows that it has come. */
const smallWindows: { name: string; label: string; content: string; then?: (page: Page) => Promise<void> }[] = [
  { name: "quick-log", label: "quick-log", content: '[data-screen="quick-log"]:not([data-first-look]) .quick-log__meter' },
  {
    name: "quick-log-typing",
    label: "quick-log",
    content: '[data-screen="quick-log"]:not([data-first-look]) .quick-log__meter',
    // Tab types instead: what runs now and the quick phrases show.
    then: async (at) => {
      await at.keyboard.press("Tab");
      await at.getByRole("group", { name: "Quick phrases" }).waitFor({ timeout: 5_000 });
    },
  },
  // What runs now, with its area's tint: the demo day has a block running at any hour, but none before it just after midnight.
  { name: "tray", label: "tray", content: '[data-screen="tray"] .tray__now[data-tint="area"]' },
  { name: "capture", label: "capture", content: '[data-screen="capture"] h1, [data-screen="capture"] p' },
];

/** The routes of the empty account's first run: each shows its own "nothing yet" state, never a failure. */
const firstRunRoutes = ["/today", "/areas", "/people", "/meetings", "/journal", "/projects"];

/** The main window's steps before the shell: reached from a fresh boot by what a user does. */
const signInSteps: { name: string; scenario: Scenario; reach: (page: Page) => Promise<void> }[] = [
  {
    name: "sign-in",
    scenario: { label: "main", service: { signedOut: true } },
    reach: (at) => at.getByRole("heading", { name: "Your day, kept for you" }).waitFor(),
  },
  {
    name: "sign-in-code",
    scenario: { label: "main", service: { signedOut: true } },
    reach: async (at) => {
      await at.getByRole("button", { name: "Use an email code instead" }).click();
      await at.getByLabel("Email").fill(DEMO_EMAIL);
      await at.getByRole("button", { name: "Send code" }).click();
      await at.getByLabel("6-digit code").waitFor();
    },
  },
  {
    name: "consent",
    scenario: { label: "main", service: { consentNeeded: true } },
    reach: (at) => at.getByRole("button", { name: "Agree and continue" }).waitFor(),
  },
];

// Each group side by side with the others; its own tests one after another, as they share its windows.
describe.concurrent.each(looks.flatMap((look) => schemes.map((scheme) => ({ look, scheme }))))("the small windows and the way in, $look look, $scheme", ({ look, scheme }) => {
  const demo = windowFor(DEMO_EMAIL);
  // The empty account in a context of its own: the stand-in's binding holds one session per context.
  const fresh = windowFor(NEW_EMAIL);
  const stores = { "ui-prefs.json": { "quv.prefs.look": look, "quv.prefs.theme": look === "next" ? (scheme === "dark" ? "night" : "afternoon") : scheme } };
  const standIn = (session: DeskSession) => ({ baseUrl: session.baseUrl, userId: session.userId, deviceId: session.deviceId });

  it.sequential("each small window, at its own size, shows the demo account's content and passes the page-wide checks", { timeout: 300_000 }, async () => {
    const { page, desk, errors } = demo();
    const ledger = defectLedger();
    for (const { name, label, content, then } of smallWindows) {
      errors.length = 0;
      await page.setViewportSize({ width: 1280, height: 800 });
      await visit(page, server.url, { scenario: { label, visible: true, standIn: standIn(desk), stores }, colorScheme: scheme });
      const missing = await settle(page, desk, name, [
        { step: content, until: () => page.locator(content).first().waitFor({ timeout: 5_000 }) },
        ...(then ? [{ step: "what it shows next", until: () => then(page) }] : []),
      ]);
      const found: Record<string, Offender[]> = { content: missing };
      // The window is as large as the page asked the desktop for; the page is looked at in a window of that size.
      const size = await page.evaluate(() => (window as unknown as { __QUV_FAKE__: { size: { width: number; height: number } | null } }).__QUV_FAKE__.size);
      if (size === null) missing.push({ element: name, detail: "the window never asked for its size" });
      else await page.setViewportSize(size);
      await motionDone(page);
      await page.screenshot({ path: path.join(shots, `${name}-${size?.width ?? 0}-${look}-${scheme}.png`) });
      Object.assign(found, await pageChecks(page));
      found.consoleErrors = errors.splice(0).map((text) => ({ element: name, detail: text }));
      ledger.note(name, found, size?.width ?? 0);
    }
    ledger.expectClean();
  });

  it.sequential.each(widths)("the sign-in steps and the empty account's first run at %i px pass the page-wide checks", { timeout: 300_000 }, async (width) => {
    const { page, errors } = demo();
    const ledger = defectLedger();
    for (const step of signInSteps) {
      errors.length = 0;
      await page.setViewportSize({ width, height: 800 });
      await visit(page, server.url, { scenario: { ...step.scenario, stores }, colorScheme: scheme });
      const found: Record<string, Offender[]> = { content: await settle(page, null, step.name, [{ step: step.name, until: () => step.reach(page) }]) };
      await page.screenshot({ path: path.join(shots, `${step.name}-${width}-${look}-${scheme}.png`) });
      Object.assign(found, await pageChecks(page));
      found.consoleErrors = errors.splice(0).map((text) => ({ element: step.name, detail: text }));
      ledger.note(step.name, found, width);
    }
    // The empty account signed in: each screen says there is nothing yet, in its own words.
    const { page: at, desk: empty, errors: freshErrors } = fresh();
    freshErrors.length = 0;
    await at.setViewportSize({ width, height: 800 });
    await visit(at, server.url, { scenario: { label: "main", standIn: standIn(empty), stores }, colorScheme: scheme, path: "/" });
    // A new account is asked for its consent first (once: the stand-in keeps the answer for the later views). Today's
    // frame can show while the account's answer is still on its way, and the consent step then takes its place: the
    // way in is over only when Today shows with the account's answers in and no consent step came.
    const today = at.locator('[data-screen="today"]');
    const agree = at.getByRole("button", { name: "Agree and continue" });
    for (let tries = 0; ; tries++) {
      await today.or(agree).first().waitFor({ timeout: 60_000 });
      if (await agree.isVisible()) {
        expect(tries, "the consent step came back after its answer").toBeLessThan(3);
        await agree.click();
        await agree.waitFor({ state: "detached", timeout: 60_000 });
        continue;
      }
      await empty.settled(30_000);
      if (!(await agree.isVisible()) && (await today.first().isVisible())) break;
    }
    for (const [index, route] of firstRunRoutes.entries()) {
      const name = `first-run${route.replaceAll("/", "-")}`;
      const found: Record<string, Offender[]> = { content: await show(at, empty, { name, path: () => route }, route, index === 0, false) };
      await at.screenshot({ path: path.join(shots, `${name}-${width}-${look}-${scheme}.png`) });
      Object.assign(found, await pageChecks(at));
      found.consoleErrors = freshErrors.splice(0).map((text) => ({ element: route, detail: text }));
      ledger.note(name, found, width);
    }
    ledger.expectClean();
  });
});

describe("the desk's day", () => {
  it("names every piece in sight, a long one that began above the scrolled view too", { timeout: 60_000 }, async () => {
    // A new account on the page's own fake service: the only piece is the stretch without data since the first
    // device began reporting. At an hour of the afternoon: just after the user's midnight, there is none yet.
    const context = await browser.newContext({ timezoneId: "Asia/Kolkata" });
    await context.clock.setFixedTime(SEEDED_NOW);
    const page = await preparePageIn(context, server.url, inject("fakeHostScript"));
    const errors: string[] = [];
    collectErrors(page, () => errors);
    onTestFinished(() => context.close());
    await page.setViewportSize({ width: 1280, height: 800 });
    await visit(page, server.url, { scenario: { label: "main", service: {} }, path: "/" });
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
