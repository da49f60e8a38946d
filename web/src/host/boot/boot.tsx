// The page's boot, once per page: every window loads the same page and builds what its window kind shows. Each
// kind's root is its own module, loaded here once the kind is known, so a window loads only what it shows.
import { StrictMode, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { inDesktopShell } from "../bridge/bridge.ts";
import { call, listenTyped } from "../contract/call.ts";
import { commands, events } from "../contract/names.ts";
import { appInfoSchema, sessionStatusSchema, shortcutSchema } from "../contract/schemas.ts";
import { createDesktopAdapter } from "../adapter/adapter.ts";
import { SessionHolder } from "../adapter/session.ts";
import { createTrackingAdapter } from "../adapter/tracking.ts";
import type { PlatformAdapter } from "../adapter/types.ts";
import { isSmallWindow } from "../adapter/windows.ts";
import { createBrowserSignIn } from "../adapter/browser-sign-in.ts";
import { applyLook } from "./look.ts";
import { showOutsideNotice } from "./outside.ts";
import type { AppCore } from "../../core/app-core.ts";
import { createPreferencesStore } from "../../core/prefs.ts";
import { registerServices } from "../../core/services.ts";
import { registerBuildScreens } from "./screens.ts";

const mounted: Root[] = [];
// What the boot started besides the roots: the look's sky timer, the core's stores and listeners.
const stops: (() => void)[] = [];

function mount(container: HTMLElement, content: ReactNode): void {
  const root = createRoot(container);
  mounted.push(root);
  root.render(<StrictMode>{content}</StrictMode>);
}

/** Loads the services a window uses but does not draw with, once its first screen is under way. */
function loadServicesSoon(core: AppCore): void {
  const timer = setTimeout(() => void core.loadServices(), 0);
  stops.push(() => clearTimeout(timer));
}

/**
 * Unmounts what the boot mounted and stops what it started, latest first: a page never does, but a test that boots
 * many pages in one document must, and so must anything that closes a window, which leaves no timer behind.
 */
export function unmountBooted(): void {
  for (const root of mounted.splice(0)) root.unmount();
  for (const stop of stops.splice(0).reverse()) stop();
}

export async function boot(document: Document): Promise<void> {
  const container = document.getElementById("root");
  if (!container) throw new Error("index.html has no #root element");
  if (!inDesktopShell()) {
    showOutsideNotice(container);
    return;
  }

  registerBuildScreens();
  // Neither service draws anything of a first screen: their code loads right after it, or at their first use.
  registerServices({
    logs: async () => (await import("../../services/logs/logs-service.ts")).createLogsService,
    plans: async () => (await import("../../services/plans/plans-service.ts")).createPlansService,
  });
  const info = await call(commands.host.appInfo, {}, appInfoSchema);
  const root = document.documentElement;
  root.dataset.window = info.window;
  root.dataset.os = info.os;

  const sessions = new SessionHolder();
  const tracking = createTrackingAdapter();
  const shortcut = await call(commands.tracker.quickLogShortcutGet, {}, shortcutSchema).catch(() => null);

  // The look needs only the preferences: it is applied while the window's own code loads, so the first paint
  // already has the right colours.
  const lookFor = (adapter: PlatformAdapter) => {
    const prefs = createPreferencesStore(adapter.kv, adapter.kvChanges);
    stops.push(() => prefs.dispose());
    return { prefs, look: applyLook(prefs, document).then((stopLook) => void stops.push(stopLook)) };
  };

  if (info.window === "main") {
    // The router is the main window's alone: the small windows mount their screen without it.
    const { createMemoryHistory } = await import("@tanstack/react-router");
    const history = createMemoryHistory({ initialEntries: ["/today"] });
    const flow = createBrowserSignIn();
    const adapter = createDesktopAdapter({
      info,
      shortcut,
      sessions,
      tracking,
      navigate: (path) => history.push(path),
      browserSignIn: flow,
    });
    const { prefs, look } = lookFor(adapter);
    const [{ MainRoot }, { createAppCore }] = await Promise.all([import("./main-root.tsx"), import("../../core/app-core.ts"), look]);
    const core = createAppCore(adapter, { prefs });
    stops.push(() => core.dispose());
    mount(container, <MainRoot core={core} history={history} flow={flow} sessions={sessions} />);
    loadServicesSoon(core);
    return;
  }

  const adapter = createDesktopAdapter({ info, shortcut, sessions, tracking });
  const { prefs, look } = lookFor(adapter);
  stops.push(listenTyped(events.host.sessionChanged, sessionStatusSchema, (status) => sessions.follow(status, Date.now())));

  if (info.window === "meeting") {
    // The meeting window reaches the service through the client alone: it has none of the app core's screens. The
    // client is not in the page's entry: the quick-log and tray windows draw their first look without it.
    const [{ startMeetingCapture, createCaptureHost }, { MeetingHost }, { createPlatformApi }] = await Promise.all([
      import("../../meeting/capture-host.ts"),
      import("../../meeting/meeting-host.tsx"),
      import("../../core/platform-api.ts"),
      look,
    ]);
    const api = createPlatformApi(adapter);
    // Windows Live Captions is a source of Windows 11 alone.
    const capture = await startMeetingCapture(api, createCaptureHost(api, { liveCaptions: info.os === "windows" }));
    stops.push(capture.stop);
    mount(container, <MeetingHost controller={capture.controller} />);
  } else if (info.window === "capture") {
    // The capture card reaches the service through the client alone, as the meeting window does.
    const [{ CaptureRoot }, { createPlatformApi }] = await Promise.all([import("./capture-root.tsx"), import("../../core/platform-api.ts"), look]);
    mount(container, <CaptureRoot api={createPlatformApi(adapter)} platform={adapter} prefs={prefs} container={container} />);
  } else if (isSmallWindow(info.window)) {
    const [{ SmallWindowRoot, windowLive, loadFirstLook }] = await Promise.all([import("./small-window-root.tsx"), look]);
    // The core loads while the window draws its screen's first look; a page stopped before it came stops it at once.
    let stopped = false;
    let made: AppCore | null = null;
    stops.push(() => {
      stopped = true;
      made?.dispose();
    });
    const live = windowLive(adapter, prefs, (core) => {
      if (stopped) return core.dispose();
      made = core;
      loadServicesSoon(core);
    });
    void live.load().catch(() => {});
    const FirstLook = await loadFirstLook(info.window);
    mount(container, <SmallWindowRoot kind={info.window} platform={adapter} live={live} FirstLook={FirstLook} container={container} />);
  } else {
    await look;
  }
}
