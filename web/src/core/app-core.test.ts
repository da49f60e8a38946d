// @vitest-environment jsdom
import { QueryObserver } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SignedOutError } from "../client/errors.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { createCoreStack, type CoreStack } from "../testing/core-stack.ts";
import { block, at } from "../testing/fixtures/records.ts";
import type { Block } from "../client/schemas/timeline.ts";
import { accountChangeKeys } from "./app-core.ts";
import { loadDay, changesAhead } from "./day-data.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  stack?.dispose();
  stack = null;
});

const seedQueries = (keys: readonly (readonly string[])[]) => {
  for (const key of keys) stack!.core.queryClient.setQueryData([...key], { seeded: true });
};
const invalidated = (keys: readonly (readonly string[])[]) =>
  keys.filter((key) => stack!.core.queryClient.getQueryState([...key])?.isInvalidated).map((key) => key.join("/"));

const everyAccountKey = [...Object.values(accountChangeKeys).flat(), queryKeys.logs()];

describe("live messages", () => {
  it("start only once a day's cursor was adopted, and only once", async () => {
    stack = createCoreStack();
    const { core, host } = stack;
    core.startLive();
    expect(host.listenerCount("live://message")).toBe(0);
    await loadDay(core, "2026-03-02", "UTC");
    await loadDay(core, "2026-03-01", "UTC");
    await vi.waitFor(() => expect(host.listenerCount("live://message")).toBe(1));
  });

  it("the first hello pulls but invalidates nothing; a resync hello invalidates every account key and the logs", async () => {
    stack = createCoreStack();
    const { core, host, service } = stack;
    seedQueries(everyAccountKey);
    await loadDay(core, "2026-03-02", "UTC");
    await vi.waitFor(() => expect(service.requestsOf("changes")).toHaveLength(1));
    expect(invalidated(everyAccountKey)).toEqual([]);

    host.emit("live://state", { state: "live", resync: true });
    await vi.waitFor(() => expect(service.requestsOf("changes")).toHaveLength(2));
    expect(invalidated(everyAccountKey)).toEqual([
      "catalog",
      "rules",
      "week",
      "insights",
      "settings",
      "me",
      "logs/pending",
      "logs",
    ]);
  });

  it.each([
    ["catalog", ["catalog", "rules", "week", "insights"]],
    ["settings", ["settings"]],
    ["consent", ["me", "logs/pending"]],
  ])("account_changed %s invalidates only its keys", async (what, expected) => {
    stack = createCoreStack();
    const { core, host } = stack;
    seedQueries(everyAccountKey);
    await loadDay(core, "2026-03-02", "UTC");
    await vi.waitFor(() => expect(host.listenerCount("live://message")).toBe(1));
    host.emit("live://message", { type: "account_changed", what });
    await vi.waitFor(() => expect(invalidated(everyAccountKey)).toEqual(expected));
  });

  it("a timeline change pulls from the stored cursor, and listeners hear every message over a copy of their set", async () => {
    stack = createCoreStack();
    const { core, host, service } = stack;
    await loadDay(core, "2026-03-02", "UTC");
    await vi.waitFor(() => expect(service.requestsOf("changes")).toHaveLength(1));
    const heard: string[] = [];
    const stopFirst = core.onLiveMessage((message) => {
      heard.push(`first ${message.type}`);
      stopFirst();
    });
    core.onLiveMessage((message) => heard.push(`second ${message.type}`));
    const account = service.account();
    account.seq += 5n;
    host.emit("live://message", { type: "timeline_changed", from: at("09:00"), to: at("10:00"), cursor: account.seq.toString() });
    host.emit("live://message", { type: "account_changed", what: "settings" });
    await vi.waitFor(() => expect(service.requestsOf("changes")).toHaveLength(2));
    expect(service.requestsOf("changes")[1]!.rawQuery.since).toBe("0");
    expect(heard).toEqual(["first timeline_changed", "second timeline_changed", "second account_changed"]);
  });
});

describe("a live connection that keeps coming back", () => {
  afterEach(() => void vi.useRealTimers());

  it("catches up at most once per back-off step, later hellos folding into one", async () => {
    vi.useFakeTimers({ now: Date.parse(at("10:00")) });
    stack = createCoreStack();
    const { core, host, service } = stack;
    const hellos: number[] = [];
    core.onLiveMessage((message) => {
      if (message.type === "hello") hellos.push(Date.now() - Date.parse(at("10:00")));
    });
    await loadDay(core, "2026-03-02", "UTC");
    await vi.waitFor(() => expect(service.requestsOf("changes")).toHaveLength(1));

    // From now on every pull fails, and the connection says it is back every second.
    service.on("changes", () => ({ status: 503, json: { error: "unavailable", message: "Down." } }));
    for (let second = 1; second <= 40; second++) {
      await vi.advanceTimersByTimeAsync(1_000);
      host.emit("live://state", { state: "live", resync: true });
    }
    await vi.advanceTimersByTimeAsync(1_000);
    // The first hello; the next at once (the pull before it worked); then 15 s and 30 s after each failure.
    expect(hellos.map((ms) => Math.round(ms / 1_000))).toEqual([0, 1, 16]);
    expect(service.requestsOf("changes")).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(hellos.map((ms) => Math.round(ms / 1_000))).toEqual([0, 1, 16, 46]);
    // The connection stays: nothing is left to catch up on.
    await vi.advanceTimersByTimeAsync(300_000);
    expect(service.requestsOf("changes")).toHaveLength(4);
  });
});

