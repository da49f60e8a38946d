// The logs and plans services as the core holds them when their code loads on first use: no window needs either to
// draw its first screen. Screens call them as they would the service itself; a call made before the code has arrived
// is made once it has, in the order the calls came, and nothing can be pending or kept before then.
import type { Outbox } from "../client/outbox.ts";
import type { EditService } from "./edits.ts";
import { TIMING } from "../lib/timing.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";
import { closedDraftSheet, type DraftSheetState, type KeptLog, type LogsService, type PlanDrafting, type PlansService, type SendResult } from "./services.ts";
import type { ToastStore } from "./toasts.ts";

export class ServiceLoadError extends Error {
  override readonly name = "ServiceLoadError";
  constructor(what: string, cause: unknown) {
    super(`QUV couldn't load its ${what}. Try again.`, { cause });
  }
}

export interface LaterService<T> {
  /** The service once its code has arrived and it was made, else null. */
  readonly service: T | null;
  /** Loads the code and makes the service; a failed load is forgotten, so the next call tries afresh. */
  load(): Promise<T>;
  /** Makes the call now when the service is there and no earlier call still waits for it, else once it has arrived. */
  call<R>(use: (service: T) => Promise<R>): Promise<R>;
  /** The same for a call that answers nothing: a load that fails says so in a toast, there being no caller to tell. */
  send(use: (service: T) => void): void;
  /** Disposes of the service; one still loading is not made, and calls that wait for it are refused. */
  dispose(): void;
}

export function laterService<T extends object>(
  what: string,
  make: () => Promise<T>,
  options: { toasts: ToastStore; dispose?: (service: T) => void; arrived?: (service: T) => void },
): LaterService<T> {
  let service: T | null = null;
  let loading: Promise<T> | null = null;
  let waiting = 0;
  let disposed = false;

  const load = (): Promise<T> => {
    if (service) return Promise.resolve(service);
    if (disposed) return Promise.reject(new Error(`The ${what} were closed with the window.`));
    loading ??= make().then(
      (made) => {
        if (disposed) {
          options.dispose?.(made);
          throw new Error(`The ${what} were closed with the window.`);
        }
        service = made;
        options.arrived?.(made);
        return made;
      },
      (error: unknown) => {
        loading = null;
        throw new ServiceLoadError(what, error);
      },
    );
    return loading;
  };

  const call = <R>(use: (service: T) => Promise<R>): Promise<R> => {
    if (service && waiting === 0) return use(service);
    waiting += 1;
    // The count goes down in the same step that makes the call, so a call that comes meanwhile queues behind it.
    return load().then(
      (arrived) => {
        waiting -= 1;
        return use(arrived);
      },
      (error: unknown) => {
        waiting -= 1;
        throw error;
      },
    );
  };

  return {
    get service() {
      return service;
    },
    load,
    call,
    send(use) {
      if (service && waiting === 0) return use(service);
      call(async (arrived) => use(arrived)).catch((error: unknown) => {
        if (error instanceof ServiceLoadError) options.toasts.push({ tone: "danger", text: error.message, durationMs: TIMING.NOTICE_TOAST_MS });
      });
    },
    dispose() {
      disposed = true;
      if (service) options.dispose?.(service);
    },
  };
}

/** A store that shows `initial` until it is told to follow another, whose every state it then shows. */
function followingStore<S extends object>(initial: S) {
  const own = createStore<S>(initial);
  return {
    store: own as ReadableStore<S>,
    follow(source: ReadableStore<S>): () => void {
      own.setState(source.getState(), true);
      return source.subscribe((next) => own.setState(next, true));
    },
  };
}

type Made<T> = () => Promise<T>;

/** The logs service whose code loads on first use (or when `load` is called). */
export function laterLogs(make: Made<LogsService>, toasts: ToastStore): LogsService & { load(): Promise<unknown> } {
  const kept = followingStore<{ logs: KeptLog[] }>({ logs: [] });
  let unfollow = () => {};
  const later = laterService("logs", make, {
    toasts,
    arrived: (service) => (unfollow = kept.follow(service.kept)),
    dispose: (service) => {
      unfollow();
      service.dispose();
    },
  });
  // A log the user sent keeps its words where it was typed (or said) when the code cannot load: "Try again" sends it.
  const sending = (use: (service: LogsService) => Promise<SendResult>): Promise<SendResult> =>
    later.call(use).catch((error: unknown) => {
      if (error instanceof ServiceLoadError) return { kind: "failed", message: error.message };
      throw error;
    });
  const none = new Set<string>();
  return {
    load: () => later.load(),
    sendTyped: (text, context) => sending((service) => service.sendTyped(text, context)),
    sendVoice: (clip, context) => sending((service) => service.sendVoice(clip, context)),
    continueBlock: (blockId, label) => later.call((service) => service.continueBlock(blockId, label)),
    answer: (logId, choice) => later.call((service) => service.answer(logId, choice)),
    answerTime: (logId, at) => later.call((service) => service.answerTime(logId, at)),
    undo: (logId) => later.call((service) => service.undo(logId)),
    move: (logId, to) => later.call((service) => service.move(logId, to)),
    retry: (logId) => later.call((service) => service.retry(logId)),
    editText: (logId, text, options) => later.call((service) => service.editText(logId, text, options)),
    turnOn: (logId, offer) => later.call((service) => service.turnOn(logId, offer)),
    get pending() {
      return later.service?.pending ?? none;
    },
    kept: kept.store,
    // Only the service keeps logs: before it has arrived there is none to send again or to drop.
    retryKept: (logId) => (later.service ? later.service.retryKept(logId) : Promise.resolve(null)),
    discardKept: (logId) => later.service?.discardKept(logId),
    dispose: () => later.dispose(),
  };
}

