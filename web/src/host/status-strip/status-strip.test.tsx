// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ConnectionState } from "../adapter/live.ts";
import type { TrackingAdapter, TrackingState } from "../adapter/types.ts";
import { StatusStrip, stripStatus, stripTexts } from "./status-strip.tsx";

const zone = "Asia/Kolkata";
/** 2026-03-02 10:00 in Kolkata. */
const morning = Date.parse("2026-03-02T04:30:00.000Z");
const local = (clock: string, day = "2026-03-02") => Date.parse(`${day}T${clock}:00.000+05:30`);

describe("status", () => {
  const paused = (until: number | null): TrackingState => ({ paused: true, until_ms: until });
  it.each([
    ["a pause until 17:30 today", { tracking: paused(local("17:30")) }, "Tracking paused", "Until 5:30 PM"],
    ["a pause until 09:00 tomorrow", { tracking: paused(local("09:00", "2026-03-03")) }, "Tracking paused", "Until tomorrow"],
    ["an open pause", { tracking: paused(null) }, "Tracking paused", "Until you resume"],
    ["offline", { online: false }, "You're offline", "Tracking goes on and syncs when you're back."],
    ["down for 8 seconds", { downSince: morning - 8_000 }, "Reconnecting…", "Tracking goes on and syncs when QUV answers."],
    ["a pause wins over offline and reconnecting", { tracking: paused(null), online: false, downSince: morning - 60_000 }, "Tracking paused", "Until you resume"],
    ["offline wins over reconnecting", { online: false, downSince: morning - 60_000 }, "You're offline", "Tracking goes on and syncs when you're back."],
  ])("%s", (_name, inputs, title, text) => {
    const status = stripStatus({ tracking: null, online: true, downSince: null, now: morning, ...inputs });
    expect(status).not.toBeNull();
    expect(stripTexts(status!, morning, zone, false)).toEqual({ title, text });
  });

  it.each([
    ["down for 7 seconds", { downSince: morning - 7_000 }],
    ["a pause whose end has passed", { tracking: paused(morning - 1) }],
    ["nothing wrong", {}],
  ])("%s shows nothing", (_name, inputs) => {
    expect(stripStatus({ tracking: null, online: true, downSince: null, now: morning, ...inputs })).toBeNull();
  });

  it("a failed resume says so in place of the time", () => {
    expect(stripTexts({ kind: "paused", until: local("17:30") }, morning, zone, true).text).toBe("Couldn't resume. Try again.");
  });
});

describe("the strip on a controlled clock", () => {
  let root: Root;
  let container: HTMLDivElement;
  let connection: ((state: ConnectionState) => void) | null;
  let trackingListener: ((state: TrackingState) => void) | null;
  let status: TrackingState;
  let resume: () => Promise<void>;

  beforeEach(() => {
    vi.useFakeTimers({ now: morning });
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    connection = null;
    trackingListener = null;
    status = { paused: false, until_ms: null };
    resume = async () => {
      status = { paused: false, until_ms: null };
    };
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
    vi.useRealTimers();
  });

  const tracking = {
    status: async () => status,
    resume: () => resume(),
    subscribe: (listener: (state: TrackingState) => void) => {
      trackingListener = listener;
      return () => {};
    },
  } as unknown as TrackingAdapter;

  const mount = () =>
    act(async () =>
      root.render(
        <StatusStrip
          tracking={tracking}
          timeZone={zone}
          watchConnection={(listener) => {
            connection = listener;
            return () => {};
          }}
        />,
      ),
    );
  const strip = () => container.querySelector<HTMLElement>(".host-status");
  const step = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

  it("reconnecting shows from the eighth second of a drop, and goes after the leaving time when live again", async () => {
    await mount();
    expect(strip()).toBeNull();
    act(() => connection!({ state: "connecting", since: Date.now() }));
    act(() => connection!({ state: "waiting", since: Date.now() + 3_000 }));
    await step(7_000);
    expect(strip()).toBeNull();
    await step(1_000);
    expect(strip()?.dataset.kind).toBe("reconnecting");
    expect(strip()?.textContent).toContain("Reconnecting…");
    act(() => connection!({ state: "live", since: Date.now() }));
    expect(strip()?.dataset.leaving).toBe("true");
    await step(140);
    expect(strip()).toBeNull();
  });

  it("the webview going offline shows at once; a pause shown by the tracker wins and its end is honoured", async () => {
    await mount();
    await act(async () => void window.dispatchEvent(new Event("offline")));
    expect(strip()?.dataset.kind).toBe("offline");
    act(() => trackingListener!({ paused: true, until_ms: Date.now() + 2_000 }));
    expect(strip()?.dataset.kind).toBe("paused");
    expect(strip()?.querySelector(".num")?.textContent).toBe("Until 10:00 AM");
    await step(2_000);
    expect(strip()?.dataset.kind).toBe("offline");
    await act(async () => void window.dispatchEvent(new Event("online")));
    await step(140);
    expect(strip()).toBeNull();
  });

  it("Resume calls only the tracker and shows its answer; a failed resume keeps the strip and says so", async () => {
    status = { paused: true, until_ms: null };
    await mount();
    expect(strip()?.dataset.kind).toBe("paused");
    resume = async () => {
      throw new Error("tracker_unavailable");
    };
    const button = () => strip()!.querySelector("button")!;
    await act(async () => button().click());
    expect(strip()?.textContent).toContain("Couldn't resume. Try again.");
    resume = async () => {
      status = { paused: false, until_ms: null };
    };
    await act(async () => button().click());
    expect(strip()?.dataset.leaving).toBe("true");
  });
});
