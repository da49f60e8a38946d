import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createMemoryOutboxStore } from "../client/memory-outbox-store.ts";
import { createAskOnce, countsToAsk } from "./ask-once.ts";
import { createDeferredSends } from "./deferred.ts";
import { createIssuesStore } from "./issues.ts";
import { createPreferencesStore, type KeyValue } from "./prefs.ts";
import { createSyncStore, syncStatusLine } from "./sync.ts";
import { systemTimers } from "./timers.ts";
import { createToastStore } from "./toasts.ts";
import { block } from "../testing/fixtures/records.ts";
import type { Block } from "../client/schemas/timeline.ts";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const texts = (store: ReturnType<typeof createToastStore>) => store.getState().toasts.map((toast) => toast.text);

describe("toast store", () => {
  it("keeps the three newest; the dropped one never fires its timer", () => {
    const toasts = createToastStore(systemTimers);
    const ids = ["a", "b", "c", "d"].map((text) => toasts.push({ tone: "info", text, durationMs: 1_000 }));
    expect(ids).toEqual(["toast-1", "toast-2", "toast-3", "toast-4"]);
    expect(texts(toasts)).toEqual(["b", "c", "d"]);
    expect(vi.getTimerCount()).toBe(3);
  });

  it.each([
    { how: "the same log id", second: { logId: "log-1" } },
    { how: "replaces naming the shown log", second: { logId: "log-2", replaces: "log-1" } },
  ])("a toast with $how takes the place and id of the shown one", ({ second }) => {
    const toasts = createToastStore(systemTimers);
    toasts.push({ tone: "info", text: "first", durationMs: null });
    const shown = toasts.push({ tone: "info", text: "working", durationMs: null, logId: "log-1", working: true });
    toasts.push({ tone: "info", text: "last", durationMs: null });
    const id = toasts.push({ tone: "success", text: "done", durationMs: 5_000, ...second });
    expect(id).toBe(shown);
    expect(texts(toasts)).toEqual(["first", "done", "last"]);
  });

  it("a toast pushed with an id that is shown replaces it", () => {
    const toasts = createToastStore(systemTimers);
    toasts.push({ id: "undo", tone: "info", text: "one", durationMs: 1_000 });
    toasts.push({ id: "undo", tone: "info", text: "two", durationMs: 1_000 });
    expect(texts(toasts)).toEqual(["two"]);
    expect(vi.getTimerCount()).toBe(1);
  });

  it("a held toast stays; after release it waits its whole duration again", () => {
    const toasts = createToastStore(systemTimers);
    const id = toasts.push({ tone: "info", text: "held", durationMs: 5_000 });
    vi.advanceTimersByTime(4_000);
    toasts.hold(id);
    vi.advanceTimersByTime(60_000);
    expect(texts(toasts)).toEqual(["held"]);
    toasts.release(id);
    vi.advanceTimersByTime(4_999);
    expect(texts(toasts)).toEqual(["held"]);
    vi.advanceTimersByTime(1);
    expect(texts(toasts)).toEqual([]);
  });

  it("a toast without a duration stays until dismissed; release of a dismissed toast arms nothing", () => {
    const toasts = createToastStore(systemTimers);
    const id = toasts.push({ tone: "info", text: "stays", durationMs: null });
    vi.advanceTimersByTime(600_000);
    expect(texts(toasts)).toEqual(["stays"]);
    toasts.dismiss(id);
    toasts.release(id);
    expect(vi.getTimerCount()).toBe(0);
  });
});

function memoryKv(values: Record<string, string> = {}) {
  const map = new Map(Object.entries(values));
  const listeners = new Set<(key: string) => void>();
  const kv: KeyValue & { fail: Set<string>; gate: Promise<void> | null } = {
    fail: new Set(),
    gate: null,
    async get(key) {
      if (kv.gate) await kv.gate;
      if (kv.fail.has(key)) throw new Error("unreadable");
      return map.get(key) ?? null;
    },
    async set(key, value) {
      if (kv.fail.has(key)) throw new Error("unwritable");
      map.set(key, value);
    },
    async delete(key) {
      map.delete(key);
    },
  };
  const changes = (listener: (key: string) => void) => {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  };
  const external = (key: string, value: string) => {
    map.set(key, value);
    for (const listener of listeners) listener(key);
  };
  return { kv, map, changes, external };
}

