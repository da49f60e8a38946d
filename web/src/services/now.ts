// What runs now, everywhere in the main window and the small windows: the now model the screens read (what is
// shown, paused, the last thing, the continue offer, the timer and the time-up question), the now actions, and the
// countdown answers shared by the Now sheet, the Today card and the desktop's countdown notification.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Block } from "../client/schemas/timeline.ts";
import type { AppCore } from "../core/app-core.ts";
import { trackingOf } from "../core/continue-offer.ts";
import { useAppCore, useSession, useTick, useTimeZone } from "../core/context.tsx";
import { useCatalog, useDay, type Catalog } from "../core/day-data.ts";
import type { TimerShows } from "../core/prefs.ts";
import type { ReadingActivity } from "../core/readings.ts";
import { blockTitle, plainLabel } from "../lib/labels.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { createStore, useStore, type Store } from "../lib/store.ts";
import { clockTime, dayOf } from "../lib/time.ts";
import { TIMING } from "../lib/timing.ts";
import { alsoText } from "../lib/labels.ts";
import {
  countdownChange,
  nextChangeAt,
  nowState,
  stopAt,
  timerOf,
  timeUpOf,
  type CountdownAnswerKind,
  type NowState,
  type Timer,
  type TimeUpQuestion,
} from "./now-model.ts";

export { stopAt };

/** The account's settings as the cache holds them. */
export function useSettings() {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.settings(), queryFn: () => core.api.settings(), enabled: signedIn });
}

/** Whether tracking is paused on every device, and since when. */
export function usePaused(): { paused: boolean; since: number | null } {
  const { data } = useSettings();
  const tracking = trackingOf(data);
  return { paused: tracking?.paused ?? false, since: tracking?.changed_at ? Date.parse(tracking.changed_at) : null };
}

const MINUTE_MS = 60_000;

/**
 * The state now, from the rows the core keeps and the readings of logs just sent. It renders on the minute and at
 * the instants where what runs changes by itself, never each second: the texts that show seconds tick on their own
 * (`SecondsText`, or `useSecondsNow` where more than a text follows them). `until` is one more instant to wake at (the end of the continue offer).
 */
export function useNowState(until: number | null = null): { state: NowState; now: number } {
  const core = useAppCore();
  const blocks = useStore(core.timeline, (state) => state.rows.blocks);
  const readings = useStore(core.loggedNow, (state) => state.readings);
  // While the page waits to take changes in, what runs is judged as of the last change it took.
  const waitingSince = useStore(core.changesWaiting, (state) => state.since);
  const now = useTick(MINUTE_MS, {
    next: (t) => {
      const change = nextChangeAt(blocks.values(), readings.values(), t, waitingSince ?? t);
      return until !== null && until > t && (change === null || until < change) ? until : change;
    },
  });
  const state = useMemo(() => nowState(blocks.values(), readings.values(), now, waitingSince ?? now), [blocks, readings, now, waitingSince]);
  return { state, now };
}

/**
 * The time for a leaf that shows the seconds of what runs in more than a text (a label, a hint): only that leaf
 * renders each second, and only while something runs and the page is seen. Never behind the model's own time. A text
 * alone is a `SecondsText`, which writes its seconds without a render.
 */
export function useSecondsNow(model: Pick<NowModel, "now" | "shown">): number {
  const now = useTick(1_000, { enabled: model.shown !== null });
  return Math.max(now, model.now);
}

/** The timer of what runs as a seconds leaf reads it. */
export function useLiveTimer(model: Pick<NowModel, "now" | "shown" | "timerPrefs">): Timer | null {
  const now = useSecondsNow(model);
  return model.shown ? timerOf(model.shown.since, model.shown.target, now, model.timerPrefs.shows) : null;
}

// ---- first-seen times of countdown keys: the page's lifetime, one table per core ----

const seenTables = new WeakMap<AppCore, Store<{ seen: ReadonlyMap<string, number> }>>();

export function seenTimes(core: AppCore): Store<{ seen: ReadonlyMap<string, number> }> {
  let table = seenTables.get(core);
  if (!table) {
    table = createStore<{ seen: ReadonlyMap<string, number> }>({ seen: new Map() });
    seenTables.set(core, table);
  }
  return table;
}

/** Records when a countdown was first seen; an earlier time always stays. */
export function recordSeen(core: AppCore, key: string, at: number): void {
  const table = seenTimes(core);
  const seen = table.getState().seen;
  const earlier = seen.get(key);
  if (earlier !== undefined && earlier <= at) return;
  table.setState({ seen: new Map(seen).set(key, at) });
}

