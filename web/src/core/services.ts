// The core's services that are built with their screens: the logs service and the plans service. Their shapes are
// fixed here; the boot registers how a build loads the ones it has, and a service this build does not have answers
// every call with a clear error instead of doing nothing.
import type { VoiceLog } from "../client/schemas/logs.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";
import type { PlanItem } from "../client/schemas/timeline.ts";
import type { AppCore } from "./app-core.ts";

export interface SendContext {
  noticeShown?: boolean;
  answers?: string;
  aboutCall?: string;
  capture?: { capture_id: string; item_id: string | null };
}

export interface RecordedClip {
  audio: { kind: "blob"; blob: Blob; mime: string };
  startedAt: number;
  durationMs: number;
}

/** The counters and measures a log suggests switching on, by their switch names. */
export interface TurnOnOffer {
  count: string[];
  measure: string[];
}

/** "kept": a voice log whose upload failed and whose clip waits in memory for "Try again" (no log outbox here). */
export type SendResult = { kind: "sent"; log: VoiceLog } | { kind: "queued" } | { kind: "kept"; id: string; message: string } | { kind: "failed"; message: string };

/** A voice log that could not be sent, kept with its clip under its own id until it is sent or discarded. */
export interface KeptLog {
  id: string;
  recordedAt: number;
  durationMs: number;
  /** Why the last try failed. */
  message: string;
  sending: boolean;
}
type Outcome<Extra extends string = never> = "sent" | "failed" | Extra;

export interface LogsService {
  sendTyped(text: string, context?: SendContext): Promise<SendResult>;
  sendVoice(clip: RecordedClip, context?: SendContext): Promise<SendResult>;
  continueBlock(blockId: string, label: string): Promise<Outcome<"cannot_continue">>;
  answer(logId: string, choice: "primary" | 0 | 1 | 2 | "dismiss"): Promise<Outcome>;
  answerTime(logId: string, at: number): Promise<Outcome>;
  undo(logId: string): Promise<void>;
  move(logId: string, to: "journal" | "log"): Promise<Outcome>;
  retry(logId: string): Promise<Outcome<"cannot_retry">>;
  editText(logId: string, text: string, options?: { quiet?: boolean }): Promise<Outcome<"cannot_edit">>;
  turnOn(logId: string, offer: TurnOnOffer): Promise<Outcome<"not_now">>;
  /** The logs whose outcome the user waits for. */
  readonly pending: ReadonlySet<string>;
  /** Voice logs kept after a failed upload, oldest first. */
  readonly kept: ReadableStore<{ logs: KeptLog[] }>;
  /** Sends a kept log again under the same id; null when no such log is kept or it is already being sent. */
  retryKept(logId: string): Promise<SendResult | null>;
  /** Drops a kept log and its clip; nothing is sent. */
  discardKept(logId: string): void;
  dispose(): void;
}

/** The fields a plan editor changes. */
export type PlanChanges = Partial<Pick<PlanItem, "title" | "start_at" | "end_at" | "status">>;

export type PlanType = PlanItem["type"];

export interface LikelyTime {
  start: number;
  why: string;
}

export interface Draft {
  id: string;
  title: string;
  type: PlanType;
  minutes: number;
  start: number | null;
  end: number | null;
  /** The earlier plan item this one carries over. */
  carriedFrom: string | null;
  fromDay: string | null;
  /** The service's reasons for the time and the length. */
  why: { time: string | null; length: string | null };
  likely: LikelyTime[];
  lengthByYou: boolean;
}

export type DraftSource = { kind: "log"; logId: string } | { kind: "new" };

export interface DraftSheetState {
  open: boolean;
  /** Increases with each opening. */
  opening: number;
  source: DraftSource;
  drafts: Draft[];
  finding: "idle" | "finding" | "failed";
  leftovers: PlanItem[];
  dismissed: PlanItem[];
  saving: boolean;
  /** The last picked time or changed length, with the drafts before it. */
  lastChange: { text: string; drafts: Draft[] } | null;
  /** How many mounted sheets can show it. */
  hosts: number;
}

