// The walk's checks of the day views find what they are meant to on the real page: a stylesheet broken on purpose
// (one rule added) makes each report its fault, and the page's own stylesheet passes them.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { dayPieces, focusRings, type Offender } from "./checks.ts";
import { navigateMain, seededDayForFile, visit } from "./harness.ts";

const day = seededDayForFile();

/** The seeded day's timeline in the program's own window, with nothing under the pointer. */
async function openTimeline(page: Page) {
  await page.setViewportSize({ width: 1100, height: 720 });
  await visit(page, day.origin, { scenario: { label: "main", service: { seed: "day" } }, path: "/" });
  await page.locator(".tl-desk__item .tl-piece").first().waitFor();
  await navigateMain(page, "/timeline");
  await page.locator(".tl-piece__item .tl-piece").first().waitFor();
  await page.evaluate(() => document.fonts.ready);
}

/** What `check` reports with `rule` added to the page's stylesheet. */
async function withRule(page: Page, rule: string, check: (page: Page) => Promise<Offender[]>): Promise<string[]> {
  const style = await page.addStyleTag({ content: rule });
  try {
    return (await check(page)).map((offender) => offender.detail);
  } finally {
    await style.evaluate((element) => (element as Element).remove());
  }
}

describe("the day views' checks", () => {
  it("pass on the page's own stylesheet, and each finds its fault in one broken on purpose", { timeout: 240_000 }, async () => {
    await openTimeline(day.page);
    expect(await dayPieces(day.page)).toEqual([]);
    const cases: { rule: string; check: (page: Page) => Promise<Offender[]>; finds: RegExp }[] = [
      { rule: ".tl-piece__label { display: none !important; }", check: dayPieces, finds: /px tall, and shows no label of its own$/ },
      { rule: ".tl-flag { display: none !important; }", check: dayPieces, finds: /with neither label nor flag, though a flag fits/ },
      { rule: ".tl-piece { --tl-line: 22px !important; }", check: dayPieces, finds: /its title runs [\d.]+ px past the piece's inner box/ },
      // The ring as the pieces once drew it: only their own ::after, which the piece's clip cuts away.
      {
        rule:
          ".tl-piece.press:focus-visible::after { content: ''; position: absolute; inset: -2px; box-shadow: 0 0 0 2px var(--quv-color-focus-ring); } " +
          ".tl-piece__item::after { content: none !important; } .tl-piece__label, .tl-flag { outline: none !important; }",
        check: focusRings,
        finds: /^its ring shows \d+ of about \d+ pixels$/,
      },
    ];
    for (const { rule, check, finds } of cases) {
      const found = await withRule(day.page, rule, check);
      expect(found.some((detail) => finds.test(detail)), `${rule}: ${JSON.stringify(found)}`).toBe(true);
    }
    expect(await focusRings(day.page)).toEqual([]);
    expect(day.errors).toEqual([]);
  });
});
