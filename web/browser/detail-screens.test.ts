// The screens behind the main ones, with the lived-in day, as a user sees them in Chromium at both sides of the desk
// width, light and dark: a meeting with its shared screen, meeting capture beside the connections, insights (the day,
// the week, a found result's day and a search that found nothing), the areas and two kinds of area, a person and the
// timesheet. Each view has no console error and nothing wider than the window; the screenshots go to build/screens/.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { uuid, v7 } from "../src/testing/fixtures/records.ts";
import { overflow, type Offender } from "./checks.ts";
import { navigateMain, shotsDir as shots, visit, seededDayForFile, type Scenario } from "./harness.ts";
import { SEEDED_NOW } from "../src/testing/seeded-day.ts";

const day = seededDayForFile();

const STANDUP = v7(3900);
const WORK = uuid(2100);
const HEALTH = uuid(2101);
const PRIYA = uuid(2301);

const views = [850, 1280].flatMap((width) => (["light", "dark"] as const).map((scheme) => ({ width, scheme })));
type View = (typeof views)[number];

async function open(view: View) {
  await day.page.setViewportSize({ width: view.width, height: 800 });
  const theme = view.scheme === "dark" ? "night" : "afternoon";
  await visit(day.page, day.origin, {
    scenario: { label: "main", service: { seed: "day" }, stores: { "ui-prefs.json": { "quv.prefs.theme": theme } } },
    colorScheme: view.scheme,
    path: "/",
  });
  await day.page.locator('[data-screen="today"], [data-placeholder="today"]').first().waitFor();
  await scriptService();
}

/**
 * What the seeded day lacks for these screens: the standup's shared screen, whose three frames cross the desktop's
 * proxy as a base64 JPEG, as a JPEG's bytes (which the proxy, carrying text only, mangles) and as a PNG; and a search
 * that finds the annual price once and then nothing.
 */
async function scriptService() {
  await day.page.evaluate(([work, health, relationships, finance]) => {
    const canvas = document.createElement("canvas");
    canvas.width = 160;
    canvas.height = 90;
    const paint = canvas.getContext("2d")!;
    paint.fillStyle = "#1f5b57";
    paint.fillRect(0, 0, 160, 90);
    paint.fillStyle = "#f4f1ea";
    for (const [y, width] of [[18, 110], [38, 130], [58, 80]] as const) paint.fillRect(16, y, width, 8);
    const jpeg = canvas.toDataURL("image/jpeg", 0.7).split(",")[1]!;
    const png = canvas.toDataURL("image/png");
    type Answer = { status: number; json?: unknown; text?: string; contentType?: string };
    const service = (window as unknown as { __QUV_FAKE_SERVICE__: { on(name: string, handler: (request: { params: Record<string, string>; query: unknown }) => Answer): void } })
      .__QUV_FAKE_SERVICE__;
    const at = (clock: string) => new Date(Date.parse(`2026-03-04T${clock}:00+05:30`)).toISOString();
    const frames = ["f1", "f2", "f3"].map((id, index) => ({ id, captured_at: at(`09:4${index}`), at: at(`09:4${index}`), width: 160, height: 90, described: index === 0 }));
    service.on("getMeetingScreen", () => ({
      status: 200,
      json: { frames, moments: [{ frame_id: "f1", at: at("09:40"), offset_ms: 0, shown: "The pricing page", text: ["Annual", "Monthly"] }], describe: null },
    }));
    service.on("meetingScreenFrame", (request) =>
      request.params.frameId === "f1"
        ? { status: 200, json: { mime: "image/jpeg", data: jpeg } }
        : request.params.frameId === "f2"
          ? { status: 200, text: "\uFFFD\uFFFD\uFFFD\uFFFD\u0000\u0010JFIF\u0000\u0001", contentType: "image/jpeg" }
          : { status: 200, text: png, contentType: "text/plain" },
    );
    // The day's and the week's figures as the service would add up the seeded day (it keeps none of its own).
    const hour = 3_600_000;
    const day = {
      areas: [
        { area_id: work, ms: 3 * hour + 5 * 60_000 },
        { area_id: health, ms: hour + 10 * 60_000 },
        { area_id: relationships, ms: 40 * 60_000 },
        { area_id: finance, ms: 15 * 60_000 },
      ],
      focus_ms: 3 * hour + 5 * 60_000 - 30 * 60_000,
      meeting_ms: 30 * 60_000,
      phone_ms: 15 * 60_000,
      journal: [{ date: "2026-03-04", text: "A long morning on the pricing page", word: "Steady" }],
      counts: [{ item: "coffee", amount: 2, first_at: at("08:00"), last_at: at("11:30"), mg: { lo: 150, hi: 200 } }],
    };
    const usual = (ms: number) => ({ ms, usual_ms: ms * 1.4 });
    const week = {
      areas: day.areas.map((row) => ({ area_id: row.area_id, ...usual(row.ms * 2) })),
      so_far: true,
      usual_weeks: ["2026-02-09", "2026-02-16", "2026-02-23"],
      journal: day.journal,
    };
    service.on("insightsDay", () => ({ status: 200, json: day }));
    service.on("insightsWeek", () => ({ status: 200, json: week }));
    const found = { id: "0190f3a4-5b6c-7000-8000-00000000f001", source: "log", kind: "said", at: at("10:40"), day: "2026-03-04", text: "the annual price goes to Priya today" };
    let searches = 0;
    service.on("search", (request) => {
      searches += 1;
      const q = String((request.query as { q?: string }).q ?? "");
      if (q.includes("price")) return { status: 200, json: { results: [found], total: 1, next_cursor: null, terms: ["price"], journal: true, since: "2026-01-05T03:00:00.000Z" } };
      return {
        status: 200,
        json: { results: [], total: 0, next_cursor: null, terms: [q.split(" ")[0]], journal: false, since: "2026-01-05T03:00:00.000Z", widen: { time: searches, who: null, project: null, kind: null } },
      };
    });
  }, [WORK, HEALTH, uuid(2102), uuid(2103)] as const);
}

