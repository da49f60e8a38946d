// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { at, block, v7 } from "../../testing/fixtures/records.ts";
import { NowOpenerContext } from "../contexts.ts";
import { useNowActions } from "../../services/now.ts";
import { NowBar } from "./bar.tsx";
import { CountdownBridge } from "./now-bar.tsx";
import { until, untilFound } from "../../testing/until.ts";

let hidden = false;
Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });

afterEach(() => {
  unmountWithCore();
  vi.useRealTimers();
  hidden = false;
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
    await until(() => expect(text()).toContain("Nothing running"));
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
    await until(() => expect(text()).toContain("Pitch deck"));
  });

  it("shows a running countdown as a pill that flips to the time so far", async () => {
    const stack = await mount("10:20", [block({ id: v7(1), start_at: at("10:00"), end_at: at("10:20"), target_end_at: at("10:30") })]);
    const pill = await untilFound(() => document.querySelector<HTMLButtonElement>(".timer-pill"));
    expect(pill.textContent).toContain("10:00 left");
    expect(pill.getAttribute("aria-label")).toBe("10 minutes left. Tap to see time so far");
    await act(async () => pill.click());
    await until(() => expect(document.querySelector(".timer-pill")!.textContent).toContain("20:00 so far"));
    expect(stack.core.prefs.getState().timerShows).toBe("so_far");
  });
});

