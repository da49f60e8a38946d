// Back-off for what the page asks again by itself: a query whose fetches keep failing, a poll whose refreshes keep
// failing and the catch-up after the live connection comes back. A service that fails every call then hears from
// each of them a few times a minute at most, while a healthy service sees no difference: nothing here acts until a
// fetch has failed. What the user asks for ("Try again") is never held back.
import { QueryCache, type Query, type QueryCacheNotifyEvent } from "@tanstack/react-query";

export const BACKOFF = {
  /** Wait after the first failure before the page asks again by itself; it doubles with each further failure. */
  FIRST_MS: 15_000,
  /** The longest wait. */
  MAX_MS: 120_000,
} as const;

/** The wait after `failures` failures in a row: none before the first, then 15 s, 30 s, 60 s, then 2 minutes. */
export function backoffDelay(failures: number): number {
  if (failures <= 0) return 0;
  return Math.min(BACKOFF.MAX_MS, BACKOFF.FIRST_MS * 2 ** (failures - 1));
}

// How many failures a query had counted when it last succeeded; its streak is what it counted since.
const errorsAtSuccess = new WeakMap<Query, number>();

/** The failed fetches of a query since its last success (0 while its last fetch succeeded or none ended yet). */
export function failureStreak(query: Pick<Query, "state">): number {
  const { state } = query;
  if (state.status !== "error") return 0;
  return Math.max(1, state.errorUpdateCount - (errorsAtSuccess.get(query as Query) ?? 0));
}

/** Whether a query that failed may be fetched again by itself at `now` (milliseconds, the query cache's clock). */
export function mayFetchAgain(query: Pick<Query, "state">, now: number): boolean {
  const streak = failureStreak(query);
  return streak === 0 || now - query.state.errorUpdatedAt >= backoffDelay(streak);
}

/**
 * A poll's period for its refetch interval, stretched while its refreshes fail: `period` is the poll's own (or false
 * for no poll), and a failing poll waits at least the back-off of its streak.
 */
export function backedOffPeriod(query: Pick<Query, "state">, period: number | false): number | false {
  if (period === false) return false;
  return Math.max(period, backoffDelay(failureStreak(query)));
}

type Observer = Extract<QueryCacheNotifyEvent, { type: "observerAdded" }>["observer"];

const enabledFor = (observer: Observer, query: Query) => {
  const enabled = observer.options.enabled;
  return (typeof enabled === "function" ? enabled(query) : enabled) !== false;
};

/**
 * The query cache of the core. A screen that mounts over a failed query does not fetch it again at once (the cache's
 * own retry on mount is off); it does once the query's back-off has passed. So a screen that keeps remounting while
 * the service fails cannot turn into a stream of requests.
 */
export function createBackedOffQueryCache(): QueryCache {
  const cache = new QueryCache();
  cache.subscribe((event) => {
    if (event.type === "updated" && event.action.type === "success") {
      errorsAtSuccess.set(event.query, event.query.state.errorUpdateCount);
    } else if (event.type === "observerAdded") {
      const { query, observer } = event;
      const { state } = query;
      if (state.status !== "error" || state.data !== undefined || state.fetchStatus !== "idle") return;
      if (!enabledFor(observer, query) || !mayFetchAgain(query, Date.now())) return;
      void observer.refetch().catch(() => {});
    }
  });
  return cache;
}
