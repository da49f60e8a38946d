// A read sent before a write and answered after it carries the state from before the write: taken as it comes, it
// brings a deleted record back or puts an old text over the one just saved. So while a write is on its way, the reads
// of the keys it changes are held: one in flight when the write begins, or one that begins before it settles, is
// cancelled (the cache keeps what it showed, the write's own change included) and is read again once the last write
// holding its key has settled. A write that met no read costs no request.
import { partialMatchKey, type Query, type QueryClient } from "@tanstack/react-query";
import type { QueryKey } from "../lib/query-keys.ts";

type Keys = readonly QueryKey[];

const fetching = (query: Query) => query.state.fetchStatus !== "idle";

class ReadHolds {
  private readonly holds = new Set<{ keys: Keys }>();
  /** The reads cancelled while held, by query hash: read again once no hold covers them. */
  private readonly cancelled = new Map<string, Query>();

  constructor(private readonly client: QueryClient) {
    client.getQueryCache().subscribe((event) => {
      if (event.type !== "updated" || event.action.type !== "fetch" || !this.covers(event.query)) return;
      // The cache tells of a fetch before its request is under way; it can be cancelled once this turn ends.
      const query = event.query;
      queueMicrotask(() => {
        if (fetching(query) && this.covers(query)) this.cancel(query);
      });
    });
  }

  hold(keys: Keys): () => void {
    const hold = { keys };
    this.holds.add(hold);
    for (const query of this.client.getQueryCache().getAll()) if (fetching(query) && this.covers(query)) this.cancel(query);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.holds.delete(hold);
      this.readAgain();
    };
  }

  private covers(query: Query): boolean {
    for (const { keys } of this.holds) if (keys.some((key) => partialMatchKey(query.queryKey, key))) return true;
    return false;
  }

  private cancel(query: Query): void {
    this.cancelled.set(query.queryHash, query);
    void query.cancel({ revert: true });
  }

  private readAgain(): void {
    for (const [hash, query] of this.cancelled) {
      if (this.covers(query)) continue;
      this.cancelled.delete(hash);
      // A query the cache has let go of since is read by whoever asks for it next.
      if (this.client.getQueryCache().get(hash) !== query) continue;
      void this.client.invalidateQueries({ queryKey: query.queryKey, exact: true });
    }
  }
}

const holdsOf = new WeakMap<QueryClient, ReadHolds>();

/**
 * Holds the reads of the queries under `keys` (each a key or a key's beginning) until the function it answers is
 * called; call it once the write has settled and its answer is in the cache. Calling it again does nothing.
 */
export function holdReads(client: QueryClient, keys: Keys): () => void {
  let holds = holdsOf.get(client);
  if (!holds) {
    holds = new ReadHolds(client);
    holdsOf.set(client, holds);
  }
  return holds.hold(keys);
}

/** Runs a write (which puts its answer in the cache itself) with the reads of `keys` held until it settles. */
export async function withReadsHeld<T>(client: QueryClient, keys: Keys, write: () => Promise<T>): Promise<T> {
  const release = holdReads(client, keys);
  try {
    return await write();
  } finally {
    release();
  }
}
