// The logs service: sends typed and spoken logs, follows each one until the service has understood it, and tells
// the user what became of it in a toast whose actions undo, edit, answer, move or switch a counter on.
import { ApiError, isRetryableError, NetworkError } from "../../client/errors.ts";
import { shareKept } from "./kept-elsewhere.ts";
import { uuidv7 } from "../../client/ids.ts";
import { weatherView } from "../../client/record-utils.ts";
import type { Me, Switches } from "../../client/schemas/account.ts";
import type { TypedLog, VoiceLog, VoiceLogMeta } from "../../client/schemas/logs.ts";
import { VOICE_LIMITS } from "../../client/constants.ts";
import { countsToAsk } from "../../core/ask-once.ts";
import type { AppCore } from "../../core/app-core.ts";
import { consentNotice, consentState } from "../../core/consent.ts";
import { accountZone } from "../../core/context.tsx";
import { projectNamer } from "../../core/edit-texts.ts";
import {
  isMissingService,
  type KeptLog,
  type LogsService,
  type RecordedClip,
  type SendContext,
  type SendResult,
  type TurnOnOffer,
} from "../../core/services.ts";
import type { ToastAction, ToastInput } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { createStore } from "../../lib/store.ts";
import { TIMING } from "../../lib/timing.ts";
import {
  UNDERSTANDING_TEXT,
  hasTimedPlanOnly,
  hasUntimedPlan,
  journalEligible,
  outcomeOf,
  pendingStatuses,
  readingLabel,
  waitingStatuses,
  type LogOutcome,
} from "./outcome.ts";

const UNDO_TOAST_MS = VOICE_LIMITS.UNDO_TOAST_MS;
const MINUTE_MS = 60_000;

export const EMPTY_TYPED_TEXT = "Type what you're doing first.";
export const QUEUED_TEXT = "Saved. It's sent when you're back online.";
export const STILL_WORKING_TEXT = "Still working on it. It'll show on Today when it's ready.";
export const KEPT_OFFLINE_TEXT = "You're offline. Your recording is kept here until you try again.";
export const KEPT_FAILED_TEXT = "Couldn't send your recording. It's kept here until you try again.";
export const KEPT_LIMIT_TEXT = "That's today's limit of logs. Your recording is kept here until you send it or discard it.";
export const DISCARDED_TEXT = "Discarded. That recording is gone.";
export const ANSWER_NOT_TAKEN_TEXT = "QUV couldn't use that answer, so nothing was taken. Its question is still on Today.";

/** The text of a failed request to the service. */
export function errorText(error: unknown): string {
  if (isDailyLimit(error)) return "That's today's limit of logs. It resets at midnight.";
  if (error instanceof ApiError && error.status === 429) return "Too many tries. Wait a moment.";
  // A service that answered with a fault was reached: only a request that never got there is "offline".
  if (error instanceof NetworkError && isRetryableError(error)) return "You're offline. Try again when you're back.";
  return "Something went wrong. Try again.";
}

const isDailyLimit = (error: unknown) => error instanceof ApiError && error.status === 429 && error.code === "daily_limit";

/**
 * What a kept recording's toast says after a failed upload: offline only when the request never reached the service;
 * a service that answered busy or down did not take it.
 */
export function keptText(error: unknown): string {
  if (isDailyLimit(error)) return KEPT_LIMIT_TEXT;
  return error instanceof NetworkError ? KEPT_OFFLINE_TEXT : KEPT_FAILED_TEXT;
}

/** The counters and measures a log may suggest switching on, as the user reads them. */
export const switchNames: { count: Record<string, string>; measure: Record<string, string> } = {
  count: { caffeine: "Caffeine", smoke: "Smoking", chew: "Chewing tobacco", alcohol: "Alcohol", water: "Water", sugar: "Sugar" },
  measure: {
    weight: "Weight",
    height: "Height",
    calories: "Calories",
    spend: "Spending",
    savings: "Savings",
    payment: "Payments",
    steps: "Steps",
    burned: "Calories burned",
  },
};

