// The journal controller: one per query cache. It sends what the user wrote or said, follows each recording until
// the service has settled it, keeps every cached range of the journal in step with the service's answers, and says
// what happened either in the open sheet of that day or as a toast.
import type { QueryClient } from "@tanstack/react-query";
import type { ApiClient } from "../../client/api-client.ts";
import { ApiError, isRetryableError } from "../../client/errors.ts";
import type { RecordedAudio } from "../../client/forms.ts";
import type {
  JournalEntry,
  JournalLink,
  JournalPromise,
  JournalRange,
  JournalRecording,
  JournalSettings,
} from "../../client/schemas/journal.ts";
import type { Clock, Timers } from "../../core/timers.ts";
import type { ToastTone } from "../../core/toasts.ts";
import { createStore, type ReadableStore } from "../../lib/store.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { clockTime, dayOf, shortDayLabel } from "../../lib/time.ts";
import { dayEntry } from "./day.ts";
import { possessive } from "./words.ts";

import { FOLLOW_MS, NOTICE_TOAST_MS, POLL_MS, UNDO_TOAST_MS } from "./timing.ts";

export { FOLLOW_MS, NOTICE_TOAST_MS, POLL_MS, UNDO_TOAST_MS };

export type MessageTone = Exclude<ToastTone, "neutral">;

export interface MessageAction {
  label: string;
  run(): void;
}

export interface JournalMessage {
  tone: MessageTone;
  text: string;
  actions: MessageAction[];
  durationMs: number;
}

export type TrackedPhase = "sending" | "writing" | "slow" | "send_failed" | "settled";

export interface JournalClip {
  audio: RecordedAudio;
  startedAt: number;
  durationMs: number;
}

export interface TrackedRecording {
  id: string;
  day: string;
  phase: TrackedPhase;
  recording: JournalRecording | null;
  entry: JournalEntry | null;
  audio: JournalClip | null;
}

export interface JournalState {
  tracked: Record<string, TrackedRecording>;
  showing: Record<string, number>;
  notes: Record<string, JournalMessage>;
}

export interface JournalContext {
  api: ApiClient;
  queryClient: QueryClient;
  clock: Clock;
  timers: Timers;
  zone(): string;
  newId(): string;
  notify(message: JournalMessage): void;
}

export interface JournalController {
  readonly state: ReadableStore<JournalState>;
  create(day: string, text: string): Promise<JournalEntry | null>;
  saveText(entry: JournalEntry, text: string): Promise<JournalEntry | null>;
  setWord(entry: JournalEntry, word: string | null): Promise<JournalEntry | null>;
  remove(entry: JournalEntry): Promise<boolean>;
  send(day: string, clip: JournalClip): Promise<void>;
  resend(id: string): Promise<void>;
  retry(recording: JournalRecording): Promise<void>;
  dismiss(id: string): Promise<void>;
  wake(day: string): void;
  follow(recording: JournalRecording): void;
  /** Counts the day as showing until the answered function runs. */
  show(day: string): () => void;
  clearNote(day: string): void;
  setInsights(on: boolean, day: string): Promise<boolean>;
  confirmLinks(entry: JournalEntry, links: readonly JournalLink[]): Promise<boolean>;
  unlink(entry: JournalEntry, link: JournalLink): Promise<boolean>;
  makePlan(entry: JournalEntry, text: string): Promise<boolean>;
}

const message = (tone: MessageTone, text: string, actions: MessageAction[] = []): JournalMessage => ({
  tone,
  text,
  actions,
  durationMs: actions.length > 0 ? UNDO_TOAST_MS : NOTICE_TOAST_MS,
});

