// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { at, block, v7 } from "../../testing/fixtures/records.ts";
import { NowOpenerContext } from "../contexts.ts";
import { CountdownBridge, NowBar } from "./now-bar.tsx";

afterEach(() => {
  unmountWithCore();
  vi.useRealTimers();
});

const openNow = vi.fn();
const text = () => document.body.textContent ?? "";

async function mount(now: string, blocks: Record<string, unknown>[], script: (stack: CoreStack) => void = () => {}) {
  vi.useFakeTimers({ toFake: ["Date"], now: Date.parse(at(now)) });
  openNow.mockClear();
  return mountWithCore(
    <NowOpenerContext.Provider value={{ openNow, type: () => {} }}>
      <NowBar />
      <CountdownBridge />
    </NowOpenerContext.Provider>,
    { now: () => Date.now() },
    (stack) => {
      for (const entry of blocks) stack.service.account().blocks.set(String(entry.id).toLowerCase(), entry as Block);
      script(stack);
    },
  );
}

const countdownCalls = (stack: CoreStack) => stack.host.callsOf("countdown_set").map((call) => (call.args as { countdown: unknown }).countdown);
const toasts = (stack: CoreStack) => stack.core.toasts.getState().toasts.map((toast) => toast.text);

describe("the now bar", () => {
  it("says nothing runs, then what a log just said runs", async () => {
    const stack = await mount("10:00", []);
    await vi.waitFor(() => expect(text()).toContain("Nothing running"));
    expect(text()).toContain("Say what you’re doing");
    act(() =>
      stack.core.loggedNow.take(
        {
          id: v7(700),
          status: "applied",
          recorded_at: at("10:00"),
          choice: null,
          parse: { action: "start", start: null, end: null, type: "focus", activity: "Pitch deck", project: null, areas: { main: null }, alternatives: [] },
        } as never,
        Date.now(),
      ),
    );
    await vi.waitFor(() => expect(text()).toContain("Pitch deck"));
  });

  it("shows a running countdown as a pill that flips to the time so far", async () => {
    const stack = await mount("10:20", [block({ id: v7(1), start_at: at("10:00"), end_at: at("10:20"), target_end_at: at("10:30") })]);
    const pill = await vi.waitFor(() => document.querySelector<HTMLButtonElement>(".timer-pill")!);
    expect(pill.textContent).toContain("10:00 left");
    expect(pill.getAttribute("aria-label")).toBe("10 minutes left. Tap to see time so far");
    await act(async () => pill.click());
    await vi.waitFor(() => expect(document.querySelector(".timer-pill")!.textContent).toContain("20:00 so far"));
    expect(stack.core.prefs.getState().timerShows).toBe("so_far");
  });
});

describe("the countdown bridge", () => {
  const running = block({ id: v7(1), title: "Pitch deck", start_at: at("10:00"), end_at: at("10:55"), target_end_at: at("10:30") });
  const key = `${v7(1)}|${Date.parse(at("10:30"))}`;

  it("hands the countdown to the desktop once, and takes it back when unmounted", async () => {
    const stack = await mount("10:20", [running]);
    await vi.waitFor(() =>
      expect(countdownCalls(stack).at(-1)).toMatchObject({ key, block_id: v7(1), title: "30 min on Pitch deck is up", body: "3:30 – 4:00 PM, as you said.", keep_going: "Keep going", shows: "left" }),
    );
    const sent = countdownCalls(stack).length;
    // Seconds later the payload is the same text: it is not sent again.
    await act(async () => vi.setSystemTime(Date.parse(at("10:20")) + 2_000));
    await new Promise((resolve) => setTimeout(resolve, 1_100));
    expect(countdownCalls(stack)).toHaveLength(sent);
    unmountWithCore();
    expect(countdownCalls(stack).at(-1)).toBeNull();
  });

  it.each([
    ["more", { target_end_at: at("10:48") }, "15 more, till 4:18 PM."],
    ["keep", { target_end_at: null }, "Still on Pitch deck, counting up."],
  ])("applies a %s answer from the notification", async (answer, changes, toast) => {
    const stack = await mount("10:33", [running]);
    await vi.waitFor(() => expect(countdownCalls(stack).length).toBeGreaterThan(0));
    stack.host.emit("countdown://answer", { key, answer, late: false, shown_at: Date.parse(at("10:30")), at: Date.now() });
    await vi.waitFor(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual(changes);
    await vi.waitFor(() => expect(toasts(stack)).toContain(toast));
  });

  it("ends a late countdown at its target", async () => {
    const stack = await mount("10:50", [running]);
    await vi.waitFor(() => expect(countdownCalls(stack).length).toBeGreaterThan(0));
    stack.host.emit("countdown://answer", { key, answer: "done", late: true, shown_at: Date.parse(at("10:50")), at: Date.now() });
    await vi.waitFor(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ end_at: at("10:30") });
  });

  it("changes nothing when the target moved since the notification, and a click on it opens Now", async () => {
    const stack = await mount("10:33", [running]);
    await vi.waitFor(() => expect(countdownCalls(stack).length).toBeGreaterThan(0));
    stack.host.emit("countdown://answer", { key: `${v7(1)}|${Date.parse(at("10:15"))}`, answer: "more", late: false, shown_at: 0, at: Date.now() });
    await vi.waitFor(() => expect(toasts(stack)).toContain("That was already answered. Showing the latest."));
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(0);
    stack.host.emit("countdown://answer", { key, answer: null, late: false, shown_at: 0, at: Date.now() });
    await vi.waitFor(() => expect(openNow).toHaveBeenCalled());
  });

  it("sends nothing while tracking is paused", async () => {
    const stack = await mount("10:20", [running], ({ service }) => {
      const settings = service.account().settings as { tracking: { paused: boolean; changed_at: string | null } };
      settings.tracking = { paused: true, changed_at: at("10:10") };
    });
    await vi.waitFor(() => expect(text()).toContain("Tracking paused"));
    expect(countdownCalls(stack)).toHaveLength(0);
  });
});