const pageVisible = () => typeof document === "undefined" || document.visibilityState !== "hidden";

// ---- the now model ----

export interface Shown {
  type: string;
  title: string;
  also: string | null;
  project: string | null;
  area: string | null;
  origin: string;
  since: number;
  target: number | null;
  block: Block | null;
}

export interface NowModel {
  status: "loading" | "ready" | "error";
  retry(): void;
  /** The time of the last minute or change (not each second: see `useSecondsNow`). */
  now: number;
  timeZone: string;
  catalog: Catalog;
  state: NowState;
  shown: Shown | null;
  paused: { since: number | null; what: string | null } | null;
  last: { what: string; until: number } | null;
  offer: { block: Block; what: string; take(): void } | null;
  /** Whether tracking is paused on every device (whether or not the model shows it). */
  pause: boolean;
  whatKey: string;
  /** The timer as of `now`: its kind and whether it is over hold; its clock texts are read with `useLiveTimer`. */
  timer: Timer | null;
  timeUp: TimeUpQuestion | null;
  timerPrefs: { shows: TimerShows; hintSeen: boolean; loaded: boolean };
}

function shownOf(state: NowState, catalog: Catalog): Shown | null {
  const projectName = (id: string) => catalog.project(id)?.name;
  if (state.kind === "running") {
    const { block } = state;
    const title = blockTitle(block, projectName);
    const target = block.target_end_at ? Date.parse(block.target_end_at) : null;
    const main = block.areas.find((area) => area.role === "main") ?? null;
    return {
      type: block.type,
      title,
      also: alsoText(block.also, title),
      project: block.project_id ? (catalog.project(block.project_id)?.name ?? null) : null,
      area: main ? (catalog.area(main.area_id)?.name ?? null) : null,
      origin: block.origin,
      since: state.since,
      target: target !== null && target > state.since ? target : null,
      block,
    };
  }
  if (state.kind === "logged") {
    const activity: ReadingActivity = state.activity;
    const project = activity.project ? (catalog.project(activity.project)?.name ?? activity.project) : null;
    return {
      type: activity.type,
      title: activity.activity.trim() || project || activity.type,
      also: null,
      project,
      area: activity.area ? (catalog.area(activity.area)?.name ?? null) : null,
      origin: "voice",
      since: state.since,
      target: activity.until !== null && activity.until > state.since ? activity.until : null,
      block: null,
    };
  }
  return null;
}

const keyOf = (state: NowState) => (state.kind === "idle" ? "idle" : `${state.kind === "running" ? state.block.type : state.activity.type}|${state.since}`);

export function useNow(): NowModel {
  const core = useAppCore();
  const zone = useTimeZone();
  const offerState = useStore(core.view, (value) => value.continueOffer);
  const { state, now } = useNowState(offerState?.until ?? null);
  const catalog = useCatalog();
  const settings = useSettings();
  const today = dayOf(now, zone);
  const day = useDay(today, zone);
  const prefs = useStore(core.prefs, (value) => value);
  const blocks = useStore(core.timeline, (value) => value.rows.blocks);
  const seen = useStore(seenTimes(core), (value) => value.seen);

  const tracking = trackingOf(settings.data);
  const pause = tracking?.paused ?? false;
  const pauseAt = tracking?.changed_at ? Date.parse(tracking.changed_at) : null;
  const showsPaused =
    pause && (state.kind === "idle" || (pauseAt !== null && state.kind === "running" && state.since <= pauseAt));
  const projectName = (id: string) => catalog.project(id)?.name;

  const shown = showsPaused ? null : shownOf(state, catalog);
  const paused = showsPaused
    ? {
        since: pauseAt,
        what: state.kind === "running" ? blockTitle(state.block, projectName) : state.kind === "idle" && state.last ? plainLabel(state.last) : null,
      }
    : null;
  const last = state.kind === "idle" && !pause && state.last && state.until !== null ? { what: plainLabel(state.last), until: state.until } : null;

  const offerBlock = offerState ? blocks.get(offerState.blockId.toLowerCase()) : undefined;
  const offer =
    offerState && offerBlock && offerBlock.deleted_at === null && now < offerState.until && !pause
      ? { block: offerBlock, what: plainLabel(offerBlock), take: () => void core.logs.continueBlock(offerBlock.id, plainLabel(offerBlock)).catch(() => {}) }
      : null;

  const timer = shown ? timerOf(shown.since, shown.target, now, prefs.timerShows) : null;
  const runningBlock = shown?.block ?? null;
  const timeUp = runningBlock && shown?.target != null ? timeUpOf(runningBlock, shown.since, shown.target, now, seen.get(`${runningBlock.id.toLowerCase()}|${shown.target}`)) : null;

  // The first time a passed target is seen on a visible page counts as seeing it in time.
  const timeUpKey = timeUp?.key ?? null;
  useEffect(() => {
    if (timeUpKey && pageVisible()) recordSeen(core, timeUpKey, core.now());
  }, [core, timeUpKey]);

  const status = state.kind === "logged" || showsPaused ? "ready" : day.status;
  return {
    status,
    retry: day.retry,
    now,
    timeZone: zone,
    catalog,
    state,
    shown,
    paused,
    last,
    offer,
    pause,
    whatKey: showsPaused ? "paused" : keyOf(state),
    timer,
    timeUp,
    timerPrefs: { shows: prefs.timerShows, hintSeen: prefs.timerHintSeen, loaded: prefs.loaded },
  };
}