export const texts = {
  undone: "Undone.",
  cannotUndo: "The page changed since, so that can't be undone.",
  dayTaken: "This day already has a page. Here it is.",
  versionConflict: "This page changed on another device. Here it is now.",
  savedChanges: "Saved your changes.",
  notThere: "That's not there any more.",
  offline: "Couldn't save. Check your connection and try again.",
  wrong: "Something went wrong. Try again.",
  dailyLimit: "That's today's limit of journal recordings. Type instead.",
  sendFailed: "Couldn't send your recording. It's kept here until you try again.",
  cannotRetry: "That recording can't be tried again. Talk again, or type instead.",
  thrownAway: "Recording thrown away.",
  waitsForConsent: "Your recording waits for your OK to turn it into text, as your logs do. Nothing is sent until then.",
  nothingChanged: "QUV couldn't tell what to change, so nothing changed.",
  linksChanged: "This page's names changed. Here they are now.",
  notOnPage: "Those words aren't on the page any more.",
  switchedOff: "Use my journal is off, so nothing changed.",
  insightsOn: "QUV uses your journal now. Turn it off any time.",
  insightsOff: "QUV won't use your journal. Its links are off.",
  planTakenOff: "Plan taken off.",
  planGone: "Its plan was taken off.",
} as const;

const failedTexts: Record<string, string> = {
  no_speech: "Nothing heard in that recording.",
  unreadable_audio: "That recording couldn't be read.",
  too_long: "That recording was longer than a minute, so it wasn't kept.",
  transcription_failed: "Couldn't write that recording down yet.",
  consent_missing: "That recording waited too long for your OK and its audio was deleted.",
};

/** What a failed recording says, by its error. */
export const failedText = (recording: Pick<JournalRecording, "error">) => failedTexts[recording.error ?? "transcription_failed"]!;

export function errorText(error: unknown): string {
  if (error instanceof ApiError && error.status === 404) return texts.notThere;
  if (isRetryableError(error)) return texts.offline;
  return texts.wrong;
}

const settledStatuses = new Set(["done", "failed", "needs_consent"]);
const codeOf = (error: unknown) => (error instanceof ApiError ? error.code : null);
const statusOf = (error: unknown) => (error instanceof ApiError ? error.status : null);

type Written = { entry: JournalEntry; conflict: "day_taken" | "version_conflict" | null };

/** A write's answer: the page, with the conflict word when the service refused and sent its own copy. */
function written(answer: { entry: JournalEntry } | { error: string; message: string; entry?: JournalEntry }): Written {
  if ("error" in answer) {
    if (!answer.entry) throw new ApiError(409, answer.error, answer.message, null);
    return { entry: answer.entry, conflict: answer.error as Written["conflict"] };
  }
  return { entry: answer.entry, conflict: null };
}

const byDay = (a: JournalEntry, b: JournalEntry) => (a.day < b.day ? -1 : a.day > b.day ? 1 : 0);

const controllers = new WeakMap<QueryClient, JournalController>();

/** The controller of this query cache, made on first use. */
export function journalControllerOf(context: JournalContext): JournalController {
  let controller = controllers.get(context.queryClient);
  if (!controller) {
    controller = createJournalController(context);
    controllers.set(context.queryClient, controller);
  }
  return controller;
}

