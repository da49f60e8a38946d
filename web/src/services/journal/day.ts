// What Today's notebook button reads of the journal on every start: today in the journal's zone, whether a day has a
// page, and the hello refresh. The journal's controller, with its sending, following and messages, loads with the
// sheet or the journal screen.
import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import type { JournalRange } from "../../client/schemas/journal.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { dayOf } from "../../lib/time.ts";

const MINUTE_MS = 60_000;

/** Today in the journal's zone, read again once a minute. */
export function useJournalToday(): { today: string; now: number; zone: string } {
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  return { today: dayOf(now, zone), now, zone };
}

export const rangeQuery = (core: AppCore, from: string, to: string, time: boolean) => ({
  queryKey: queryKeys.journalRange(from, to),
  queryFn: () => core.api.journal({ from, to, time: time ? "1" : "0" }) as Promise<JournalRange>,
});

/** The day's live page in a journal answer, if it has one. */
export function dayEntry(data: JournalRange | undefined, day: string): JournalRange["entries"][number] | null {
  return data?.entries.find((candidate) => candidate.day === day && candidate.deleted_at === null) ?? null;
}

/** Whether a day has a page: the same answer the journal's day reads, so the two never disagree. */
export function useJournalEntry(day: string, enabled = true) {
  const core = useAppCore();
  const query = useQuery({ ...rangeQuery(core, day, day, true), enabled });
  return { entry: dayEntry(query.data, day), loading: enabled && query.isPending };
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