/** The switches a log's turn_on names that are off now; null when there is nothing to offer. */
export function turnOnOffer(log: VoiceLog, switches: Switches | undefined): TurnOnOffer | null {
  if (!switches || !log.turn_on?.length) return null;
  const offer: TurnOnOffer = { count: [], measure: [] };
  for (const name of new Set(log.turn_on)) {
    if (Object.hasOwn(switchNames.count, name) && !(switches.count as Record<string, boolean | undefined>)[name]) offer.count.push(name);
    else if (Object.hasOwn(switchNames.measure, name) && !(switches.measure as Record<string, boolean | undefined> | undefined)?.[name]) {
      offer.measure.push(name);
    }
  }
  return offer.count.length + offer.measure.length > 0 ? offer : null;
}

const offerNames = (offer: TurnOnOffer) => [...offer.count.map((name) => switchNames.count[name]), ...offer.measure.map((name) => switchNames.measure[name])].join(", ");

type LogFlags = Pick<TypedLog, "ai_consent_version" | "answers_log_id" | "about_call" | "capture" | "weather_tag">;

/** A recording whose upload failed, held with everything needed to send it again as the same log. */
interface KeptClip {
  meta: VoiceLogMeta;
  audio: { blob: Blob; mime: string };
  context: SendContext;
  log: KeptLog;
}

const iso = (ms: number) => new Date(ms).toISOString();
const lower = (id: string) => id.toLowerCase();

