// The changes feed: the interface loads a day once and from then on asks only for what changed after its cursor.
// Pulls asked while one runs collapse into one more run; the cursor only moves forward and is compared as text.
import { CLIENT_LIMITS } from "./constants.ts";
import { compareCursors, isCursor } from "./cursor.ts";
import type { ChangesAnswer } from "./schemas/timeline.ts";

/** A small async key-value store for the cursor; the desktop gives an in-memory one. */
export interface CursorStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  delete(key: string): Promise<void>;
}

export interface ChangesFeedOptions {
  /** The service client; only its `changes` is used. */
  api: { changes(query?: { since?: string; limit?: number }): Promise<ChangesAnswer> };
  store: CursorStore;
  /** Given every page, in order, before the cursor moves past it. */
  apply(answer: ChangesAnswer): Promise<void> | void;
  key?: string;
  pageLimit?: number;
  /** A failure of a pull that `notify` started. */
  onError?: (error: unknown) => void;
}

export interface PullResult {
  pages: number;
  cursor: string;
}

export interface ChangesFeed {
  /** Brings the caches up to date. */
  pull(): Promise<PullResult>;
  /** A live message named this cursor: pulls when it is ahead of the stored one. */
  notify(cursor: unknown): void;
  cursor(): Promise<string>;
  /** Takes the cursor of a timeline answer; never a smaller one. */
  adoptCursor(cursor: string): Promise<void>;
  /** Forgets the cursor (sign-out). */
  reset(): Promise<void>;
}

export const STUCK_CURSOR_MESSAGE = "/v1/changes reported more rows but its cursor didn't advance";

export function createChangesFeed(options: ChangesFeedOptions): ChangesFeed {
  const key = options.key ?? CLIENT_LIMITS.CURSOR_KEY;
  const limit = options.pageLimit ?? CLIENT_LIMITS.CHANGES_PAGE_LIMIT;
  let cached: string | null = null;
  let inFlight: Promise<PullResult> | null = null;
  let again = false;

  const current = async (): Promise<string> => {
    if (cached !== null) return cached;
    const stored = await options.store.get(key).catch(() => null);
    cached = isCursor(stored) ? stored : "0";
    return cached;
  };

  const keep = async (cursor: string) => {
    await options.store.set(key, cursor);
    cached = cursor;
  };

  const run = async (): Promise<PullResult> => {
    let since = await current();
    let pages = 0;
    for (;;) {
      const answer = await options.api.changes({ since, limit });
      pages += 1;
      await options.apply(answer);
      const advanced = compareCursors(answer.cursor, since) > 0;
      if (advanced) await keep(answer.cursor);
      if (!answer.has_more) return { pages, cursor: answer.cursor };
      if (!advanced) throw new Error(STUCK_CURSOR_MESSAGE);
      since = answer.cursor;
    }
  };

  const settled = async () => {
    if (inFlight) await inFlight.catch(() => {});
  };

  const pull = (): Promise<PullResult> => {
    if (inFlight) {
      again = true;
      return inFlight;
    }
    inFlight = (async () => {
      try {
        let result: PullResult;
        do {
          again = false;
          result = await run();
        } while (again);
        return result;
      } finally {
        again = false;
        inFlight = null;
      }
    })();
    return inFlight;
  };

  return {
    pull,
    notify(cursor) {
      if (!isCursor(cursor)) return;
      void (async () => {
        if (compareCursors(cursor, await current()) <= 0) return;
        await pull();
      })().catch((error: unknown) => options.onError?.(error));
    },
    cursor: current,
    async adoptCursor(cursor) {
      if (!isCursor(cursor)) throw new TypeError("not a cursor");
      await settled();
      if (compareCursors(cursor, await current()) > 0) await keep(cursor);
    },
    async reset() {
      await settled();
      await options.store.delete(key);
      cached = null;
    },
  };
}

/** The desktop's cursor store: the cursor lives as long as the page. */
export function createMemoryCursorStore(): CursorStore {
  const values = new Map<string, string>();
  return {
    get: async (key) => values.get(key) ?? null,
    set: async (key, value) => void values.set(key, value),
    delete: async (key) => void values.delete(key),
  };
}
