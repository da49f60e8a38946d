// The root of the capture window: the capture card, mounted at once and afresh each time the window is asked to show
// again, in a native window fitted to it and placed by the desktop. The card needs the service client and the
// platform only, so the window loads neither the app core nor the query cache; only a window whose session ends
// loads them, to show the sign-in.
import { lazy, Suspense, useEffect, useMemo, useRef, useState } from "react";
import { listenTyped } from "../contract/call.ts";
import { events } from "../contract/names.ts";
import { navigatePayloadSchema } from "../contract/schemas.ts";
import type { PlatformAdapter } from "../adapter/types.ts";
import type { ApiClient } from "../../client/api-client.ts";
import { systemClock, systemTimers } from "../../core/timers.ts";
import type { PreferencesStore } from "../../core/prefs.ts";
import { CaptureScreen } from "../../screens/capture/index.tsx";
import { CaptureDepsContext, useAccountZone, type CaptureDeps } from "../../screens/capture/deps.ts";
import { ScreenFailure, useFittedWindow } from "./small-window-parts.tsx";

export interface CaptureRootProps {
  api: ApiClient;
  platform: PlatformAdapter;
  prefs: PreferencesStore;
  container: HTMLElement;
}

export function CaptureRoot({ api, platform, prefs, container }: CaptureRootProps) {
  const counter = useRef(1);
  const [mountKey, setMountKey] = useState(1);
  const [signedOut, setSignedOut] = useState(false);
  const zone = useAccountZone(api);
  const deps = useMemo<CaptureDeps>(
    () => ({ api, platform, clock: systemClock, timers: systemTimers, zone }),
    [api, platform, zone],
  );

  useEffect(() => listenTyped(events.host.navigate, navigatePayloadSchema, () => setMountKey(++counter.current)), []);
  useEffect(() => api.session.subscribe((state) => setSignedOut(state === "signed_out")), [api]);
  useFittedWindow("capture", container, platform.desktop.info.os, true);

  if (signedOut) {
    return (
      <Suspense fallback={null}>
        <SignIn platform={platform} prefs={prefs} />
      </Suspense>
    );
  }
  return (
    <CaptureDepsContext value={deps}>
      <ScreenFailure key={mountKey} onRetry={() => setMountKey(++counter.current)}>
        <CaptureScreen key={mountKey} />
      </ScreenFailure>
    </CaptureDepsContext>
  );
}

/** The sign-in, with an app core made for it: a capture window seldom needs it, so its code loads only then. */
const SignIn = lazy(async () => {
  const [{ createAppCore }, { QuvApp }] = await Promise.all([import("../../core/app-core.ts"), import("../../shell/app.tsx")]);
  function SignInWithCore({ platform, prefs }: { platform: PlatformAdapter; prefs: PreferencesStore }) {
    const [core] = useState(() => createAppCore(platform, { prefs }));
    useEffect(() => () => core.dispose(), [core]);
    return <QuvApp core={core} initialPath="/sign-in" />;
  }
  return { default: SignInWithCore };
});
