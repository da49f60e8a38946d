// The platform adapter: the one object through which the interface reaches the desktop.
import type { SessionFactory } from "../../client/session.ts";
import type { AppInfo, Capture, NoteLink, PrivacyLists, SessionStatus, Shortcut, WifiAccess } from "../contract/schemas.ts";
import type { KeyValueStore } from "./kv.ts";
import type { LiveFeed } from "./live.ts";
import type { ProxyFetch } from "./proxy.ts";
import type { VoiceRecorder } from "./recorder.ts";
import type { Sounds } from "./sounds.ts";
import type { WindowOperations } from "./windows.ts";

export interface TrackingState {
  paused: boolean;
  until_ms: number | null;
}

export type PauseArguments = { forMs: number } | { untilMs: number } | { untilTomorrow: true };

export interface TrackingAdapter {
  status(): Promise<TrackingState | null>;
  pause(args: PauseArguments): Promise<void>;
  resume(): Promise<void>;
  privacy(): Promise<PrivacyLists | null>;
  setPrivacy(lists: PrivacyLists): Promise<PrivacyLists>;
  subscribe(listener: (state: TrackingState) => void): () => void;
}

export interface CountdownIn {
  key: string;
  block_id: string;
  since: number;
  target: number;
  shows: string;
  title: string;
  body: string;
  late_title: string;
  late_body: string;
  done: string;
  more: string;
  keep_going: string;
}

export interface CountdownAnswer {
  key: string;
  answer: "done" | "more" | "keep" | null;
  late: boolean;
  shownAt: number;
  at: number;
}

export interface Place {
  id: string;
  wifi_names: string[];
}

export interface ShortcutAdapter {
  os: string;
  get(): Promise<Shortcut>;
  /** Registers a combination; null asks the desktop for its default. */
  set(accelerator: string | null): Promise<Shortcut>;
}

export interface DesktopSignIn {
  withCode(email: string, code: string): Promise<SessionStatus>;
  withLinkToken(token: string): Promise<SessionStatus>;
  withGoogle(): Promise<unknown>;
}

export interface PlatformAdapter {
  kind: "desktop";
  baseUrl: string;
  fetch: ProxyFetch;
  session: { kind: "injected"; factory: SessionFactory };
  kv: Pick<KeyValueStore, "get" | "set" | "delete">;
  kvChanges: KeyValueStore["changes"];
  /** Which of the desktop's windows this page is. */
  window: string;
  live: LiveFeed;
  recorder: VoiceRecorder;
  notifier: { notify(...args: unknown[]): Promise<boolean> };
  countdown: {
    set(countdown: CountdownIn | null): Promise<void>;
    onAnswer(listener: (answer: CountdownAnswer) => void): () => void;
    onShown(listener: (shown: { key: string; at: number; late: boolean }) => void): () => void;
  };
  wifi: {
    read(): Promise<WifiAccess>;
    subscribe(listener: (access: WifiAccess) => void): () => void;
    allow(): Promise<WifiAccess>;
    openSettings(): Promise<void>;
    setPlaces(places: Place[], on: boolean): Promise<void>;
  };
  sounds: Sounds;
  signIn?: { google(): Promise<boolean> };
  capabilities: { tracking: true; tray: true; hotkey: boolean };
  openExternal(url: string): Promise<void>;
  device: { platform: string; name: string; app_version: string };
  build: { version: string };
  windows: WindowOperations;
  quickLogShortcut: ShortcutAdapter;
  tray: { openQuickLog(): void; quit(): Promise<void> };
  capture?: {
    shortcut: ShortcutAdapter;
    captureThis(): void;
    take(): Promise<Capture | null>;
    noteFor(link: { capture_id: string; item_id: string | null }): void;
    takeNote(): Promise<NoteLink | null>;
  };
  launchAtLogin: { os: string; isEnabled(): Promise<boolean>; set(on: boolean): Promise<boolean> };
  desktop: { info: AppInfo; shortcut: Shortcut | null; tracking: TrackingAdapter; signIn: DesktopSignIn };
}
