// The tray popup on its first opening, in Chromium with the lived-in day: its first look while the app's core loads,
// which Log already works in, and the screen taking its place without moving what the first look drew. The core's
// code is held back until the test lets it through, as a slow first load would. Screenshots go to build/screens/.
import path from "node:path";
import { describe, expect, it } from "vitest";
import { shotsDir as shots, visit, seededDayForFile } from "./harness.ts";

const day = seededDayForFile();

type HostView = { calls: { cmd: string; args: unknown }[]; size: { width: number; height: number } | null };

/** Where each of the popup's parts starts and how tall the row of what runs is, in the page's pixels. */
const layout = () =>
  day.page.evaluate(() => {
    const top = (selector: string) => document.querySelector(selector)!.getBoundingClientRect().top;
    return { now: top(".tray__now"), actions: top(".tray__actions"), day: top(".tray__day"), nowHeight: document.querySelector(".tray__now")!.getBoundingClientRect().height };
  });

const views = (["classic", "next"] as const).flatMap((look) => (["light", "dark"] as const).map((scheme) => ({ look, scheme })));

describe("the tray's first opening", () => {
  it.each(views)("draws the first look until the core comes, then the screen in its place ($look look, $scheme)", async ({ look, scheme }) => {
    day.errors = [];
    let release = () => {};
    let heldBack = 0;
    const held = new Promise<void>((resolve) => (release = resolve));
    await day.page.route("**/assets/app-core-*.js", async (route) => {
      heldBack += 1;
      await held;
      await route.continue();
    });
    try {
      const theme = look === "next" ? (scheme === "dark" ? "night" : "afternoon") : scheme;
      await day.page.setViewportSize({ width: 388, height: 800 });
      await visit(day.page, day.origin, {
        scenario: { label: "tray", visible: true, service: { seed: "day" }, stores: { "ui-prefs.json": { "quv.prefs.look": look, "quv.prefs.theme": theme } } },
        colorScheme: scheme,
      });
      await day.page.locator(".tray__placeholder").first().waitFor();
      // What shows is the first look, not the screen waiting for its day: the core's code is the one held back.
      await expect.poll(() => heldBack).toBe(1);
      await day.page.waitForFunction(() => (window as unknown as { __QUV_FAKE__: HostView }).__QUV_FAKE__.size !== null);
      const size = await day.page.evaluate(() => (window as unknown as { __QUV_FAKE__: HostView }).__QUV_FAKE__.size!);
      await day.page.setViewportSize(size);
      const first = await layout();
      await day.page.screenshot({ path: path.join(shots, `tray-first-look-${size.width}-${look}-${scheme}.png`) });

      // Log needs the desktop alone: it opens the quick-log window while the core is still on its way.
      await day.page.getByRole("button", { name: "Log", exact: true }).click();
      await day.page.waitForFunction(() =>
        (window as unknown as { __QUV_FAKE__: HostView }).__QUV_FAKE__.calls.some((call) => call.cmd === "window_show" && (call.args as { window?: string }).window === "quick_log"),
      );
      expect(await day.page.locator(".tray__placeholder").count()).toBeGreaterThan(0);

      release();
      await day.page.locator('.tray__now[data-tint="area"]').waitFor();
      // The day's line can come a moment after what runs: each waits for its own answer.
      await expect.poll(() => day.page.locator(".tray__placeholder").count()).toBe(0);
      // What runs, the actions and the day's line stay where the first look put them; what comes below them is new.
      expect(await layout()).toEqual(first);
      expect(day.errors).toEqual([]);
    } finally {
      release();
      await day.page.unroute("**/assets/app-core-*.js");
    }
  });
});