async function navigate(to: string) {
  await navigateMain(day.page, to);
}

async function settle(ready: string) {
  await day.page.locator(ready).first().waitFor({ timeout: 15_000 });
  await day.page.waitForFunction(() => document.querySelectorAll('#main [aria-busy="true"], #main .skeleton').length === 0, null, { timeout: 15_000 });
  await day.page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => {}))));
}

/** Looks at what shows: nothing wider than the window; the screenshot for a person to look at. */
async function look(name: string, view: View, problems: Record<string, Offender[]>) {
  await day.page.evaluate(() => document.fonts.ready);
  const wide = await overflow(day.page);
  const scrolls = await day.page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  if (scrolls > 0) wide.push({ element: "html", detail: `the page scrolls ${scrolls} px sideways` });
  if (wide.length > 0) problems[name] = wide;
  await day.page.screenshot({ path: path.join(shots, `${name}-${view.width}-${view.scheme}.png`), fullPage: true });
}

const screens = [
  { name: "meeting", path: `/meetings/${STANDUP}`, ready: 'section[aria-label="Shared screen"] img' },
  { name: "meeting-capture", path: "/connections/meeting-capture", ready: 'section[aria-label="Captured meetings"] li' },
  { name: "insights-day", path: "/areas/insights", ready: 'section[aria-label="By life area"], .insights-empty' },
  { name: "insights-week", path: "/areas/insights?view=week", ready: 'section[aria-label="Balance"]' },
  { name: "areas-grid", path: "/areas", ready: ".areas-tile, .areas-cell" },
  { name: "area-work", path: `/areas/${WORK}`, ready: ".area-page__numbers" },
  { name: "area-health", path: `/areas/${HEALTH}`, ready: ".area-picture" },
  { name: "person", path: `/people/${PRIYA}`, ready: '#main h1:text-is("Priya Raman"), #main h2:text-is("Priya Raman")' },
  { name: "timesheet", path: "/timesheet", ready: ".ts-table, .ts-card" },
];

describe.each(views)("the detail screens at $width px, $scheme", (view) => {
  it("show without console errors or anything wider than the window", { timeout: 240_000 }, async () => {
    day.errors = [];
    const problems: Record<string, Offender[]> = {};
    await open(view);
    for (const screen of screens) {
      await navigate(screen.path);
      await settle(screen.ready);
      await look(screen.name, view, problems);
    }

    // Insights' search: a found result opens on its day; a search that finds nothing says so and offers to widen.
    await navigate("/areas/insights");
    await settle('section[aria-label="By life area"], .insights-empty');
    await day.page.getByRole("searchbox", { name: "Find something you said" }).fill("annual price");
    await day.page.locator(".insights-search__results button").first().click();
    await settle(".search-day__window");
    await look("insights-found-day", view, problems);
    await day.page.getByRole("button", { name: "Results for “annual price”" }).click();
    await day.page.getByRole("searchbox", { name: "Find something you said" }).fill("chai");
    await settle(".search-nothing");
    await look("insights-nothing", view, problems);

    expect(day.errors).toEqual([]);
    expect(problems).toEqual({});
  });
});

/**
 * The evening after the seeded day, closed, with a draft for tomorrow: the card the desk shows, and the narrow
 * column's section. The service's answers are scripted before the page's first request, for the visits that ask.
 */
