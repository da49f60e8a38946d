// The edit outbox on fake timers and a fixed random, over the real client, the desktop's proxy and the fake service.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createServiceStack, type ServiceStack } from "../testing/fake-service/index.ts";
import { v7, voiceLog } from "../testing/fixtures/records.ts";
import { ApiError, NetworkError, RequestValidationError, SignedOutError } from "./errors.ts";
import {
  backoffMs,
  createOutbox,
  REMOVED_RETURNED,
  type EditEntry,
  type EditOutcome,
  type FlushResult,
  type OutboxOptions,
  type OutboxStore,
} from "./outbox.ts";
import { createMemoryOutboxStore } from "./memory-outbox-store.ts";

let stack: ServiceStack;
beforeEach(() => {
  vi.useFakeTimers();
  stack = createServiceStack();
});
afterEach(() => {
  stack.uninstall();
  vi.useRealTimers();
});

const editedAt = "2026-03-02T09:05:00.000Z";
const patch = (title: string, base_version = 1) => ({ op: "block.patch" as const, id: v7(1), body: { base_version, edited_at: editedAt, changes: { title } } });

function outboxOver(extra: Partial<OutboxOptions> = {}) {
  const settled: [EditEntry, EditOutcome][] = [];
  const store = extra.store ?? createMemoryOutboxStore();
  const options: OutboxOptions = {
    store,
    api: stack.api,
    random: () => 0,
    onEditSettled: (entry, outcome) => settled.push([entry, outcome]),
    warn: vi.fn(),
    ...extra,
  };
  return { outbox: createOutbox(options), store, settled, options };
}

async function withBlock() {
  await stack.api.createBlock({ id: v7(1), edited_at: editedAt, start_at: "2026-03-02T09:00:00Z", end_at: "2026-03-02T10:00:00Z", type: "focus" });
}

const serviceDown = { status: 503, json: { error: "unavailable", message: "Down." } };

describe("back-off", () => {
  it.each([
    [0, 0, 2_500],
    [0, 0.999_999, 4_999],
    [1, 0, 5_000],
    [1, 0.999_999, 9_999],
    [5, 0.5, 120_000],
    [6, 0, 150_000],
    [6, 0.999_999, 299_999],
    [-3, 0, 2_500],
    [400, 0, 150_000],
  ])("waits after attempt %i with random %f for %i ms", (attempt, random, wait) => {
    expect(backoffMs(attempt, random)).toBe(wait);
  });
});

