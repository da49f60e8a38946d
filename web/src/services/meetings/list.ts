// The meetings lists, apart from the changes to them: the side navigation shows a live meeting and Today the day's
// meetings from these on every start, without the rest of the meetings data.
import { keepPreviousData, useInfiniteQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import type { CapturedMeeting } from "../../client/schemas/timeline.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { queryStatus, type QueryOutcome } from "../../lib/query-status.ts";

export const MEETINGS_TIMING = {
  PAGE_SIZE: 20,
  UNDO_TOAST_MS: 8_000,
  POLL_MS: 4_000,
  PERSON_FRESH_MS: 60_000,
  DAY_TICK_MS: 60_000,
  DESK_MIN_PX: 900,
} as const;

/** A page of the meetings list; the cache edits of the meetings data write the same shape. */
export type ListPage = { meetings: CapturedMeeting[]; next_before: string | null };

/** The load status of a screen that has no offline state of its own: a network failure reads as a failure. */
export const listStatus = (query: QueryOutcome): "loading" | "ready" | "error" => {
  const status = queryStatus(query);
  return status === "offline" ? "error" : status;
};

function filterQuery(filter: string): { person_id?: string; group_id?: string } {
  if (filter.startsWith("p:")) return { person_id: filter.slice(2) };
  if (filter.startsWith("g:")) return { group_id: filter.slice(2) };
  return {};
}

export function useMeetingsList(filter: string, enabled = true) {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useInfiniteQuery({
    queryKey: queryKeys.meetingsList(filter),
    queryFn: async ({ pageParam }: { pageParam: string | undefined }): Promise<ListPage> =>
      core.api.meetings({ ...filterQuery(filter), ...(pageParam ? { before: pageParam } : {}), limit: MEETINGS_TIMING.PAGE_SIZE }),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (page) => page.next_before ?? undefined,
    placeholderData: keepPreviousData,
    enabled: signedIn && enabled,
  });
  const meetings = useMemo(() => (query.data?.pages ?? []).flatMap((page) => page.meetings).filter((meeting) => meeting.deleted_at === null), [query.data]);
  const status = listStatus(query);
  return {
    meetings,
    status,
    hasMore: query.hasNextPage,
    loadingMore: query.isFetchingNextPage,
    more: () => void query.fetchNextPage(),
    retry: () => void query.refetch(),
  };
}

/** The meeting still running, if the newest page holds one. */
export function useLiveMeeting(): CapturedMeeting | null {
  const { meetings } = useMeetingsList("all");
  return meetings.find((meeting) => meeting.ended_at === null) ?? null;
}

