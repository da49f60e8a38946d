// What the capture card needs of the window: the service client, the desktop's platform, the clock and timers. The
// capture window hands them over without an app core, whose query cache and stores the card would never use.
import { createContext, useContext, useEffect, useState } from "react";
import type { ApiClient } from "../../client/api-client.ts";
import type { Clock, Timers } from "../../client/session.ts";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { resolvedZone } from "../../lib/time.ts";

export interface CaptureDeps {
  api: Pick<ApiClient, "putCapture" | "deleteCapture" | "me">;
  platform: Pick<PlatformAdapter, "kv"> & Partial<Pick<PlatformAdapter, "capture" | "windows">>;
  clock: Clock;
  timers: Timers;
  /** The account's time zone, in which the card tells the time. */
  zone: string;
}

export const CaptureDepsContext = createContext<CaptureDeps | null>(null);

export function useCaptureDeps(): CaptureDeps {
  const deps = useContext(CaptureDepsContext);
  if (!deps) throw new Error("The capture card is mounted without its window's dependencies.");
  return deps;
}

/**
 * The account's time zone once its record has come, read once for the window's life; the system's until then, and
 * when it cannot come (the card still tells a time).
 */
export function useAccountZone(api: Pick<CaptureDeps["api"], "me">): string {
  const [zone, setZone] = useState(resolvedZone);
  useEffect(() => {
    let gone = false;
    api.me().then(
      (me) => {
        if (!gone && me.user.time_zone) setZone(me.user.time_zone);
      },
      () => {},
    );
    return () => {
      gone = true;
    };
  }, [api]);
  return zone;
}
