// The app core: one object per page holding the platform adapter, the service client, the query cache, the small
// stores and the services that screens share. Screens never build any of these; they reach the core through its
// context. Live messages and the changes feed keep the cache current; sign-out empties everything of the account.
import { QueryClient } from "@tanstack/react-query";
import type { ApiClient } from "../client/api-client.ts";
import { createChangesFeed, createMemoryCursorStore, type ChangesFeed } from "../client/changes-feed.ts";
import { SignedOutError, type SignedOutReason } from "../client/errors.ts";
import type { LiveMessage } from "../client/live-messages.ts";
import { createMemoryOutboxStore } from "../client/memory-outbox-store.ts";
import type { Outbox, OutboxStore } from "../client/outbox.ts";
import type { SessionFactory } from "../client/session.ts";
import type { FetchLike } from "../client/transport.ts";
import type { VoiceRecorder as PlatformRecorder } from "../host/adapter/recorder.ts";
import { queryKeys, type QueryKey } from "../lib/query-keys.ts";
import type { ReadableStore } from "../lib/store.ts";
import { createAskOnce, type AskOnce } from "./ask-once.ts";
import { backoffDelay, createBackedOffQueryCache } from "./backoff.ts";
import { watchContinueOffer } from "./continue-offer.ts";
import { createDeferredSends, type DeferredSends, type PageLifecycle } from "./deferred.ts";
import type { EditService } from "./edits.ts";
import { createIssuesStore, type IssuesStore } from "./issues.ts";
import type { DayNavigator } from "./navigator.ts";
import { createPlatformApi } from "./platform-api.ts";
import { createPreferencesStore, type KeyValue, type KeyValueChanges, type PreferencesStore } from "./prefs.ts";
import { awaitsBlock, createReadingsStore, type ReadingsStore } from "./readings.ts";
import { laterEdits, laterLogs, laterOutbox, laterPlans } from "./later-services.ts";
import { missingService, registeredServices, type LogsFactory, type LogsService, type PlansFactory, type PlansService } from "./services.ts";
import { createSyncStore, type SyncStore } from "./sync.ts";
import { createTimelineChanges, type TimelineChange, type TimelineChanges } from "./timeline-changes.ts";
import { createTimelineStore, type TimelineStore } from "./timeline-rows.ts";
import { systemClock, systemTimers, type Clock, type Timers } from "./timers.ts";
import { createToastStore, type ToastStore } from "./toasts.ts";
import { createViewStore, type ViewStore } from "./view.ts";
import { createWeatherStore, type PositionSource, type WeatherStore } from "./weather.ts";

/** The members of the platform adapter the core and the shared screens read. */
export interface CorePlatform {
  kind: string;
  clock?: Clock;
  timers?: Timers;
  baseUrl: string;
  fetch: FetchLike;
  session: { kind: "injected"; factory: SessionFactory };
  device?: { platform: string; name: string; app_version?: string };
  kv: KeyValue;
  kvChanges?: KeyValueChanges;
  /** Which of the desktop's windows this page is ("main" where there is only one). */
  window?: string;
  position?: PositionSource | null;
  outboxStore?: OutboxStore | null;
  live: { kind: "external"; subscribe(handler: (message: LiveMessage) => void): () => void };
  sounds?: { prime(): void; play?(cue: string): Promise<void> };
  /** The microphone, where the platform has one. */
  recorder?: PlatformRecorder;
  openExternal?(url: string): Promise<void>;
  /** Starting with the computer, where the platform can. */
  launchAtLogin?: { isEnabled(): Promise<boolean>; set(on: boolean): Promise<boolean> };
  build?: { version: string };
  /** What this platform can do: record activity, and hold a global shortcut. */
  capabilities?: { tracking?: boolean; hotkey?: boolean };
  /** Shows the main window at a path (from a small window it also closes that one). */
  windows?: { openMain(path: string): Promise<void> };
  /** Present where the platform offers Google sign-in (the desktop's main window). */
  signIn?: { google(): Promise<boolean> };
}