describe("flushing edits", () => {
  it("sends queued edits in order with their operation ids", async () => {
    await withBlock();
    const { outbox, settled } = outboxOver();
    await outbox.addEdit(v7(501), patch("First"), 1);
    await outbox.addEdit(v7(502), patch("Second", 2), 2);
    await expect(outbox.flush()).resolves.toEqual({ sent: 2, needsConsent: 0, dropped: 0, failed: 0, error: null });
    expect(stack.service.requestsOf("patchBlock").map((request) => request.opId)).toEqual([v7(501), v7(502)]);
    expect(settled.map(([, outcome]) => outcome.status)).toEqual(["applied", "applied"]);
    expect(stack.service.account().blocks.get(v7(1))?.title).toBe("Second");
  });

  it("settles a refusal and sends the next edit in the same round", async () => {
    await withBlock();
    const { outbox, settled } = outboxOver();
    await outbox.addEdit(v7(501), patch("Stale", 7), 1);
    await outbox.addEdit(v7(502), patch("Fresh", 1), 2);
    await expect(outbox.flush()).resolves.toMatchObject({ sent: 1, dropped: 1, error: null });
    const [refused, applied] = settled;
    expect(refused![1]).toMatchObject({ status: "refused", error: { status: 409, block: { version: 1 } } });
    expect(applied![1]).toMatchObject({ status: "applied", answer: { block: { title: "Fresh" } } });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("keeps a failing edit at the head, the later ones behind it, and retries after the back-off", async () => {
    await withBlock();
    const { outbox, store } = outboxOver();
    stack.service.answer("patchBlock", serviceDown, serviceDown);
    await outbox.addEdit(v7(501), patch("First"), 1);
    await outbox.addEdit(v7(502), patch("Second", 2), 2);
    await expect(outbox.flush()).resolves.toMatchObject({ sent: 0, error: { status: 503 } });
    expect((await store.list("edit", 5)).map((entry) => entry.id)).toEqual([v7(501), v7(502)]);
    // first retry between 2.5 and 5 s (random 0: 2.5 s), the second between 5 and 10 s
    await vi.advanceTimersByTimeAsync(2_499);
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(4_999);
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(stack.service.requestsOf("patchBlock").map((request) => request.status)).toEqual([503, 503, 200, 200]);
    expect(await store.list("edit", 5)).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("waits at least the retry-after the service asks for", async () => {
    await withBlock();
    const { outbox } = outboxOver();
    stack.service.answer("patchBlock", { status: 429, json: { error: "rate_limited", message: "Slow down." }, retryAfter: 60 });
    await outbox.addEdit(v7(501), patch("First"), 1);
    await outbox.flush();
    await vi.advanceTimersByTimeAsync(59_999);
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(2);
  });

  it("collapses flushes asked during a flush into one more round", async () => {
    await withBlock();
    const memory = createMemoryOutboxStore();
    let editLists = 0;
    const counting: OutboxStore = {
      ...memory,
      list: (kind, n) => {
        if (kind === "edit") editLists += 1;
        return memory.list(kind, n);
      },
    };
    const { outbox } = outboxOver({ store: counting });
    stack.service.answer("patchBlock", { delayMs: 1_000, status: 404 });
    await outbox.addEdit(v7(501), patch("First"), 1);
    const first = outbox.flush();
    const second = outbox.flush();
    const third = outbox.flush();
    expect(second).toBe(first);
    expect(third).toBe(first);
    await vi.advanceTimersByTimeAsync(1_000);
    await first;
    // the first round lists the edit, then finds none; the one more round asked during it finds none at once
    expect(editLists).toBe(3);
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(1);
  });

  it("stops retrying when signed out, leaving the queue as it is", async () => {
    await withBlock();
    const onError = vi.fn();
    const { outbox, store } = outboxOver({ onError });
    await outbox.addEdit(v7(501), patch("First"), 1);
    stack.service.signOut();
    const result = await outbox.flush();
    expect(result.error).toBeInstanceOf(SignedOutError);
    expect(onError).toHaveBeenCalledWith(result.error);
    expect(await store.list("edit", 5)).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("schedules nothing after dispose", async () => {
    await withBlock();
    const { outbox } = outboxOver();
    stack.service.answer("patchBlock", serviceDown);
    await outbox.addEdit(v7(501), patch("First"), 1);
    outbox.dispose();
    await expect(outbox.flush()).resolves.toMatchObject({ error: { status: 503 } });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("cancels a scheduled retry on dispose", async () => {
    await withBlock();
    const { outbox } = outboxOver();
    stack.service.answer("patchBlock", serviceDown);
    await outbox.addEdit(v7(501), patch("First"), 1);
    await outbox.flush();
    expect(vi.getTimerCount()).toBe(1);
    outbox.dispose();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ends a step whose store keeps returning a removed entry, instead of looping", async () => {
    await withBlock();
    const memory = createMemoryOutboxStore();
    const stuck: OutboxStore = { put: memory.put, list: memory.list, remove: async () => {} };
    const { outbox } = outboxOver({ store: stuck });
    await outbox.addEdit(v7(501), patch("First"), 1);
    const result = await outbox.flush();
    expect(result).toMatchObject({ sent: 1, error: new Error(REMOVED_RETURNED) });
  });

  it("checks what it is given to keep", async () => {
    const { outbox } = outboxOver();
    await expect(outbox.addEdit("op-1", patch("x"), 1)).rejects.toBeInstanceOf(RequestValidationError);
    await expect(outbox.addEdit(v7(1), { op: "block.teleport", id: v7(1) } as never, 1)).rejects.toBeInstanceOf(RequestValidationError);
    await expect(outbox.addEdit(v7(2), { op: "capture.delete", id: "6f1c2a3b-4d5e-4f60-9a1b-000000000001" }, 1)).rejects.toMatchObject({ paths: ["id"] });
  });
});

describe("the edit outbox's own rules", () => {
  it("empties every queue on clear, and a round already running sends nothing more", async () => {
    await withBlock();
    const { outbox, store } = outboxOver();
    stack.service.answer("patchBlock", { delayMs: 1_000, status: 404 });
    await outbox.addEdit(v7(501), patch("First"), 1);
    await outbox.addEdit(v7(502), patch("Second"), 2);
    await outbox.addTypedLog({ id: v7(503), text: "lunch", logged_at: editedAt, tz: "UTC" });
    const flushing = outbox.flush();
    await vi.advanceTimersByTimeAsync(0);
    await outbox.clear();
    await vi.advanceTimersByTimeAsync(1_000);
    await flushing;
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(1);
    expect([...(await store.list("edit", 9)), ...(await store.list("typed", 9))]).toEqual([]);
  });

  it("settles an edit whose answer can't be read as applied, pulls the changes, warns, and goes on", async () => {
    await withBlock();
    const pull = vi.fn(async () => ({ pages: 1, cursor: "9" }));
    const warn = vi.fn();
    const { outbox, settled } = outboxOver({ changes: { pull }, warn });
    stack.service.answer("patchBlock", { text: '{"block":"?"}', contentType: "application/json" });
    await outbox.addEdit(v7(501), patch("First"), 1);
    await outbox.addEdit(v7(502), patch("Second", 1), 2);
    await expect(outbox.flush()).resolves.toMatchObject({ sent: 2, error: null });
    expect(settled.map(([, outcome]) => outcome)).toEqual([
      { status: "applied", answer: undefined },
      expect.objectContaining({ status: "applied" }),
    ]);
    expect(pull).toHaveBeenCalledOnce();
    expect(warn).toHaveBeenCalledWith("queued edit applied but its answer was unreadable; pulling the changes", { op: "block.patch", paths: ["block", "conflicts", "affected"] });
  });

  it.each([
    ["refused", "Sign-in calls go through the desktop app."],
    ["too_large", "The request is too large."],
    ["bad_request", "A header value is invalid."],
  ])("settles a request the proxy %s as refused, without retrying it", async (kind, message) => {
    const { outbox, settled } = outboxOver();
    stack.host.fail("api_fetch", { kind, message, status: null, code: null });
    await outbox.addEdit(v7(501), patch("First"), 1);
    await expect(outbox.flush()).resolves.toMatchObject({ sent: 0, dropped: 1, error: null });
    const outcome = settled[0]![1] as { status: string; error: NetworkError };
    expect(outcome.status).toBe("refused");
    expect(outcome.error).toMatchObject({ name: "NetworkError", refusal: kind });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("keeps an edit the proxy could not deliver for the back-off", async () => {
    const { outbox, store } = outboxOver();
    stack.host.fail("api_fetch", { kind: "network", message: "The api can't be reached.", status: null, code: null });
    await outbox.addEdit(v7(501), patch("First"), 1);
    await expect(outbox.flush()).resolves.toMatchObject({ error: { name: "NetworkError", refusal: null } });
    expect(await store.list("edit", 1)).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(1);
  });
});

describe("logs and events (builds with a persistent store)", () => {
  const typed = (n: number) => ({ id: v7(n), text: `log ${n}`, logged_at: editedAt, tz: "UTC" });

  it("drops refused logs, keeps failing ones and counts the logs that need consent", async () => {
    const { outbox, store } = outboxOver();
    const dropped = vi.fn();
    const consent = vi.fn();
    const outboxWithCallbacks = createOutbox({ store, api: stack.api, random: () => 0, onDropped: dropped, onNeedsConsent: consent });
    stack.service.answer(
      "createTypedLog",
      { status: 400, json: { error: "too_long", message: "Too long." } },
      serviceDown,
      { status: 202, json: { voice_log: voiceLog({ id: v7(3), status: "needs_consent" }) } },
    );
    for (const n of [1, 2, 3]) await outbox.addTypedLog(typed(n));
    const result: FlushResult = await outboxWithCallbacks.flush();
    expect(result).toMatchObject({ sent: 1, dropped: 1, failed: 1, needsConsent: 1, error: { status: 503 } });
    expect(dropped).toHaveBeenCalledWith(expect.objectContaining({ id: v7(1) }), "too_long");
    expect(consent).toHaveBeenCalledOnce();
    expect((await store.list("typed", 9)).map((entry) => entry.id)).toEqual([v7(2)]);
    outboxWithCallbacks.dispose();
  });

  it("halves an events batch the service finds too large and matches results by position", async () => {
    const { outbox, store } = outboxOver();
    const dropped = vi.fn();
    const events = createOutbox({ store, api: stack.api, onDropped: dropped });
    for (const n of [1, 2, 3]) await outbox.addEvent({ id: v7(n), source: "phone" });
    stack.service.answer(
      "uploadEvents",
      { status: 413, json: { error: "too_large", message: "Too large." } },
      { json: { results: [{ id: null, status: "created" }, { id: v7(2), status: "rejected", error: "too_old" }] } },
      { json: { results: [{ id: v7(3), status: "duplicate" }] } },
    );
    await expect(events.flush()).resolves.toMatchObject({ sent: 2, dropped: 1, error: null });
    expect(stack.service.requestsOf("uploadEvents").map((request) => (request.body as { events: unknown[] }).events.length)).toEqual([3, 2, 1]);
    expect(dropped).toHaveBeenCalledWith(expect.objectContaining({ id: v7(2) }), "too_old");
    expect(await store.list("event", 9)).toEqual([]);
  });

  it("fails an events answer whose results match none of the entries", async () => {
    const { outbox, store } = outboxOver();
    await outbox.addEvent({ id: v7(1) });
    stack.service.answer("uploadEvents", { json: { results: [{ id: v7(9), status: "created" }] } });
    const result = await createOutbox({ store, api: stack.api }).flush();
    expect(result.error).toEqual(new Error("/v1/events answered without usable results"));
    expect(result.error).not.toBeInstanceOf(ApiError);
  });
});

describe("the memory store", () => {
  it("keeps the first of a kind and id in any letter case, lists in put order and removes without case", async () => {
    const store = createMemoryOutboxStore();
    const entry = (id: string, title: string) => ({ kind: "edit" as const, id, edit: { op: "block.undo" as const, id: v7(1) }, madeAt: title.length });
    await store.put(entry(v7(2), "b"));
    await store.put(entry(v7(1), "a"));
    await store.put(entry(v7(2).toUpperCase(), "again"));
    await store.put({ kind: "event", id: v7(2), event: { id: v7(2) } });
    expect((await store.list("edit", 9)).map((kept) => [kept.id, kept.madeAt])).toEqual([
      [v7(2), 1],
      [v7(1), 1],
    ]);
    await store.remove("edit", [v7(2).toUpperCase()]);
    expect((await store.list("edit", 9)).map((kept) => kept.id)).toEqual([v7(1)]);
    expect(await store.list("event", 9)).toHaveLength(1);
  });
});