describe("the countdown bridge", () => {
  const running = block({ id: v7(1), title: "Pitch deck", start_at: at("10:00"), end_at: at("10:55"), target_end_at: at("10:30") });
  const key = `${v7(1)}|${Date.parse(at("10:30"))}`;

  it("hands the countdown to the desktop once, and takes it back when unmounted", async () => {
    const stack = await mount("10:20", [running]);
    await until(() =>
      expect(countdownCalls(stack).at(-1)).toMatchObject({ key, block_id: v7(1), title: "30 min on Pitch deck is up", body: "3:30 – 4:00 PM, as you said.", keep_going: "Keep going", shows: "left" }),
    );
    const sent = countdownCalls(stack).length;
    // Seconds later the payload is the same text: it is not sent again.
    await act(async () => vi.setSystemTime(Date.parse(at("10:20")) + 2_000));
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 1_100));
    });
    expect(countdownCalls(stack)).toHaveLength(sent);
    unmountWithCore();
    expect(countdownCalls(stack).at(-1)).toBeNull();
  });

  it.each([
    ["more", { target_end_at: at("10:48") }, "15 more, till 4:18 PM."],
    ["keep", { target_end_at: null }, "Still on Pitch deck, counting up."],
  ])("applies a %s answer from the notification", async (answer, changes, toast) => {
    const stack = await mount("10:33", [running]);
    await until(() => expect(countdownCalls(stack).length).toBeGreaterThan(0));
    await act(async () => stack.host.emit("countdown://answer", { key, answer, late: false, shown_at: Date.parse(at("10:30")), at: Date.now() }));
    await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual(changes);
    await until(() => expect(toasts(stack)).toContain(toast));
  });

  it("ends a late countdown at its target", async () => {
    const stack = await mount("10:50", [running]);
    await until(() => expect(countdownCalls(stack).length).toBeGreaterThan(0));
    await act(async () => stack.host.emit("countdown://answer", { key, answer: "done", late: true, shown_at: Date.parse(at("10:50")), at: Date.now() }));
    await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ end_at: at("10:30") });
  });

  it("changes nothing when the target moved since the notification, and a click on it opens Now", async () => {
    const stack = await mount("10:33", [running]);
    await until(() => expect(countdownCalls(stack).length).toBeGreaterThan(0));
    await act(async () => stack.host.emit("countdown://answer", { key: `${v7(1)}|${Date.parse(at("10:15"))}`, answer: "more", late: false, shown_at: 0, at: Date.now() }));
    await until(() => expect(toasts(stack)).toContain("That was already answered. Showing the latest."));
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(0);
    await act(async () => stack.host.emit("countdown://answer", { key, answer: null, late: false, shown_at: 0, at: Date.now() }));
    await until(() => expect(openNow).toHaveBeenCalled());
  });

  it.each([
    ["with a countdown handed to the desktop, takes each change of what runs in", true, 1],
    ["with none, takes nothing in until it is shown", false, 0],
  ])("hidden, %s", async (_what, counting, pulls) => {
    const stack = await mount("10:20", [counting ? running : { ...running, target_end_at: null }]);
    await until(() => expect(stack.service.requestsOf("changes").length).toBeGreaterThan(0));
    if (counting) await until(() => expect(countdownCalls(stack).at(-1)).toMatchObject({ key }));
    await act(async () => {
      hidden = true;
      document.dispatchEvent(new Event("visibilitychange"));
    });
    const before = stack.service.requestsOf("changes").length;
    const account = stack.service.account();
    account.seq = BigInt(await stack.core.changes.cursor()) + 1n;
    stack.host.emit("live://message", { type: "timeline_changed", from: at("10:00"), to: at("10:21"), cursor: account.seq.toString() });
    await until(() => expect(stack.service.requestsOf("changes").length).toBeGreaterThanOrEqual(before + pulls));
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 100));
    });
    expect(stack.service.requestsOf("changes")).toHaveLength(before + pulls);
  });

  it("sends nothing while tracking is paused", async () => {
    const stack = await mount("10:20", [running], ({ service }) => {
      const settings = service.account().settings as { tracking: { paused: boolean; changed_at: string | null } };
      settings.tracking = { paused: true, changed_at: at("10:10") };
    });
    await until(() => expect(text()).toContain("Tracking paused"));
    expect(countdownCalls(stack)).toHaveLength(0);
  });

  it("sends the answer as a block edit, and its undo puts the earlier target back", async () => {
    // Older than anything the service stamps, so the service's answers replace it on the day.
    const stack = await mount("10:33", [{ ...running, change_seq: "0" }]);
    await until(() => expect(countdownCalls(stack).length).toBeGreaterThan(0));
    await act(async () => stack.host.emit("countdown://answer", { key, answer: "more", late: false, shown_at: Date.parse(at("10:30")), at: Date.now() }));
    const toast = await until(() => {
      const found = stack.core.toasts.getState().toasts.find((entry) => entry.text === "15 more, till 4:18 PM.");
      if (!found) throw new Error("no toast yet");
      return found;
    });
    expect(stack.service.requestsOf("patchBlock")[0]!.headers["x-quv-op-id"]).toMatch(/^[0-9a-f-]{36}$/);
    act(() => toast.actions!.find((action) => action.label === "Undo")!.onSelect());
    await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(2));
    expect((stack.service.requestsOf("patchBlock")[1]!.body as { changes: unknown }).changes).toEqual({ target_end_at: at("10:30") });
    await until(() => expect(toasts(stack)).toContain("Undone."));
  });

  it.each([
    ["refused", [{ status: 422, json: { error: "invalid", message: "No." } }], at("10:30"), "Something went wrong. Try again."],
    ["out of reach", [{ drop: true }, { drop: true }, { drop: true }], at("10:48"), "Kept here until you’re back online. Keep QUV open until then."],
  ])("when the answer is %s, the day and the toast say what became of it", async (_name, answers, target, said) => {
    const stack = await mount("10:33", [running], ({ service }) => service.answer("patchBlock", ...(answers as never[])));
    await until(() => expect(countdownCalls(stack).length).toBeGreaterThan(0));
    await act(async () => stack.host.emit("countdown://answer", { key, answer: "more", late: false, shown_at: Date.parse(at("10:30")), at: Date.now() }));
    await until(() => expect(toasts(stack)).toContain(said));
    expect(toasts(stack)).not.toContain("15 more, till 4:18 PM.");
    expect(stack.core.timeline.getState().rows.blocks.get(v7(1).toLowerCase())!.target_end_at).toBe(target);
  });
});

describe("stopping what runs", () => {
  let stop: ReturnType<typeof useNowActions>["stop"] = async () => {};
  function Stopper() {
    stop = useNowActions().stop;
    return null;
  }

  it.each([
    ["taken", [], at("10:20"), [expect.stringMatching(/^Stopped Pitch deck at /)]],
    ["refused", [{ status: 422, json: { error: "invalid", message: "No." } }], at("10:55"), ["Something went wrong. Try again."]],
  ])("when the stop is %s, the block's end and the toasts follow", async (_name, answers, end, said) => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.parse(at("10:20")) });
    const running = block({ id: v7(1), title: "Pitch deck", start_at: at("10:00"), end_at: at("10:55") });
    const stack = await mountWithCore(<Stopper />, { now: () => Date.now() }, ({ service }) => {
      service.account().blocks.set(v7(1).toLowerCase(), running as Block);
      if (answers.length) service.answer("patchBlock", ...(answers as never[]));
    });
    await act(async () => stop(running as Block, "Pitch deck"));
    expect(toasts(stack)).toEqual(said);
    expect(stack.core.timeline.getState().rows.blocks.get(v7(1).toLowerCase())?.end_at ?? end).toBe(end);
  });
});
