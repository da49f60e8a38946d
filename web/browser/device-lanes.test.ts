// What this computer did shows in the day: the empty account's day open in the main window, signed in on the
// stand-in over HTTP with its live socket handed to the page as the desktop hands it. The desktop uploads a
// browser's minutes on a site, a stretch away and an editor's minutes; without a reload the Laptop lane draws the
// browser and the editor over their minutes and nothing over the time away. Screenshots go to build/screens/, at
// both sides of the desk width, light and dark.
import path from "node:path";
import type { Locator } from "playwright-core";
import { describe, expect, it } from "vitest";
import { NEW_EMAIL } from "../src/testing/fake-service/seed/index.ts";
import { motionDone, navigateMain, shotsDir, standInForFile, visit } from "./harness.ts";

const MINUTE_MS = 60_000;

// An afternoon, so the minutes the test lays lie well inside today whenever it runs.
const fresh = standInForFile(NEW_EMAIL, "14:30");

type Scheme = "light" | "dark";

/** The day open at today, drawn at this width in this scheme. */
async function openDay(width: number, scheme: Scheme) {
  await fresh.page.setViewportSize({ width, height: 800 });
  const standIn = { baseUrl: fresh.desk.baseUrl, userId: fresh.desk.userId, deviceId: fresh.desk.deviceId };
  const stores = { "ui-prefs.json": { "quv.prefs.look": "classic", "quv.prefs.theme": scheme } };
  await visit(fresh.page, fresh.origin, { scenario: { label: "main", visible: true, standIn, stores }, colorScheme: scheme });
  await fresh.page.locator('[data-screen="today"]').first().waitFor();
  // The main window opens at Today; the desktop moves it to the day, as "See the whole day" does.
  await navigateMain(fresh.page, "/timeline");
}

/** The day's Laptop lane: beside the others on a wide page, chosen with the lane switch on a narrow one. */
async function laptopLane(width: number): Promise<Locator> {
  if (width < 860) await fresh.page.locator(".tl-lane-switch button", { hasText: "Laptop" }).click();
  return fresh.page.locator("section.tl-lane--laptop");
}

/** The names the lane's pieces are read out by ("Chromium, 2:00 – 2:15 PM"). */
const pieceNames = (lane: Locator) => lane.locator("[aria-label]").evaluateAll((nodes) => nodes.map((node) => node.getAttribute("aria-label")!));

/** The desktop's upload of events in its wire form, with its session. */
async function upload(events: { started_at: number; minutes: number; source: string; data: Record<string, unknown> }[]) {
  let n = 0;
  const body = {
    events: events.map((event) => ({
      id: `01890a5d-ac96-7000-8000-${(++n).toString(16).padStart(12, "0")}`,
      started_at: new Date(event.started_at).toISOString(),
      duration_ms: event.minutes * MINUTE_MS,
      source: event.source,
      data: event.data,
    })),
  };
  const response = await fetch(`${fresh.desk.baseUrl}/v1/events`, {
    method: "POST",
    headers: { authorization: `Bearer ${fresh.desk.accessToken()}`, "content-type": "application/json", "x-client-time": String(fresh.service.now()) },
    body: JSON.stringify(body),
  });
  expect(response.status).toBe(200);
}

describe("the Laptop lane of a new account", () => {
  it("draws the browser with its minutes and the editor after it, not the time away, once the desktop uploads them", async () => {
    // A new account is asked first whether its logs may be read; the answer is kept with the account.
    await fresh.page.setViewportSize({ width: 1280, height: 800 });
    await visit(fresh.page, fresh.origin, { scenario: { label: "main", visible: true, standIn: { baseUrl: fresh.desk.baseUrl, userId: fresh.desk.userId, deviceId: fresh.desk.deviceId } } });
    await fresh.page.getByRole("button", { name: "Agree and continue" }).click();
    await openDay(1280, "light");
    const lane = await laptopLane(1280);
    await lane.getByText("Nothing from your laptop yet.").waitFor();

    // As the tracker cuts them: a minute a piece while an app is in front.
    const now = Math.floor(fresh.service.now() / MINUTE_MS) * MINUTE_MS;
    const minutes = (from: number, to: number, data: Record<string, unknown>) =>
      Array.from({ length: to - from }, (_, i) => ({ started_at: now + (from + i) * MINUTE_MS, minutes: 1, source: "desktop_window", data }));
    const browserOn = { app: "chromium", title_keywords: [], domain: "docs.example.org", monitor: 1 };
    await upload([
      ...minutes(-60, -40, browserOn),
      { started_at: now - 40 * MINUTE_MS, minutes: 15, source: "desktop_afk", data: { status: "afk" } },
      ...minutes(-25, -18, browserOn),
      ...minutes(-18, -3, { app: "code", title_keywords: [], domain: null, monitor: 1 }),
    ]);

    // The service's "timeline_changed" reaches the page, which pulls the change: no reload, no polling.
    await lane.locator('[aria-label^="VS Code,"]').waitFor();
    const names = await pieceNames(lane);
    expect(names.filter((name) => name.startsWith("Chromium,"))).toHaveLength(2);
    expect(names.some((name) => name.includes("Switching"))).toBe(false);
    await expect(lane.getByText("Nothing from your laptop yet.").count()).resolves.toBe(0);
    await motionDone(fresh.page);
    await fresh.page.screenshot({ path: path.join(shotsDir, "device-lanes-laptop-1280-light.png") });
    // Two pixels a minute: each piece carries its name.
    await fresh.page.getByRole("button", { name: "Hours" }).click();
    await motionDone(fresh.page);
    await fresh.page.screenshot({ path: path.join(shotsDir, "device-lanes-laptop-1280-light-hours.png") });
  });

  it.each([
    [1280, "dark"],
    [390, "light"],
    [390, "dark"],
  ] as const)("shows the same lane at %i px, %s", async (width, scheme) => {
    await openDay(width, scheme);
    const lane = await laptopLane(width);
    await lane.locator('[aria-label^="VS Code,"]').waitFor();
    expect((await pieceNames(lane)).filter((name) => name.startsWith("Chromium,"))).toHaveLength(2);
    await motionDone(fresh.page);
    await fresh.page.screenshot({ path: path.join(shotsDir, `device-lanes-laptop-${width}-${scheme}.png`) });
  });

  it("reported no errors on the page", () => {
    expect(fresh.errors).toEqual([]);
  });
});
