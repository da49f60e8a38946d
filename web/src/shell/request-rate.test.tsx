// @vitest-environment jsdom
// What the page asks of a service that fails every call: each screen shows its failure with "Try again", and its
// queries back off instead of asking again and again. Measured over the first minute and the one after it, on fake
// timers, with the clock moving as it does in the window (so every tick and remount of the screens runs).
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { closeApp, showApp } from "../testing/app-screen.tsx";
import { routes } from "../testing/fake-service/routes.ts";
import { registerBuildScreens } from "../testing/screens.ts";
import { loadScreen, type ScreenFolder } from "./screens.ts";
import { windowOf } from "../testing/window-width.ts";

const screens: ScreenFolder[] = ["today", "timeline", "areas", "people"];

beforeAll(async () => {
  registerBuildScreens();
  // Loaded before the clock is faked, so a screen appears inside the first render rather than after a real wait.
  for (const folder of screens) await loadScreen(folder);
  // Compiling four screens' modules takes a while on a loaded machine; the limit is a hang guard.
}, 120_000);

afterEach(() => {
  closeApp();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function runFor(seconds: number) {
  for (let second = 0; second < seconds; second++) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_000);
    });
  }
}

/** Requests per method. */
function perMethod(requests: readonly { name: string }[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const { name } of requests) counts.set(name, (counts.get(name) ?? 0) + 1);
  return counts;
}

const over = (counts: Map<string, number>, bound: number) => [...counts].filter(([, count]) => count > bound);

// The bound, per method of the API (a method may serve a screen's query and the shell's): in the first minute the
// first try and its retry, then at most two more tries with their retries after the back-off (15 s, then 30 s):
// 6 requests. In the minute after, at most one try and its retry (the back-off is one minute, then two): 2.
// Methods that several queries of a screen share (the day and what is ahead both read the timeline; the coming
// days' plans are one query per day) get that bound per query.
const FIRST_MINUTE = 6;
const NEXT_MINUTE = 2;
const queriesOf: Record<string, number> = { timeline: 2, plan: 7 };

describe("against a service that fails every call", () => {
  it.each([
    ["Today", "/today", 850, /Something went wrong\. Try again\./],
    ["Today", "/today", 1280, /Something went wrong\. Try again\./],
    ["Areas", "/areas", 1280, /Your areas didn't load\./],
    ["People", "/people", 1280, /Couldn’t load your people\./],
    ["People", "/people", 850, /Couldn’t load your people\./],
  ])("%s (%s at %i px) shows its failure and backs off", async (_name, path, width, failure) => {
    windowOf(width);
    vi.useFakeTimers({ now: Date.parse("2026-03-02T10:00:00Z") });
    const stack = await showApp(path, {
      now: () => Date.now(),
      setUp: ({ service }) => {
        for (const route of routes) service.on(route.name as never, () => ({ status: 503, json: { error: "unavailable", message: "Down for now." } }));
      },
    });

    await runFor(60);
    const first = perMethod(stack.service.requests);
    const seen = stack.service.requests.length;
    expect(over(first, FIRST_MINUTE).filter(([name, count]) => count > FIRST_MINUTE * (queriesOf[name] ?? 1))).toEqual([]);
    expect(document.body.textContent).toMatch(failure);
    expect([...document.querySelectorAll("button")].some((button) => button.textContent?.trim() === "Try again")).toBe(true);

    await runFor(60);
    const next = perMethod(stack.service.requests.slice(seen));
    expect(over(next, NEXT_MINUTE).filter(([name, count]) => count > NEXT_MINUTE * (queriesOf[name] ?? 1))).toEqual([]);
  });
});
