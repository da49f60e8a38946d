// @vitest-environment jsdom
// What a change of the timeline makes the page read again, in the whole app over the demo account: the service moving
// what runs on (it does so every minute) re-reads only the figures of that day that are on screen; a window that
// cannot be seen asks nothing until it is shown, and then catches up at once; any other change still re-reads what
// it reaches.
import type { QueryKey } from "@tanstack/react-query";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Block } from "../client/schemas/timeline.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { addDays, weekStart } from "../lib/time.ts";
import { closeApp, showApp } from "../testing/app-screen.tsx";
import type { CoreStack } from "../testing/core-stack.ts";
import { announcing } from "../testing/fake-service/announce.ts";
import { seedDemo } from "../testing/fake-service/seed/index.ts";
import { nextVersion } from "../testing/fake-service/state.ts";
import { followClock, logsOf } from "../testing/fake-service/voice-logs.ts";
import { registerBuildScreens } from "../testing/screens.ts";
import { until } from "../testing/until.ts";
import { windowOf } from "../testing/window-width.ts";
import { loadScreen } from "./screens.ts";

// A Thursday afternoon of the demo account's week, which has something running.
const START = Date.parse("2026-03-05T15:30:00Z");
const MINUTE_MS = 60_000;

let now = START;
let hidden = false;
Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
const setHidden = (value: boolean) =>
  act(async () => {
    hidden = value;
    document.dispatchEvent(new Event("visibilitychange"));
  });

beforeAll(async () => {
  registerBuildScreens();
  await loadScreen("areas");
}, 60_000);

afterEach(() => {
  closeApp();
  hidden = false;
});

let stack: CoreStack;

/** Waits until nothing is being fetched, a little while on. */
async function quiet(): Promise<void> {
  await until(async () => {
    if (stack.core.queryClient.isFetching() > 0) throw new Error("still fetching");
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 80));
    });
    if (stack.core.queryClient.isFetching() > 0) throw new Error("still fetching");
  }, 20_000);
}

/** Insights' day in the side navigation's desk width, its figures read and the live feed listening. */
async function showInsights(): Promise<{ day: string; zone: string }> {
  now = START;
  windowOf(1280);
  stack = await showApp("/areas/insights", { now: () => now, setUp: ({ service }) => void seedDemo(service) });
  stack.service.livePush = (_user, message) => stack.host.emit("live://message", message);
  await until(() => expect(stack.service.requestsOf("insightsDay").length).toBeGreaterThan(0), 30_000);
  await until(() => expect(stack.host.listenerCount("live://message")).toBeGreaterThan(0));
  await quiet();
  const key = stack.core.queryClient.getQueryCache().findAll({ queryKey: ["insights", "day"] })[0]!.queryKey;
  return { day: String(key[2]), zone: String(key[3]) };
}

/** The service's clock moves on a minute: what runs ends at the new minute, and the service says so. */
function minutePasses(): void {
  now += MINUTE_MS;
  const account = stack.service.account();
  expect(logsOf(account).running.size).toBeGreaterThan(0);
  announcing(stack.service, account, () => followClock(account, now));
}

/** Another device renames the day's first finished block. */
function renamedElsewhere(day: string): void {
  const account = stack.service.account();
  const block = [...account.blocks.values()].find((candidate) => candidate.start_at.startsWith(day) && Date.parse(candidate.end_at) < now - 3_600_000)!;
  announcing(stack.service, account, () => nextVersion(account, account.blocks, { ...block, title: "Renamed elsewhere" } as Block, new Date(now).toISOString()));
}

/** The requests after the `since`th, by method. */
const askedSince = (since: number) => stack.service.requests.slice(since).map((request) => request.name);

/** Figures kept from screens shown earlier: the week of the day, and the day before it. */
function keepFigures(day: string, zone: string): { week: QueryKey; yesterday: QueryKey } {
  const week = queryKeys.timesheet(weekStart(day), zone);
  const yesterday = queryKeys.insightsFigures("day", addDays(day, -1), zone);
  for (const key of [week, yesterday]) stack.core.queryClient.setQueryData([...key], { kept: true });
  return { week, yesterday };
}
const isStale = (key: QueryKey) => stack.core.queryClient.getQueryState(key)?.isInvalidated ?? null;

describe("what a change of the timeline reads again", () => {
  it("moving on what runs re-reads only the figures of that day on screen, and makes the day's others stale", { timeout: 60_000 }, async () => {
    const { day, zone } = await showInsights();
    const { week, yesterday } = keepFigures(day, zone);
    const since = stack.service.requests.length;
    minutePasses();
    await until(() => expect(askedSince(since)).toContain("changes"));
    await quiet();
    // The meetings (the side navigation's live mark) and the calendar are not read again.
    expect(askedSince(since)).toEqual(["changes", "insightsDay"]);
    expect([isStale(week), isStale(yesterday)]).toEqual([true, false]);
  });

  it("another change still re-reads what it reaches, the meetings among them", { timeout: 60_000 }, async () => {
    const { day } = await showInsights();
    const since = stack.service.requests.length;
    renamedElsewhere(day);
    await until(() => expect(askedSince(since)).toContain("changes"));
    await quiet();
    expect(askedSince(since).sort()).toEqual(["changes", "insightsDay", "meetings"]);
  });

  it("a window hidden for longer than a block may sit still catches up on what runs with that day's figures alone", { timeout: 60_000 }, async () => {
    await showInsights();
    await setHidden(true);
    const since = stack.service.requests.length;
    // Each minute's word reaches the page within that minute.
    for (let minute = 0; minute < 5; minute += 1) {
      minutePasses();
      await act(async () => {
        await new Promise((resolve) => setTimeout(resolve, 60));
      });
    }
    expect(askedSince(since)).toEqual([]);
    await setHidden(false);
    await until(() => expect(askedSince(since)).toContain("changes"));
    await quiet();
    expect(askedSince(since)).toEqual(["changes", "insightsDay"]);
  });

  it("a hidden window asks nothing while the time moves on, and catches up once when shown", { timeout: 60_000 }, async () => {
    const { day, zone } = await showInsights();
    const { week } = keepFigures(day, zone);
    await setHidden(true);
    const since = stack.service.requests.length;
    minutePasses();
    minutePasses();
    renamedElsewhere(day);
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 300));
    });
    expect(askedSince(since)).toEqual([]);
    expect(isStale(week)).toBe(false);

    await setHidden(false);
    await until(() => expect(askedSince(since)).toContain("changes"));
    await quiet();
    // One pull for the three changes, and what the rename reaches read once.
    expect(askedSince(since).sort()).toEqual(["changes", "insightsDay", "meetings"]);
    expect(isStale(week)).toBe(true);
    const running = [...stack.core.timeline.getState().rows.blocks.values()].find((block) => block.id.toLowerCase() === [...logsOf(stack.service.account()).running][0]);
    expect(Date.parse(running!.end_at)).toBe(Math.floor(now / MINUTE_MS) * MINUTE_MS);
  });
});
