// The journal's hooks: the controller of the page's core, a day's data and a range, the settings, the in-sheet note,
// counting a day as showing, the hello refresh, and the recorder a journal sheet drives.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { uuidv7 } from "../../client/ids.ts";
import type { Me } from "../../client/schemas/account.ts";
import type { JournalRange, JournalRecording } from "../../client/schemas/journal.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { NothingHeardError } from "../../host/adapter/recorder.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { useStore } from "../../lib/store.ts";
import { dayOf, resolvedZone } from "../../lib/time.ts";
import { journalControllerOf, NOTICE_TOAST_MS, type JournalController, type TrackedRecording } from "./controller.ts";

const MINUTE_MS = 60_000;

/** Today in the journal's zone, read again once a minute. */
export function useJournalToday(): { today: string; now: number; zone: string } {
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  return { today: dayOf(now, zone), now, zone };
}

/** The journal controller of a core. */
export function journalOf(core: AppCore): JournalController {
  return journalControllerOf({
    api: core.api,
    queryClient: core.queryClient,
    clock: core.clock,
    timers: core.timers,
    zone: () => core.queryClient.getQueryData<Me>(queryKeys.me())?.user.time_zone || resolvedZone(),
    newId: () => uuidv7(core.clock),
    notify: (said) =>
      core.toasts.push({
        tone: said.tone,
        text: said.text,
        durationMs: said.durationMs,
        actions: said.actions.map((action) => ({ label: action.label, onSelect: action.run })),
      }),
  });
}

export function useJournal(): JournalController {
  return journalOf(useAppCore());
}

const rangeQuery = (core: AppCore, from: string, to: string, time: boolean) => ({
  queryKey: queryKeys.journalRange(from, to),
  queryFn: () => core.api.journal({ from, to, time: time ? "1" : "0" }) as Promise<JournalRange>,
});

/** The journal between two days, without the day-time rows. */
export function useJournalRange(from: string, to: string, enabled = true) {
  const core = useAppCore();
  return useQuery({ ...rangeQuery(core, from, to, false), enabled });
}

const noTracked: TrackedRecording[] = [];

/** One day: its live page, the names and promises of that page, its time, and the recordings waiting or followed here. */
export function useJournalDay(day: string, enabled = true) {
  const core = useAppCore();
  const journal = journalOf(core);
  const query = useQuery({ ...rangeQuery(core, day, day, true), enabled });
  const trackedAll = useStore(journal.state, (state) => state.tracked);
  const tracked = useMemo(() => {
    const list = Object.values(trackedAll).filter((recording) => recording.day === day);
    return list.length === 0 ? noTracked : list;
  }, [trackedAll, day]);
  const data = query.data;
  const derived = useMemo(() => {
    const entry = data?.entries.find((candidate) => candidate.day === day && candidate.deleted_at === null) ?? null;
    const links = entry ? (data?.links ?? []).filter((link) => link.moment.journal_entry_id === entry.id) : [];
    const promises = entry
      ? (data?.promises ?? []).filter((promise) => (promise.moment.journal_entry_id ?? entry.id) === entry.id && promise.moment.deleted_at === null)
      : [];
    const time = data?.time.find((row) => row.day === day) ?? null;
    const waiting: JournalRecording[] = (data?.recordings ?? []).filter((recording) => recording.day === day && !trackedAll[recording.id]);
    return { entry, links, promises, time, waiting };
  }, [data, day, trackedAll]);
  return {
    ...derived,
    tracked,
    loading: enabled && query.isPending,
    failed: query.isError,
    reload: () => void query.refetch(),
  };
}

export function useJournalSettings() {
  const core = useAppCore();
  const query = useQuery({ queryKey: queryKeys.journalSettings(), queryFn: async () => (await core.api.journalSettings()).settings });
  return { settings: query.data ?? null, failed: query.isError };
}

export function useJournalNote(day: string) {
  return useStore(useJournal().state, (state) => state.notes[day] ?? null);
}

