// The offline outbox: an edit (or, on builds with a persistent store, a log, photo or raw event) that could not
// reach the service is kept with the operation id it was first tried with and sent again later, in order, with the
// same id, so the service recognises a repeat. Failures that a retry can mend wait behind a growing back-off;
// refusals leave the queue and are reported, so one bad edit never holds up the ones made after it.
import type { CheckedEdit, EditOperation } from "./outbox-checks.ts";
import type { RecordedAudio } from "./forms.ts";
import { CLIENT_LIMITS, EVENT_UPLOAD } from "./constants.ts";
import { ApiError, isRetryableError, NetworkError, RequestValidationError, ResponseValidationError, SignedOutError } from "./errors.ts";
import type { TypedLog, VoiceLog, VoiceLogMeta } from "./schemas/logs.ts";
import { globalTimers, type Timers } from "./session.ts";

export type { EditOperation } from "./outbox-checks.ts";

const loadChecks = () => import("./outbox-checks.ts");

export type OutboxEntry =
  | { kind: "edit"; id: string; edit: CheckedEdit; madeAt: number }
  | { kind: "voice"; id: string; meta: VoiceLogMeta; audio: RecordedAudio }
  | { kind: "photo"; id: string; meta: Record<string, unknown>; photo: unknown }
  | { kind: "typed"; id: string; log: TypedLog }
  | { kind: "event"; id: string; event: Record<string, unknown> };
export type OutboxKind = OutboxEntry["kind"];
export type EditEntry = Extract<OutboxEntry, { kind: "edit" }>;

/** Where entries are kept: in memory on the desktop, on disk where a build has a persistent store. */
export interface OutboxStore {
  put(entry: OutboxEntry): Promise<void>;
  /** The first n entries of a kind, in the order they were put. */
  list<K extends OutboxKind>(kind: K, n: number): Promise<Extract<OutboxEntry, { kind: K }>[]>;
  remove(kind: OutboxKind, ids: string[]): Promise<void>;
}

export interface FlushResult {
  sent: number;
  needsConsent: number;
  dropped: number;
  failed: number;
  /** The first failure, or null. */
  error: unknown;
}

export type EditOutcome = { status: "applied"; answer: unknown } | { status: "refused"; error: unknown };

/** The service client; the outbox calls its edit, log and event methods by name (a build may lack some). */
export type OutboxApi = object;

export interface OutboxOptions {
  store: OutboxStore;
  api: OutboxApi;
  timers?: Timers;
  /** A uniform number in [0, 1). */
  random?: () => number;
  retry?: { BASE_MS: number; MAX_MS: number };
  /** A refusal code for a log that must not be sent, or null. */
  unsendable?: (entry: OutboxEntry) => string | null;
  /** Pulled when a queued edit was applied but its answer could not be read, so the caches learn what it did. */
  changes?: { pull(): Promise<unknown> };
  warn?: (message: string, details?: unknown) => void;
  onLogFailed?: (entry: OutboxEntry, error: unknown) => void;
  onDropped?: (entry: OutboxEntry, reason: string) => void;
  onLogSent?: (entry: OutboxEntry, log: VoiceLog | undefined) => void;
  onNeedsConsent?: (entry: OutboxEntry, log: VoiceLog) => void;
  onEditSettled?: (entry: EditEntry, outcome: EditOutcome) => void;
  onFlushed?: (result: FlushResult) => void;
  onError?: (error: unknown) => void;
}

export interface Outbox {
  addEdit(opId: string, op: EditOperation, madeAt: number): Promise<void>;
  addVoice(meta: VoiceLogMeta, audio: RecordedAudio): Promise<void>;
  addPhoto(meta: Record<string, unknown>, photo: unknown): Promise<void>;
  addTypedLog(log: TypedLog): Promise<void>;
  addEvent(event: Record<string, unknown>): Promise<void>;
  flush(): Promise<FlushResult>;
  /** Empties every queue (sign-out): no queued entry may reach another account. */
  clear(): Promise<void>;
  /** No more retries; cancels the retry timer. */
  dispose(): void;
}

export const REMOVED_RETURNED = "the outbox store returned entries it was asked to remove";
export const NO_EDIT_METHODS = "the outbox's api can't send edits";
export const NO_USABLE_RESULTS = "/v1/events answered without usable results";

