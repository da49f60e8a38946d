// What each window kind's script costs Chromium to load, beside a page that only renders one component with React,
// built by the same toolchain in the same run: the bytes of script the window loads until its first screen is in
// (for the quick-log and tray windows, the screen's first look, read apart, and the screen with the service's first
// answers), and the renderer's CPU parsing and compiling it and evaluating its modules, read from a trace of the load
// (tools/trace-cost.ts). Every load is cold: a new browser context (its own cache and renderer) with the cache off.
// The kinds take turns load by load, so a machine that gets busier part way weighs on all of them alike; each figure
// is the median of LOADS loads (QUV_TRACE_LOADS, 5 unless set). The trace's compile events cost a few microseconds
// each, which weighs on the page and the React-only page alike: read the ratios. The script files each window kind
// fetched before its first screen showed content go to the bundle report's record (FETCHES_FILE), which the next
// build's report shows beside the static graph. A benchmark, run by `make bench` (QUV_WEB_BENCH=1), never by the tests.
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import react from "@vitejs/plugin-react";
import type { Browser, BrowserContext } from "playwright-core";
import { DEMO_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { FETCHES_FILE, type Fetches } from "../tools/bundle-report.ts";
import { median, pageProcess, scriptCost } from "../tools/trace-cost.ts";
import { launchChromium, servePage } from "./harness.ts";
import { buildAsShipped } from "./setup.ts";
import { bindStandIn, startStandIn, type StandIn } from "./stand-in.ts";
import { traced } from "./trace.ts";

const LOADS = Number(process.env.QUV_TRACE_LOADS ?? 5);
const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));

interface Target {
  name: string;
  /** Its row in the bundle report. */
  kind?: string;
  /** The fake desktop's window label; none for the React-only page, which runs without a desktop. */
  label?: string;
  /** What shows once the window's first screen is in. */
  ready: string;
  /** The window's size where it has one of its own: a window's first screen can depend on its width. */
  viewport?: { width: number; height: number };
  /**
   * Script held back until the measure ends: a small window's first look is what it draws while its core loads, so
   * its cost is read with the core held back, and with no answer of the service waited for.
   */
  holdBack?: string;
}

const CORE_CHUNK = "**/assets/app-core-*.js";

const REACT_ONLY: Target = { name: "React only", ready: "#root p" };
const WINDOWS: Target[] = [
  // The main window opens 1100 by 720, where Today draws its desk: its first screen is in once the day's lanes are.
  { name: "main (Today)", kind: "main (Today)", label: "main", ready: '[data-screen="today"] .tl-desk__lane', viewport: { width: 1100, height: 720 } },
  { name: "quick-log look", kind: "quick-log", label: "quick-log", ready: '[data-screen="quick-log"][data-first-look] .quick-log__meter', holdBack: CORE_CHUNK },
  { name: "quick-log", kind: "quick-log+", label: "quick-log", ready: '[data-screen="quick-log"]:not([data-first-look]) .quick-log__meter' },
  { name: "tray look", kind: "tray", label: "tray", ready: '[data-screen="tray"] .tray__placeholder', holdBack: CORE_CHUNK },
  { name: "tray", kind: "tray+", label: "tray", ready: '[data-screen="tray"] .tray__now[data-tint="area"]' },
  { name: "capture", kind: "capture", label: "capture", ready: '[data-screen="capture"] h1, [data-screen="capture"] p' },
  { name: "meeting", kind: "meeting", label: "meeting", ready: 'button[aria-label^="QUV meeting capture"]' },
];

interface Load {
  bytes: number;
  /** The script files fetched by the time the first screen showed content, as the build names them. */
  files: string[];
  compileMs: number;
  evaluateMs: number;
}

let browser: Browser;
let service: StandIn;
let app: { url: string; close: () => Promise<void> };
let reactOnly: { url: string; close: () => Promise<void> };
let reactOnlyDir: string;

/** A page that renders one component with React, built as the page is (Vite, the React plugin, for production). */
async function buildReactOnly(): Promise<string> {
  const root = mkdtempSync(path.join(tmpdir(), "quv-react-only-"));
  symlinkSync(path.join(web, "node_modules"), path.join(root, "node_modules"));
  writeFileSync(path.join(root, "index.html"), '<!doctype html><html lang="en"><body><div id="root"></div><script type="module" src="/main.jsx"></script></body></html>');
  writeFileSync(
    path.join(root, "main.jsx"),
    [
      'import { StrictMode } from "react";',
      'import { createRoot } from "react-dom/client";',
      "function Hello() { return <p>Hello</p>; }",
      'createRoot(document.getElementById("root")).render(<StrictMode><Hello /></StrictMode>);',
    ].join("\n"),
  );
  await buildAsShipped({ root, configFile: false, logLevel: "silent", plugins: [react()], base: "/", build: { outDir: path.join(root, "dist"), emptyOutDir: true } });
  return root;
}