describe("the draft plan on Today at night", () => {
  const NIGHT = Date.parse("2026-03-04T21:30:00+05:30");
  beforeAll(() =>
    day.page.addInitScript(() => {
      const scope = window as unknown as { __QUV_FAKE_SCENARIO__?: { draftNight?: boolean } | null; __QUV_FAKE_SERVICE__?: { on(name: string, handler: () => unknown): void } };
      const service = scope.__QUV_FAKE_SERVICE__;
      if (!scope.__QUV_FAKE_SCENARIO__?.draftNight || !service) return;
      const at = (clock: string) => new Date(Date.parse(`2026-03-05T${clock}:00+05:30`)).toISOString();
      const item = (key: string, title: string, from: string, to: string, source = "usual") => ({
        key, source, title, type: "focus", log_type: null, project_id: null, start_at: at(from), end_at: at(to), plan_id: null, pencil: source === "usual", why: { time: "", length: "" },
      });
      const items = [item("a", "Deep work", "09:00", "11:00"), item("b", "Standup", "11:30", "11:45", "calendar"), item("c", "Gym", "18:00", "19:00"), item("d", "Reading", "21:30", "22:00")];
      const rhythm = {
        checkins: { mode: "live", times: ["09:00", "13:00", "19:00"], by: "default" },
        first_day: false,
        offers: { write_page: { day: "2026-03-01", answer: "not_now", at: "2026-03-01T20:00:00.000Z" } },
        write_page: false,
        closed: { day: "2026-03-04", how: "done" },
        page_later: null,
      };
      service.on("rhythm", () => ({ status: 200, json: { rhythm } }));
      service.on("offersDue", () => ({ status: 200, json: { capture: false, meeting_capture: false, next_call_at: null, next_call_title: null } }));
      service.on("draft", () => ({ status: 200, json: { day: "2026-03-05", set: false, items } }));
    }),
  );
  afterAll(() => day.page.context().clock.setFixedTime(SEEDED_NOW));

  const nightViews = [1280, 850].flatMap((width) => (["next", "classic"] as const).flatMap((look) => (["light", "dark"] as const).map((scheme) => ({ width, look, scheme }))));
  it.each(nightViews)("at $width px, $look look, $scheme: a card on the desk, a section in the narrow column", { timeout: 60_000 }, async ({ width, look, scheme }) => {
    day.errors = [];
    await day.page.context().clock.setFixedTime(NIGHT);
    await day.page.setViewportSize({ width, height: 800 });
    const theme = look === "next" ? (scheme === "dark" ? "night" : "afternoon") : scheme;
    const scenario = { label: "main", service: { seed: "day" }, draftNight: true, stores: { "ui-prefs.json": { "quv.prefs.look": look, "quv.prefs.theme": theme } } } as Scenario;
    await visit(day.page, day.origin, { scenario, colorScheme: scheme, path: "/" });
    const desk = width >= 900;
    const draft = desk ? day.page.locator('[aria-label="QUV needs you"] .dock__card:has(.say-change)') : day.page.locator('section[aria-label="Tomorrow, a draft"]');
    await draft.waitFor({ timeout: 20_000 });
    if (desk) {
      expect(await draft.locator(".dock__title").textContent()).toBe("Tomorrow, a draft");
      expect(await draft.locator(".dock__context").textContent()).toBe("Deep work 9:00 AM, Standup 11:30 AM, Gym 6:00 PM and 1 more, in pencil, from your calendar and your usual.");
      expect(await draft.locator(".dock__answers button").allTextContents()).toEqual(["Looks right", "Show me"]);
    }
    expect(await draft.locator(".say-change").textContent()).toContain("Say a change");
    await day.page.evaluate(() => document.fonts.ready);
    const problems = await overflow(day.page);
    await day.page.screenshot({ path: path.join(shots, `today-draft-${width}-${look}-${scheme}.png`) });
    expect(problems).toEqual([]);
    expect(day.errors).toEqual([]);
  });
});

describe("a shared screen in Chromium", () => {
  it("shows the picture that crossed the proxy as base64 JPEG text, and empty tiles for the others, never a broken image", { timeout: 120_000 }, async () => {
    day.errors = [];
    await open({ width: 850, scheme: "light" });
    await navigate(`/meetings/${STANDUP}`);
    const shared = day.page.locator('section[aria-label="Shared screen"]');
    await shared.locator("img").waitFor();
    // Both empty tiles come once their answers are read; the picture has decoded.
    await day.page.waitForFunction(() => document.querySelectorAll('section[aria-label="Shared screen"] .meeting-screen__empty').length === 2);
    const pictures = await shared.locator("img").evaluateAll((images) =>
      (images as HTMLImageElement[]).map((image) => ({ decoded: image.complete && image.naturalWidth > 0, src: image.src.slice(0, 23), alt: image.alt })),
    );
    expect(pictures).toEqual([{ decoded: true, src: "data:image/jpeg;base64,", alt: "The shared screen at 9:40 AM" }]);
    expect(await shared.locator(".meeting-screen__empty").evaluateAll((tiles) => tiles.map((tile) => tile.getAttribute("aria-label")))).toEqual([
      "No picture of the shared screen at 9:41 AM",
      "No picture of the shared screen at 9:42 AM",
    ]);
    expect(day.errors).toEqual([]);
  });
});
