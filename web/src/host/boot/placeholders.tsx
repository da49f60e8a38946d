// Stand-ins for the parts of the interface that later work builds: the app core, the app root with its router, the
// meeting companion, the status strip and the browser sign-in overlay. Each is clearly marked in the page
// (data-placeholder) so that nothing mistakes it for the real screen.
import { useSyncExternalStore } from "react";
import type { RouterHistory } from "@tanstack/react-router";
import { createApiClient, type ApiClient } from "../../client/api-client.ts";
import type { Session } from "../../client/session.ts";
import type { PlatformAdapter } from "../adapter/types.ts";
import type { WindowKind } from "../contract/schemas.ts";
import type { BrowserSignInFlow } from "./browser-sign-in.ts";

export type ThemeName = "system" | "light" | "dark" | (string & {});

export interface AppCore {
  adapter: PlatformAdapter;
  api: ApiClient;
  session: Session;
  preferences: {
    /** Settles when the saved preferences have been read. */
    loaded: Promise<void>;
    /** Calls the listener with each theme the look applies, the current one first. */
    onTheme(listener: (theme: ThemeName) => void): () => void;
  };
}

/** Placeholder of the app core: the service client with the platform session, and the preferences. */
export function createAppCore(adapter: PlatformAdapter): AppCore {
  const api = createApiClient({
    baseUrl: adapter.baseUrl,
    fetch: adapter.fetch,
    session: adapter.session.factory,
    appVersion: adapter.device.app_version,
  });
  const session = api.session;
  void session.load().catch(() => {});
  return {
    adapter,
    api,
    session,
    preferences: {
      loaded: Promise.resolve(),
      onTheme(listener) {
        listener("system");
        return () => {};
      },
    },
  };
}

function usePath(history: RouterHistory | undefined, startPath: string): string {
  return useSyncExternalStore(
    (notify) => (history ? history.subscribe(notify) : () => {}),
    () => (history ? history.location.pathname : startPath),
  );
}

/** Placeholder of the app root: shows where the router would be. */
export function QuvApp({ core, startPath, history }: { core: AppCore; startPath: string; history?: RouterHistory }) {
  const path = usePath(history, startPath);
  return (
    <main data-placeholder="app" data-path={path} className="p-4">
      <p className="quv-title">QUV</p>
      <p className="muted small">
        The {core.adapter.desktop.info.window} window is at <code>{path}</code>; its screens come later.
      </p>
    </main>
  );
}

/** Placeholder of the meeting companion's controller. */
export async function startMeetingCapture(baseUrl: string): Promise<{ baseUrl: string }> {
  return { baseUrl };
}

/** Placeholder of the meeting companion. */
export function MeetingHost({ controller }: { controller: { baseUrl: string } }) {
  return (
    <section data-placeholder="meeting" data-base-url={controller.baseUrl} className="card">
      Meeting companion
    </section>
  );
}

/** Placeholder of the desktop status strip. */
export function StatusStrip() {
  return <div data-placeholder="status-strip" hidden />;
}

/** Placeholder of the browser sign-in overlay: shows only the flow's state. */
export function BrowserSignInOverlay({ flow }: { flow: BrowserSignInFlow }) {
  const state = useSyncExternalStore(flow.subscribe, () => flow.state);
  if (state === "idle") return null;
  return <div data-placeholder="browser-sign-in" data-state={state} className="host-browser" />;
}

export const startPaths: Record<WindowKind, string> = {
  main: "/today",
  quick_log: "/quick-log",
  tray: "/tray",
  meeting: "/meeting",
  capture: "/capture",
};
