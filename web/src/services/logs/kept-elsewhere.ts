// Recordings kept in any window. A window's logs service holds a recording whose upload failed in its own page; it
// names the recording's id in the store every window reads, so the main window counts a recording kept in the
// quick-log box as waiting, also after the box has hidden.
import type { KeyValue, KeyValueChanges } from "../../core/prefs.ts";

export const KEPT_KEY = "quv.logs.kept";

type Shared = Record<string, { window: string }>;

function parsed(text: string | null): Shared {
  try {
    const value: unknown = JSON.parse(text ?? "{}");
    if (!value || typeof value !== "object" || Array.isArray(value)) return {};
    return Object.fromEntries(
      Object.entries(value).filter((entry): entry is [string, { window: string }] => typeof (entry[1] as { window?: unknown } | null)?.window === "string"),
    );
  } catch {
    return {};
  }
}

export interface KeptElsewhere {
  /** This window's kept recordings changed. */
  update(ids: Iterable<string>): void;
  dispose(): void;
}

/**
 * Shares this window's kept recordings and tells `count` how many are kept in all windows together. A page that
 * starts holds none yet: what an earlier page of the same window left named is dropped then.
 */
export function shareKept(kv: KeyValue, changes: KeyValueChanges | undefined, window: string, count: (total: number) => void): KeptElsewhere {
  let own = new Set<string>();
  let shared: Shared = {};
  let disposed = false;
  const tell = () => {
    if (!disposed) count(new Set([...own, ...Object.keys(shared)]).size);
  };
  const read = async () => {
    shared = parsed(await kv.get(KEPT_KEY));
  };
  // One write at a time, each from what the store holds then: another window's entries are kept as they are.
  let writing = Promise.resolve();
  const write = () => {
    writing = writing
      .then(async () => {
        await read();
        const next: Shared = Object.fromEntries(Object.entries(shared).filter(([, entry]) => entry.window !== window));
        for (const id of own) next[id] = { window };
        const changed = JSON.stringify(next) !== JSON.stringify(shared);
        shared = next;
        if (changed) await kv.set(KEPT_KEY, JSON.stringify(next));
        tell();
      })
      .catch(() => {});
  };
  write();
  const stop = changes?.((key) => {
    if (key === KEPT_KEY) void read().then(tell, () => {});
  });
  return {
    update(ids) {
      own = new Set([...ids].map((id) => id.toLowerCase()));
      tell();
      write();
    },
    dispose() {
      disposed = true;
      stop?.();
    },
  };
}