// ---- actions ----

export type NowAction = "stop" | "pause" | "resume";

/**
 * The block edits, loaded with the first edit made from here: the tray and the quick-log box show what runs without
 * them. A load that fails is tried afresh by the next edit.
 */
const loadBlockEdits = async (core: AppCore) => (await import("./blocks/block-edits.ts")).blockEdits(core);

const failed = (core: AppCore) =>
  core.toasts.push({ tone: "danger", text: "That didn't save. Check your connection and try again.", durationMs: TIMING.NOTICE_TOAST_MS });

/** Stop, pause and resume, one at a time; each says what it did once the service took it. */
export function useNowActions() {
  const core = useAppCore();
  const zone = useTimeZone();
  const [busy, setBusy] = useState<NowAction | null>(null);
  const busyRef = useRef(false);
  const run = useCallback(
    // A work that answers null has said what happened itself (the block edits toast a refusal or a kept edit).
    async (action: NowAction, work: () => Promise<string | null>) => {
      if (busyRef.current) return;
      busyRef.current = true;
      setBusy(action);
      try {
        const text = await work();
        if (text) core.toasts.push({ tone: "info", text, durationMs: TIMING.NOTICE_TOAST_MS });
      } catch {
        failed(core);
      } finally {
        busyRef.current = false;
        setBusy(null);
      }
    },
    [core],
  );
  const setPaused = useCallback(
    async (paused: boolean) => {
      const answer = await core.api.updateSettings({ tracking: { paused } });
      core.queryClient.setQueryData(queryKeys.settings(), answer);
    },
    [core],
  );
  return {
    busy,
    stop: (block: Block, title: string) =>
      run("stop", async () => {
        const end = stopAt(block, core.now());
        const result = await (await loadBlockEdits(core)).patch(block, { end_at: new Date(end).toISOString() });
        return result === "applied" ? `Stopped ${title} at ${clockTime(end, zone)}.` : null;
      }),
    pause: () =>
      run("pause", async () => {
        await setPaused(true);
        return "Tracking paused on every device.";
      }),
    resume: () =>
      run("resume", async () => {
        await setPaused(false);
        return "Tracking resumed.";
      }),
  };
}

/**
 * Applies a countdown answer to the block through the block edits; answers whether the change stands (taken by the
 * service or kept to send later). The answer's own toast shows only once the service took it.
 */
export async function answerCountdown(
  core: AppCore,
  zone: string,
  question: TimeUpQuestion,
  answer: CountdownAnswerKind,
  block: Block,
  title: string,
): Promise<boolean> {
  const change = countdownChange(answer, question, block, title, core.now(), zone);
  let edits: Awaited<ReturnType<typeof loadBlockEdits>>;
  try {
    edits = await loadBlockEdits(core);
  } catch {
    failed(core);
    return false;
  }
  // An undoable answer's toast carries the undo, which puts the earlier target back.
  const result = await edits.patch(block, change.changes, change.undoable ? { note: change.text } : {});
  if (result === "applied" && !change.undoable) core.toasts.push({ tone: "info", text: change.text, durationMs: TIMING.NOTICE_TOAST_MS });
  return result !== "failed";
}

/** The countdown answer as screens call it, with the time zone of the page. */
export function useCountdownAnswer() {
  const core = useAppCore();
  const zone = useTimeZone();
  return useCallback(
    (question: TimeUpQuestion, answer: CountdownAnswerKind, block: Block, title: string) => answerCountdown(core, zone, question, answer, block, title),
    [core, zone],
  );
}
