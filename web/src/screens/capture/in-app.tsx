// The capture card at its address in the app (the main window's router), where the app core is at hand: the card's
// dependencies are the core's own.
import { useMemo } from "react";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { CaptureDepsContext, type CaptureDeps } from "./deps.ts";
import { CaptureScreen } from "./index.tsx";

export function CaptureInApp() {
  const core = useAppCore();
  const zone = useTimeZone();
  const deps = useMemo<CaptureDeps>(
    () => ({ api: core.api, platform: core.platform as Partial<PlatformAdapter> & Pick<PlatformAdapter, "kv">, clock: core.clock, timers: core.timers, zone }),
    [core, zone],
  );
  return (
    <CaptureDepsContext value={deps}>
      <CaptureScreen />
    </CaptureDepsContext>
  );
}
