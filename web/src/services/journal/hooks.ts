// The journal's hooks: the controller of the page's core, a day's data and a range, the settings, the in-sheet note and
// counting a day as showing (today, the hello refresh and the recorder, which Today uses without the controller, are
// in ./day.ts and ./recorder.ts).
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo } from "react";
import { uuidv7 } from "../../client/ids.ts";
import type { Me } from "../../client/schemas/account.ts";
import type { JournalRecording } from "../../client/schemas/journal.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { useStore } from "../../lib/store.ts";
import { resolvedZone } from "../../lib/time.ts";
import { journalControllerOf, type JournalController, type TrackedRecording } from "./controller.ts";
import { dayEntry, rangeQuery } from "./day.ts";

export { useHelloRefresh, useJournalToday } from "./day.ts";
export { recorderTexts, useJournalRecorder, type JournalRecorderPhase } from "./recorder.ts";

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
    const entry = dayEntry(data, day);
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


