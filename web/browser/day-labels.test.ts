// The day views' labels as a user reads them in Chromium: in the program's own window, some pieces of the lived-in
// day cannot show all their label; each of those opens out whole on hover and on keyboard focus, and its
// spoken label carries its whole title. A piece too short for a label of its own that found no place for a flag shows
// its name the same way. An open label lies over the now line, which would otherwise run through its words.
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator } from "playwright-core";
import { navigateMain, shotsDir, visit, seededDayForFile } from "./harness.ts";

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
    if (route) await navigateMain(day.page, route);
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
    await navigateMain(day.page, "/timeline");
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

describe("a day view's label that opens", () => {
  it.each([
    ["Today's desk", null, ".tl-desk__item", ".tl-desk__now"],
    ["the timeline", "/timeline", ".tl-piece__item", ".tl-now"],
  ])("on %s lies over the now line where the line crosses it", { timeout: 60_000 }, async (name, route, item, nowLine) => {
    await day.page.setViewportSize({ width: 1100, height: 720 });
    await visit(day.page, day.origin, { scenario: { label: "main", service: { seed: "day" } }, path: "/" });
    await day.page.locator(".tl-desk__item .tl-piece__label").first().waitFor();
    if (route) await navigateMain(day.page, route);
    await day.page.locator(`${item} .tl-piece`).first().waitFor();
    await day.page.evaluate(() => document.fonts.ready);
    // The first piece in sight (nothing over its middle) whose label opens under the pointer, whole in sight once open
    // (inside the boxes that clip it, under the desk's sticky head and above the window's foot).
    const line = day.page.locator(nowLine);
    let label: { x: number; y: number; width: number; height: number } | null = null;
    for (const piece of await day.page.locator(`${item} > .tl-piece`).all()) {
      const box = await piece.boundingBox();
      const middle = box && { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      if (!middle || !(await piece.evaluate((element, { x, y }) => element.contains(document.elementFromPoint(x, y)), middle))) continue;
      await day.page.mouse.move(middle.x, middle.y);
      const open = await piece.evaluate((element) => {
        if (!element.matches("[data-whole], .tl-piece--bare")) return null;
        const shown = element.querySelector(".tl-piece__label")!.getBoundingClientRect();
        let [top, bottom] = [document.querySelector(".tl-desk__head")?.getBoundingClientRect().bottom ?? 0, window.innerHeight];
        for (let box = element.parentElement; box; box = box.parentElement) {
          if (getComputedStyle(box).overflowY === "visible") continue;
          [top, bottom] = [Math.max(top, box.getBoundingClientRect().top), Math.min(bottom, box.getBoundingClientRect().bottom)];
        }
        return shown.top >= top && shown.bottom <= bottom && shown.height >= 12 ? { x: shown.x, y: shown.y, width: shown.width, height: shown.height } : null;
      });
      if (open) {
        label = open;
        break;
      }
    }
    expect(label, `${name}: no label opens in sight`).not.toBeNull();
    // The now line moved to cross the label's middle, where a line at the hour would run through its words.
    await line.evaluate((element, y) => {
      const shift = y - element.getBoundingClientRect().top;
      (element as HTMLElement).style.top = `${parseFloat(getComputedStyle(element).top) + shift}px`;
    }, label!.y + label!.height / 2);
    const clip = { x: label!.x + 2, y: label!.y + 2, width: label!.width - 4, height: label!.height - 4 };
    const crossed = await day.page.screenshot({ clip, animations: "disabled" });
    await line.evaluate((element) => ((element as HTMLElement).style.visibility = "hidden"));
    const bare = await day.page.screenshot({ clip, animations: "disabled" });
    await line.evaluate((element) => ((element as HTMLElement).style.visibility = ""));
    await day.page.screenshot({ path: path.join(shotsDir, `open-label-over-now-${route ? "timeline" : "today"}.png`), clip: { ...clip, x: clip.x - 40, y: clip.y - 40, width: clip.width + 80, height: clip.height + 80 } });
    expect(crossed.equals(bare), `${name}: the now line shows through the open label`).toBe(true);
    await day.page.mouse.move(0, 0);
    expect(day.errors).toEqual([]);
  });
});
