// @vitest-environment jsdom
// What Today costs while the user does nothing: which components render as the seconds go by.
import { createMemoryHistory, createRootRoute, createRoute, createRouter, Outlet, RouterProvider } from "@tanstack/react-router";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import { NowOpenerContext } from "../../kit/contexts.ts";
import { loadScreen } from "../../shell/screens.ts";
import { clockedTimers } from "../../testing/clocked-timers.ts";
import { at, block, v7 } from "../../testing/fixtures/records.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { countRenders } from "../../testing/render-count.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { until } from "../../testing/until.ts";
import { TodayScreen } from "./index.tsx";

const realSetTimeout = globalThis.setTimeout;

beforeAll(async () => {
  registerBuildScreens();
  // The desk's day is the timeline's module: loaded here, it cannot come in late, inside a tally, on a loaded machine.
  await loadScreen("timeline");
  // The router scrolls to the top on arrival; the test's document has nothing to scroll.
  window.scrollTo = () => {};
}, 30_000);

let hidden = false;
afterEach(() => {
  unmountWithCore();
  hidden = false;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
const setHidden = (value: boolean) =>
  act(async () => {
    hidden = value;
    document.dispatchEvent(new Event("visibilitychange"));
  });

function Routed() {
  const root = createRootRoute({ component: Outlet });
  const today = createRoute({ getParentRoute: () => root, path: "/today", component: TodayScreen });
  const router = createRouter({ routeTree: root.addChildren([today]), history: createMemoryHistory({ initialEntries: ["/today"] }) });
  return <RouterProvider router={router} />;
}

// What a minute going by leaves as it was on the desk: the day's finished pieces and grips, the heading's parts.
const STILL_ON_THE_MINUTE = new Set(["DeskPiece", "EndGrip", "Glyph", "HeaderWeather", "SyncLine", "ConsentBlock"]);

let stack: CoreStack | undefined;

/** Waits until nothing is fetched and nothing renders while the clock stands still: answers that come late on a
 * loaded machine would otherwise render inside a tally and read as the tick's doing. */
async function quiet(): Promise<void> {
  await until(async () => {
    if (stack!.core.queryClient.isFetching() > 0) throw new Error("still fetching");
    const tally = countRenders();
    await act(async () => {
      await new Promise((resolve) => realSetTimeout(resolve, 60));
    });
    tally.stop();
    if (tally.names.length > 0) throw new Error(`still rendering: ${tally.names.join(", ")}`);
  }, 20_000);
}

async function mount(wide: boolean, blocks: Record<string, unknown>[]) {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: wide && query.includes("min-width: 900px"), addEventListener() {}, removeEventListener() {} }));
  // Ten seconds past the minute, so ten more seconds stay inside it.
  const clock = clockedTimers(Date.parse(at("06:30")) + 10_000);
  stack = await mountWithCore(
    <NowOpenerContext.Provider value={{ openNow: () => {}, type: () => {} }}>
      <Routed />
    </NowOpenerContext.Provider>,
    { now: clock.clock.now, platform: { timers: clock.timers, clock: clock.clock } },
    ({ service }) => {
      for (const entry of blocks) service.account().blocks.set(String(entry.id).toLowerCase(), entry as Block);
    },
  );
  // The desk shows its day beside the clock; both are on the screen before anything is counted.
  if (wide) await until(() => expect(document.querySelector('section[aria-label="Day"]')).not.toBeNull());
  return clock;
}

const running = block({ id: v7(1), title: "Deck", start_at: at("06:00"), end_at: at("06:30") });
const countdown = block({ id: v7(2), title: "Deck", start_at: at("06:00"), end_at: at("06:30"), target_end_at: at("07:00") });
const ended = block({ id: v7(3), title: "Deck", start_at: at("05:00"), end_at: at("05:30"), locked_fields: ["end_at"] });

describe("Today left alone", () => {
  it.each([
    ["narrow", false],
    ["desk", true],
  ])("with nothing running renders nothing for ten seconds (%s)", async (_name, wide) => {
    const clock = await mount(wide, [ended]);
    await until(() => expect(document.body.textContent).toContain("Deck"));
    await quiet();
    await clock.advance(2_000);
    const tally = countRenders();
    await clock.advance(10_000);
    tally.stop();
    expect(tally.names).toEqual([]);
  });

  // A clock writes its seconds straight into its text: nothing renders as they go by but the countdown's pill,
  // whose time still renders each second.
  it.each([
    ["narrow, counting up", false, running, ".today__clock", []],
    ["desk, counting up", true, running, ".today__clock", []],
    ["narrow, counting down", false, countdown, ".timer-pill", ["TickingText", "TimerPill"]],
    ["desk, counting down", true, countdown, ".today__clock", []],
  ])("with something running, the clock goes on and nothing else renders (%s)", async (_name, wide, entry, clockSelector, rendering) => {
    const clock = await mount(wide, [entry]);
    const shown = await until(() => {
      const found = document.querySelector(clockSelector);
      if (!found) throw new Error("no clock yet");
      return found;
    });
    await quiet();
    await clock.advance(2_000);
    const before = shown.textContent;
    const seen: string[] = [];
    const tally = countRenders();
    for (let second = 0; second < 10; second++) {
      await clock.advance(1_000);
      seen.push(document.querySelector(clockSelector)?.textContent ?? "");
    }
    tally.stop();
    expect([...new Set(tally.names)].sort()).toEqual(rendering);
    // The clock itself went on, a new text each second.
    expect(new Set([before, ...seen]).size).toBe(11);
  });

  it("on a full desk day, a minute going by draws the now line again but none of the day's pieces or their grips", async () => {
    // Twelve finished blocks through the night and morning, each with its end grip; nothing runs.
    const day = Array.from({ length: 12 }, (_, index) => {
      const hour = `0${Math.floor(index / 2)}`;
      const [from, to] = index % 2 ? ["30", "50"] : ["00", "20"];
      return block({ id: v7(100 + index), title: `Piece ${index}`, start_at: at(`${hour}:${from}`), end_at: at(`${hour}:${to}`), locked_fields: ["end_at"] });
    });
    const clock = await mount(true, day);
    const grips = () => document.querySelectorAll('[data-testid="end-grip"]').length;
    const line = await until(() => {
      const found = document.querySelector('[data-testid="desk-now"]');
      if (!found || !document.body.textContent?.includes("Piece 11") || grips() === 0) throw new Error("the day is not drawn yet");
      return found;
    });
    await quiet();
    const before = line.textContent;
    const drawn = grips();
    const tally = countRenders();
    await clock.advance(60_000);
    tally.stop();
    expect(tally.names).toContain("DeskDay");
    expect(tally.names.filter((name) => STILL_ON_THE_MINUTE.has(name))).toEqual([]);
    expect(document.querySelector('[data-testid="desk-now"]')?.textContent).not.toBe(before);
    expect(grips()).toBe(drawn);
  });

  it("renders nothing while the page is hidden and catches the clock up once it shows again", async () => {
    const clock = await mount(true, [running]);
    const shown = await until(() => {
      const found = document.querySelector(".today__clock");
      if (!found) throw new Error("no clock yet");
      return found;
    });
    await quiet();
    await setHidden(true);
    const before = shown.textContent;
    const tally = countRenders();
    await clock.advance(90_000);
    expect(tally.names).toEqual([]);
    await setHidden(false);
    tally.stop();
    expect(tally.names.length).toBeGreaterThan(0);
    expect(document.querySelector(".today__clock")?.textContent).not.toBe(before);
  });
});
