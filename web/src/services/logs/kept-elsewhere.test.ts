import { describe, expect, it, vi } from "vitest";
import type { KeyValue, KeyValueChanges } from "../../core/prefs.ts";
import { KEPT_KEY, shareKept } from "./kept-elsewhere.ts";

/** The store every window reads: one file, whose changes each window hears. */
function sharedStore(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const listeners = new Set<(key: string) => void>();
  const kv: KeyValue = {
    get: async (key) => values.get(key) ?? null,
    set: async (key, value) => {
      values.set(key, value);
      for (const listener of listeners) listener(key);
    },
    delete: async (key) => void values.delete(key),
  };
  const changes: KeyValueChanges = (listener) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  };
  return { kv, changes, values };
}

function windowOf(store: ReturnType<typeof sharedStore>, name: string) {
  let total = -1;
  const shared = shareKept(store.kv, store.changes, name, (count) => (total = count));
  return { shared, total: () => total };
}

describe("recordings kept in any window", () => {
  it("are counted by the main window once the quick-log box keeps one, and no more once it is sent", async () => {
    const store = sharedStore();
    const main = windowOf(store, "main");
    const box = windowOf(store, "quick_log");
    box.shared.update(["A1"]);
    await vi.waitFor(() => expect(main.total()).toBe(1));
    main.shared.update(["b2"]);
    await vi.waitFor(() => expect([main.total(), box.total()]).toEqual([2, 2]));
    box.shared.update([]);
    await vi.waitFor(() => expect([main.total(), box.total()]).toEqual([1, 1]));
    expect(JSON.parse(store.values.get(KEPT_KEY)!)).toEqual({ b2: { window: "main" } });
  });

  it("drop what a window's earlier page left named when the window's page starts again, and read nonsense as nothing", async () => {
    const store = sharedStore({ [KEPT_KEY]: JSON.stringify({ a1: { window: "quick_log" }, b2: { window: "main" }, c3: "junk" }) });
    const box = windowOf(store, "quick_log");
    await vi.waitFor(() => expect(box.total()).toBe(1));
    expect(JSON.parse(store.values.get(KEPT_KEY)!)).toEqual({ b2: { window: "main" } });

    const broken = sharedStore({ [KEPT_KEY]: "{not json" });
    const main = windowOf(broken, "main");
    await vi.waitFor(() => expect(main.total()).toBe(0));
  });
});