export interface AppCoreOptions {
  /** Runs after the core's own sign-out handling, with the reason. */
  onSignedOut?: (reason: SignedOutReason) => void;
  logs?: LogsFactory;
  plans?: PlansFactory;
  /** Where the page says it goes away for good; default the window. */
  page?: PageLifecycle | null;
  /** Preferences made before the core (the boot paints the look with them first); their maker disposes of them. */
  prefs?: PreferencesStore;
}

export interface AppCore<P extends CorePlatform = CorePlatform> {
  platform: P;
  api: ApiClient;
  queryClient: QueryClient;
  timeline: TimelineStore;
  toasts: ToastStore;
  view: ViewStore;
  changes: ChangesFeed;
  /** The log outbox; null on builds without a persistent store (the desktop). */
  outbox: Outbox | null;
  sync: SyncStore;
  loggedNow: ReadingsStore;
  prefs: PreferencesStore;
  weather: WeatherStore;
  edits: EditService;
  issues: IssuesStore;
  deferred: DeferredSends;
  askOnce: AskOnce;
  logs: LogsService;
  /** Made on first use. */
  readonly plans: PlansService;
  /** Loads the services whose code a build loads on first use, so that the first use does not wait; never fails. */
  loadServices(): Promise<void>;
  clock: Clock;
  timers: Timers;
  now(): number;
  setOnline(online: boolean): void;
  /** Starts the live feed once a cursor was adopted; does nothing while none was or while it runs. */
  startLive(): void;
  /** Takes the cursor of the first loaded day into the changes feed. */
  adoptCursor(cursor: string): Promise<void>;
  /** Calls the listener with every live message; answers the function that unregisters it. */
  onLiveMessage(listener: (message: LiveMessage) => void): () => void;
  /**
   * Calls the listener with each change of the timeline once the changes feed took it in and the page can be seen,
   * with how far it reaches; answers the function that unregisters it.
   */
  onTimelineChange(listener: (change: TimelineChange) => void): () => void;
  /** While held, a hidden page still takes the timeline's changes in (their re-reads wait until it is shown). */
  followChanges(): () => void;
  /** Since when the timeline's changes wait for the page to be shown; null while the rows are current. */
  changesWaiting: ReadableStore<{ since: number | null }>;
  setNavigator(navigator: DayNavigator | null): void;
  readonly navigator: DayNavigator | null;
  dispose(): void;
}

/** Query keys each kind of account change makes stale. */
export const accountChangeKeys: Record<"catalog" | "settings" | "consent", QueryKey[]> = {
  catalog: [["catalog"], ["rules"], ["week"], ["insights"]],
  settings: [queryKeys.settings()],
  consent: [queryKeys.me(), queryKeys.pendingLogs()],
};

export function createQueryClient(): QueryClient {
  // Nothing refetches by itself: live messages and the changes feed say exactly what changed. A failed query is
  // fetched again on mount only once its back-off has passed (the cache does that), never in a loop of remounts.
  return new QueryClient({
    queryCache: createBackedOffQueryCache(),
    defaultOptions: {
      queries: { staleTime: Infinity, refetchOnWindowFocus: false, refetchOnReconnect: false, retry: 1, retryOnMount: false },
      mutations: { retry: false },
    },
  });
}

