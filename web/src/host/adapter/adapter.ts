// Builds the platform adapter of a desktop window from what the boot learned: the window's app_info, the quick-log
// shortcut, the session holder and, in the main window, its navigation and browser sign-in flow.
import { shape } from "../contract/shape.ts";
import { pluginCommand } from "../bridge/bridge.ts";
import { call, callPlain, listenTyped } from "../contract/call.ts";
import { commands, events } from "../contract/names.ts";
import {
  captureSchema,
  countdownAnswerSchema,
  countdownShownSchema,
  noteLinkSchema,
  sessionStatusSchema,
  shortcutSchema,
  wifiAccessSchema,
  type AppInfo,
  type Shortcut,
} from "../contract/schemas.ts";
import { createKeyValueStore } from "./kv.ts";
import { createLiveFeed } from "./live.ts";
import { createProxyFetch } from "./proxy.ts";
import { createVoiceRecorder } from "./recorder.ts";
import type { SessionHolder } from "./session.ts";
import { createSounds } from "./sounds.ts";
import type { CountdownIn, PlatformAdapter, ShortcutAdapter, TrackingAdapter } from "./types.ts";
import { mainWindowOperations, smallWindowOperations } from "./windows.ts";

export interface BrowserSignIn {
  start(): Promise<boolean>;
}

export interface AdapterInputs {
  info: AppInfo;
  shortcut: Shortcut | null;
  sessions: SessionHolder;
  tracking: TrackingAdapter;
  /** Main window only: pushes a path onto the window's history. */
  navigate?: (path: string) => void;
  /** Main window only: the browser sign-in flow. */
  browserSignIn?: BrowserSignIn;
  now?: () => number;
}

const ignore = () => {};

function shortcutAdapter(os: string, get: string, set: string): ShortcutAdapter {
  return {
    os,
    get: () => call(get, {}, shortcutSchema),
    set: (accelerator) => call(set, accelerator === null ? {} : { accelerator }, shortcutSchema),
  };
}

function countdownArgument(countdown: CountdownIn | null): CountdownIn | null {
  if (!countdown) return null;
  const { key, block_id, since, target, shows, title, body, late_title, late_body, done, more, keep_going } = countdown;
  return { key, block_id, since, target, shows, title, body, late_title, late_body, done, more, keep_going };
}

export function createDesktopAdapter(inputs: AdapterInputs): PlatformAdapter {
  const { info, shortcut, sessions, tracking, navigate, browserSignIn } = inputs;
  const store = createKeyValueStore();
  const isMain = info.window === "main";
  const signInWithGoogle = async () => {
    if (isMain && browserSignIn) return browserSignIn.start();
    await callPlain(commands.host.signInGoogle, {});
    return null;
  };

  const adapter: PlatformAdapter = {
    kind: "desktop",
    baseUrl: info.base_url,
    fetch: createProxyFetch(),
    session: { kind: "injected", factory: sessions.factory() },
    kv: { get: store.get, set: store.set, delete: store.delete },
    kvChanges: store.changes,
    window: info.window,
    live: createLiveFeed(inputs.now),
    recorder: createVoiceRecorder(),
    // The page never shows notifications itself: the desktop does.
    notifier: { notify: async () => false },
    countdown: {
      set: (countdown) => callPlain(commands.countdown.set, { countdown: countdownArgument(countdown) }).catch(ignore),
      onAnswer: (listener) =>
        listenTyped(events.countdown.answer, countdownAnswerSchema, ({ key, answer, late, shown_at, at }) =>
          listener({ key, answer, late, shownAt: shown_at, at }),
        ),
      onShown: (listener) => listenTyped(events.countdown.shown, countdownShownSchema, listener),
    },
    wifi: {
      read: () => call(commands.wifi.status, {}, wifiAccessSchema),
      subscribe: (listener) => listenTyped(events.wifi.changed, wifiAccessSchema, listener),
      allow: () => call(commands.wifi.allow, {}, wifiAccessSchema),
      openSettings: () => callPlain(commands.wifi.openSettings, {}),
      setPlaces: (places, on) =>
        callPlain(commands.wifi.placesSet, {
          places: places.map(({ id, wifi_names }) => ({ id, wifi_names })),
          on,
        }).catch(ignore),
    },
    sounds: createSounds(),
    capabilities: { tracking: true, tray: true, hotkey: shortcut?.registered ?? false },
    openExternal: (url) => callPlain(commands.host.openExternal, { url }),
    device: { platform: info.device.platform, name: info.device.name, app_version: info.device.app_version },
    build: { version: info.version },
    windows: isMain && navigate ? mainWindowOperations(navigate) : smallWindowOperations(),
    quickLogShortcut: shortcutAdapter(info.os, commands.tracker.quickLogShortcutGet, commands.tracker.quickLogShortcutSet),
    tray: {
      openQuickLog: () => void callPlain(commands.host.windowShow, { window: "quick_log" }).catch(ignore),
      quit: () => callPlain(pluginCommand.processExit, { code: 0 }),
    },
    launchAtLogin: {
      os: info.os,
      isEnabled: () => call(pluginCommand.autostartIsEnabled, {}, shape.boolean()),
      set: async (on) => {
        await callPlain(on ? pluginCommand.autostartEnable : pluginCommand.autostartDisable, {});
        return call(pluginCommand.autostartIsEnabled, {}, shape.boolean());
      },
    },
    desktop: {
      info,
      shortcut,
      tracking,
      signIn: {
        withCode: (email, code) => call(commands.host.signInCode, { email, code }, sessionStatusSchema),
        withLinkToken: (token) => call(commands.host.signInToken, { token }, sessionStatusSchema),
        withGoogle: signInWithGoogle,
      },
    },
  };
  if (isMain && info.google_sign_in && browserSignIn) {
    adapter.signIn = { google: () => browserSignIn.start() };
  }
  // The Windows and the Linux desktops capture the window in front; the macOS one has no such command.
  if (info.os !== "macos") {
    adapter.capture = {
      shortcut: shortcutAdapter(info.os, commands.capture.shortcutGet, commands.capture.shortcutSet),
      captureThis: () => void callPlain(commands.capture.this, {}).catch(ignore),
      take: () => call(commands.capture.take, {}, captureSchema.nullable()),
      noteFor: (link) =>
        void callPlain(commands.capture.note, { capture_id: link.capture_id, item_id: link.item_id }).catch(ignore),
      takeNote: () => call(commands.capture.noteTake, {}, noteLinkSchema.nullable()),
    };
  }
  return adapter;
}
