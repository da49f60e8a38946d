// @vitest-environment jsdom
// Insights' day beside the side navigation while a block runs: the running block's area shows one figure in both
// places, and both move together with the minute the service announces, also when the day's stretches begin and end
// at odd seconds (a desktop's activity ends a block where the activity ended; a call begins when it began).
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import { clockedTimers } from "../../testing/clocked-timers.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { announcing } from "../../testing/fake-service/announce.ts";
import { nextVersion, stamp } from "../../testing/fake-service/state.ts";
import { followClock, logsOf } from "../../testing/fake-service/voice-logs.ts";
import { block, lifeArea, v7 } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { until } from "../../testing/until.ts";
import { windowOf } from "../../testing/window-width.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

let stack: CoreStack;
afterEach(() => {
  closeApp();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const WORK = v7(500);
const ist = (clock: string) => Date.parse(`2026-03-04T${clock}+05:30`);
const iso = (ms: number) => new Date(ms).toISOString();
const inWork = [{ area_id: WORK, role: "main", reason: null, origin: "manual" }];
// The call ended 50 seconds into its minute; Deck, which runs, began 20 seconds into its own: the work so far is
// 30 seconds past a whole minute when the service last moved Deck's end, and a figure counted to any later
// instant of that minute carries into the next one.
const CALL = block({ id: v7(2), type: "meeting", title: "Standup", start_at: iso(ist("09:00:00")), end_at: iso(ist("09:40:50")), areas: inWork });
// Deck's area is QUV's guess, so it is also in pencil, where its length to now shows.
const guessedWork = [{ area_id: WORK, role: "main", reason: "quv:guess:type", origin: "rule" }];
const DECK = block({ id: v7(1), type: "focus", title: "Deck", start_at: iso(ist("10:00:20")), end_at: iso(ist("10:30:00")), areas: guessedWork });

const sideWork = () =>
  [...document.querySelectorAll("nav.sidenav a.navlink")].find((link) => link.querySelector(".navlink__label")?.textContent === "Work")?.querySelector(".num")?.textContent ?? null;
const insightsWork = () =>
  [...document.querySelectorAll('section[aria-label="By life area"] .figure-bar')].find((row) => row.querySelector(".figure-bar__name")?.textContent?.includes("Work"))?.children[1]
    ?.textContent ?? null;
const pencilLength = () => document.querySelector('[role="dialog"] .insights-stretch p .muted')?.textContent ?? null;
const focusFigure = () => [...document.querySelectorAll(".insights-figure")].find((figure) => figure.textContent?.startsWith("Focus"))?.lastElementChild?.textContent ?? null;

/** Whole minutes of "1 h 05 m" or "1 h 5 m". */
const minutesOf = (text: string | null) => {
  const found = text === null ? null : /^(?:(\d+) h)?\s*(?:(\d+) m)?$/.exec(text.trim());
  return found ? Number(found[1] ?? 0) * 60 + Number(found[2] ?? 0) : null;
};

describe("the running block's minutes on Insights and in the side navigation", { timeout: 60_000 }, () => {
  it("are one figure, and move together at each minute the service announces", async () => {
    windowOf(1280);
    // Opened 45 seconds into 10:30.
    const clock = clockedTimers(ist("10:30:45"));
    stack = await showApp("/areas/insights", {
      now: clock.clock.now,
      timers: clock.timers,
      setUp: ({ service }) => {
        const account = service.account();
        account.user.time_zone = "Asia/Kolkata";
        account.catalogue.set("life_areas", new Map([[WORK.toLowerCase(), lifeArea({ id: WORK, key: "work", name: "Work", is_default: true }) as never]]));
        for (const entry of [CALL, DECK]) account.blocks.set(entry.id.toLowerCase(), stamp(account, entry as never));
        logsOf(account).running.add(DECK.id.toLowerCase());
      },
    });
    stack.service.livePush = (_user, message) => stack.host.emit("live://message", message);
    await until(() => expect(stack.host.listenerCount("live://message")).toBeGreaterThan(0));
    const account = stack.service.account();
    const told = () => ({ side: sideWork(), insights: insightsWork() });
    // Work in both places, and Deck's own minutes on Insights: its focus and its length in pencil.
    const agree = (work: number, deck: number) =>
      until(() => {
        const now = told();
        expect({ side: minutesOf(now.side), insights: minutesOf(now.insights) }).toEqual({ side: work, insights: work });
        expect({ focus: minutesOf(focusFigure()), pencil: minutesOf(pencilLength()) }).toEqual({ focus: deck, pencil: deck });
      });

    const pencilRow = await until(() => {
      const found = [...document.querySelectorAll<HTMLButtonElement>("button.insights-pencil")].find((button) => button.textContent?.startsWith("1 stretch in pencil"));
      expect(found).toBeDefined();
      return found!;
    });
    await act(async () => pencilRow.click());
    // 40 m 50 s of the call and 29 m 40 s of Deck to its end at 10:30.
    await agree(70, 29);

    // Each minute the service moves Deck's end on and says so; the window pulls it in.
    const minutePasses = async () => {
      await clock.advance(60_000 - (Date.now() % 60_000));
      announcing(stack.service, account, () => followClock(account, Date.now()));
    };
    await minutePasses();
    await agree(71, 30);

    // Later in the minute another device changes the day, and the window reads it again: still the same minute.
    await clock.advance(35_000);
    const reads = stack.service.requestsOf("insightsDay").length;
    const call = account.blocks.get(CALL.id.toLowerCase())!;
    announcing(stack.service, account, () => nextVersion(account, account.blocks, { ...call, title: "Standup with Ana" } as Block, iso(Date.now())));
    await until(() => expect(stack.core.timeline.getState().rows.blocks.get(CALL.id.toLowerCase())?.title).toBe("Standup with Ana"));
    await until(() => expect(stack.service.requestsOf("insightsDay").length).toBeGreaterThan(reads));
    await until(() => expect(stack.core.queryClient.isFetching()).toBe(0));
    await agree(71, 30);

    await minutePasses();
    await agree(72, 31);
  });
});
