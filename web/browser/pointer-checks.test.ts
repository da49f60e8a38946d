// What a pointer and the keyboard meet on the day views, with the stand-in's demo account at the walk's hour in both
// widths and in the program's own window: the Plan lane's add button takes a click at its middle, as a user presses
// it, and opens the plan drafting sheet; and the walk's checks of covered controls and of where a focus ring starts
// pass on the page's own stylesheet, and each finds its fault in one broken on purpose (one rule added).
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { DEMO_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { covered, keyboardWalk, ringGaps, type Offender } from "./checks.ts";
import { motionDone, navigateMain, standInForFile, visit } from "./harness.ts";

// The walk's hour of the demo day: a morning lived, a block running, plans still to come.
const demo = standInForFile(DEMO_EMAIL, "14:30");

const sizes = [
  { width: 850, height: 800 },
  { width: 1100, height: 720 },
  { width: 1280, height: 800 },
];

const navigate = (path: string) => navigateMain(demo.page, path);

/** The main window at this size, at Today or moved on to `route` as the desktop moves it, its answers in. */
async function show(size: (typeof sizes)[number], route: "/today" | "/timeline") {
  await demo.page.setViewportSize(size);
  const standIn = { baseUrl: demo.desk.baseUrl, userId: demo.desk.userId, deviceId: demo.desk.deviceId };
  await visit(demo.page, demo.origin, { scenario: { label: "main", visible: true, standIn }, path: "/" });
  await demo.page.locator(".today--narrow, .today--desk .tl-desk").first().waitFor();
  if (route === "/timeline") {
    await navigate(route);
    await demo.page.locator(".tl-piece__item .tl-piece").first().waitFor();
  }
  await demo.desk.settled();
  await demo.page.waitForFunction(() => document.querySelector('[aria-busy="true"], .skeleton') === null);
  await demo.page.evaluate(() => document.fonts.ready);
  await motionDone(demo.page);
}

/** On a narrow page the lanes show one at a time: the Plan lane is chosen with the lane switch, by pointer. */
async function planLane(width: number) {
  if (width >= 860) return;
  await demo.page.locator(".tl-lane-switch button", { hasText: "Plan" }).click();
  await demo.page.locator(".tl-lane--plan").waitFor();
}

/** What `check` reports with `rule` added to the page's stylesheet. */
async function withRule(rule: string, check: (page: Page) => Promise<Offender[]>): Promise<Offender[]> {
  const style = await demo.page.addStyleTag({ content: rule });
  try {
    return await check(demo.page);
  } finally {
    await style.evaluate((element) => (element as Element).remove());
  }
}

describe.each(sizes)("at $width × $height", (size) => {
  it("the Plan lane's add button opens the plan drafting sheet at a click on its middle", { timeout: 60_000 }, async () => {
    await show(size, "/timeline");
    await planLane(size.width);
    const add = demo.page.getByRole("button", { name: "Plan something" });
    const box = (await add.boundingBox())!;
    await demo.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await demo.page.locator(".draft-sheet").waitFor({ timeout: 5_000 });
    expect(demo.errors.splice(0)).toEqual([]);
  });

  it("the checks of covered controls and of where a ring starts pass on Today and the timeline", { timeout: 400_000 }, async () => {
    for (const route of ["/today", "/timeline"] as const) {
      await show(size, route);
      expect(await covered(demo.page), route).toEqual([]);
      expect(await keyboardWalk(demo.page), route).toEqual({ rings: [], ringGaps: [] });
    }
    expect(demo.errors.splice(0)).toEqual([]);
  });

  it("each check finds its fault in a stylesheet broken on purpose", { timeout: 240_000 }, async () => {
    await show(size, "/timeline");
    await planLane(size.width);
    // The lane's name under its see-through body, which lies over the name's add button.
    const under = await withRule(".tl-lane__name { z-index: auto !important; }", covered);
    expect(under.map((found) => found.detail), JSON.stringify(under)).toEqual([expect.stringMatching(/^at its middle \(\d+, \d+\) lies ol\.tl-lane__body /)]);
    // The ring drawn round the padding box, inside a button's border: a bordered button's ring starts 1 px out.
    const inside = await withRule(
      ".press:focus-visible { outline: none !important; } .press:focus-visible::after { content: ''; position: absolute; inset: -2px; border-radius: inherit; box-shadow: 0 0 0 2px var(--quv-color-focus-ring); }",
      ringGaps,
    );
    expect(inside.length, JSON.stringify(inside)).toBeGreaterThan(0);
    for (const found of inside) {
      const gaps = Array.from(found.detail.matchAll(/([\d.]+) px outside its \w+ edge/g), (match) => Number(match[1]));
      expect(gaps.length > 0 && gaps.every((gap) => Math.abs(gap - 1) <= 0.5), `${found.element}: ${found.detail}`).toBe(true);
    }
    expect(demo.errors.splice(0)).toEqual([]);
  });
});