beforeAll(async () => {
  reactOnlyDir = await buildReactOnly();
  [browser, app, reactOnly, service] = await Promise.all([launchChromium(), servePage(inject("pageDir")), servePage(path.join(reactOnlyDir, "dist")), startStandIn()]);
}, 120_000);
afterAll(async () => {
  await browser?.close();
  await app?.close();
  await reactOnly?.close();
  await service?.stop();
  if (reactOnlyDir) rmSync(reactOnlyDir, { recursive: true, force: true });
});

/** One cold load of a target in a context of its own, traced until its first screen is in and its requests are answered. */
async function coldLoad(target: Target): Promise<Load> {
  const context: BrowserContext = await browser.newContext({ viewport: target.viewport ?? { width: 1280, height: 800 } });
  try {
    const origin = target.label ? app.url : reactOnly.url;
    let settled = async () => {};
    if (target.label) {
      const desk = await bindStandIn(context, service, DEMO_EMAIL);
      settled = () => desk.settled(20_000);
      // The scenario goes in before the fake desktop reads it, so the window's first load is the measured one.
      const scenario = { label: target.label, visible: true, standIn: { baseUrl: desk.baseUrl, userId: desk.userId, deviceId: desk.deviceId } };
      await context.addInitScript((given) => {
        (window as unknown as { __QUV_FAKE_SCENARIO__: unknown }).__QUV_FAKE_SCENARIO__ = given;
      }, scenario);
      await context.addInitScript({ path: inject("fakeHostScript") });
    }
    const page = await context.newPage();
    if (target.holdBack) await page.route(target.holdBack, () => new Promise<void>(() => {}));
    const scripts: Promise<number>[] = [];
    const fetched: string[] = [];
    let files: string[] = [];
    page.on("response", (response) => {
      if (response.request().resourceType() !== "script" || !response.url().startsWith(`${origin}/`)) return;
      scripts.push(response.body().then((body) => body.length));
      fetched.push(new URL(response.url()).pathname.replace(/^\//, ""));
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    const events = await traced(cdp, async () => {
      await page.goto(`${origin}/`);
      await page.locator(target.ready).first().waitFor({ timeout: 60_000 });
      files = [...fetched];
      if (!target.holdBack) await settled();
    });
    const bytes = (await Promise.all(scripts)).reduce((sum, size) => sum + size, 0);
    return { bytes, files, ...scriptCost(events, pageProcess(events, origin)) };
  } finally {
    await context.close();
  }
}

const ratio = (value: number, reference: number) => `${(value / reference).toFixed(2)}x`;

it("reports the script each window kind loads and what parsing, compiling and evaluating it cost, beside a React-only page", async () => {
  const targets = [REACT_ONLY, ...WINDOWS];
  const loads = new Map<Target, Load[]>(targets.map((target) => [target, []]));
  for (let round = 0; round < LOADS; round++) {
    for (const target of targets) loads.get(target)!.push(await coldLoad(target));
  }
  const figures = new Map(
    targets.map((target) => {
      const runs = loads.get(target)!;
      return [target, { kb: median(runs.map((run) => run.bytes)) / 1024, compile: median(runs.map((run) => run.compileMs)), evaluate: median(runs.map((run) => run.evaluateMs)) }];
    }),
  );
  const reference = figures.get(REACT_ONLY)!;
  const cell = (value: number, referenceValue: number, digits: number) => `${value.toFixed(digits)} (${ratio(value, referenceValue)})`.padStart(20);
  const lines = [
    `script per window kind, median of ${LOADS} cold loads (cache off), CPU from a Chromium trace; in brackets the ratio to the React-only page of the same run`,
    `${"window".padEnd(14)}${"script KB".padStart(20)}${"parse+compile ms".padStart(20)}${"evaluate ms".padStart(20)}`,
    ...targets.map((target) => {
      const row = figures.get(target)!;
      return `${target.name.padEnd(14)}${cell(row.kb, reference.kb, 1)}${cell(row.compile, reference.compile, 1)}${cell(row.evaluate, reference.evaluate, 1)}`;
    }),
  ];
  console.log(lines.join("\n"));
  const fetches: Fetches = Object.fromEntries(targets.filter((target) => target.kind).map((target) => [target.kind, loads.get(target)!.at(-1)!.files]));
  mkdirSync(path.dirname(FETCHES_FILE), { recursive: true });
  writeFileSync(FETCHES_FILE, `${JSON.stringify(fetches, null, 2)}\n`);
  for (const runs of loads.values()) expect(runs.every((run) => run.bytes > 0 && run.compileMs > 0)).toBe(true);
}, 1_800_000);
