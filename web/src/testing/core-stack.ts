// A whole app core on the fake host in a test: the desktop adapter over the fake host, the fake service behind its
// request proxy, and the core made from that adapter as the boot makes it.
import { createAppCore, type AppCore, type AppCoreOptions, type CorePlatform } from "../core/app-core.ts";
import { createDesktopAdapter } from "../host/adapter/adapter.ts";
import { SessionHolder } from "../host/adapter/session.ts";
import { createTrackingAdapter } from "../host/adapter/tracking.ts";
import type { PlatformAdapter } from "../host/adapter/types.ts";
import { listenTyped } from "../host/contract/call.ts";
import { events } from "../host/contract/names.ts";
import { sessionStatusSchema, type AppInfo } from "../host/contract/schemas.ts";
import { FakeHost, exampleAnswer, type FakeHostOptions } from "./fake-host.ts";
import { voiceLog } from "./fixtures/records.ts";
import { FakeService, installFakeService, type FakeProxy } from "./fake-service/index.ts";

export interface CoreStack {
  host: FakeHost;
  service: FakeService;
  proxy: FakeProxy;
  sessions: SessionHolder;
  adapter: PlatformAdapter;
  core: AppCore<PlatformAdapter>;
  dispose(): void;
}

export interface CoreStackOptions extends AppCoreOptions {
  host?: FakeHostOptions;
  now?: () => number;
  /** Start signed out (the fake service signs the default account in otherwise). */
  signedOut?: boolean;
  /** Members laid over the desktop adapter before the core is made (a log outbox, sounds, no recorder, stepped timers, a clock). */
  platform?: Partial<Record<keyof PlatformAdapter | keyof CorePlatform | "outboxStore", unknown>>;
}

export function createCoreStack(options: CoreStackOptions = {}): CoreStack {
  const host = new FakeHost(options.host).install();
  const service = new FakeService(options.now ? { now: options.now } : {});
  if (options.signedOut) service.signOut();
  const { proxy } = installFakeService(host, service);
  const sessions = new SessionHolder();
  const info = { ...(exampleAnswer("app_info") as AppInfo), window: (options.host?.label ?? "main") === "main" ? "main" : "tray" } as AppInfo;
  const adapter = createDesktopAdapter({ info, shortcut: null, sessions, tracking: createTrackingAdapter() });
  if (options.platform) Object.assign(adapter, options.platform);
  const core = createAppCore(adapter, { page: null, ...options });
  // The desktop's session changes reach the page's session as the boot wires them.
  const stop = listenTyped(events.host.sessionChanged, sessionStatusSchema, (status) => sessions.follow(status, Date.now()));
  return {
    host,
    service,
    proxy,
    sessions,
    adapter,
    core,
    dispose() {
      stop();
      core.dispose();
      FakeHost.uninstall();
    },
  };
}

/** A fake-service handler that answers a new log (typed or spoken) as the fixture log under the id the page made. */
export function answerLogWithItsId(overrides: Record<string, unknown> = {}) {
  return (request: { body: unknown }) => ({ status: 202, json: { voice_log: voiceLog({ id: (request.body as { id: string }).id, ...overrides }) } });
}