export function createJournalController(context: JournalContext): JournalController {
  const { api, queryClient, timers } = context;
  const store = createStore<JournalState>({ tracked: {}, showing: {}, notes: {} });
  const followers = new Set<string>();
  const today = () => dayOf(context.clock.now(), context.zone());
  const iso = (at: number) => new Date(at).toISOString();
  const sleep = (ms: number) => new Promise<void>((resolve) => timers.setTimeout(resolve, ms));

  // ---- messages ----

  const say = (day: string | null, said: JournalMessage) => {
    if (day !== null && (store.getState().showing[day] ?? 0) > 0) {
      store.setState((state) => ({ notes: { ...state.notes, [day]: said } }));
    } else context.notify(said);
  };
  const clearNote = (day: string) => {
    if (!store.getState().notes[day]) return;
    store.setState((state) => {
      const notes = { ...state.notes };
      delete notes[day];
      return { notes };
    });
  };
  const showing = (day: string) => (store.getState().showing[day] ?? 0) > 0;

  // ---- tracked recordings ----

  const track = (recording: TrackedRecording) => store.setState((state) => ({ tracked: { ...state.tracked, [recording.id]: recording } }));
  const retrack = (id: string, change: Partial<TrackedRecording>) => {
    const current = store.getState().tracked[id];
    if (current) track({ ...current, ...change });
  };
  const forget = (id: string) => {
    if (!store.getState().tracked[id]) return;
    store.setState((state) => {
      const tracked = { ...state.tracked };
      delete tracked[id];
      return { tracked };
    });
  };

  // ---- caches ----

  const settings = () => queryClient.getQueryData<JournalSettings | null>(queryKeys.journalSettings()) ?? null;

  const eachRange = (day: string, change: (range: JournalRange) => JournalRange) => {
    for (const [key, range] of queryClient.getQueriesData<JournalRange>({ queryKey: queryKeys.journalRanges() })) {
      const [, , from, to] = key as string[];
      if (!range || from === undefined || to === undefined || day < from || day > to) continue;
      queryClient.setQueryData<JournalRange>(key, change(range));
    }
  };

  interface Taken {
    entry?: JournalEntry | null;
    recording?: JournalRecording | null;
    dropRecording?: string;
    links?: { entryId: string; links: JournalLink[] };
    promise?: JournalPromise;
  }

  const take = (day: string, taken: Taken) =>
    eachRange(day, (range) => {
      let next = range;
      const { entry, recording } = taken;
      if (entry) {
        const entries = next.entries.filter((other) => other.id !== entry.id && other.day !== entry.day);
        if (entry.deleted_at === null) entries.push(entry);
        next = { ...next, entries: entries.sort(byDay) };
      }
      const dropped = recording?.id ?? taken.dropRecording;
      if (dropped) {
        const recordings = next.recordings.filter((other) => other.id !== dropped);
        if (recording && recording.status !== "done") recordings.push(recording);
        next = { ...next, recordings };
      }
      if (taken.links) {
        const { entryId, links } = taken.links;
        next = { ...next, links: [...next.links.filter((link) => link.moment.journal_entry_id !== entryId), ...links] };
      }
      const promise = taken.promise;
      if (promise) {
        const promises = next.promises.filter((other) => other.moment.id !== promise.moment.id);
        if (promise.moment.deleted_at === null) promises.push(promise);
        next = { ...next, promises };
      }
      return next;
    });

  /** The service may have found new names and promises: read the day again when the journal is used. */
  const refreshLinks = (day: string) => {
    if (!settings()?.insights) return;
    void queryClient.invalidateQueries({ queryKey: queryKeys.journalRange(day, day) });
  };
  const staleDay = (day: string) => void queryClient.invalidateQueries({ queryKey: queryKeys.journalRange(day, day) });
  const staleRanges = () => void queryClient.invalidateQueries({ queryKey: queryKeys.journalRanges() });

  const livePage = (day: string): JournalEntry | null => {
    for (const [, range] of queryClient.getQueriesData<JournalRange>({ queryKey: queryKeys.journalRanges() })) {
      const entry = dayEntry(range, day);
      if (entry) return entry;
    }
    return null;
  };

  // ---- pages ----

  const undoText = (day: string, previous: JournalEntry, current: JournalEntry) => async () => {
    try {
      const answer = written(await api.updateJournalEntry(current.id, { base_version: current.version, text: previous.text, word: previous.word }));
      take(day, { entry: answer.entry });
      say(day, answer.conflict ? message("warning", texts.cannotUndo) : message("info", texts.undone));
    } catch (error) {
      say(day, message("warning", statusOf(error) === 409 ? texts.cannotUndo : errorText(error)));
    }
  };

  const update = async (entry: JournalEntry, change: { text?: string; word?: string | null }): Promise<Written | null> => {
    try {
      const answer = written(await api.updateJournalEntry(entry.id, { base_version: entry.version, ...change }));
      take(entry.day, { entry: answer.entry });
      if (answer.conflict) {
        say(entry.day, message("warning", texts.versionConflict));
        return null;
      }
      return answer;
    } catch (error) {
      say(entry.day, message("danger", errorText(error)));
      return null;
    }
  };

  // ---- recordings ----

  const settledMessage = (recording: JournalRecording, entry: JournalEntry | null): JournalMessage => {
    const whose = possessive(recording.day, today());
    const actions: MessageAction[] = [];
    if (recording.can_undo) actions.push({ label: "Undo", run: () => void undoRecording(recording) });
    const page = livePage(recording.day);
    if ((recording.outcome === null || recording.outcome === "nothing") && recording.heard && page) {
      const heard = recording.heard;
      actions.push({ label: "Add as said", run: () => void saveText(page, `${page.text}\n\n${heard}`) });
    }
    if (recording.status === "failed" && recording.can_retry) actions.push({ label: "Try again", run: () => void retry(recording) });
    if (recording.status === "failed") return message("warning", failedText(recording), actions);
    if (recording.status === "needs_consent") return message("info", texts.waitsForConsent, actions);
    switch (recording.outcome) {
      case "created":
        return message("success", `Saved to ${whose} journal.`, actions);
      case "added":
        return message("success", `Added to ${whose} journal.`, actions);
      case "replaced":
        return message("success", `Rewrote ${whose} journal.`, actions);
      case "corrected": {
        const [only] = recording.changes;
        if (recording.changes.length === 1 && only) return message("success", `Changed “${only.from}” to “${only.to}”.`, actions);
        return message("success", `Made ${recording.changes.length} changes to ${whose} journal.`, actions);
      }
      case "word":
        return recording.word_change === "set" && entry?.word
          ? message("success", `Your word for the day: ${entry.word}.`, actions)
          : message("success", "Took off your word for the day.", actions);
      default:
        return message("info", texts.nothingChanged, actions);
    }
  };

  const settle = (recording: JournalRecording, entry: JournalEntry | null) => {
    take(recording.day, { entry, recording });
    if (recording.outcome !== null && recording.outcome !== "nothing") refreshLinks(recording.day);
    const current = store.getState().tracked[recording.id];
    track({ id: recording.id, day: recording.day, audio: null, ...current, phase: "settled", recording, entry });
    const quiet = showing(recording.day) && (recording.outcome === "created" || recording.status === "needs_consent");
    if (!quiet) say(recording.day, settledMessage(recording, entry));
  };

  const follow = async (id: string, day: string, throughConsent: boolean) => {
    if (followers.has(id)) return;
    followers.add(id);
    try {
      const deadline = context.clock.now() + FOLLOW_MS;
      while (context.clock.now() < deadline) {
        await sleep(POLL_MS);
        if (!store.getState().tracked[id]) return;
        let answer: { recording: JournalRecording; entry: JournalEntry | null };
        try {
          answer = await api.journalRecording(id);
        } catch (error) {
          if (statusOf(error) === 404) {
            forget(id);
            take(day, { dropRecording: id });
            return;
          }
          continue;
        }
        const { recording, entry } = answer;
        if (settledStatuses.has(recording.status) && !(recording.status === "needs_consent" && throughConsent)) {
          settle(recording, entry);
          return;
        }
        retrack(id, { phase: "writing", recording, entry });
        take(day, { entry, recording });
      }
      retrack(id, { phase: "slow" });
    } finally {
      followers.delete(id);
    }
  };

  const upload = async (id: string, day: string, clip: JournalClip) => {
    try {
      const meta = {
        id,
        day,
        recorded_at: iso(clip.startedAt),
        tz: context.zone(),
        duration_ms: Math.max(1, Math.round(clip.durationMs)),
      };
      const { recording, entry } = await api.uploadJournalVoice(meta, clip.audio);
      retrack(id, { phase: "writing", audio: null, recording, entry });
      if (settledStatuses.has(recording.status)) return settle(recording, entry);
      take(day, { entry, recording });
      if (!showing(day)) say(day, message("info", `Kept what you said for ${possessive(day, today())} journal. It goes on the page in a moment.`));
      void follow(id, day, false);
    } catch (error) {
      if (error instanceof ApiError && (error.code === "daily_limit" || !isRetryableError(error))) {
        forget(id);
        say(day, message("warning", error.code === "daily_limit" ? texts.dailyLimit : errorText(error)));
        return;
      }
      retrack(id, { phase: "send_failed" });
      if (!showing(day)) say(day, message("warning", texts.sendFailed, [{ label: "Try again", run: () => void resend(id) }]));
    }
  };

  const resend = async (id: string) => {
    const tracked = store.getState().tracked[id];
    if (!tracked?.audio || tracked.phase !== "send_failed") return;
    retrack(id, { phase: "sending" });
    await upload(id, tracked.day, tracked.audio);
  };

  const undoRecording = async (recording: JournalRecording) => {
    const day = recording.day;
    try {
      const answer = await api.undoJournalRecording(recording.id);
      if (answer.entry) take(day, { entry: answer.entry });
      else {
        const page = livePage(day);
        if (page) take(day, { entry: { ...page, deleted_at: iso(context.clock.now()) } });
      }
      take(day, { recording: answer.recording });
      refreshLinks(day);
      say(day, message("info", texts.undone));
    } catch (error) {
      say(day, message("warning", statusOf(error) === 409 ? texts.cannotUndo : errorText(error)));
    }
  };

  const retry = async (recording: JournalRecording) => {
    try {
      const answer = await api.retryJournalRecording(recording.id);
      track({ id: recording.id, day: recording.day, phase: "writing", recording: answer.recording, entry: answer.entry, audio: null });
      take(recording.day, { recording: answer.recording });
      void follow(recording.id, recording.day, false);
    } catch (error) {
      say(recording.day, message("warning", statusOf(error) === 409 ? texts.cannotRetry : errorText(error)));
    }
  };

  // ---- links and promises ----

  const linkFailure = (day: string, error: unknown) => {
    const code = codeOf(error);
    if (code === "links_changed" || code === "not_on_page") {
      staleDay(day);
      say(day, message("warning", code === "links_changed" ? texts.linksChanged : texts.notOnPage));
    } else if (code === "switched_off") {
      void queryClient.invalidateQueries({ queryKey: queryKeys.journalSettings() });
      staleRanges();
      say(day, message("warning", texts.switchedOff));
    } else say(day, message("danger", errorText(error)));
  };

  const answerLinks = async (entry: JournalEntry, answers: { id: string; answer: "yes" | "no" | null }[]) => {
    const { links } = await api.answerJournalLinks(entry.id, { answers });
    take(entry.day, { links: { entryId: entry.id, links } });
  };

  const linkAction = async (entry: JournalEntry, ids: string[], answer: "yes" | "no", done: string): Promise<boolean> => {
    try {
      await answerLinks(entry, ids.map((id) => ({ id, answer })));
      const undo = async () => {
        try {
          await answerLinks(entry, ids.map((id) => ({ id, answer: null })));
          say(entry.day, message("info", texts.undone));
        } catch (error) {
          linkFailure(entry.day, error);
        }
      };
      say(entry.day, message(answer === "yes" ? "success" : "info", done, [{ label: "Undo", run: () => void undo() }]));
      return true;
    } catch (error) {
      linkFailure(entry.day, error);
      return false;
    }
  };

  // ---- the operations ----

  const saveText = async (entry: JournalEntry, text: string): Promise<JournalEntry | null> => {
    const answer = await update(entry, { text });
    if (!answer) return null;
    refreshLinks(entry.day);
    if (answer.entry.text !== entry.text) {
      say(entry.day, message("success", texts.savedChanges, [{ label: "Undo", run: () => void undoText(entry.day, entry, answer.entry)() }]));
    }
    return answer.entry;
  };

  const controller: JournalController = {
    state: store,

    async create(day, text) {
      try {
        const answer = written(await api.createJournalEntry({ id: context.newId(), day, text, written_at: iso(context.clock.now()), tz: context.zone() }));
        take(day, { entry: answer.entry });
        refreshLinks(day);
        if (answer.conflict) {
          say(day, message("info", texts.dayTaken));
          return null;
        }
        return answer.entry;
      } catch (error) {
        say(day, message("danger", errorText(error)));
        return null;
      }
    },

    saveText,

    async setWord(entry, word) {
      const answer = await update(entry, { word });
      if (!answer) return null;
      clearNote(entry.day);
      return answer.entry;
    },

    async remove(entry) {
      try {
        const { entry: deleted } = await api.deleteJournalEntry(entry.id);
        take(entry.day, { entry: deleted });
        const restore = async () => {
          try {
            const answer = written(await api.restoreJournalEntry(entry.id));
            take(entry.day, { entry: answer.entry });
            refreshLinks(entry.day);
            say(entry.day, answer.conflict ? message("warning", texts.dayTaken) : message("info", texts.undone));
          } catch (error) {
            say(entry.day, message("danger", errorText(error)));
          }
        };
        say(entry.day, message("success", `Deleted ${possessive(entry.day, today())} journal.`, [{ label: "Undo", run: () => void restore() }]));
        return true;
      } catch (error) {
        say(entry.day, message("danger", errorText(error)));
        return false;
      }
    },

    async send(day, clip) {
      const id = context.newId();
      track({ id, day, phase: "sending", recording: null, entry: null, audio: clip });
      await upload(id, day, clip);
    },

    resend,
    retry,

    async dismiss(id) {
      const tracked = store.getState().tracked[id];
      const day = tracked?.day ?? null;
      if (tracked && (tracked.phase === "sending" || tracked.phase === "send_failed")) {
        forget(id);
        say(day, message("info", texts.thrownAway));
        return;
      }
      try {
        const { recording } = await api.dismissJournalRecording(id);
        forget(id);
        take(recording.day, { dropRecording: id });
        say(recording.day, message("info", texts.thrownAway));
      } catch (error) {
        say(day, message("danger", errorText(error)));
      }
    },

    wake(day) {
      const waiting = new Map<string, JournalRecording>();
      for (const [, range] of queryClient.getQueriesData<JournalRange>({ queryKey: queryKeys.journalRanges() })) {
        for (const recording of range?.recordings ?? []) if (recording.day === day && recording.status === "needs_consent") waiting.set(recording.id, recording);
      }
      for (const tracked of Object.values(store.getState().tracked)) {
        if (tracked.day === day && tracked.recording?.status === "needs_consent") waiting.set(tracked.id, tracked.recording);
      }
      for (const recording of waiting.values()) {
        track({ id: recording.id, day, phase: "writing", recording, entry: null, audio: null });
        void follow(recording.id, day, true);
      }
    },

    follow(recording) {
      if (store.getState().tracked[recording.id]) return;
      if (recording.status !== "queued" && recording.status !== "transcribing") return;
      track({ id: recording.id, day: recording.day, phase: "writing", recording, entry: null, audio: null });
      void follow(recording.id, recording.day, false);
    },

    show(day) {
      store.setState((state) => ({ showing: { ...state.showing, [day]: (state.showing[day] ?? 0) + 1 } }));
      let shown = true;
      return () => {
        if (!shown) return;
        shown = false;
        store.setState((state) => {
          const left = (state.showing[day] ?? 1) - 1;
          const next = { ...state.showing };
          if (left > 0) next[day] = left;
          else delete next[day];
          return { showing: next };
        });
      };
    },

    clearNote,

    async setInsights(on, day) {
      try {
        const { settings: answer } = await api.setJournalSettings({ insights: on });
        queryClient.setQueryData(queryKeys.journalSettings(), answer);
        staleRanges();
        void queryClient.invalidateQueries({ queryKey: queryKeys.insights() });
        say(day, message("info", on ? texts.insightsOn : texts.insightsOff));
        return true;
      } catch (error) {
        say(day, message("danger", errorText(error)));
        return false;
      }
    },

    async confirmLinks(entry, links) {
      const suggested = links.filter((link) => link.moment.status === "suggested").map((link) => link.moment.id);
      if (suggested.length === 0) return true;
      return linkAction(entry, suggested, "yes", suggested.length === 1 ? "Linked." : `Linked all ${suggested.length}.`);
    },

    unlink(entry, link) {
      return linkAction(entry, [link.moment.id], "no", `Took ${link.name} off this page.`);
    },

    async makePlan(entry, text) {
      try {
        const { promise } = await api.makeJournalPromise(entry.id, { id: context.newId(), plan_id: context.newId(), text });
        take(entry.day, { promise });
        const undo = async () => {
          try {
            const { promise: undone } = await api.undoJournalPromise(promise.moment.id);
            take(entry.day, { promise: undone });
            say(entry.day, message("info", texts.planTakenOff));
          } catch (error) {
            linkFailure(entry.day, error);
          }
        };
        const plan = promise.plan;
        const said = plan
          ? `Planned for ${shortDayLabel(plan.day)}, ${clockTime(Date.parse(plan.start_at), context.zone())}, in pencil.`
          : texts.planGone;
        say(entry.day, message("success", said, [{ label: "Undo", run: () => void undo() }]));
        return true;
      } catch (error) {
        linkFailure(entry.day, error);
        return false;
      }
    },
  };
  return controller;
}
