// The sign-in screens and the shell in Chromium, on both sides of the desk width, light and dark: no console error,
// nothing wider than the window, every control reachable with the keyboard; and signing in as a user would.
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import path from "node:path";
import { collectErrors, launchChromium, preparePage, servePage, shotsDir, visit, type Scenario } from "./harness.ts";

let browser: Browser;
let server: { url: string; close: () => Promise<void> };
let page: Page;
let errors: string[] = [];

beforeAll(async () => {
  [browser, server] = await Promise.all([launchChromium(), servePage(inject("pageDir"))]);
  page = await preparePage(browser, server.url, inject("fakeHostScript"));
  collectErrors(page, () => errors);
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function open(scenario: Scenario, { width = 1280, scheme = "light" as "light" | "dark", path = "/" } = {}) {
  errors = [];
  await page.setViewportSize({ width, height: 800 });
  await visit(page, server.url, { scenario: { label: "main", ...scenario }, path, colorScheme: scheme });
}

/** Tabs through the page and answers the controls that were never reached. */
async function unreachable(): Promise<string[]> {
  const count = await page.evaluate(() => {
    const controls = Array.from(document.querySelectorAll<HTMLElement>('a[href], button:not([disabled]), input:not([disabled]), [tabindex="0"]')).filter(
      (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden" && !element.closest("[inert]"),
    );
    controls.forEach((element, index) => (element.dataset.kb = String(index)));
    (document.activeElement as HTMLElement | null)?.blur();
    // The page notes what each Tab reaches, so the walk costs one round trip a key instead of two.
    const walk = window as unknown as { __kbReached: string[]; __kbNote?: (event: FocusEvent) => void };
    if (walk.__kbNote) document.removeEventListener("focusin", walk.__kbNote);
    walk.__kbReached = [];
    walk.__kbNote = (event) => {
      const mark = (event.target as HTMLElement | null)?.dataset?.kb;
      if (mark !== undefined) walk.__kbReached.push(mark);
    };
    document.addEventListener("focusin", walk.__kbNote);
    return controls.length;
  });
  for (let step = 0; step < count * 2 + 4; step += 1) await page.keyboard.press("Tab");
  const reached = await page.evaluate(() => (window as unknown as { __kbReached: string[] }).__kbReached);
  // The walk leaves focus where it ended; a focused skip link would lie over the controls the test clicks next.
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  return page.evaluate(
    (reached) =>
      Array.from(document.querySelectorAll<HTMLElement>("[data-kb]"))
        .filter((element) => !reached.includes(element.dataset.kb!))
        .map((element) => element.getAttribute("aria-label") ?? element.textContent ?? element.tagName),
    reached,
  );
}

async function checkScreen() {
  await page.evaluate(() => document.fonts.ready);
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  expect(overflow).toBeLessThanOrEqual(0);
  expect(await unreachable()).toEqual([]);
  expect(errors).toEqual([]);
}

const widths = [850, 1280];
const schemes = ["light", "dark"] as const;
const cases = widths.flatMap((width) => schemes.map((scheme) => ({ width, scheme })));

describe("the sign-in screens", () => {
  it.each(cases)("the first step at $width px, $scheme", async ({ width, scheme }) => {
    await open({ signedOut: "signed_out" }, { width, scheme });
    await page.getByRole("heading", { name: "Your day, kept for you" }).waitFor();
    expect(await page.getByRole("button", { name: "Continue with Google" }).isVisible()).toBe(true);
    await checkScreen();
  });

  it.each(cases)("the e-mail and code forms at $width px, $scheme", async ({ width, scheme }) => {
    await open({ signedOut: "signed_out" }, { width, scheme });
    await page.getByRole("button", { name: "Use an email code instead" }).click();
    await page.getByLabel("Email").waitFor();
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("sign-in-email");
    await checkScreen();
    await page.getByLabel("Email").fill("ada@example.com");
    await page.getByRole("button", { name: "Send code" }).click();
    await page.getByText("We sent a 6-digit code to ada@example.com.").waitFor();
    await checkScreen();
  });

  it.each(cases)("the consent step at $width px, $scheme", async ({ width, scheme }) => {
    await open({ service: { consentNeeded: true } }, { width, scheme });
    await page.getByRole("heading", { name: "QUV understands what you say with AI" }).waitFor();
    await checkScreen();
  });

  it("the e-mail form offers Google again, and the step reads down its middle", async () => {
    await open({ signedOut: "signed_out" });
    await page.getByRole("button", { name: "Use an email code instead" }).click();
    await page.getByLabel("Email").waitFor();
    const aligned = await page.evaluate(() =>
      Array.from(document.querySelectorAll<HTMLElement>(".step h1, .step p, .step label")).map((element) => getComputedStyle(element).textAlign),
    );
    expect(new Set(aligned)).toEqual(new Set(["center"]));
    await page.getByRole("button", { name: "Continue with Google instead" }).click();
    await page.getByRole("button", { name: "Continue with Google", exact: true }).waitFor();
    expect(errors).toEqual([]);
  });

  it("signs in with a pasted code, and the pending address survives a reload", async () => {
    await open({ signedOut: "signed_out" });
    await page.getByRole("button", { name: "Use an email code instead" }).click();
    await page.getByLabel("Email").fill("ada@example.com");
    await page.keyboard.press("Enter");
    await page.getByText("We sent a 6-digit code to ada@example.com.").waitFor();
    await page.reload();
    await page.getByText("We sent a 6-digit code to ada@example.com.").waitFor();
    await page.getByLabel("6-digit code").fill("12 34 5");
    expect(await page.getByLabel("6-digit code").inputValue()).toBe("12345");
    await page.getByLabel("6-digit code").fill("000000");
    await page.getByRole("alert").filter({ hasText: "That code didn't work. Check it, or send a new one." }).waitFor();
    await page.getByLabel("6-digit code").fill("123-456");
    await page.locator('[data-placeholder="today"], [data-screen="today"]').waitFor();
    expect(errors).toEqual([]);
  });

  it("the browser flow waits, then says when the link was refused, and gives way to the sign-in step", async () => {
    await open({ signedOut: "signed_out" });
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByRole("heading", { name: "Finish in your browser" }).waitFor();
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("browser-sign-in-title");
    await page.evaluate(() => (window as unknown as { __QUV_FAKE__: { refuseSignIn(): void } }).__QUV_FAKE__.refuseSignIn());
    await page.getByRole("heading", { name: "That sign-in didn't go through" }).waitFor();
    await page.getByRole("dialog").getByRole("button", { name: "Use an email code instead" }).click();
    await page.locator(".host-browser").waitFor({ state: "detached" });
    await page.getByRole("heading", { name: "Your day, kept for you" }).waitFor();
    expect(errors).toEqual([]);
  });
});

describe("the shell", () => {
  it.each(cases)("at $width px, $scheme", async ({ width, scheme }) => {
    await open({ service: {} }, { width, scheme, path: "/" });
    await page.locator('[data-placeholder="today"], [data-screen="today"]').waitFor();
    const wide = width >= 900;
    expect(await page.locator("nav.sidenav").count()).toBe(wide ? 1 : 0);
    expect(await page.locator("nav.rail").count()).toBe(wide ? 0 : 1);
    await checkScreen();
    if (!wide) {
      await page.getByRole("button", { name: "Show the side panel" }).click();
      await page.getByRole("dialog", { name: "Everything in QUV" }).waitFor();
      await checkScreen();
      await page.keyboard.press("Escape");
      await page.getByRole("dialog", { name: "Everything in QUV" }).waitFor({ state: "detached" });
    }
    // A walk through every control of the whole shell, twice at the narrow width: minutes on a loaded machine.
  }, 120_000);

  it("the keys move between places, and the status strip reports a pause that Resume ends", async () => {
    await open({ service: {} }, { width: 1280 });
    await page.locator('[data-placeholder="today"], [data-screen="today"]').waitFor();
    await page.keyboard.press("Control+3");
    await page.locator(".people-list").waitFor();
    await page.keyboard.press("Control+Comma");
    await page.locator('[data-placeholder="settings"], [data-screen="settings"]').waitFor();
    await page.evaluate(() =>
      (window as unknown as { __QUV_FAKE__: { setTracker(state: unknown): void } }).__QUV_FAKE__.setTracker({ state: "paused", paused_until_ms: null }),
    );
    const strip = page.locator(".host-status");
    await strip.getByText("Until you resume").waitFor();
    await strip.getByRole("button", { name: "Resume" }).click();
    await strip.waitFor({ state: "detached" });
    const calls = await page.evaluate(() => (window as unknown as { __QUV_FAKE__: { calls: { cmd: string }[] } }).__QUV_FAKE__.calls.map((call) => call.cmd));
    expect(calls.filter((cmd) => cmd === "tracking_resume")).toHaveLength(1);
    expect(errors).toEqual([]);
  });
});

describe("the status strip while QUV cannot be reached", () => {
  it.each(cases)("covers none of the navigation's controls, the now bar's or a notice's at $width px, $scheme", async ({ width, scheme }) => {
    await open({ service: {} }, { width, scheme });
    await page.locator('[data-placeholder="today"], [data-screen="today"]').waitFor();
    // Away from Today, where the narrow window shows the now bar; then the live connection goes down, and after
    // eight seconds of it the strip says so.
    const emit = (event: string, payload: unknown) =>
      page.evaluate(([event, payload]) => (window as unknown as { __QUV_FAKE__: { emit(e: unknown, p: unknown): void } }).__QUV_FAKE__.emit(event, payload), [event, payload] as const);
    await emit("navigate", { path: "/settings" });
    await page.locator('[data-screen="settings"]').first().waitFor();
    await emit("live://state", { state: "waiting", resync: false });
    await page.locator(".host-status").getByText("Reconnecting…").waitFor({ timeout: 30_000 });
    // A notice that comes meanwhile is read beside it, neither over the other.
    await page.evaluate(() => document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true, bubbles: true })));
    const notice = width >= 900;
    if (notice) await page.locator(".toast").getByText("Nothing to undo").waitFor();
    // The strip and the toast have come to rest (their entrance moves them).
    await page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => {}))));
    const covered = await page.evaluate(() => {
      const box = document.querySelector(".host-status")!.getBoundingClientRect();
      const over = (element: Element) => {
        const other = element.getBoundingClientRect();
        return other.width > 0 && other.left < box.right && box.left < other.right && other.top < box.bottom && box.top < other.bottom;
      };
      return Array.from(document.querySelectorAll("nav a, nav button, .nowbar a, .nowbar button, .toast"))
        .filter(over)
        .map((element) => element.getAttribute("aria-label") ?? element.textContent);
    });
    await page.screenshot({ path: path.join(shotsDir, `status-strip-reconnecting-${width}-${scheme}.png`) });
    expect(covered).toEqual([]);
    expect(errors).toEqual([]);
  }, 60_000);
});