/** While open, the day counts as showing: its messages go into the sheet. */
export function useJournalShow(day: string, open: boolean): void {
  const journal = useJournal();
  useEffect(() => (open ? journal.show(day) : undefined), [journal, day, open]);
}

/** Each hello of the live feed marks the journal stale: something may have changed while it was away. */
export function useHelloRefresh(): void {
  const core = useAppCore();
  useEffect(
    () =>
      core.onLiveMessage((message) => {
        if (message.type === "hello") void core.queryClient.invalidateQueries({ queryKey: queryKeys.journal() });
      }),
    [core],
  );
}

export type JournalRecorderPhase = "idle" | "starting" | "listening" | "stopping";

export const recorderTexts = {
  noMicrophone: "There's no microphone here. Type instead.",
  inUse: "The microphone is in use. Finish that first.",
  allow: "Allow the microphone when asked. QUV listens only while you record.",
  off: "The microphone is off for QUV. Turn it on in your settings, or type instead.",
  failed: "The microphone didn't start. Try again, or type instead.",
} as const;

/** The recorder a journal sheet drives: what it says goes to the toasts; a clip goes to the journal for the day. */
export function useJournalRecorder(day: string) {
  const core = useAppCore();
  const journal = journalOf(core);
  const recorder = core.platform.recorder ?? null;
  const [phase, setPhaseState] = useState<JournalRecorderPhase>("idle");
  const [level, setLevel] = useState(0);
  const [nothingHeard, setNothingHeard] = useState(false);
  const phaseRef = useRef<JournalRecorderPhase>("idle");
  const dayRef = useRef(day);
  dayRef.current = day;
  const setPhase = useCallback((next: JournalRecorderPhase) => {
    phaseRef.current = next;
    setPhaseState(next);
  }, []);
  const warn = useCallback(
    (tone: "warning" | "info", text: string) => core.toasts.push({ tone, text, durationMs: NOTICE_TOAST_MS }),
    [core],
  );

  const stop = useCallback(async () => {
    if (!recorder || phaseRef.current !== "listening") return;
    setPhase("stopping");
    setLevel(0);
    try {
      const clip = await recorder.stop();
      await journal.send(dayRef.current, clip);
    } catch (error) {
      if (error instanceof NothingHeardError) setNothingHeard(true);
      else warn("warning", recorderTexts.failed);
    } finally {
      setPhase("idle");
    }
  }, [recorder, journal, setPhase, warn]);

  const start = useCallback(async () => {
    if (!recorder) return warn("warning", recorderTexts.noMicrophone);
    if (phaseRef.current !== "idle" || core.view.getState().recorder !== "idle") return warn("warning", recorderTexts.inUse);
    setNothingHeard(false);
    setPhase("starting");
    try {
      const permission = await recorder.permission();
      if (permission === "prompt") warn("info", recorderTexts.allow);
      if (permission === "denied" || permission === "unavailable") {
        setPhase("idle");
        return warn("warning", permission === "denied" ? recorderTexts.off : recorderTexts.noMicrophone);
      }
      await recorder.start({
        onLevel: (value) => setLevel(Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0),
        onAutoStop: () => void stop(),
      });
      setPhase("listening");
    } catch {
      setPhase("idle");
      warn("warning", recorderTexts.failed);
    }
  }, [recorder, core, setPhase, warn, stop]);

  /** When the sheet closes while listening, what was said is sent, not thrown away. */
  const keep = useCallback(() => {
    if (phaseRef.current === "listening") void stop();
  }, [stop]);

  /** Drops what is being recorded without sending it. */
  const cancel = useCallback(async () => {
    if (!recorder || phaseRef.current === "idle") return;
    setPhase("idle");
    setLevel(0);
    await recorder.cancel().catch(() => {});
  }, [recorder, setPhase]);

  return { available: recorder !== null, phase, level, nothingHeard, start, stop, keep, cancel };
}