/** The plans service whose code loads on first use (or when `load` is called). */
export function laterPlans(make: Made<PlansService>, toasts: ToastStore): PlansService & { load(): Promise<unknown> } {
  const sheet = followingStore<DraftSheetState>(closedDraftSheet(0, 0));
  const later = laterService("plans", make, { toasts, arrived: (service) => void sheet.follow(service.drafting.sheet) });
  const draft = (use: (drafting: PlanDrafting) => void) => later.send((service) => use(service.drafting));

  const drafting: PlanDrafting = {
    sheet: sheet.store,
    openFromLog: (log) => draft((real) => real.openFromLog(log)),
    reviewLog: (log) => later.call((service) => service.drafting.reviewLog(log)),
    openNew: () => draft((real) => real.openNew()),
    offerLeftovers: (logId) => later.call((service) => service.drafting.offerLeftovers(logId)),
    add: (text) => draft((real) => real.add(text)),
    addLeftover: (item) => draft((real) => real.addLeftover(item)),
    dropLeftover: (id) => draft((real) => real.dropLeftover(id)),
    keepLeftover: (id) => draft((real) => real.keepLeftover(id)),
    remove: (id) => draft((real) => real.remove(id)),
    move: (id, start) => draft((real) => real.move(id, start)),
    resize: (id, steps, describe) => draft((real) => real.resize(id, steps, describe)),
    pick: (id, start, describe) => draft((real) => real.pick(id, start, describe)),
    undoLast: () => draft((real) => real.undoLast()),
    retry: () => draft((real) => real.retry()),
    save: () => later.call((service) => service.drafting.save()),
    close: () => draft((real) => real.close()),
    host() {
      // A sheet mounted before the code arrived counts once it has, unless it was gone by then.
      let unhost: (() => void) | null = null;
      let gone = false;
      draft((real) => {
        if (!gone) unhost = real.host();
      });
      return () => {
        gone = true;
        unhost?.();
        unhost = null;
      };
    },
  };

  return {
    load: () => later.load(),
    drafting,
    patch: (item, changes) => later.call((service) => service.patch(item, changes)),
    moveTo: (item, start) => later.call((service) => service.moveTo(item, start)),
    endAt: (item, end) => later.call((service) => service.endAt(item, end)),
    setStatus: (item, status) => later.call((service) => service.setStatus(item, status)),
    rename: (item, title) => later.call((service) => service.rename(item, title)),
    remove: (item) => later.call((service) => service.remove(item)),
    resize: (item, steps) => later.call((service) => service.resize(item, steps)),
    moveWithUndo: (item, start) => later.send((service) => service.moveWithUndo(item, start)),
  };
}

/**
 * The outbox whose code loads when something is first queued or sent: on the desktop its store starts empty, so
 * nothing waits to be sent before then, and the first catch-up of the live feed loads it in the background.
 */
export function laterOutbox(make: Made<Outbox>, toasts: ToastStore): Outbox {
  const later = laterService("queue of offline changes", make, { toasts, dispose: (outbox) => outbox.dispose() });
  return {
    addEdit: (opId, op, madeAt) => later.call((outbox) => outbox.addEdit(opId, op, madeAt)),
    addVoice: (meta, audio) => later.call((outbox) => outbox.addVoice(meta, audio)),
    addPhoto: (meta, photo) => later.call((outbox) => outbox.addPhoto(meta, photo)),
    addTypedLog: (log) => later.call((outbox) => outbox.addTypedLog(log)),
    addEvent: (event) => later.call((outbox) => outbox.addEvent(event)),
    flush: () => later.call((outbox) => outbox.flush()),
    clear: () => later.call((outbox) => outbox.clear()),
    dispose: () => later.dispose(),
  };
}

/**
 * The edit service whose code loads with the first edit kept (or the first flush or clearing): before then nothing
 * was kept, and whether kept edits outlive the page is known without it.
 */
export function laterEdits(make: Made<EditService>, persistent: boolean, toasts: ToastStore): EditService {
  const later = laterService("changes made offline", make, { toasts });
  return {
    persistent,
    keep: (opId, op) => later.call((edits) => edits.keep(opId, op)),
    flush: () => later.call((edits) => edits.flush()),
    settle: (entry, outcome) => later.send((edits) => edits.settle(entry, outcome)),
    bringBack: (block) => later.call((edits) => edits.bringBack(block)),
    clear: () => later.call((edits) => edits.clear()),
  };
}
