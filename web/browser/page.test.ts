// The built page in Chromium: outside the desktop, each window kind booting on the fake host, and the look.
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import path from "node:path";
import type { Browser, Page, Route } from "playwright-core";
import meetingFixtures from "../src/host/contract/fixtures/meeting.json";
import { launchChromium, preparePage, servePage, shotsDir, visit, type Visit } from "./harness.ts";

let browser: Browser;
let server: { url: string; close: () => Promise<void> };
let shared: Page;

beforeAll(async () => {
  [browser, server] = await Promise.all([launchChromium(), servePage(inject("pageDir"))]);
  shared = await preparePage(browser, server.url, inject("fakeHostScript"));
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

type Media = Pick<Visit, "colorScheme" | "reducedMotion">;
const open = async (scenario: Visit["scenario"], media: Media = {}, path = "/") => {
  await visit(shared, server.url, { scenario, path, ...media });
  return shared;
};

type HostView = { calls: { cmd: string; args: unknown }[]; size: { width: number; height: number } | null };
const hostState = (page: Page) =>
  page.evaluate(() => {
    const host = (window as unknown as { __QUV_FAKE__: HostView }).__QUV_FAKE__;
    return { calls: host.calls.map(({ cmd, args }) => ({ cmd, args })), size: host.size };
  });
const emitTo = (page: Page, label: string, event: string, payload: unknown = null) =>
  page.evaluate(
    ([label, event, payload]) =>
      (window as unknown as { __QUV_FAKE__: { emitTo(l: unknown, e: unknown, p: unknown): void } }).__QUV_FAKE__.emitTo(label, event, payload),
    [label, event, payload] as const,
  );
const rootMark = (page: Page, name: string) => page.evaluate((name) => document.documentElement.dataset[name] ?? null, name);

describe("outside the desktop", () => {
  it("shows the notice on any route and installs no bridge", async () => {
    const page = await open(null, undefined, "/settings/devices");
    await page.waitForSelector(".host-outside");
    expect(await page.textContent(".host-outside h1")).toBe("QUV runs inside the desktop app");
    expect(await page.textContent(".host-outside p")).toBe(
      "This page is the desktop app's window. Open QUV from the Start menu or the Applications folder.",
    );
    expect(await page.evaluate(() => "__QUV__" in window)).toBe(false);
    const box = await page.locator(".host-outside").boundingBox();
    expect(box!.width).toBeLessThanOrEqual(32 * 16);
  });
});

describe("each window kind boots on the fake host", () => {
  it("main: the app at /today, following navigate", async () => {
    const page = await open({ label: "main" });
    await page.waitForSelector('[data-placeholder="today"], [data-screen="today"]');
    expect(await rootMark(page, "window")).toBe("main");
    expect(await rootMark(page, "os")).toBe("linux");
    await emitTo(page, "main", "navigate", { path: "/settings/devices" });
    await page.waitForSelector('[data-placeholder="settings"], [data-screen="settings"]');
    // Everything the page loaded (scripts, styles, fonts) fits the desktop's security policy.
    await page.evaluate(() => document.fonts.ready);
    expect(await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations)).toEqual([]);
  });

  it.each([
    { label: "quick-log", kind: "quick_log", path: "/quick-log", width: 608, anchor: null },
    { label: "tray", kind: "tray", path: "/tray", width: 388, anchor: "plugin:positioner|move_window_constrained" },
    { label: "capture", kind: "capture", path: "/capture", width: 388, anchor: "capture_place" },
  ])("$label: the screen at $path, the window fitted to it", async ({ label, kind, path, width, anchor }) => {
    const page = await open({ label, visible: true });
    await page.waitForSelector(`[data-placeholder="${path.slice(1)}"], [data-screen="${path.slice(1)}"]`);
    expect(await rootMark(page, "window")).toBe(kind);
    await page.waitForFunction(() => (window as unknown as { __QUV_FAKE__: HostView }).__QUV_FAKE__.size !== null);
    const { size, calls } = await hostState(page);
    expect(size!.width).toBe(width);
    expect(size!.height).toBeGreaterThanOrEqual(120);
    expect(size!.height).toBeLessThanOrEqual(640);
    if (anchor) expect(calls.map((call) => call.cmd)).toContain(anchor);
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(background).toBe("rgba(0, 0, 0, 0)");
  });

  it("meeting: the meeting companion in the corner", async () => {
    const page = await open({ label: "meeting" });
    // The desktop's example state is a Teams call with captions on: the dot, and the window fitted to it.
    await page.waitForSelector('button[aria-label^="QUV meeting capture"]');
    expect(await rootMark(page, "window")).toBe("meeting");
    await page.waitForFunction(() =>
      (window as unknown as { __QUV_FAKE__: HostView }).__QUV_FAKE__.calls.some((call) => call.cmd === "meeting_window_fit"),
    );
    const fit = (await hostState(page)).calls.filter((call) => call.cmd === "meeting_window_fit").at(-1)!.args as {
      fit: { width: number; height: number; visible: boolean };
    };
    expect(fit.fit.visible).toBe(true);
    // The dot is 48 pixels with 16 around it; the label beside it is at most 280 wide.
    expect(fit.fit.height).toBe(80);
    expect(fit.fit.width).toBeGreaterThanOrEqual(80);
    expect(fit.fit.width).toBeLessThanOrEqual(80 + 8 + 280);
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgba(0, 0, 0, 0)");
  });
});

describe("the meeting window's settings", () => {
  it("offers this computer's sources: Teams and Zoom, and no Windows Live Captions on Linux", async () => {
    const page = await open({ label: "meeting" });
    await page.waitForSelector('button[aria-label^="QUV meeting capture"]');
    await emitTo(page, "meeting", "meeting://settings");
    const card = page.getByRole("region", { name: "Meeting capture" });
    await card.waitFor();
    const sources = await card.locator(".mc-switch__words > span:first-child").allTextContents();
    expect(sources).toEqual(["Teams", "Zoom"]);
    expect(await card.textContent()).not.toContain("Live Captions");
    await card.screenshot({ path: path.join(shotsDir, "meeting-settings-linux.png") });
  });
});

describe("the quick-log window's first opening", () => {
  it("draws the box while the app core loads, and a log typed into it then is sent once the screen is there", async () => {
    // The core's code comes only when the test lets it, as on a first opening over a busy machine.
    const core = /\/assets\/app-core-[\w-]+\.js$/;
    const held: Route[] = [];
    await shared.route(core, (route) => void held.push(route));
    const viewport = shared.viewportSize();
    await shared.setViewportSize({ width: 608, height: 360 });
    try {
      const page = await open({ label: "quick-log", visible: true, service: {} });
      await expect.poll(() => held.length).toBeGreaterThan(0);
      const box = page.locator('[data-first-look="true"]');
      await box.locator(".quick-log__meter").waitFor();
      await box.screenshot({ path: path.join(shotsDir, "quick-log-first-look-608.png") });
      await page.keyboard.type("tea");
      await page.keyboard.press("Enter");
      await page.locator('[data-first-look="true"] input[readonly]').waitFor();
      for (const route of held.splice(0)) await route.continue();
    } finally {
      await shared.unroute(core);
      if (viewport) await shared.setViewportSize(viewport);
    }
    await shared.locator('[data-screen="quick-log"]:not([data-first-look]) .quick-log__words').waitFor();
    expect(await shared.textContent(".quick-log__words")).toBe("tea");
  });
});

describe("the quick-log box under the pointer", () => {
  it("a typed log with the pointer resting on the quick phrases holds the box open, and it closes once the pointer leaves the window", async () => {
    const viewport = shared.viewportSize();
    const hides = async () => (await hostState(shared)).calls.filter((call) => call.cmd === "plugin:window|hide").length;
    // The window as high as the box, as the desktop fits it to the height the page asks for.
    const fit = async () => shared.setViewportSize({ width: 608, height: (await hostState(shared)).size!.height });
    try {
      await shared.setViewportSize({ width: 608, height: 400 });
      const page = await open({ label: "quick-log", visible: true, service: {}, answers: { voice_permission: "unavailable" } });
      const phrases = page.locator('[data-screen="quick-log"]:not([data-first-look]) [aria-label="Quick phrases"]');
      await phrases.waitFor();
      await fit();
      const chip = (await phrases.getByRole("button").last().boundingBox())!;
      await page.mouse.move(chip.x + chip.width / 2, chip.y + chip.height / 2);
      await page.keyboard.type("Dinner with family");
      await page.keyboard.press("Enter");
      await page.locator(".quick-log__words").waitFor();
      await expect.poll(() => page.locator('[aria-label="Quick phrases"]').count()).toBe(0);
      await fit();
      // Past the 2.4 s after which an understood log closes the box: the pointer still rests on it.
      await page.waitForTimeout(3_500);
      expect(await hides()).toBe(0);
      expect(await page.locator(".toast").count()).toBe(1);
      await page.screenshot({ path: path.join(shotsDir, "quick-log-logged-held.png") });
      await page.mouse.move(chip.x + chip.width / 2, -20);
      await expect.poll(hides, { timeout: 5_000 }).toBe(1);
    } finally {
      if (viewport) await shared.setViewportSize(viewport);
    }
  });
});

describe("the meeting window's code that loads with a call", () => {
  it("takes a followed call's line, checks it and hands it to the desktop's store, and ends the meeting with the call", async () => {
    const page = await open({ label: "meeting" });
    await page.waitForSelector('button[aria-label^="QUV meeting capture"]');
    const at = await page.evaluate(() => Date.now());
    await emitTo(page, "meeting", "meeting://snapshot", { call: 3, at, origin: "app", entries: [{ speaker: "Ada (you)", text: "Shall we start with the numbers?", slot: "s1" }] });
    await emitTo(page, "meeting", "meeting://state", { ...meetingFixtures.commands.meeting_state.answers[0]!.status, in_call: false });
    await page.waitForFunction(() => (window as unknown as { __QUV_FAKE__: HostView }).__QUV_FAKE__.calls.filter((call) => call.cmd === "meeting_queue").length >= 3);
    type Op = { kind: string; body?: string | null; lines?: { body: string }[] };
    const ops = (await hostState(page)).calls.filter((call) => call.cmd === "meeting_queue").map((call) => (call.args as { op: Op }).op);
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "lines", "meeting"]);
    expect(JSON.parse(ops[1]!.lines![0]!.body)).toMatchObject({ seq: 0, speaker: "Ada", text: "Shall we start with the numbers?" });
    expect(JSON.parse(ops[2]!.body!)).toMatchObject({ source: "desktop", platform: "teams", title: "Weekly sync", ended_at: new Date(at).toISOString() });
    expect(await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations)).toEqual([]);
  });
});