describe("preferences store", () => {
  it.each<{ stored: Record<string, string>; expected: object }>([
    { stored: {}, expected: { logSound: true, theme: "system", timerShows: "left", timerHintSeen: false, look: "next", weatherSky: false, weatherTag: false } },
    {
      stored: { "quv.prefs.log-sound": "off", "quv.prefs.theme": "evening", "quv.prefs.timer-shows": "so_far", "quv.prefs.timer-hint": "seen", "quv.prefs.look": "classic", "quv.prefs.weather-sky": "on", "quv.prefs.weather-tag": "on" },
      expected: { logSound: false, theme: "evening", timerShows: "so_far", timerHintSeen: true, look: "classic", weatherSky: true, weatherTag: true },
    },
    {
      stored: { "quv.prefs.log-sound": "0", "quv.prefs.theme": "sepia", "quv.prefs.timer-shows": "left ", "quv.prefs.timer-hint": "yes", "quv.prefs.look": "modern", "quv.prefs.weather-sky": "true", "quv.prefs.weather-tag": "ON" },
      expected: { logSound: true, theme: "system", timerShows: "left", timerHintSeen: false, look: "next", weatherSky: false, weatherTag: false },
    },
  ])("reads %j back by each key's rule", async ({ stored, expected }) => {
    const { kv } = memoryKv(stored);
    const prefs = createPreferencesStore(kv);
    expect(prefs.getState().loaded).toBe(false);
    await prefs.ready;
    expect(prefs.getState()).toEqual({ ...expected, loaded: true });
  });

  it("a read failure counts as no value and still settles ready", async () => {
    const { kv } = memoryKv({ "quv.prefs.theme": "dark", "quv.prefs.log-sound": "off" });
    kv.fail.add("quv.prefs.theme");
    const prefs = createPreferencesStore(kv);
    await prefs.ready;
    expect(prefs.getState()).toMatchObject({ loaded: true, theme: "system", logSound: false });
  });

  it("a late first read never overwrites what the user set meanwhile", async () => {
    const { kv, map } = memoryKv({ "quv.prefs.theme": "dark", "quv.prefs.look": "classic" });
    let open!: () => void;
    kv.gate = new Promise((resolve) => (open = resolve));
    const prefs = createPreferencesStore(kv);
    const setting = prefs.setTheme("night");
    expect(prefs.getState().theme).toBe("night");
    open();
    kv.gate = null;
    await Promise.all([prefs.ready, setting]);
    expect(prefs.getState()).toMatchObject({ theme: "night", look: "classic", loaded: true });
    expect(map.get("quv.prefs.theme")).toBe("night");
  });

  it("stores each setter's text; the timer choice marks the hint seen", async () => {
    const { kv, map } = memoryKv();
    const prefs = createPreferencesStore(kv);
    await prefs.ready;
    await prefs.setLogSound(false);
    await prefs.setTimerShows("so_far");
    expect(await prefs.setWeather("tag", true)).toBe(true);
    expect(Object.fromEntries(map)).toEqual({
      "quv.prefs.log-sound": "off",
      "quv.prefs.timer-shows": "so_far",
      "quv.prefs.timer-hint": "seen",
      "quv.prefs.weather-tag": "on",
    });
  });

  it("a failed write rejects (or answers false) and keeps the new value", async () => {
    const { kv } = memoryKv();
    kv.fail.add("quv.prefs.theme");
    kv.fail.add("quv.prefs.look");
    const prefs = createPreferencesStore(kv);
    await prefs.ready;
    await expect(prefs.setTheme("dark")).rejects.toThrow("unwritable");
    expect(await prefs.setLook("classic")).toBe(false);
    expect(prefs.getState()).toMatchObject({ theme: "dark", look: "classic" });
  });

  it("a change reported by another window is read again, unless this page is writing that key", async () => {
    const { kv, changes, external } = memoryKv();
    const prefs = createPreferencesStore(kv, changes);
    await prefs.ready;
    external("quv.prefs.theme", "morning");
    await vi.waitFor(() => expect(prefs.getState().theme).toBe("morning"));

    let release!: () => void;
    const slowSet = kv.set;
    kv.set = async (key, value) => {
      await new Promise<void>((resolve) => (release = resolve));
      return slowSet(key, value);
    };
    const writing = prefs.setTheme("night");
    external("quv.prefs.theme", "dark");
    await Promise.resolve();
    expect(prefs.getState().theme).toBe("night");
    release();
    await writing;
    expect(prefs.getState().theme).toBe("night");
    external("quv.prefs.other", "x");
    expect(prefs.getState().theme).toBe("night");
  });
});

