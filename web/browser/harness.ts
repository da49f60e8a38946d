// Serves the built page on the loopback address as the desktop's asset scheme does (every route answers the page)
// and drives Debian's Chromium against it.
import { mkdirSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, inject } from "vitest";
import { SEEDED_NOW } from "../src/testing/seeded-day.ts";
import { bindStandIn, relayLive, startStandIn, type DeskSession, type LiveRelay, type StandIn } from "./stand-in.ts";

const contentTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
};

/** The policy the desktop's asset scheme sends with the page (framework/README.md, page security). */
export const pagePolicy = [
  "default-src 'self' customprotocol: asset:",
  "connect-src 'none'",
  "img-src 'self' asset: blob: data:",
  "style-src 'self' 'unsafe-inline'",
  "script-src 'self'",
].join("; ");

export async function servePage(root: string): Promise<{ url: string; close: () => Promise<void> }> {
  const server: Server = createServer(async (request, response) => {
    const pathname = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    const asset = path.join(root, path.normalize(pathname));
    const inside = asset.startsWith(root + path.sep) && path.extname(asset) !== "";
    try {
      const file = inside ? asset : path.join(root, "index.html");
      const body = await readFile(file);
      const headers: Record<string, string> = { "content-type": contentTypes[path.extname(file)] ?? "application/octet-stream" };
      if (file.endsWith(".html")) headers["content-security-policy"] = pagePolicy;
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

export function launchChromium(): Promise<Browser> {
  // launch() gives every run a fresh, temporary profile directory.
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

export interface Scenario {
  label?: string;
  visible?: boolean;
  appInfo?: Record<string, unknown>;
  answers?: Record<string, unknown>;
  failures?: Record<string, unknown>;
  stores?: Record<string, Record<string, unknown>>;
  /** Start signed out, with this reason. */
  signedOut?: string | null;
  /** The fake service behind the request proxy. */
  /** `seed: "day"`: a lived-in working day (src/testing/seeded-day.ts); set the page's clock to SEEDED_NOW. */
  service?: { signedOut?: boolean; consentNeeded?: boolean; seed?: "day" };
  /** The stand-in's session the test signed in (`bindStandIn` of stand-in.ts), in place of the fake service. */
  standIn?: { baseUrl: string; userId: string; deviceId: string };
}

const scenarioKey = "quv-fake-scenario";

/**
 * One page for a whole test file: a new page costs a renderer process, a navigation does not. The fake host is
 * installed before the page's scripts on every navigation, with the scenario the test left in session storage.
 */
export async function preparePage(browser: Browser, origin: string, fakeHostScript: string): Promise<Page> {
  return preparePageIn(await browser.newContext(), origin, fakeHostScript);
}

/** The same in a context of the test's own (a time zone, a clock). */
export async function preparePageIn(context: BrowserContext, origin: string, fakeHostScript: string): Promise<Page> {
  const page = await context.newPage();
  await page.addInitScript((key) => {
    const violations: string[] = [];
    (window as unknown as { __violations: string[] }).__violations = violations;
    document.addEventListener("securitypolicyviolation", (event) => violations.push(`${event.violatedDirective} ${event.blockedURI} ${event.sourceFile}:${event.lineNumber}:${event.columnNumber}`));
    const raw = sessionStorage.getItem(key);
    (window as unknown as { __QUV_FAKE_SCENARIO__: unknown }).__QUV_FAKE_SCENARIO__ = raw ? JSON.parse(raw) : null;
  }, scenarioKey);
  await page.addInitScript({ path: fakeHostScript });
  await page.goto(`${origin}/`);
  return page;
}

/** Collects what the page reports as errors (console errors and uncaught ones) into `errors`, from now on. */
export function collectErrors(page: Page, errors: () => string[]): void {
  page.on("console", (message) => {
    // Chromium asks for a favicon on the first load; the desktop's webview never does.
    if (message.type() === "error" && !message.location().url.endsWith("/favicon.ico")) errors().push(message.text());
  });
  page.on("pageerror", (error) => errors().push(error.message));
}

export interface Visit {
  /** null: an ordinary browser, no desktop bridge. */
  scenario: Scenario | null;
  path?: string;
  colorScheme?: "light" | "dark";
  reducedMotion?: "reduce" | "no-preference";
}

export async function visit(page: Page, origin: string, { scenario, path = "/", colorScheme = "light", reducedMotion = "no-preference" }: Visit): Promise<void> {
  await page.emulateMedia({ colorScheme, reducedMotion });
  // Each visit starts with the scenario's own stores: nothing kept from an earlier visit.
  await page.evaluate(([key, value]) => {
    sessionStorage.clear();
    sessionStorage.setItem(key, value);
  }, [scenarioKey, JSON.stringify(scenario)] as const);
  await page.goto(origin + path);
}

/** Waits for the motion that ends (a sheet sliding in); what runs on for good (a listening meter) is left running. */
export const motionDone = (at: Page) =>
  at.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
        .map((animation) => animation.finished.catch(() => {})),
    ),
  );

/** Where the browser tests write their screenshots, for a person to look at. */
export const shotsDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "build", "screens");

export interface SeededBrowser {
  origin: string;
  page: Page;
  close(): Promise<void>;
}

/** The seeded day a test file's tests share, and what its page reported as errors since a test last emptied `errors`. */
export interface SeededFile {
  readonly page: Page;
  readonly origin: string;
  errors: string[];
}

/**
 * Opens the seeded day before the file's tests (running `setUp` on its page first) and closes it after them, gathering
 * the page's errors meanwhile.
 */
export function seededDayForFile(setUp?: (page: Page) => Promise<unknown>): SeededFile {
  let opened: SeededBrowser | null = null;
  const file = {
    get page() {
      return opened!.page;
    },
    get origin() {
      return opened!.origin;
    },
    errors: [] as string[],
  };
  beforeAll(async () => {
    opened = await openSeededDay(inject("pageDir"), inject("fakeHostScript"));
    await setUp?.(opened.page);
    collectErrors(opened.page, () => file.errors);
  });
  afterAll(() => opened?.close());
  return file;
}

/**
 * Chromium and the built page for a whole test file, with one page in the user's zone on the seeded day's instant, so
 * every run draws the same day; the screenshot folder is made.
 */
export async function openSeededDay(pageDir: string, fakeHostScript: string): Promise<SeededBrowser> {
  mkdirSync(shotsDir, { recursive: true });
  const [browser, server] = await Promise.all([launchChromium(), servePage(pageDir)]);
  const close = async () => {
    await browser.close();
    await server.close();
  };
  try {
    const context = await browser.newContext({ timezoneId: "Asia/Kolkata" });
    await context.clock.setFixedTime(SEEDED_NOW);
    return { origin: server.url, page: await preparePageIn(context, server.url, fakeHostScript), close };
  } catch (error) {
    await close();
    throw error;
  }
}

/** Moves the main window's page to `path`, as the desktop does when it opens the main window at a path. */
export function navigateMain(page: Page, path: string): Promise<void> {
  return page.evaluate((to) => (window as unknown as { __QUV_FAKE__: { emitTo(label: string, event: string, payload: unknown): void } }).__QUV_FAKE__.emitTo("main", "navigate", { path: to }), path);
}

/** The stand-in's account in a main window a test file's tests share, and what its page reported as errors. */
export interface StandInFile {
  readonly page: Page;
  /** Where the built page is served. */
  readonly origin: string;
  readonly service: StandIn;
  readonly desk: DeskSession;
  errors: string[];
}

/**
 * Chromium, the built page and a stand-in whose clock runs from `clockAt` ("HH:MM") of today in its accounts' zone,
 * for a whole test file: one page in a context of that zone whose clock runs on from the stand-in's, signed in as
 * `email`, with the stand-in's live socket handed to it as the desktop hands it to its windows.
 */
export function standInForFile(email: string, clockAt: string): StandInFile {
  // What is open so far: closed after the file's tests whatever of it came.
  const open: Partial<{ browser: Browser; server: { url: string; close: () => Promise<void> }; service: StandIn; desk: DeskSession; relay: LiveRelay; page: Page }> = {};
  const file = {
    get page() {
      return open.page!;
    },
    get origin() {
      return open.server!.url;
    },
    get service() {
      return open.service!;
    },
    get desk() {
      return open.desk!;
    },
    errors: [] as string[],
  };
  beforeAll(async () => {
    [open.browser, open.server, open.service] = await Promise.all([launchChromium(), servePage(inject("pageDir")), startStandIn({ clockAt })]);
    const context = await open.browser.newContext({ timezoneId: open.service.zone });
    await context.clock.install({ time: open.service.now() });
    open.desk = await bindStandIn(context, open.service, email);
    open.relay = await relayLive(context, open.desk);
    open.page = await preparePageIn(context, open.server.url, inject("fakeHostScript"));
    collectErrors(open.page, () => file.errors);
  }, 90_000);
  afterAll(async () => {
    await open.relay?.close();
    await open.browser?.close();
    await open.server?.close();
    await open.service?.stop();
  });
  return file;
}
