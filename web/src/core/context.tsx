// How screens reach the core: the provider, and the hooks every screen shares (session, me, time zone, tick, values
// kept in the key-value store).
import { QueryClientProvider, useQuery, type QueryClient } from "@tanstack/react-query";
import { createContext, useContext, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import type { Me } from "../client/schemas/account.ts";
import type { SessionState } from "../client/session.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { resolvedZone } from "../lib/time.ts";
import { TIMING } from "../lib/timing.ts";
import { usePageVisible } from "../lib/visibility.ts";
import type { AppCore } from "./app-core.ts";

const CoreContext = createContext<AppCore | null>(null);

export function AppCoreProvider({ core, children }: { core: AppCore; children?: ReactNode }) {
  return (
    <CoreContext.Provider value={core}>
      <QueryClientProvider client={core.queryClient}>{children}</QueryClientProvider>
    </CoreContext.Provider>
  );
}

export function useAppCore(): AppCore {
  const core = useContext(CoreContext);
  if (!core) throw new Error("useAppCore needs an AppCoreProvider above it");
  return core;
}

/** The session's state, following each change; asks the session to load once on mount. */
export function useSession(): SessionState {
  const { api } = useAppCore();
  const session = api.session;
  const state = useSyncExternalStore(
    (changed) => session.subscribe(changed),
    () => session.state,
  );
  useEffect(() => {
    void session.load().catch(() => {});
  }, [session]);
  return state;
}

export function useMe() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.me(), queryFn: () => api.me(), enabled: signedIn });
}

/** The user's time zone, else the runtime's, else "UTC". */
export function zoneOf(me: Me | undefined): string {
  return me?.user.time_zone || resolvedZone();
}

/** The signed-in user's time zone as last read, for code outside React. */
export function accountZone(queryClient: QueryClient): string {
  return zoneOf(queryClient.getQueryData<Me>(queryKeys.me()));
}

/** The signed-in user's time zone, else the runtime's, else "UTC". */
export function useTimeZone(): string {
  return zoneOf(useMe().data);
}

/** The milliseconds until the next multiple of the period: a full period when now is exactly on one. */
export function untilNextTick(now: number, period: number): number {
  return period - (((now % period) + period) % period);
}

export interface TickOptions {
  /** Off, the time stays where it is and no timer runs (a clock with nothing to count). */
  enabled?: boolean;
  /** The next instant after `now` at which what the caller shows changes by itself, besides the period's steps. */
  next?: (now: number) => number | null;
}

/**
 * The core's time, rendered again at each multiple of the period (so that clocks on screen change together) and at
 * the caller's next instant. While the page is hidden nothing runs; when it shows again, a step missed meanwhile
 * renders at once.
 */
export function useTick(period: number = TIMING.TICK_MS, { enabled = true, next }: TickOptions = {}): number {
  const core = useAppCore();
  const visible = usePageVisible();
  const [now, setNow] = useState(() => core.now());
  const wakeAt = next?.(now) ?? null;
  const running = enabled && visible;
  const shown = useRef(now);
  shown.current = now;
  useEffect(() => {
    if (!running) return;
    const missed = (at: number) => Math.floor(at / period) !== Math.floor(shown.current / period) || (wakeAt !== null && wakeAt <= at);
    if (missed(core.now())) setNow(core.now());
    let handle: unknown;
    const schedule = () => {
      const at = core.now();
      const step = untilNextTick(at, period);
      const wait = wakeAt !== null && wakeAt > at ? Math.min(step, wakeAt - at) : step;
      handle = core.timers.setTimeout(() => {
        setNow(core.now());
        schedule();
      }, wait);
    };
    schedule();
    return () => core.timers.clearTimeout(handle);
  }, [core, period, running, wakeAt]);
  return now;
}

export const kvKey = (key: string) => ["kv", key] as const;

/** A value kept in the platform's key-value store, read through the query cache. */
export function useKeyValue(key: string) {
  const core = useAppCore();
  return useQuery({ queryKey: kvKey(key), queryFn: async () => (await core.platform.kv.get(key)) ?? null });
}

/** Stores a value (deletes the key for null) and puts it into the cached query, so every reader updates at once. */
export async function writeKeyValue(core: Pick<AppCore, "platform" | "queryClient">, key: string, value: string | null): Promise<void> {
  if (value === null) await core.platform.kv.delete(key);
  else await core.platform.kv.set(key, value);
  core.queryClient.setQueryData(kvKey(key), value);
}

/** Puts changes into the cached `me` record. */
export function updateMe(queryClient: QueryClient, change: (me: Me) => Me): void {
  queryClient.setQueryData<Me>(queryKeys.me(), (me) => (me ? change(me) : me));
}