const editMethods = [
  "createBlock",
  "patchBlock",
  "deleteBlock",
  "splitBlock",
  "mergeBlock",
  "undoBlockCreate",
  "savePlan",
  "updatePlanItem",
  "deletePlanItem",
  "createMoment",
  "updateMoment",
  "deleteMoment",
  "restoreMoment",
  "updateSwitches",
  "putCapture",
  "deleteCapture",
  "restoreCapture",
];

/** The wait before retry number `attempt`: between half the cap and the cap, the cap doubling from the base. */
export function backoffMs(attempt: number, random: number, retry: { BASE_MS: number; MAX_MS: number } = CLIENT_LIMITS.OUTBOX_RETRY): number {
  const n = Math.min(30, Math.max(0, attempt));
  const cap = Math.min(retry.MAX_MS, retry.BASE_MS * 2 ** n);
  return Math.floor(cap / 2 + (random * cap) / 2);
}

const lower = (value: string) => value.toLowerCase();

/** A failure a sent log or edit can't get past by being sent again: the code it is dropped with, or null. */
function refusalCode(error: unknown): string | null {
  if (error instanceof RequestValidationError) return "invalid_request";
  if (error instanceof NetworkError && error.refusal !== null) return error.refusal;
  if (error instanceof ApiError) {
    if (error.status === 400 || error.status === 409 || error.status === 413) return error.code;
    if (error.status === 429 && error.code === "daily_limit") return error.code;
  }
  return null;
}

/** Calls a callback whose own failure must not disturb the outbox. */
function safely(callback: () => unknown): void {
  try {
    const result = callback();
    if (result instanceof Promise) result.catch(() => {});
  } catch {
    // a listener's failure is its own
  }
}