describe("sign-out", () => {
  it("empties everything of the account, drops its kept edits and deferred sends, then tells the app", async () => {
    const signedOut: string[] = [];
    stack = createCoreStack({ onSignedOut: (reason) => signedOut.push(reason) });
    const { core, host, service } = stack;
    await core.api.session.load();
    const account = service.account();
    const kept = block({ id: "0190f3a4-5b6c-7001-8000-000000000001", change_seq: "3" }) as unknown as Block;
    account.blocks.set(kept.id, kept);
    account.seq = 3n;
    await loadDay(core, "2026-03-02", "UTC");
    await vi.waitFor(() => expect(host.listenerCount("live://message")).toBe(1));
    core.queryClient.setQueryData(queryKeys.me(), { seeded: true });
    service.answer("undoBlockCreate", { drop: true });
    expect(await core.edits.keep("0190f3a4-5b6c-7001-8000-0000000000aa", { op: "block.undo", id: kept.id })).toBe(true);
    await vi.waitFor(() => expect(core.sync.getState().queuedEdits).toBe(1));
    const removals: string[] = [];
    const waiting = core.deferred.defer(() => removals.push("sent"));

    await core.api.signOut();

    expect(signedOut).toEqual(["signed_out"]);
    expect(core.view.getState().signedOut).toBe("signed_out");
    expect(host.listenerCount("live://message")).toBe(0);
    expect(core.timeline.getState().rows.blocks.size).toBe(0);
    expect(core.queryClient.getQueryCache().getAll()).toEqual([]);
    // The cursor is forgotten once a pull still running has ended.
    await vi.waitFor(async () => expect(await core.changes.cursor()).toBe("0"));
    await vi.waitFor(() => expect(core.sync.getState().queuedEdits).toBe(0));
    waiting.flush();
    expect(removals).toEqual([]);

    // The live feed waits for the next signed-in day's cursor.
    core.startLive();
    expect(host.listenerCount("live://message")).toBe(0);
    service.signIn(account);
    host.emit("session://changed", { state: "signed_in", user_id: account.user.id, device_id: account.deviceId });
    await loadDay(core, "2026-03-02", "UTC");
    await vi.waitFor(() => expect(host.listenerCount("live://message")).toBe(1));
  });

  it("an edit that the outbox can't take is refused, not kept", async () => {
    stack = createCoreStack();
    expect(await stack.core.edits.keep("not-an-id", { op: "block.undo", id: "0190f3a4-5b6c-7001-8000-000000000001" })).toBe(false);
  });
});

describe("sign-in", () => {
  it("asks afresh what failed only because no one was signed in, and leaves a service's failure to its back-off", async () => {
    stack = createCoreStack();
    const { core, host, service } = stack;
    const account = service.account();
    service.signOut();
    await core.api.session.load();
    const areas = new QueryObserver(core.queryClient, {
      queryKey: queryKeys.areas(),
      queryFn: async () => (await core.api.lifeAreas()).life_areas,
      retry: false,
    });
    const stop = areas.subscribe(() => {});
    await vi.waitFor(() => expect(areas.getCurrentResult().error).toBeInstanceOf(SignedOutError));
    const down = ["down"];
    await core.queryClient.prefetchQuery({ queryKey: down, queryFn: () => Promise.reject(new Error("service down")), retry: false });

    service.signIn(account);
    host.emit("session://changed", { state: "signed_in", user_id: account.user.id, device_id: account.deviceId });

    await vi.waitFor(() => expect(areas.getCurrentResult().status).toBe("success"));
    expect(core.queryClient.getQueryState(down)?.status).toBe("error");
    stop();
  });
});

describe("meetings ahead", () => {
  it.each([
    [{ type: "hello" }, true],
    [{ type: "timeline_changed", to: at("12:00") }, true],
    [{ type: "timeline_changed", to: at("10:00") }, false],
    [{ type: "account_changed" }, false],
    [{ type: "voice_parsed" }, false],
  ])("%j at 10:00 refetches: %s", (message, refetch) => {
    expect(changesAhead(message, Date.parse(at("10:00")))).toBe(refetch);
  });
});
