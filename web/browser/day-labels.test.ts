// The day views' labels as a user reads them in Chromium: in the program's own window, some pieces of the lived-in
// day cannot show all their label; each of those opens out whole on hover and on keyboard focus, and its
// spoken label carries its whole title. A piece too short for a label of its own that found no place for a flag shows
// its name the same way.
import { describe, expect, it } from "vitest";
import type { Locator } from "playwright-core";
import { visit, seededDayForFile } from "./harness.ts";

const day = seededDayForFile();

/** What of a piece's label does not show: the title or a part after it cut, or lines left out. */
const hidden = (piece: Locator) =>
  piece.evaluate((element) =>
    Array.from(element.querySelectorAll<HTMLElement>(".tl-piece__label, .tl-piece__title, .tl-piece__after > span"))
      .filter((box) => box.scrollHeight > box.clientHeight + 2 || box.scrollWidth > box.clientWidth)
      .map((box) => box.className || box.textContent),
  );

describe("a day view's label that does not show whole", () => {
  it.each([
    ["Today's desk", null, ".tl-desk__item .tl-piece"],
    ["the timeline", "/timeline", ".tl-piece__item .tl-piece"],
  ])("on %s opens out whole on hover and on focus, and is spoken whole", { timeout: 60_000 }, async (_name, route, selector) => {
    await day.page.setViewportSize({ width: 1100, height: 720 });
    await visit(day.page, day.origin, { scenario: { label: "main", service: { seed: "day" } }, path: "/" });
    await day.page.locator(".tl-desk__item .tl-piece__label").first().waitFor();
    if (route) await day.page.evaluate((path) => (window as unknown as { __QUV_FAKE__: { emitTo(l: string, e: string, p: unknown): void } }).__QUV_FAKE__.emitTo("main", "navigate", { path }), route);
    await day.page.locator(`${selector} .tl-piece__label`).first().waitFor();
    const pieces = await day.page.locator(selector).filter({ has: day.page.locator(".tl-piece__label") }).all();
    const cut: Locator[] = [];
    for (const piece of pieces) if ((await hidden(piece)).length > 0) cut.push(piece);
    // The window is narrow enough that some labels leave something out.
    expect(cut.length).toBeGreaterThan(0);
    for (const piece of cut) {
      const title = (await piece.locator(".tl-piece__title").textContent()) ?? "";
      expect(await piece.getAttribute("aria-label")).toContain(title);
      await piece.focus();
      expect(await piece.evaluate((element) => element.matches(":focus-visible"))).toBe(true);
      expect(await hidden(piece), title).toEqual([]);
      await piece.blur();
      await piece.hover();
      expect(await hidden(piece), title).toEqual([]);
      await day.page.mouse.move(0, 0);
    }
    expect(day.errors).toEqual([]);
  });

  it("on the timeline, a piece too short for its label and without a flag shows its name on hover and on focus only", { timeout: 60_000 }, async () => {
    await day.page.setViewportSize({ width: 1100, height: 720 });
    await visit(day.page, day.origin, { scenario: { label: "main", service: { seed: "day" } }, path: "/" });
    await day.page.locator(".tl-desk__item .tl-piece__label").first().waitFor();
    await day.page.evaluate((path) => (window as unknown as { __QUV_FAKE__: { emitTo(l: string, e: string, p: unknown): void } }).__QUV_FAKE__.emitTo("main", "navigate", { path }), "/timeline");
    await day.page.locator(".tl-piece__item .tl-piece").first().waitFor();
    const bare = await day.page.locator(".tl-piece__item:not(:has(.tl-flag)) > .tl-piece--bare").all();
    // The seeded day has short pieces that find no place for a flag.
    expect(bare.length).toBeGreaterThan(0);
    for (const piece of bare) {
      const label = piece.locator(".tl-piece__label");
      const title = (await piece.locator(".tl-piece__title").textContent()) ?? "";
      expect(await piece.evaluate((element) => element.getBoundingClientRect().height)).toBeLessThan(16);
      expect(await label.isVisible(), title).toBe(false);
      await piece.focus();
      expect(await label.isVisible(), title).toBe(true);
      expect(await hidden(piece), title).toEqual([]);
      await piece.blur();
      expect(await label.isVisible(), title).toBe(false);
      await piece.hover();
      expect(await label.isVisible(), title).toBe(true);
      await day.page.mouse.move(0, 0);
    }
    expect(day.errors).toEqual([]);
  });
});