export function createLogsService(core: AppCore): LogsService {
  const { api, queryClient, toasts, view, timers } = core;
  const followed = new Set<string>();
  const quiet = new Set<string>();
  const edited = new Set<string>();
  const sounded = new Set<string>();
  const checks = new Map<string, unknown>();
  const continuing = new Map<string, string>();
  /** answered log → the log answering it, and back. */
  const answeredBy = new Map<string, string>();
  const answering = new Map<string, string>();
  const typed = new Set<string>();
  let highlightTimer: unknown = null;
  let disposed = false;
  // The desktop has no log outbox: a recording that could not be sent stays here, under its log id, so that "Try
  // again" sends the same log (never a second one) and nothing the user said is lost while the page lives.
  const keptClips = new Map<string, KeptClip>();
  const kept = createStore<{ logs: KeptLog[] }>({ logs: [] });
  // Every window counts what waits in any window: a recording kept in the quick-log box shows on the main Today.
  const keptEverywhere = shareKept(core.platform.kv, core.platform.kvChanges, core.platform.window ?? "main", (total) => core.sync.setKeptLogs(total));
  const publishKept = () => {
    kept.setState({ logs: [...keptClips.values()].map((clip) => clip.log) });
    keptEverywhere.update(keptClips.keys());
  };

  const me = () => queryClient.getQueryData<Me>(queryKeys.me());
  const zone = () => accountZone(queryClient);
  const projectName = projectNamer(queryClient);
  const context = () => ({ projectName, zone: zone() });

  const invalidate = (key: readonly string[]) => void queryClient.invalidateQueries({ queryKey: [...key] });
  const dropFromPending = (logId: string) =>
    queryClient.setQueryData<VoiceLog[]>(queryKeys.pendingLogs(), (logs) => logs?.filter((log) => lower(log.id) !== lower(logId)));
  const cache = (log: VoiceLog) => {
    queryClient.setQueryData(queryKeys.log(log.id), log);
    core.loggedNow.take(log, core.now());
  };

  const stopCheck = (logId: string) => {
    if (!checks.has(logId)) return;
    timers.clearTimeout(checks.get(logId));
    checks.delete(logId);
  };
  const follow = (logId: string) => followed.add(lower(logId));
  const unfollow = (logId: string) => {
    followed.delete(lower(logId));
    stopCheck(lower(logId));
  };
  const dismissLog = (logId: string) => {
    for (const toast of toasts.getState().toasts) if (toast.logId === logId) toasts.dismiss(toast.id);
  };
  const toast = (input: ToastInput) => (disposed ? "" : toasts.push(input));
  const danger = (text: string, logId?: string) => toast({ tone: "danger", text, durationMs: UNDO_TOAST_MS, ...(logId ? { logId } : {}) });

  const heardOf = (log: Pick<VoiceLog, "id" | "input" | "transcript">) =>
    log.input === "voice" && log.transcript && !edited.has(lower(log.id)) ? log.transcript : null;

  const workingToast = (logId: string, heard: string | null, replaces?: string) => {
    const label = continuing.get(logId);
    const text = heard
      ? `Heard “${heard}”`
      : label !== undefined
        ? `Continuing ${label}…`
        : typed.has(logId)
          ? "Understanding your log…"
          : UNDERSTANDING_TEXT;
    toast({ logId, tone: "info", text, working: true, durationMs: null, ...(heard ? { heard } : {}), ...(replaces ? { replaces } : {}) });
  };

  const setHighlight = (log: VoiceLog) => {
    const ids = (log.changes ?? []).flatMap((change) => (change.block_id ? [change.block_id] : []));
    if (ids.length === 0) return;
    view.set({ highlight: { ids, until: core.now() + TIMING.CHANGE_HIGHLIGHT_MS } });
    if (highlightTimer !== null) timers.clearTimeout(highlightTimer);
    highlightTimer = timers.setTimeout(() => {
      highlightTimer = null;
      view.set({ highlight: null });
    }, TIMING.CHANGE_HIGHLIGHT_MS);
  };

  const playSaved = (logId: string) => {
    if (sounded.has(logId)) return;
    sounded.add(logId);
    if (core.prefs.getState().logSound) void core.platform.sounds?.play?.("log-saved").catch(() => {});
  };

  /** The block a log's toast opens, or null: for a note about other blocks, the first changed one. */
  const checkTarget = (log: VoiceLog): (() => void) | null => {
    const navigator = core.navigator;
    const parse = log.parse;
    if (!navigator) return null;
    if (parse?.action === "note" && parse.activity.trim() === "") {
      const change = (log.changes ?? []).find((entry) => entry.block_id);
      return change ? () => navigator.openBlockAt(Date.parse(change.from)) : null;
    }
    const named = parse && ["start", "switch", "backfill"].includes(parse.action);
    return () => navigator.openBlockAt(Date.parse(log.recorded_at), named ? log.id : undefined);
  };

  const knownSwitches = async (): Promise<Switches | undefined> => {
    try {
      return await queryClient.fetchQuery({ queryKey: queryKeys.switches(), queryFn: async () => (await api.switches()).switches });
    } catch {
      return undefined;
    }
  };

  const appliedToast = async (log: VoiceLog, outcome: Extract<LogOutcome, { kind: "applied" }>) => {
    const id = lower(log.id);
    const target = checkTarget(log);
    const actions: ToastAction[] = [];
    const undo = { label: "Undo", onSelect: () => void service.undo(log.id) };
    if (outcome.fallback && target) {
      actions.push({ label: "Check", onSelect: target });
    } else if (log.journal) {
      actions.push({ label: "Make it a log", onSelect: () => void service.move(log.id, "log") });
      if (!log.no_undo) actions.push(undo);
    } else {
      const offer = log.turn_on?.length ? turnOnOffer(log, await knownSwitches()) : null;
      if (offer) actions.push({ label: "Turn on", onSelect: () => void service.turnOn(log.id, offer) });
      if (!log.no_undo) actions.push(undo);
      if (target) actions.push({ label: "Edit", onSelect: target });
      for (const reading of outcome.alternatives) {
        actions.push({ label: readingLabel(reading, context()), onSelect: () => void service.answer(log.id, reading.choice) });
      }
      if (outcome.alternatives.length === 0 && journalEligible(log)) {
        actions.push({ label: "Put it in my journal", onSelect: () => void service.move(log.id, "journal") });
      }
    }
    toast({
      logId: id,
      tone: outcome.fallback ? "info" : "success",
      text: log.journal && !outcome.fallback ? "In your journal" : outcome.text,
      actions,
      durationMs: outcome.durationMs,
    });
    const answered = answering.get(id);
    if (answered) answeredBy.delete(answered);
    answering.delete(id);
  };

  /** Tells the user what became of a log. */
  const show = async (log: VoiceLog) => {
    const id = lower(log.id);
    const wasFollowed = followed.has(id);
    const outcome = outcomeOf(log, context());
    if (outcome.kind !== "pending") unfollow(id);
    switch (outcome.kind) {
      case "pending":
        if (!quiet.has(id)) workingToast(id, heardOf(log));
        return;
      case "applied": {
        playSaved(id);
        const drafting = isMissingService(core.plans) ? null : core.plans.drafting;
        if (hasUntimedPlan(log)) drafting?.openFromLog(log);
        setHighlight(log);
        await appliedToast(log, outcome);
        if (hasTimedPlanOnly(log)) void drafting?.offerLeftovers(log.id);
        return;
      }
      case "needs_answer":
        if (outcome.notTaken) {
          invalidate(queryKeys.pendingLogs());
          if (wasFollowed) toast({ logId: id, tone: "warning", text: ANSWER_NOT_TAKEN_TEXT, durationMs: TIMING.NOTICE_TOAST_MS });
        } else {
          dismissLog(id);
          const linked = answering.get(id) ?? answeredBy.get(id);
          if (linked) dismissLog(linked);
        }
        return;
      case "needs_consent":
        toast({ logId: id, tone: "warning", text: outcome.text, durationMs: outcome.durationMs });
        return;
      case "undone":
        toast({ logId: id, tone: "info", text: outcome.text, durationMs: outcome.durationMs });
        return;
      case "dismissed": {
        dismissLog(id);
        const answered = answering.get(id);
        if (answered) {
          answering.delete(id);
          answeredBy.delete(answered);
        }
        return;
      }
      case "unplaced":
        toast({ logId: id, tone: "warning", text: outcome.heading, durationMs: outcome.durationMs, ...(outcome.said ? { heard: outcome.said } : {}) });
        invalidate(queryKeys.pendingLogs());
        return;
    }
  };

  const scheduleCheck = (logId: string, number: number) => {
    const id = lower(logId);
    stopCheck(id);
    checks.set(
      id,
      timers.setTimeout(() => {
        checks.delete(id);
        void check(id, number);
      }, TIMING.LOG_CHECK_MS),
    );
  };

  const check = async (id: string, number: number) => {
    if (!followed.has(id) || disposed) return;
    let log: VoiceLog | null = null;
    try {
      log = (await api.voiceLog(id)).voice_log;
    } catch {
      // the next check or a live message catches up
    }
    if (disposed || !followed.has(id)) return;
    if (log) {
      cache(log);
      await show(log);
    }
    if (log && !pendingStatuses.has(log.status)) return;
    if (number < TIMING.LOG_CHECKS) scheduleCheck(id, number + 1);
    else if (!quiet.has(id)) toast({ logId: id, tone: "info", text: STILL_WORKING_TEXT, durationMs: TIMING.NOTICE_TOAST_MS });
  };

  /** Takes in a log the service answered with, and shows it when the user waits for it. */
  const receive = async (log: VoiceLog, consentSent = false) => {
    cache(log);
    if (consentSent) invalidate(queryKeys.me());
    const id = lower(log.id);
    if (log.status === "needs_consent") {
      await show(log);
      invalidate(queryKeys.pendingLogs());
    } else if (followed.has(id)) {
      await show(log);
      if (pendingStatuses.has(log.status)) scheduleCheck(id, 1);
    }
  };

  /** After an operation on a log: a log that no longer waits for the user leaves the pending list. */
  const settled = (log: VoiceLog) => {
    if (!waitingStatuses.has(log.status)) dropFromPending(log.id);
    invalidate(queryKeys.pendingLogs());
  };

  /** The fields every new log carries after its own. */
  const flags = (context: SendContext) => {
    const extra: LogFlags = {};
    const state = consentState(me());
    if (state === "needed" && context.noticeShown) extra.ai_consent_version = consentNotice(me()).version;
    if (context.answers) extra.answers_log_id = context.answers;
    if (context.aboutCall) extra.about_call = context.aboutCall;
    if (context.capture) extra.capture = context.capture;
    const weather = core.weather.getState();
    if (core.prefs.getState().weatherTag && weather.status === "ready" && weather.view) {
      const tag = weatherView(weather.view).tag.trim().slice(0, 40);
      if (tag) extra.weather_tag = tag;
    }
    return extra;
  };

  const send = async (
    id: string,
    extra: LogFlags,
    context: SendContext,
    request: () => Promise<{ voice_log: VoiceLog }>,
    queue: (outbox: NonNullable<AppCore["outbox"]>) => Promise<void>,
    keep?: (error: unknown) => SendResult,
  ): Promise<SendResult> => {
    if (context.answers) {
      const answered = lower(context.answers);
      answeredBy.set(answered, id);
      answering.set(id, answered);
      follow(answered);
      dropFromPending(answered);
    }
    follow(id);
    workingToast(id, null);
    view.set({ continueOffer: null });
    try {
      const { voice_log: log } = await request();
      await receive(log, extra.ai_consent_version !== undefined);
      return { kind: "sent", log };
    } catch (error) {
      unfollow(id);
      const outbox = core.outbox;
      if (outbox && isRetryableError(error)) {
        try {
          await queue(outbox);
          void outbox.flush().catch(() => {});
          toast({ logId: id, tone: "info", text: QUEUED_TEXT, durationMs: UNDO_TOAST_MS });
          return { kind: "queued" };
        } catch {
          // a log that cannot be kept is reported as failed below
        }
      }
      if (keep && isRetryableError(error)) return keep(error);
      const message = errorText(error);
      danger(message, id);
      return { kind: "failed", message };
    }
  };

  // The toast region dismisses a toast right after one of its actions ran: what the action shows under the same log
  // must come after that, or the dismissal takes it away.
  const afterChoice = (run: () => unknown) => () => void Promise.resolve().then(run);
  const keptToast = (clip: KeptClip) =>
    toast({
      logId: clip.log.id,
      tone: "warning",
      text: clip.log.message,
      actions: [
        { label: "Try again", onSelect: afterChoice(() => service.retryKept(clip.log.id)) },
        { label: "Discard", onSelect: afterChoice(() => service.discardKept(clip.log.id)) },
      ],
      durationMs: null,
    });

  /** Holds a recording whose upload failed and offers to send it again. */
  const keepClip = (meta: VoiceLogMeta, audio: KeptClip["audio"], context: SendContext, error: unknown): SendResult => {
    const message = keptText(error);
    const clip: KeptClip = {
      meta,
      audio,
      context,
      log: { id: meta.id, recordedAt: Date.parse(meta.recorded_at), durationMs: meta.duration_ms, message, sending: false },
    };
    keptClips.set(meta.id, clip);
    publishKept();
    keptToast(clip);
    return { kind: "kept", id: meta.id, message };
  };

  const failed = (error: unknown, logId?: string) => {
    danger(errorText(error), logId);
    return "failed" as const;
  };
  const conflict = (error: unknown, code: string) => error instanceof ApiError && error.status === 409 && error.code === code;

  /** An answer to a log's question: the answered log is followed and what became of it shown. */
  const answered = async (request: () => Promise<{ voice_log: VoiceLog }>): Promise<"sent" | "failed"> => {
    try {
      const { voice_log: log } = await request();
      follow(log.id);
      await receive(log);
      settled(log);
      return "sent";
    } catch (error) {
      return failed(error);
    }
  };

  const stopLive = core.onLiveMessage((message) => {
    if (message.type !== "voice_parsed") return;
    const id = lower(message.voice_log_id);
    invalidate(queryKeys.pendingLogs());
    if (message.status !== "applied") core.loggedNow.drop(id);
    if (followed.has(id) || message.status === "applied") {
      const shown = followed.has(id);
      void api.voiceLog(id).then(
        async ({ voice_log: log }) => {
          if (disposed) return;
          cache(log);
          if (shown && followed.has(id)) await show(log);
        },
        () => {},
      );
    } else {
      invalidate(queryKeys.log(id));
    }
  });

  const service: LogsService = {
    get pending() {
      return followed;
    },

    async sendTyped(text, context = {}) {
      const trimmed = text.trim();
      if (!trimmed) {
        toast({ tone: "warning", text: EMPTY_TYPED_TEXT, durationMs: TIMING.NOTICE_TOAST_MS });
        return { kind: "failed", message: EMPTY_TYPED_TEXT };
      }
      const id = uuidv7(core.clock);
      typed.add(id);
      const extra = flags(context);
      const log: TypedLog = { id, text: trimmed, logged_at: iso(core.now()), tz: zone(), ...extra };
      return send(id, extra, context, () => api.createTypedLog(log), (outbox) => outbox.addTypedLog(log));
    },

    async sendVoice(clip: RecordedClip, context = {}) {
      const id = uuidv7(core.clock);
      const extra = flags(context);
      const meta: VoiceLogMeta = {
        id,
        recorded_at: iso(clip.startedAt),
        tz: zone(),
        duration_ms: Math.min(VOICE_LIMITS.MAX_DURATION_MS, Math.max(1, Math.round(clip.durationMs))),
        ...extra,
      };
      const audio = { blob: clip.audio.blob, mime: clip.audio.mime };
      return send(
        id,
        extra,
        context,
        () => api.uploadVoice(meta, audio),
        (outbox) => outbox.addVoice(meta, audio),
        (error) => keepClip(meta, audio, context, error),
      );
    },

    kept,

    async retryKept(logId) {
      const clip = keptClips.get(lower(logId));
      if (!clip || clip.log.sending) return null;
      const { meta, audio, context } = clip;
      const update = (log: Partial<KeptLog>) => {
        clip.log = { ...clip.log, ...log };
        publishKept();
      };
      const sentAs = async (log: VoiceLog): Promise<SendResult> => {
        // Receiving caches the log at once, so a reader that sees it leave the kept list finds it sent.
        const received = receive(log, meta.ai_consent_version !== undefined);
        keptClips.delete(meta.id);
        publishKept();
        await received;
        return { kind: "sent", log };
      };
      update({ sending: true });
      if (context.answers) follow(context.answers);
      follow(meta.id);
      workingToast(meta.id, null);
      try {
        return await sentAs((await api.uploadVoice(meta, audio)).voice_log);
      } catch (error) {
        unfollow(meta.id);
        if (isRetryableError(error)) {
          update({ sending: false, message: keptText(error) });
          keptToast(clip);
          return { kind: "kept", id: meta.id, message: clip.log.message };
        }
        // A refused id may be the earlier try that reached the service after all: that log is the one to show.
        if (error instanceof ApiError && error.status === 409) {
          const earlier = await api.voiceLog(meta.id).then(({ voice_log: log }) => log, () => null);
          if (earlier) {
            follow(meta.id);
            return sentAs(earlier);
          }
        }
        keptClips.delete(meta.id);
        publishKept();
        const message = errorText(error);
        danger(message, meta.id);
        return { kind: "failed", message };
      }
    },

    discardKept(logId) {
      const id = lower(logId);
      const clip = keptClips.get(id);
      if (!clip || clip.log.sending) return;
      keptClips.delete(id);
      publishKept();
      toast({ logId: id, tone: "info", text: DISCARDED_TEXT, durationMs: TIMING.NOTICE_TOAST_MS });
    },

    async continueBlock(blockId, label) {
      view.set({ continueOffer: null });
      const provisional = `continue:${blockId}`;
      continuing.set(provisional, label);
      workingToast(provisional, null);
      try {
        const { voice_log: log } = await api.continueBlock(blockId);
        const id = lower(log.id);
        continuing.delete(provisional);
        continuing.set(id, label);
        follow(id);
        workingToast(id, null, provisional);
        await receive(log);
        return "sent";
      } catch (error) {
        continuing.delete(provisional);
        if (conflict(error, "cannot_continue")) {
          dismissLog(provisional);
          return "cannot_continue";
        }
        return failed(error, provisional);
      }
    },

    answer: (logId, choice) => answered(() => api.answerVoiceLog(logId, { choice })),

    answerTime: (logId, at) => answered(() => api.answerLogTime(logId, { start_at: iso(Math.round(at / MINUTE_MS) * MINUTE_MS) })),

    async undo(logId) {
      try {
        const { voice_log: log } = await api.undoVoiceLog(logId);
        cache(log);
        await show(log);
        if (log.status === "needs_answer") {
          toast({ logId: lower(log.id), tone: "info", text: "Undone", durationMs: TIMING.NOTICE_TOAST_MS });
          settled(log);
        }
      } catch (error) {
        failed(error);
      }
    },

    async move(logId, to) {
      const id = lower(logId);
      sounded.add(id);
      follow(id);
      try {
        const answer = to === "journal" ? await api.moveToJournal(id) : await api.moveToLog(id);
        const { voiceLogAnswerSchema } = await import("../../client/schemas/logs.ts");
        const parsed = voiceLogAnswerSchema.safeParse(answer);
        const log = parsed.success ? parsed.data.voice_log : (await api.voiceLog(id)).voice_log;
        follow(log.id);
        if (to === "log") {
          await receive(log);
        } else {
          cache(log);
          if (pendingStatuses.has(log.status)) scheduleCheck(log.id, 1);
          else await show(log);
        }
        settled(log);
        return "sent";
      } catch (error) {
        unfollow(id);
        if (conflict(error, "cannot_move")) {
          toast({ tone: "info", text: "That can't be moved now.", durationMs: TIMING.NOTICE_TOAST_MS });
          return "failed";
        }
        return failed(error);
      }
    },

    async retry(logId) {
      const id = lower(logId);
      follow(id);
      try {
        const { voice_log: log } = await api.retryVoiceLog(id);
        await receive(log);
        settled(log);
        return "sent";
      } catch (error) {
        unfollow(id);
        if (conflict(error, "cannot_retry")) {
          invalidate(queryKeys.pendingLogs());
          return "cannot_retry";
        }
        return failed(error);
      }
    },

    async editText(logId, text, options = {}) {
      const id = lower(logId);
      const trimmed = text.trim();
      if (!trimmed) return "failed";
      if (queryClient.getQueryData<VoiceLog>(queryKeys.log(id))?.status === "applied") sounded.add(id);
      edited.add(id);
      follow(id);
      if (options.quiet) quiet.add(id);
      try {
        const { voice_log: log } = await api.editLogText(id, { text: trimmed });
        if (options.quiet && log.status !== "needs_consent") {
          cache(log);
          if (pendingStatuses.has(log.status)) scheduleCheck(id, 1);
        } else {
          await receive(log);
        }
        settled(log);
        return "sent";
      } catch (error) {
        unfollow(id);
        if (conflict(error, "cannot_edit")) {
          void api.voiceLog(id).then(({ voice_log: log }) => cache(log), () => {});
          invalidate(queryKeys.pendingLogs());
          toast({ tone: "info", text: "This log changed. Here's the latest.", durationMs: TIMING.NOTICE_TOAST_MS });
          return "cannot_edit";
        }
        return failed(error);
      }
    },

    async turnOn(logId, offer) {
      dismissLog(lower(logId));
      const switches = await knownSwitches();
      const count: Record<string, boolean> = Object.fromEntries(offer.count.map((name) => [name, true]));
      const toAsk = switches ? countsToAsk({ count: { ...switches.count, ...count }, count_asked: switches.count_asked }) : [];
      const agreed = await new Promise<boolean>((resolve) => core.askOnce.askAll(toAsk, () => resolve(true), () => resolve(false)));
      if (!agreed) return "not_now";
      try {
        const patch: Record<string, unknown> = {};
        if (offer.count.length) patch.count = count;
        if (offer.measure.length) patch.measure = Object.fromEntries(offer.measure.map((name) => [name, true]));
        if (toAsk.length) patch.count_asked = Object.fromEntries(toAsk.map((name) => [name, true]));
        const answer = await api.updateSwitches(patch as Parameters<typeof api.updateSwitches>[0]);
        queryClient.setQueryData(queryKeys.switches(), answer.switches);
        invalidate(["insights"]);
        toast({ tone: "success", text: `${offerNames(offer)}: on.`, durationMs: TIMING.NOTICE_TOAST_MS });
        return "sent";
      } catch (error) {
        return failed(error);
      }
    },

    dispose() {
      disposed = true;
      keptEverywhere.dispose();
      stopLive();
      for (const timer of checks.values()) timers.clearTimeout(timer);
      checks.clear();
      if (highlightTimer !== null) timers.clearTimeout(highlightTimer);
      highlightTimer = null;
    },
  };
  return service;
}
