// The root of the quick-log and tray windows: one screen, thrown away and mounted fresh each time the window is
// opened again, and a native window fitted to its content. The screen is mounted on its own, without the
// router and the shell, so a small window loads its screen's code and no other; only a window whose session ends
// loads the app to show the sign-in. The root itself needs neither the app core nor the query cache: while they and
// the screen load, on the window's first opening, it draws the screen's first look, which needs the platform alone.
import { useEffect, useRef, useState, type ComponentType, type ReactNode } from "react";
import { shape } from "../contract/shape.ts";
import { listenTyped } from "../contract/call.ts";
import { events } from "../contract/names.ts";
import { navigatePayloadSchema } from "../contract/schemas.ts";
import { isWindowVisible, onWindowBlur, type SmallWindowKind } from "../adapter/windows.ts";
import type { AppCore } from "../../core/app-core.ts";
import type { PreferencesStore } from "../../core/prefs.ts";
import { codeOnDemand, useCodeOnDemand, type OnDemand } from "../../lib/code-on-demand.ts";
import type { PlatformAdapter } from "../adapter/types.ts";
import type { ScreenFolder } from "../../shell/screens.ts";
import { ScreenFailed, useFittedWindow } from "./small-window-parts.tsx";
import type { SmallWindowAppProps } from "./small-window-app.tsx";

/** The small windows that hold a screen of the app; the capture window has a root of its own (capture-root.tsx). */
export type ScreenWindowKind = Exclude<SmallWindowKind, "capture">;

export interface FirstLookProps {
  platform: PlatformAdapter;
}

/** The window's core and what draws with it, once their code has loaded. */
export interface WindowLive {
  core: AppCore;
  App: ComponentType<SmallWindowAppProps>;
}

/**
 * The window's core, made once its code has loaded; a load that failed is tried afresh by "Try again". `made` hears
 * of the core as soon as it exists, so its owner can stop it with the page.
 */
export function windowLive(platform: PlatformAdapter, prefs: PreferencesStore, made: (core: AppCore) => void): OnDemand<WindowLive> {
  return codeOnDemand(async () => {
    const [{ createAppCore }, { SmallWindowApp }] = await Promise.all([import("../../core/app-core.ts"), import("./small-window-app.tsx")]);
    const core = createAppCore(platform, { prefs }) as AppCore;
    made(core);
    return { core, App: SmallWindowApp };
  });
}

/** Each window's screen: its folder, the screen its module exports, and the first look beside it. */
export const windowScreens: Record<ScreenWindowKind, { folder: ScreenFolder; screen: string; firstLook: string }> = {
  quick_log: { folder: "quick-log", screen: "QuickLogScreen", firstLook: "QuickLogFirstLook" },
  tray: { folder: "tray", screen: "TrayScreen", firstLook: "TrayFirstLook" },
};

// Each screen's first look sits in its folder, in a module that imports nothing of the core.
const firstLookModules = import.meta.glob<Record<string, unknown>>("../../screens/*/first-look.tsx");

/** The first look of the window's screen; none (the window stays empty a moment longer) where it cannot load. */
export async function loadFirstLook(kind: ScreenWindowKind): Promise<ComponentType<FirstLookProps> | null> {
  const { folder, firstLook } = windowScreens[kind];
  const module = await firstLookModules[`../../screens/${folder}/first-look.tsx`]?.().catch(() => null);
  return (module?.[firstLook] as ComponentType<FirstLookProps> | undefined) ?? null;
}

export interface SmallWindowRootProps {
  kind: ScreenWindowKind;
  platform: PlatformAdapter;
  live: OnDemand<WindowLive>;
  FirstLook: ComponentType<FirstLookProps> | null;
  container: HTMLElement;
}

export function SmallWindowRoot({ kind, platform, live, FirstLook, container }: SmallWindowRootProps) {
  const counter = useRef(0);
  const [mountKey, setMountKey] = useState<number | null>(null);
  const { loaded: ready, failed, retry } = useCodeOnDemand(live);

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
        // nothing to cancel, and the tray does not load it for this. A window without its core records nothing.
        const core = live.loaded()?.core;
        const phase = core?.view.getState().recorder;
        if (core && (phase === "starting" || phase === "listening")) {
          void import("../../services/logs/recording.ts").then(({ cancelActiveRecording }) => cancelActiveRecording(core), () => {});
        }
      }),
    );
    return () => stops.forEach((stop) => stop());
  }, [kind, live]);

  useFittedWindow(kind, container, platform.desktop.info.os, mountKey !== null);

  if (mountKey === null) return null;
  const waiting: ReactNode = FirstLook ? <FirstLook platform={platform} /> : null;
  if (ready) return <ready.App key={mountKey} kind={kind} core={ready.core} waiting={waiting} />;
  if (!failed) return waiting;
  return <ScreenFailed onRetry={retry} />;
}
