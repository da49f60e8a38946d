// The root of the quick-log and tray windows: one screen, thrown away and mounted fresh each time the window is
// opened again, and a native window fitted to its content. The screen is mounted on its own, without the
// router and the shell, so a small window loads its screen's code and no other; only a window whose session ends
// loads the app to show the sign-in.
import { lazy, Suspense, useEffect, useRef, useState, type ComponentType } from "react";
import { shape } from "../contract/shape.ts";
import { listenTyped } from "../contract/call.ts";
import { events } from "../contract/names.ts";
import { navigatePayloadSchema } from "../contract/schemas.ts";
import { isWindowVisible, onWindowBlur, type SmallWindowKind } from "../adapter/windows.ts";
import type { AppCore } from "../../core/app-core.ts";
import { AppCoreProvider } from "../../core/context.tsx";
import { usePrimedSounds } from "../../core/prime-sounds.ts";
import { loadScreen, type ScreenFolder } from "../../shell/screens.ts";
import type { PlatformAdapter } from "../adapter/types.ts";
import { ScreenFailure, useFittedWindow } from "./small-window-parts.tsx";

// The boot makes the window's core with this root's code, not with the page's entry that the meeting window shares.
export { createAppCore } from "../../core/app-core.ts";

/** The small windows that hold a screen of the app; the capture window has a root of its own (capture-root.tsx). */
export type ScreenWindowKind = Exclude<SmallWindowKind, "capture">;

export function SmallWindowRoot({ kind, core, container }: { kind: ScreenWindowKind; core: AppCore<PlatformAdapter>; container: HTMLElement }) {
  const counter = useRef(0);
  const [mountKey, setMountKey] = useState<number | null>(null);

  useEffect(() => {
    const remount = () => setMountKey(++counter.current);
    const stops = [listenTyped(events.host.navigate, navigatePayloadSchema, remount)];
    if (kind === "quick_log") stops.push(listenTyped(events.tracker.quickLogOpen, shape.unknown(), remount));
    let cancelled = false;
    isWindowVisible().then(
      (visible) => {
        if (visible && !cancelled) setMountKey((key) => key ?? ++counter.current);
      },
      () => {},
    );
    stops.push(() => {
      cancelled = true;
    });
    stops.push(
      onWindowBlur(() => {
        setMountKey(null);
        // Only a screen that records loads the recording's code: with nothing starting or listening there is
        // nothing to cancel, and the tray does not load it for this.
        const phase = core.view.getState().recorder;
        if (phase === "starting" || phase === "listening") {
          void import("../../services/logs/recording.ts").then(({ cancelActiveRecording }) => cancelActiveRecording(core as AppCore), () => {});
        }
      }),
    );
    return () => stops.forEach((stop) => stop());
  }, [kind, core]);

  useFittedWindow(kind, container, core.platform.desktop.info.os, mountKey !== null);

  if (mountKey === null) return null;
  return <SmallWindowApp key={mountKey} kind={kind} core={core as AppCore} />;
}

const screens: Record<ScreenWindowKind, { folder: ScreenFolder; name: string }> = {
  quick_log: { folder: "quick-log", name: "QuickLogScreen" },
  tray: { folder: "tray", name: "TrayScreen" },
};

/** The window's screen, loaded by each mount: a load that failed is tried again by the next opening or "Try again". */
function lazyScreen(kind: ScreenWindowKind): ComponentType {
  const { folder, name } = screens[kind];
  return lazy(async () => {
    const found = (await loadScreen(folder))[name];
    if (!found) throw new Error(`The ${folder} screen module has no ${name}.`);
    return { default: found as ComponentType };
  });
}

const QuvApp = lazy(async () => ({ default: (await import("../../shell/app.tsx")).QuvApp }));

function SmallWindowApp({ kind, core }: { kind: ScreenWindowKind; core: AppCore }) {
  const [attempt, setAttempt] = useState(0);
  const [Screen, setScreen] = useState(() => lazyScreen(kind));
  const [signedOut, setSignedOut] = useState(false);
  useEffect(() => core.api.session.subscribe((state) => setSignedOut(state === "signed_out")), [core]);
  usePrimedSounds(core);

  if (signedOut) {
    return (
      <Suspense fallback={null}>
        <QuvApp core={core} initialPath="/sign-in" />
      </Suspense>
    );
  }
  return (
    <AppCoreProvider core={core}>
      <ScreenFailure
        key={attempt}
        onRetry={() => {
          setScreen(() => lazyScreen(kind));
          setAttempt((count) => count + 1);
        }}
      >
        <Suspense fallback={null}>
          <Screen />
        </Suspense>
      </ScreenFailure>
    </AppCoreProvider>
  );
}