export function createAppCore<P extends CorePlatform>(platform: P, options: AppCoreOptions = {}): AppCore<P> {
  // 1. Clock and timers.
  const clock = platform.clock ?? systemClock;
  const timers = platform.timers ?? systemTimers;

  // 2. The stores of the core itself.
  const timeline = createTimelineStore();
  const toasts = createToastStore(timers);
  const view = createViewStore();
  const loggedNow = createReadingsStore();
  const prefs = options.prefs ?? createPreferencesStore(platform.kv, platform.kvChanges);

  // 3. Readings of logs just made settle as their blocks arrive.
  const stopSettling = timeline.subscribe((next, previous) => {
    if (next.rows !== previous.rows && awaitsBlock(loggedNow.getState())) loggedNow.settle(next.rows.blocks.values());
  });

  // 4. The query cache.
  const queryClient = createQueryClient();

  // 5. The continue offer follows the settings query.
  const stopOfferWatch = watchContinueOffer(queryClient, view, timeline, clock);

  // 6. The service client; its sign-out handler is the core's (below).
  let signOut: (reason: SignedOutReason) => void = () => {};
  const api = createPlatformApi({ ...platform, clock, timers }, (reason) => signOut(reason));

  // A query asked while no one was signed in (by what the sign-in screen keeps mounted, or a screen still up as the
  // session ended) failed for that alone. Once someone signs in it is asked afresh, instead of showing its failure
  // until a back-off meant for a failing service has passed.
  const stopSignInWatch = api.session.subscribe((state) => {
    if (state !== "signed_in") return;
    void queryClient.resetQueries({ predicate: (query) => query.state.error instanceof SignedOutError });
  });

  // 7. Weather.
  const weather = createWeatherStore({ prefs, api, session: api.session, position: platform.position ?? null, timers });

  // 8. The changes feed, whose pulls land in the timeline rows.
  const changes = createChangesFeed({ api, store: createMemoryCursorStore(), apply: (answer) => timelineChanges.apply(answer) });
  const timelineChanges: TimelineChanges = createTimelineChanges({ timeline, changes, now: () => clock.now() });

  // 9. Queues: the platform's outbox store, or edits only in memory.
  const editStore = createMemoryOutboxStore();
  const sync = createSyncStore({ logs: platform.outboxStore ?? null, edits: platform.outboxStore ?? editStore, timers });
  const watched = sync.watch(platform.outboxStore ?? editStore);
  let edits: EditService | null = null;
  const outboxOptions = {
    api,
    timers,
    changes,
    onEditSettled: (entry: Parameters<EditService["settle"]>[0], outcome: Parameters<EditService["settle"]>[1]) => edits?.settle(entry, outcome),
  };
  const makeOutbox = () => laterOutbox(async () => (await import("../client/outbox.ts")).createOutbox({ store: watched, ...outboxOptions }), toasts);
  const outbox = platform.outboxStore ? makeOutbox() : null;
  const editOutbox = outbox ?? makeOutbox();
  void sync.recount();

  // 10. Issues and the edit service.
  const issues = createIssuesStore();
  let navigator: DayNavigator | null = null;
  const persistent = Boolean(platform.outboxStore);
  edits = laterEdits(
    async () =>
      (await import("./edits.ts")).createEditService({
        outbox: editOutbox,
        persistent,
        timeline,
        toasts,
        issues,
        queryClient,
        clock,
        api,
        openBlock: (block) => navigator?.openBlockAt(Date.parse(block.start_at)),
      }),
    persistent,
    toasts,
  );
  const editService = edits;
  const deferred = createDeferredSends(options.page === undefined ? undefined : options.page);
  const askOnce = createAskOnce();

  // Live messages.
  const listeners = new Set<(message: LiveMessage) => void>();
  let stopLive: (() => void) | null = null;
  let cursorAdopted = false;
  let hellos = 0;
  let online = true;

  const pull = async (): Promise<boolean> => {
    try {
      if (outbox) await outbox.flush();
      else await editOutbox.flush();
      await changes.pull();
      return true;
    } catch {
      // the next hello pulls again
      return false;
    }
  };

  const invalidate = (keys: QueryKey[]) => {
    for (const queryKey of keys) void queryClient.invalidateQueries({ queryKey: [...queryKey] });
  };

  const dispatch = (message: LiveMessage) => {
    if (message.type === "hello") {
      hellos += 1;
      if (hellos > 1) invalidate([...Object.values(accountChangeKeys).flat(), queryKeys.logs()]);
    } else if (message.type === "account_changed") {
      invalidate(accountChangeKeys[message.what]);
    }
    for (const listener of [...listeners]) listener(message);
  };

  // A connection that keeps dropping says hello each time it is back. While the catch-up a hello asks for (the pull,
  // the account's keys, the listeners) keeps failing, the next runs only after a back-off step that grows with each
  // failure, and hellos in between fold into one that runs when the step ends. After a catch-up that worked, and for
  // the first hello of a feed, the next runs at once.
  let resyncFailures = 0;
  let resyncAt = 0;
  let heldHello: LiveMessage | null = null;
  let helloTimer: unknown = null;

  const resync = (message: LiveMessage) => {
    resyncAt = Number.POSITIVE_INFINITY;
    void pull().then((pulled) => {
      resyncFailures = pulled ? 0 : resyncFailures + 1;
      resyncAt = clock.now() + backoffDelay(resyncFailures);
      if (heldHello) holdHello(heldHello);
    });
    dispatch(message);
  };

  const holdHello = (message: LiveMessage) => {
    heldHello = message;
    if (helloTimer !== null || resyncAt === Number.POSITIVE_INFINITY) return;
    helloTimer = timers.setTimeout(() => {
      helloTimer = null;
      const held = heldHello;
      heldHello = null;
      if (held && stopLive) resync(held);
    }, Math.max(0, resyncAt - clock.now()));
  };

  const onHello = (message: LiveMessage) => {
    if (hellos === 0 || (clock.now() >= resyncAt && !heldHello)) resync(message);
    else holdHello(message);
  };

  const startLive = () => {
    if (!cursorAdopted || stopLive) return;
    hellos = 0;
    resyncFailures = 0;
    resyncAt = 0;
    stopLive = platform.live.subscribe((message) => {
      if (message.type === "hello") return onHello(message);
      if (message.type === "timeline_changed") timelineChanges.changed(message);
      dispatch(message);
    });
  };

  const endLive = () => {
    stopLive?.();
    stopLive = null;
    if (helloTimer !== null) timers.clearTimeout(helloTimer);
    helloTimer = null;
    heldHello = null;
    timelineChanges.reset();
  };

  signOut = (reason) => {
    view.set({ signedOut: reason });
    endLive();
    timeline.reset();
    loggedNow.reset();
    queryClient.clear();
    cursorAdopted = false;
    void changes.reset();
    // Nothing kept for the account that left may reach the next one.
    deferred.cancelAll();
    // An outbox whose code never arrived, or that closed with the window meanwhile, holds nothing to clear.
    editService.clear().catch(() => {});
    options.onSignedOut?.(reason);
  };

  // 11. The services built with their screens: made at once from a factory, or loaded by the build on first use.
  const loaders = registeredServices();
  let plans: PlansService | null = null;
  const loadable = new Set<{ load(): Promise<unknown> }>();
  const later = <S extends { load(): Promise<unknown> }>(service: S): S => (loadable.add(service), service);
  const makePlans = (): PlansService => {
    if (options.plans) return options.plans(core as AppCore);
    const load = loaders.plans;
    return load ? later(laterPlans(async () => (await load())(core as AppCore), toasts)) : missingService<PlansService>("plans");
  };
  const makeLogs = (): LogsService => {
    if (options.logs) return options.logs(core as AppCore);
    const load = loaders.logs;
    return load ? later(laterLogs(async () => (await load())(core as AppCore), toasts)) : missingService<LogsService>("logs");
  };

  const core: AppCore<P> = {
    platform,
    api,
    queryClient,
    timeline,
    toasts,
    view,
    changes,
    outbox,
    sync,
    loggedNow,
    prefs,
    weather,
    edits: editService,
    issues,
    deferred,
    askOnce,
    logs: missingService<LogsService>("logs"),
    get plans() {
      plans ??= makePlans();
      return plans;
    },
    async loadServices() {
      plans ??= makePlans();
      // A load that fails now is tried afresh at the service's first use, which says so if it fails again.
      await Promise.allSettled([...loadable].map((service) => service.load()));
    },
    clock,
    timers,
    now: () => clock.now(),
    setOnline(next) {
      online = next;
      if (online) void editService.flush().catch(() => {});
    },
    startLive,
    async adoptCursor(cursor) {
      await changes.adoptCursor(cursor);
      cursorAdopted = true;
    },
    onLiveMessage(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    onTimelineChange: (listener) => timelineChanges.onChange(listener),
    followChanges: () => timelineChanges.follow(),
    changesWaiting: timelineChanges.waiting,
    setNavigator(next) {
      navigator = next;
    },
    get navigator() {
      return navigator;
    },
    dispose() {
      endLive();
      timelineChanges.dispose();
      stopOfferWatch();
      stopSignInWatch();
      stopSettling();
      core.logs.dispose();
      outbox?.dispose();
      if (editOutbox !== outbox) editOutbox.dispose();
      sync.dispose();
      weather.dispose();
      if (!options.prefs) prefs.dispose();
      deferred.dispose();
      queryClient.clear();
    },
  };
  core.logs = makeLogs();
  return core;
}