/** Describes a draft after a change: "Standup at 9:30 AM." */
export type Describe = (draft: Draft) => string;

export interface PlanDrafting {
  readonly sheet: ReadableStore<DraftSheetState>;
  openFromLog(log: VoiceLog): void;
  /** Opens the sheet here on a log's plan, asked for by address, whether or not it was opened before; false when the log has no plan. */
  reviewLog(log: VoiceLog): Promise<boolean>;
  openNew(): void;
  offerLeftovers(logId: string): Promise<void>;
  add(text: string): void;
  addLeftover(item: PlanItem): void;
  dropLeftover(id: string): void;
  keepLeftover(id: string): void;
  remove(id: string): void;
  move(id: string, start: number): void;
  resize(id: string, steps: number, describe: Describe): void;
  pick(id: string, start: number, describe: Describe): void;
  undoLast(): void;
  retry(): void;
  save(): Promise<void>;
  close(): void;
  /** Registers a mounted sheet; answers the function that unregisters it. */
  host(): () => void;
}

export interface PlansService {
  /** The plan drafting sheet; its row operations share names with the item operations here, hence a member of its own. */
  readonly drafting: PlanDrafting;
  /** Settles once this plan has nothing pending or in flight. */
  patch(item: PlanItem, changes: PlanChanges): Promise<void>;
  moveTo(item: PlanItem, start: number): Promise<void>;
  endAt(item: PlanItem, end: number): Promise<void>;
  setStatus(item: PlanItem, status: PlanItem["status"]): Promise<void>;
  rename(item: PlanItem, title: string): Promise<void>;
  /** Shows the plan deleted at once; settles once its undo toast has gone and the deletion (if any) was sent. */
  remove(item: PlanItem): Promise<void>;
  /** Length actions with an undo toast: false when the end would not change. */
  resize(item: PlanItem, steps: number): Promise<boolean>;
  moveWithUndo(item: PlanItem, start: number): void;
}

/** The drafting sheet as it is while closed. */
export const closedDraftSheet = (hosts: number, opening: number): DraftSheetState => ({
  open: false,
  opening,
  source: { kind: "new" },
  drafts: [],
  finding: "idle",
  leftovers: [],
  dismissed: [],
  saving: false,
  lastChange: null,
  hosts,
});

export type LogsFactory = (core: AppCore) => LogsService;
export type PlansFactory = (core: AppCore) => PlansService;
/** Loads a service's code: the service is made once it has arrived. */
export type ServiceLoader<Factory> = () => Promise<Factory>;

const loaders: { logs: ServiceLoader<LogsFactory> | null; plans: ServiceLoader<PlansFactory> | null } = { logs: null, plans: null };

/** Called at boot by the builds that have these services; null takes a service out again. */
export function registerServices(registered: { logs?: ServiceLoader<LogsFactory> | null; plans?: ServiceLoader<PlansFactory> | null }): void {
  if (registered.logs !== undefined) loaders.logs = registered.logs;
  if (registered.plans !== undefined) loaders.plans = registered.plans;
}

export function registeredServices(): Readonly<typeof loaders> {
  return loaders;
}

export class MissingServiceError extends Error {
  override readonly name = "MissingServiceError";
  constructor(service: string) {
    super(`The ${service} service is not part of this build yet.`);
  }
}

const missing = new WeakSet<object>();
const noneKept: ReadableStore<{ logs: KeptLog[] }> = createStore<{ logs: KeptLog[] }>({ logs: [] });

/** Whether a service is the stand-in of one this build does not have (its members beyond calls are not there). */
export function isMissingService(service: object): boolean {
  return missing.has(service);
}

/** A service whose every call rejects with MissingServiceError; `pending` is empty and `dispose` does nothing. */
export function missingService<T extends object>(service: string): T {
  const proxy = new Proxy({} as T, {
    get(_target, property) {
      if (property === "pending") return new Set<string>();
      if (property === "kept") return noneKept;
      if (property === "dispose") return () => {};
      if (property === "then") return undefined;
      return () => Promise.reject(new MissingServiceError(service));
    },
  });
  missing.add(proxy);
  return proxy;
}
