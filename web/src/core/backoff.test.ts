// @vitest-environment jsdom
import { QueryObserver, type QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "./app-core.ts";
import { backedOffPeriod, backoffDelay, failureStreak } from "./backoff.ts";

describe("the back-off", () => {
  it.each([
    [0, 0],
    [1, 15_000],
    [2, 30_000],
    [3, 60_000],
    [4, 120_000],
    [12, 120_000],
  ])("after %i failures in a row waits %i ms", (failures, wait) => {
    expect(backoffDelay(failures)).toBe(wait);
  });
});

describe("a query of the core's cache that keeps failing", () => {
  let client: QueryClient;
  let calls: number;
  let failing: boolean;
  let unsubscribers: (() => void)[];

  beforeEach(() => {
    vi.useFakeTimers({ now: Date.parse("2026-03-02T10:00:00Z") });
    client = createQueryClient();
    calls = 0;
    failing = true;
    unsubscribers = [];
  });
  afterEach(() => {
    for (const stop of unsubscribers) stop();
    client.clear();
    vi.useRealTimers();
  });

  const queryFn = async () => {
    calls += 1;
    if (failing) throw new Error("down");
    return { calls };
  };
  /** A screen mounting over the query: a new observer with a listener, as a component's hook subscribes. */
  const mount = (options: { enabled?: boolean } = {}) => {
    const observer = new QueryObserver(client, { queryKey: ["day"], queryFn, ...options });
    unsubscribers.push(observer.subscribe(() => {}));
    return observer;
  };
  const unmountAll = () => {
    for (const stop of unsubscribers.splice(0)) stop();
  };
  const query = () => client.getQueryCache().find({ queryKey: ["day"] })!;
  const settle = () => vi.advanceTimersByTimeAsync(2_000);

  it("is fetched again by a remount only once its back-off has passed, each time waiting longer", async () => {
    mount();
    await settle();
    // The first fetch and its one retry.
    expect(calls).toBe(2);
    expect(failureStreak(query())).toBe(1);

    // A screen that remounts every second for ten seconds asks nothing more.
    for (let second = 0; second < 10; second++) {
      unmountAll();
      mount();
      await vi.advanceTimersByTimeAsync(1_000);
    }
    expect(calls).toBe(2);

    // Fifteen seconds after the failure a mount may fetch again (with its retry).
    await vi.advanceTimersByTimeAsync(5_000);
    unmountAll();
    mount();
    await settle();
    expect(calls).toBe(4);
    expect(failureStreak(query())).toBe(2);

    // Now the wait is thirty seconds.
    await vi.advanceTimersByTimeAsync(20_000);
    unmountAll();
    mount();
    await settle();
    expect(calls).toBe(4);
    await vi.advanceTimersByTimeAsync(10_000);
    unmountAll();
    mount();
    await settle();
    expect(calls).toBe(6);
  });

  it("is fetched at once when the user asks (Try again), and a success starts the count afresh", async () => {
    const observer = mount();
    await settle();
    expect(calls).toBe(2);
    void observer.refetch();
    await settle();
    expect(calls).toBe(4);
    expect(failureStreak(query())).toBe(2);

    failing = false;
    void observer.refetch();
    await settle();
    expect(calls).toBe(5);
    expect(failureStreak(query())).toBe(0);
    expect(observer.getCurrentResult().data).toEqual({ calls: 5 });

    failing = true;
    void client.invalidateQueries({ queryKey: ["day"] });
    await settle();
    expect(failureStreak(query())).toBe(1);
  });

  it("polled every 5 s, stretches its polls while they fail and keeps its data", async () => {
    failing = false;
    const observer = new QueryObserver(client, { queryKey: ["day"], queryFn, refetchInterval: (query) => backedOffPeriod(query, 5_000) });
    unsubscribers.push(observer.subscribe(() => {}));
    await vi.advanceTimersByTimeAsync(12_000);
    expect(calls).toBe(3);
    failing = true;
    const before = calls;
    await vi.advanceTimersByTimeAsync(60_000);
    // The poll at 15 s and its retry fail; the next waits 15 s, then 30 s: three polls in the minute, not twelve.
    expect(calls - before).toBeLessThanOrEqual(6);
    expect(observer.getCurrentResult().data).toEqual({ calls: 3 });
  });

  it("is not fetched by a mount that is not enabled", async () => {
    mount();
    await settle();
    unmountAll();
    await vi.advanceTimersByTimeAsync(60_000);
    mount({ enabled: false });
    await settle();
    expect(calls).toBe(2);
    mount();
    await settle();
    expect(calls).toBe(4);
  });
});

describe("a poll's interval", () => {
  const state = (status: "success" | "error" | "pending", errorUpdateCount: number) => ({ state: { status, errorUpdateCount, errorUpdatedAt: 0 } }) as never;

  it.each([
    ["a healthy poll keeps its period", state("success", 0), 5_000],
    ["the first failure waits the first step", state("error", 1), 15_000],
    ["the third failure waits a minute", state("error", 3), 60_000],
    ["a long period outlasts the back-off", state("error", 1), 30_000, 30_000],
  ])("%s", (_name, query, expected, period = 5_000) => {
    expect(backedOffPeriod(query, period)).toBe(expected);
  });

  it("stays off when the poll's own rule says so", () => {
    expect(backedOffPeriod(state("error", 4), false)).toBe(false);
  });
});