describe("the look", () => {
  // One boot for all cases: the media features and the root's marks change live.
  // The classic look leaves the stylesheet's own tokens in charge, which is what these cases read.
  beforeAll(async () => {
    await open({ label: "main", stores: { "ui-prefs.json": { "quv.prefs.look": "classic" } } });
    await shared.waitForSelector('[data-placeholder="today"], [data-screen="today"]');
  });

  const look = async (media: Required<Media>, marks: { theme?: string; motion?: string }) => {
    await shared.emulateMedia(media);
    return shared.evaluate((marks) => {
      const root = document.documentElement;
      for (const name of ["theme", "motion"] as const) {
        const value = marks[name];
        if (value) root.dataset[name] = value;
        else delete root.dataset[name];
      }
      const toast = document.createElement("div");
      toast.className = "host-status";
      document.body.append(toast);
      const rootStyle = getComputedStyle(root);
      const result = {
        body: getComputedStyle(document.body).backgroundColor,
        scheme: rootStyle.colorScheme,
        fast: rootStyle.getPropertyValue("--quv-duration-fast").trim(),
        press: rootStyle.getPropertyValue("--quv-scale-press").trim(),
        animation: getComputedStyle(toast).animationName,
      };
      toast.remove();
      return result;
    }, marks);
  };

  const light = { body: "rgb(244, 241, 234)", scheme: "light" };
  const dark = { body: "rgb(18, 17, 16)", scheme: "dark" };
  const moving = { fast: ".14s", press: ".98", animation: "quv-toast-enter" };
  const still = { fast: "0s", press: "1", animation: "none" };

  it.each([
    { case: "light system", media: { colorScheme: "light", reducedMotion: "no-preference" }, marks: {}, expected: { ...light, ...moving } },
    { case: "dark system", media: { colorScheme: "dark", reducedMotion: "no-preference" }, marks: {}, expected: { ...dark, ...moving } },
    { case: "dark system, light theme", media: { colorScheme: "dark", reducedMotion: "no-preference" }, marks: { theme: "light" }, expected: { ...light, ...moving } },
    { case: "light system, dark theme", media: { colorScheme: "light", reducedMotion: "no-preference" }, marks: { theme: "dark" }, expected: { ...dark, ...moving } },
    { case: "reduced motion by the system", media: { colorScheme: "light", reducedMotion: "reduce" }, marks: {}, expected: { ...light, ...still } },
    { case: "reduced motion by data-motion", media: { colorScheme: "dark", reducedMotion: "no-preference" }, marks: { motion: "reduce" }, expected: { ...dark, ...still } },
  ] as const)("$case", async ({ media, marks, expected }) => {
    expect(await look(media, marks)).toEqual(expected);
  });

  it("draws Devanagari in Noto Sans Devanagari beside the Latin display face", async () => {
    const result = await shared.evaluate(async () => {
      const title = document.createElement("p");
      title.className = "quv-title";
      title.textContent = "Aaj ka din: आज का दिन";
      document.body.append(title);
      await document.fonts.load(getComputedStyle(title).font, title.textContent ?? "");
      const faces: FontFace[] = [];
      document.fonts.forEach((face) => faces.push(face));
      const loaded = faces.filter((face) => face.status === "loaded").map((face) => face.family.replaceAll('"', ""));
      return { family: getComputedStyle(title).fontFamily, loaded };
    });
    expect(result.family.startsWith('Newsreader, "Noto Sans Devanagari"')).toBe(true);
    expect(result.loaded).toEqual(expect.arrayContaining(["Newsreader", "Noto Sans Devanagari"]));
  });
});