describe("sync store", () => {
  const edit = (n: number) => ({ kind: "edit" as const, id: `00000000-0000-4000-8000-00000000000${n}`, edit: { op: "block.undo", id: "00000000-0000-4000-8000-000000000009" } as never, madeAt: 0 });

  it("counts the edits as they are kept and sent, and the line says so", async () => {
    const inner = createMemoryOutboxStore();
    const sync = createSyncStore({ logs: null, edits: inner, timers: systemTimers });
    const store = sync.watch(inner);
    await store.put(edit(1));
    await vi.waitFor(() => expect(sync.getState().queuedEdits).toBe(1));
    expect(syncStatusLine(sync.getState())).toEqual({ tone: "queued", text: "1 change waiting" });
    await store.put(edit(2));
    await vi.waitFor(() => expect(syncStatusLine(sync.getState())?.text).toBe("2 changes waiting"));
    await store.remove("edit", [edit(1).id, edit(2).id.toUpperCase()]);
    await vi.waitFor(() => expect(sync.getState().queuedEdits).toBe(0));
    expect(syncStatusLine(sync.getState())).toBeNull();
  });

  it.each([
    [{ down: true, queuedLogs: 0, queuedEdits: 0 }, "down", "Reconnecting… Today may be a little behind."],
    [{ down: true, queuedLogs: 1, queuedEdits: 2 }, "down", "Reconnecting… 1 log waiting to send. · 2 changes waiting"],
    [{ down: false, queuedLogs: 99, queuedEdits: 1 }, "queued", "99+ logs waiting to send. · 1 change waiting"],
    [{ down: false, queuedLogs: 4, queuedEdits: 0 }, "queued", "4 logs waiting to send."],
  ])("the line of %j", (state, tone, text) => {
    expect(syncStatusLine({ live: null, ...state })).toEqual({ tone, text });
  });

  it("the live feed counts as down only after the grace time, and live again at once", () => {
    const sync = createSyncStore({ logs: null, edits: createMemoryOutboxStore(), timers: systemTimers });
    sync.setLive("connecting");
    vi.advanceTimersByTime(7_999);
    sync.setLive("waiting");
    expect(sync.getState().down).toBe(false);
    vi.advanceTimersByTime(1);
    expect(sync.getState()).toMatchObject({ down: true, live: "waiting" });
    sync.setLive("live");
    expect(sync.getState().down).toBe(false);
  });
});

describe("ask-once question", () => {
  it("asks each count in turn and runs go after the last yes; a new question answers the old one no", () => {
    const ask = createAskOnce();
    const log: string[] = [];
    ask.askAll(["alcohol", "nicotine"], () => log.push("go"), () => log.push("stop"));
    expect(ask.getState().pending).toBe("alcohol");
    ask.answer(true);
    expect(ask.getState().pending).toBe("nicotine");
    ask.ask("alcohol", () => log.push("go 2"), () => log.push("stop 2"));
    expect(log).toEqual(["stop"]);
    ask.answer(false);
    expect(log).toEqual(["stop", "stop 2"]);
    ask.askAll([], () => log.push("at once"), () => {});
    expect(log.at(-1)).toBe("at once");
  });

  it.each([
    [{ alcohol: true, smoke: false, chew: false }, { alcohol: false, nicotine: false }, ["alcohol"]],
    [{ alcohol: true, smoke: false, chew: true }, { alcohol: true, nicotine: false }, ["nicotine"]],
    [{ alcohol: false, smoke: true, chew: false }, undefined, ["nicotine"]],
    [{ alcohol: true, smoke: true, chew: false }, { alcohol: true, nicotine: true }, []],
  ])("counts switched %j, asked %j: %j", (count, asked, expected) => {
    expect(countsToAsk({ count: { caffeine: false, water: false, ...count }, count_asked: asked })).toEqual(expected);
  });
});

describe("issues store", () => {
  it("a gone block takes its clashes with it", () => {
    const issues = createIssuesStore();
    const gone = block({ id: "0190f3a4-5b6c-7001-8000-000000000001" }) as unknown as Block;
    issues.addClash(gone.id.toUpperCase(), "title", "Theirs", "Mine");
    issues.addClash("0190f3a4-5b6c-7001-8000-000000000002", "type", "meeting", "focus");
    issues.addGone(gone, "quv");
    expect(issues.getState().clashes.map((clash) => clash.field)).toEqual(["type"]);
    expect(issues.getState().gone).toMatchObject([{ key: `${gone.id}:gone`, by: "quv" }]);
    issues.resolve(`${gone.id}:gone`);
    expect(issues.getState().gone).toEqual([]);
  });
});

describe("deferred sends", () => {
  function page() {
    const listeners = new Set<(event: { persisted?: boolean }) => void>();
    return {
      addEventListener: (_type: "pagehide", listener: (event: { persisted?: boolean }) => void) => void listeners.add(listener),
      removeEventListener: (_type: "pagehide", listener: (event: { persisted?: boolean }) => void) => void listeners.delete(listener),
      hide: (persisted: boolean) => listeners.forEach((listener) => listener({ persisted })),
    };
  }

  it("sends once when flushed, never after a cancel, and at once when the page goes away for good", () => {
    const lifecycle = page();
    const deferred = createDeferredSends(lifecycle);
    const sent: string[] = [];
    const first = deferred.defer(() => sent.push("first"));
    const undone = deferred.defer(() => sent.push("undone"));
    deferred.defer(() => sent.push("at quit"));
    first.flush();
    first.flush();
    undone.cancel();
    undone.flush();
    lifecycle.hide(true);
    expect(sent).toEqual(["first"]);
    lifecycle.hide(false);
    expect(sent).toEqual(["first", "at quit"]);
    expect(deferred.waiting).toBe(0);
  });

  it("drops what waits when the account signs out", () => {
    const deferred = createDeferredSends(null);
    const sent: string[] = [];
    const waiting = deferred.defer(() => sent.push("removal"));
    deferred.cancelAll();
    waiting.flush();
    expect(sent).toEqual([]);
  });
});
