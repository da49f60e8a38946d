// Answers that show in place, in Chromium on the lived-in day at both sides of the desk width, light and dark: the
// You page's answer to a question asked there, and Today's card for quiet days away with the toast of days filled in.
// Each view passes the page-wide checks with no console error; the screenshots go to build/screens/.
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator } from "playwright-core";
import { pageChecks, type Offender } from "./checks.ts";
import { navigateMain, shotsDir, visit, seededDayForFile } from "./harness.ts";

// After the fake host's script and before the page's own, so the answers are in place before any screen asks.
const day = seededDayForFile((page) => page.addInitScript(answerInPage));

const views = (["light", "dark"] as const).flatMap((scheme) => [850, 1280].map((width) => ({ scheme, width })));

/** The service's answers for this test: a question answered, and three quiet days before the seeded one. */
function answerInPage() {
  type Service = { on(name: string, handler: () => unknown): void };
  const service = (window as unknown as { __QUV_FAKE_SERVICE__?: Service }).__QUV_FAKE_SERVICE__;
  if (!service) return;
  let away: unknown = { from: "2026-02-26", to: "2026-02-28", days: 3, kept: { work_ms: 9_000_000, meetings: 2, moves: 1, stretches: 9 } };
  service.on("away", () => ({ json: { away } }));
  service.on("answerAway", () => {
    away = null;
    return { status: 201, json: { from: "2026-02-26", to: "2026-02-28", answer: "fill" } };
  });
  service.on("ask", () => ({
    json: { ask: { id: "01890000-0000-7000-8000-000000000001", sentence: "You slept 40 minutes more than last month.", kind: null, can_tell: true, refs: [], found: [] } },
  }));
}

const navigate = (to: string) => navigateMain(day.page, to);
const settled = () => day.page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => {}))));
/** Scrolls what holds the element to its end, so the element stands clear of the now bar at the window's foot. */
async function toEnd(element: Locator) {
  await element.evaluate((node) => {
    for (let at: Element | null = node; at; at = at.parentElement) if (at.scrollHeight > at.clientHeight) at.scrollTop = at.scrollHeight;
    document.scrollingElement?.scrollTo(0, document.scrollingElement.scrollHeight);
  });
  await settled();
}

const nonEmpty = (found: Record<string, Offender[]>) => Object.fromEntries(Object.entries(found).filter(([, offenders]) => offenders.length > 0));

describe.each(views)("answers in place at $width px, $scheme", (view) => {
  it("You answers a question under its field; Today names the quiet days and what was kept, and offers See them", { timeout: 90_000 }, async () => {
    day.errors = [];
    const problems: Record<string, Record<string, Offender[]>> = {};
    await day.page.setViewportSize({ width: view.width, height: 800 });
    await visit(day.page, day.origin, {
      scenario: { label: "main", service: { seed: "day" }, stores: { "ui-prefs.json": { "quv.prefs.look": "classic", "quv.prefs.theme": view.scheme } } },
      colorScheme: view.scheme,
    });
    await day.page.locator('[data-screen="today"]').waitFor();
    await navigate("/you");
    await day.page.locator('#main h1:text-is("You")').waitFor();
    if (view.width >= 900) {
      // Off Today, the side navigation's foot shows what runs now within the window, however long its lists.
      const card = await day.page.locator(".sidenav .nav-now").boundingBox();
      expect(card).not.toBeNull();
      expect(card!.y + card!.height).toBeLessThanOrEqual(800);
    }

    const field = day.page.getByRole("searchbox", { name: "Ask about you" });
    await field.fill("How have I changed this month?");
    await field.press("Enter");
    const answer = day.page.getByText("You slept 40 minutes more than last month.");
    await answer.waitFor();
    await toEnd(answer);
    await day.page.screenshot({ path: path.join(shotsDir, `you-answer-${view.width}-${view.scheme}.png`) });
    problems.you = nonEmpty(await pageChecks(day.page));
    // Answered where it was asked: still on You.
    await day.page.locator('#main h1:text-is("You")').waitFor();

    await navigate("/today");
    const dock = day.page.locator('[aria-label="QUV needs you"]').filter({ hasText: "are quiet." });
    await dock.waitFor();
    expect(await dock.textContent()).toContain("Your phone and laptop kept some of it: 2\u00a0h\u00a030\u00a0m of work, 2 meetings, 1 move and 9 stretches.");
    await toEnd(dock);

    await day.page.screenshot({ path: path.join(shotsDir, `today-away-${view.width}-${view.scheme}.png`) });
    problems.away = nonEmpty(await pageChecks(day.page));

    await dock.getByRole("button", { name: "Fill them in" }).click();
    const toast = day.page.locator(".toasts").filter({ hasText: "3 days filled in, in pencil. Check them any time." });
    await toast.getByRole("button", { name: "See them" }).waitFor();
    await settled();
    await day.page.screenshot({ path: path.join(shotsDir, `today-filled-${view.width}-${view.scheme}.png`) });
    problems.filled = nonEmpty(await pageChecks(day.page));
    await toast.getByRole("button", { name: "See them" }).click();
    await day.page.locator('#main h1:has-text("26 Feb")').waitFor();

    expect(day.errors).toEqual([]);
    expect(Object.fromEntries(Object.entries(problems).filter(([, found]) => Object.keys(found).length > 0))).toEqual({});
  });
});
