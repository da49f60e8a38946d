// The side navigation of a main window signed in as the stand-in's demo account, in Chromium: in the program's own
// window (1100 × 720) and a taller one (1100 × 800), light and dark. What runs now shows its whole name on a second
// line, with Work, Health and Family still in sight above it; an edge of the entries that cuts some off fades them
// out toward it, and the fade goes once the scroll reaches that end. Screenshots of the navigation and of Insights beside
// it go to build/screens/, also at 850 and 1280 px wide.
import path from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { DEMO_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { motionDone, navigateMain, shotsDir, standInForFile, visit } from "./harness.ts";

/** A name the now card cut at one line in the program's window. */
const LONG_NAME = "Candidate interviews recap";

// An afternoon of the demo day: a morning lived in every area, and a block running.
const demo = standInForFile(DEMO_EMAIL, "14:30");

type Row = { id: string; type: string; start_at: string; end_at: string; version: number; locked_fields: string[]; deleted_at: string | null };

/** Renames what runs now on the demo day, as another device would. */
async function nameWhatRuns(title: string): Promise<void> {
  const { service, desk } = demo;
  const now = service.now();
  const from = new Date(now - 86_400_000).toISOString();
  const { blocks } = (await desk.read(`/v1/timeline?from=${from}&to=${new Date(now + 3_600_000).toISOString()}`)) as { blocks: Row[] };
  const running = blocks
    .filter((block) => block.deleted_at === null && block.type !== "sleep" && !block.locked_fields.includes("end_at"))
    .filter((block) => Date.parse(block.start_at) <= now && Date.parse(block.end_at) >= now - 180_000)
    .sort((a, b) => b.start_at.localeCompare(a.start_at))[0];
  expect(running).toBeDefined();
  const response = await fetch(`${desk.baseUrl}/v1/blocks/${running!.id}`, {
    method: "PATCH",
    headers: { authorization: `Bearer ${desk.accessToken()}`, "content-type": "application/json", "x-client-time": String(service.now()) },
    body: JSON.stringify({ base_version: running!.version, edited_at: new Date(service.now()).toISOString(), changes: { title } }),
  });
  expect(response.status).toBe(200);
}

beforeAll(() => nameWhatRuns(LONG_NAME));

type Scheme = "light" | "dark";

/** The main window at this size and scheme, moved by the desktop to a path away from Today. */
async function openAt(width: number, height: number, scheme: Scheme, to: string) {
  const { page, desk } = demo;
  await page.setViewportSize({ width, height });
  const standIn = { baseUrl: desk.baseUrl, userId: desk.userId, deviceId: desk.deviceId };
  const stores = { "ui-prefs.json": { "quv.prefs.look": "classic", "quv.prefs.theme": scheme } };
  await visit(page, demo.origin, { scenario: { label: "main", visible: true, standIn, stores }, colorScheme: scheme });
  await page.locator('[data-screen="today"]').first().waitFor();
  await navigateMain(page, to);
}

/** The entries' scrolling box: the edges it says cut entries off, whether it fades them there, whether it scrolls. */
const entries = () =>
  demo.page.evaluate(() => {
    const box = document.querySelector<HTMLElement>(".sidenav__entries")!;
    const style = getComputedStyle(box);
    return { more: box.dataset.more ?? null, faded: (style.maskImage || style.webkitMaskImage) !== "none", scrolls: box.scrollHeight > box.clientHeight + 1 };
  });

/** The areas whose entry's words lie wholly inside the entries' box, clear of a fade at its foot. */
const areasInSight = () =>
  demo.page.evaluate(() => {
    const box = document.querySelector<HTMLElement>(".sidenav__entries")!;
    const edge = box.getBoundingClientRect();
    const fade = box.dataset.more?.includes("below") ? parseFloat(getComputedStyle(box).getPropertyValue("--nav-edge-fade")) : 0;
    return Array.from(box.querySelectorAll<HTMLElement>('a.navlink[href^="/areas/"] .navlink__label'))
      .filter((label) => {
        const words = label.getBoundingClientRect();
        return words.height > 0 && words.top >= edge.top && words.bottom <= edge.bottom - fade;
      })
      .map((label) => label.textContent);
  });

/** What the now card shows of the running block's name, and whether its box cuts any of it. */
const nowTitle = () =>
  demo.page.evaluate(() => {
    const title = document.querySelector<HTMLElement>(".sidenav .nav-now__title")!;
    return { text: title.textContent, cut: title.scrollHeight > title.clientHeight + 1 || title.scrollWidth > title.clientWidth + 1 };
  });

const sizes = [720, 800].flatMap((height) => (["light", "dark"] as const).map((scheme) => ({ height, scheme })));

describe("the side navigation in a short window", () => {
  it.each(sizes)("at 1100 × $height, $scheme: what runs keeps its whole name, the areas stay in sight, and the cut list fades at its foot until its end", async ({ height, scheme }) => {
    demo.errors.length = 0;
    await openAt(1100, height, scheme, "/plans");
    await demo.page.locator('.sidenav .nav-now[data-state="running"]').waitFor();
    await demo.page.locator('.sidenav a.navlink[href^="/areas/"] .num').first().waitFor();
    await motionDone(demo.page);
    expect(await nowTitle()).toEqual({ text: LONG_NAME, cut: false });
    expect(await areasInSight()).toEqual(expect.arrayContaining(["Work", "Health", "Family"]));

    const top = await entries();
    expect(top).toEqual({ more: "below", faded: true, scrolls: true });
    await demo.page.screenshot({ path: path.join(shotsDir, `side-navigation-1100x${height}-${scheme}.png`) });
    await demo.page.locator("nav.sidenav").screenshot({ path: path.join(shotsDir, `side-navigation-1100x${height}-${scheme}-nav.png`) });

    await demo.page.locator(".sidenav__entries").evaluate((box) => box.scrollTo({ top: box.scrollHeight }));
    await expect.poll(entries).toEqual({ more: "above", faded: true, scrolls: true });
    await demo.page.screenshot({ path: path.join(shotsDir, `side-navigation-1100x${height}-${scheme}-scrolled.png`) });
    await demo.page.locator(".sidenav__entries").evaluate((box) => box.scrollTo({ top: 0 }));
    await expect.poll(entries).toEqual({ more: "below", faded: true, scrolls: true });
    expect(demo.errors).toEqual([]);
  }, 60_000);

  it("folding the groups that ran past the foot takes the fade away, and opening them again brings it back", async () => {
    await openAt(1100, 720, "light", "/plans");
    await demo.page.locator('.sidenav a.navlink[href^="/areas/"] .num').first().waitFor();
    await expect.poll(entries).toEqual({ more: "below", faded: true, scrolls: true });
    const heads = demo.page.locator(".sidenav .nav-group__head");
    for (const name of ["Your days", "Areas"]) await heads.filter({ hasText: name }).click();
    await expect.poll(entries).toEqual({ more: null, faded: false, scrolls: false });
    // The groups open again, as the next tests expect them.
    for (const name of ["Your days", "Areas"]) await heads.filter({ hasText: name }).click();
    await expect.poll(entries).toEqual({ more: "below", faded: true, scrolls: true });
    expect(demo.errors).toEqual([]);
  }, 60_000);

  it("at 1280 × 1000 nothing is cut, so nothing fades", async () => {
    await openAt(1280, 1000, "light", "/plans");
    await demo.page.locator('.sidenav .nav-now[data-state="running"]').waitFor();
    await demo.page.locator('.sidenav a.navlink[href^="/areas/"] .num').first().waitFor();
    expect(await entries()).toEqual({ more: null, faded: false, scrolls: false });
    expect((await nowTitle()).cut).toBe(false);
  }, 60_000);
});

describe("screenshots of Insights beside the navigation", () => {
  it.each([
    [1100, 720],
    [850, 800],
    [1280, 800],
  ] as const)("at %i × %i, light and dark", async (width, height) => {
    for (const scheme of ["light", "dark"] as const) {
      await openAt(width, height, scheme, "/areas/insights");
      await demo.page.locator('section[aria-label="By life area"] .figure-bar').first().waitFor();
      await motionDone(demo.page);
      await demo.page.screenshot({ path: path.join(shotsDir, `insights-day-${width}x${height}-${scheme}.png`) });
    }
    expect(demo.errors).toEqual([]);
  }, 60_000);
});