export function createOutbox(options: OutboxOptions): Outbox {
  const { store } = options;
  const api = options.api as Record<string, ((...args: unknown[]) => Promise<unknown>) | undefined>;
  const timers: Timers = options.timers ?? globalTimers;
  const random = options.random ?? Math.random;
  const retry = options.retry ?? CLIENT_LIMITS.OUTBOX_RETRY;
  const warn = options.warn ?? ((message: string, details?: unknown) => console.warn(message, details));

  let inFlight: Promise<FlushResult> | null = null;
  let again = false;
  let attempt = 0;
  let retryTimer: unknown = null;
  let disposed = false;
  // Bumped by clear(): a round that began before it sends nothing more.
  let generation = 0;

  const cancelRetry = () => {
    if (retryTimer !== null) timers.clearTimeout(retryTimer);
    retryTimer = null;
  };

  const call = (name: string, ...args: unknown[]) => {
    const method = api[name];
    if (!method) throw new TypeError(`the outbox's api has no ${name}`);
    return method.apply(options.api, args);
  };

  const runEdit = (entry: EditEntry): Promise<unknown> => {
    const op = { opId: entry.id };
    const e = entry.edit;
    switch (e.op) {
      case "block.create":
        return call("createBlock", e.body, op);
      case "block.patch":
        return call("patchBlock", e.id, e.body, op);
      case "block.delete":
        return call("deleteBlock", e.id, e.query, op);
      case "block.split":
        return call("splitBlock", e.id, e.body, op);
      case "block.merge":
        return call("mergeBlock", e.id, e.body, op);
      case "block.undo":
        return call("undoBlockCreate", e.id, op);
      case "plan.save":
        // A plan save carries its own save id, which makes a repeat harmless.
        return call("savePlan", e.body);
      case "plan.patch":
        return call("updatePlanItem", e.id, e.body, op);
      case "plan.delete":
        return call("deletePlanItem", e.id, op);
      case "moment.create":
        return call("createMoment", e.body, op);
      case "moment.patch":
        return call("updateMoment", e.id, e.body, op);
      case "moment.delete":
        return call("deleteMoment", e.id, e.query, op);
      case "moment.restore":
        return call("restoreMoment", e.id, op);
      case "switches":
        return call("updateSwitches", e.body, op);
      case "capture.put":
        return call("putCapture", e.id, e.body, op);
      case "capture.delete":
        return call("deleteCapture", e.id, op);
      case "capture.restore":
        return call("restoreCapture", e.id, op);
      case "meeting.put":
        return call("putMeeting", e.id, e.body, op);
      case "meeting.lines":
        return call("addMeetingLines", e.id, e.body, op);
      case "meeting.mark":
        return call("putMeetingMark", e.id, e.mark, e.body, op);
      case "meeting.unmark":
        return call("deleteMeetingMark", e.id, e.mark, op);
    }
  };

  const sendLog = (entry: OutboxEntry): Promise<unknown> => {
    switch (entry.kind) {
      case "voice":
        return call("uploadVoice", entry.meta, entry.audio);
      case "typed":
        return call("createTypedLog", entry.log);
      case "photo":
        if (api.uploadFoodPhoto) return call("uploadFoodPhoto", entry.meta, entry.photo);
        throw new Error("not a log");
      default:
        throw new Error("not a log");
    }
  };

  const logsStep = async (result: FlushResult, round: number) => {
    for (const kind of ["voice", "photo", "typed"] as const) {
      const failedHere = new Set<string>();
      const removedHere = new Set<string>();
      for (;;) {
        const entries = await store.list(kind, CLIENT_LIMITS.OUTBOX_LOGS_READ + failedHere.size);
        if (entries.some((entry) => removedHere.has(lower(entry.id)))) throw new Error(REMOVED_RETURNED);
        const remaining = entries.filter((entry) => !failedHere.has(lower(entry.id)));
        if (remaining.length === 0) break;
        for (const entry of remaining) {
          if (round !== generation) return;
          let code = options.unsendable?.(entry) ?? null;
          let answer: unknown;
          if (code === null) {
            try {
              answer = await sendLog(entry);
            } catch (error) {
              code = refusalCode(error) ?? (kind === "photo" && error instanceof ApiError && error.status === 404 ? "not_found" : null);
              if (code === null) {
                if (error instanceof SignedOutError) throw error;
                result.error ??= error;
                result.failed += 1;
                failedHere.add(lower(entry.id));
                safely(() => options.onLogFailed?.(entry, error));
                continue;
              }
            }
          }
          await store.remove(kind, [entry.id]);
          removedHere.add(lower(entry.id));
          if (code !== null) {
            result.dropped += 1;
            const reason = code;
            safely(() => options.onDropped?.(entry, reason));
            continue;
          }
          result.sent += 1;
          const log = (answer as { voice_log?: VoiceLog } | undefined)?.voice_log;
          safely(() => options.onLogSent?.(entry, log));
          if (log?.status === "needs_consent") {
            result.needsConsent += 1;
            safely(() => options.onNeedsConsent?.(entry, log));
          }
        }
      }
    }
  };

  const editsStep = async (result: FlushResult, round: number) => {
    const removedHere = new Set<string>();
    for (;;) {
      if (round !== generation) return;
      const [entry] = await store.list("edit", 1);
      if (!entry) return;
      if (removedHere.has(lower(entry.id))) throw new Error(REMOVED_RETURNED);
      if (editMethods.some((name) => typeof api[name] !== "function")) throw new Error(NO_EDIT_METHODS);
      if (round !== generation) return;
      let outcome: EditOutcome;
      try {
        outcome = { status: "applied", answer: await runEdit(entry) };
      } catch (error) {
        if (error instanceof ResponseValidationError) {
          // The service took the edit; only its answer was unreadable. The changes feed brings what it did.
          outcome = { status: "applied", answer: undefined };
          warn("queued edit applied but its answer was unreadable; pulling the changes", { op: entry.edit.op, paths: error.paths });
          if (options.changes) options.changes.pull().catch(() => {});
        } else if (error instanceof NetworkError && error.refusal !== null) {
          outcome = { status: "refused", error };
        } else if (
          error instanceof SignedOutError ||
          isRetryableError(error) ||
          !(error instanceof RequestValidationError || (error instanceof ApiError && error.status >= 400 && error.status <= 499))
        ) {
          throw error;
        } else {
          outcome = { status: "refused", error };
        }
      }
      await store.remove("edit", [entry.id]);
      removedHere.add(lower(entry.id));
      if (outcome.status === "applied") result.sent += 1;
      else result.dropped += 1;
      safely(() => options.onEditSettled?.(entry, outcome));
    }
  };

  const eventsStep = async (result: FlushResult, round: number) => {
    let size: number = EVENT_UPLOAD.MAX_EVENTS_PER_BATCH;
    const removedHere = new Set<string>();
    for (;;) {
      if (round !== generation) return;
      const entries = await store.list("event", size);
      if (entries.length === 0) return;
      if (entries.every((entry) => removedHere.has(lower(entry.id)))) throw new Error(REMOVED_RETURNED);
      let answer: { results: { id: string | null; status: string; error?: string | null }[] };
      try {
        answer = (await call("uploadEvents", { events: entries.map((entry) => entry.event) })) as typeof answer;
      } catch (error) {
        if (error instanceof ApiError && error.status === 413 && entries.length > 1) {
          size = Math.ceil(entries.length / 2);
          continue;
        }
        throw error;
      }
      const counted = entries
        .map((entry, index) => ({ entry, outcome: answer.results[index] }))
        .filter(({ entry, outcome }) => outcome !== undefined && (outcome.id === null || lower(outcome.id) === lower(entry.id)));
      if (counted.length === 0) throw new Error(NO_USABLE_RESULTS);
      await store.remove(
        "event",
        counted.map(({ entry }) => entry.id),
      );
      for (const { entry, outcome } of counted) {
        removedHere.add(lower(entry.id));
        if (outcome!.status === "rejected") {
          result.dropped += 1;
          safely(() => options.onDropped?.(entry, outcome!.error ?? "rejected"));
        } else {
          result.sent += 1;
        }
      }
    }
  };

  /** One round: logs, then edits, then events; a step's failure is kept and the next step runs, but signed out ends it. */
  const round = async (result: FlushResult) => {
    const started = generation;
    for (const step of [logsStep, editsStep, eventsStep]) {
      try {
        await step(result, started);
      } catch (error) {
        result.error ??= error;
        if (error instanceof SignedOutError) return;
      }
    }
  };

  const settle = (result: FlushResult) => {
    cancelRetry();
    safely(() => options.onFlushed?.(result));
    if (result.error === null) {
      attempt = 0;
      return;
    }
    const error = result.error;
    safely(() => options.onError?.(error));
    if (error instanceof SignedOutError || disposed) return;
    const wait = Math.max(backoffMs(attempt, random(), retry), error instanceof ApiError ? (error.retryAfterMs ?? 0) : 0);
    attempt += 1;
    retryTimer = timers.setTimeout(() => {
      retryTimer = null;
      if (!disposed) void flush();
    }, wait);
  };

  const flush = (): Promise<FlushResult> => {
    if (inFlight) {
      again = true;
      return inFlight;
    }
    inFlight = (async () => {
      const result: FlushResult = { sent: 0, needsConsent: 0, dropped: 0, failed: 0, error: null };
      try {
        do {
          again = false;
          try {
            await round(result);
          } catch (error) {
            result.error ??= error;
          }
        } while (again && result.error === null);
        settle(result);
        return result;
      } finally {
        again = false;
        inFlight = null;
      }
    })();
    return inFlight;
  };

  const put = (entry: OutboxEntry) => store.put(entry);

  return {
    async addEdit(opId, op, madeAt) {
      const { checkEdit, checkOpId } = await loadChecks();
      await put({ kind: "edit", id: checkOpId(opId), edit: checkEdit(op), madeAt });
    },
    async addVoice(meta, audio) {
      const checked = (await loadChecks()).checkVoiceMeta(meta);
      await put({ kind: "voice", id: checked.id, meta: checked, audio });
    },
    async addPhoto(meta, photo) {
      const checked = (await loadChecks()).checkWithId(meta);
      await put({ kind: "photo", id: checked.id, meta: checked, photo });
    },
    async addTypedLog(log) {
      const checked = (await loadChecks()).checkTypedLog(log);
      await put({ kind: "typed", id: checked.id, log: checked });
    },
    async addEvent(event) {
      const checked = (await loadChecks()).checkWithId(event);
      await put({ kind: "event", id: checked.id, event: checked });
    },
    flush,
    async clear() {
      generation += 1;
      cancelRetry();
      attempt = 0;
      for (const kind of ["edit", "voice", "photo", "typed", "event"] as const) {
        const removed = new Set<string>();
        for (;;) {
          const entries = (await store.list(kind, 100)).filter((entry) => !removed.has(lower(entry.id)));
          if (entries.length === 0) break;
          await store.remove(
            kind,
            entries.map((entry) => entry.id),
          );
          for (const entry of entries) removed.add(lower(entry.id));
        }
      }
    },
    dispose() {
      disposed = true;
      cancelRetry();
    },
  };
}
