// The search's reads and actions over the query cache: the found pages of a state, the browse lists, a found day's
// timeline, and the three actions on a found moment (ink it, remove it, turn the journal on), each with its undo.
import { keepPreviousData, useInfiniteQuery, useQuery, type QueryClient } from "@tanstack/react-query";
import { useMemo } from "react";
import { ApiError, NetworkError } from "../../client/errors.ts";
import type { SearchAnswer, SearchResult } from "../../client/schemas/search.ts";
import type { TimelineAnswer } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { dayRange } from "../../lib/time.ts";
import { isSearchable, searchParams, type SearchState } from "./state.ts";
import { searchTexts } from "./texts.ts";
import { kindLabel } from "./words.ts";
import { useDebounced } from "../hooks.ts";

export const SEARCH_DEBOUNCE_MS = 250;

export type SearchStatus = "loading" | "ready" | "error" | "offline";

export interface SearchResults {
  data: SearchAnswer | null;
  status: SearchStatus;
  /** A fetch of the first pages under way (not counting "more"). */
  fetching: boolean;
  hasMore: boolean;
  loadingMore: boolean;
  more(): void;
  retry(): void;
}

/** The pages joined into one answer: the first page's fields, every result, the last page's cursor. */
export function joinPages(pages: readonly SearchAnswer[]): SearchAnswer | null {
  const [first] = pages;
  if (!first) return null;
  return { ...first, results: pages.flatMap((page) => page.results), next_cursor: pages[pages.length - 1]!.next_cursor };
}

const statusOf = (error: unknown): SearchStatus => (error instanceof NetworkError ? "offline" : "error");

export function useSearchResults(state: SearchState, enabled: boolean): SearchResults {
  const core = useAppCore();
  const q = useDebounced(state.q, SEARCH_DEBOUNCE_MS);
  const settled = useMemo(() => ({ ...state, q }), [state, q]);
  const params = useMemo(() => searchParams(settled), [settled]);
  const searchable = enabled && isSearchable(state) && isSearchable(settled);
  const query = useInfiniteQuery({
    queryKey: queryKeys.searchResults(params),
    queryFn: ({ pageParam }) => core.api.search({ ...params, ...(pageParam !== null ? { cursor: pageParam } : {}) }),
    initialPageParam: null as string | null,
    getNextPageParam: (page: SearchAnswer) => page.next_cursor ?? undefined,
    enabled: searchable,
    placeholderData: keepPreviousData,
    retry: false,
    staleTime: 0,
  });
  const data = searchable ? joinPages(query.data?.pages ?? []) : null;
  let status: SearchStatus = "loading";
  if (data) status = "ready";
  else if (query.isError) status = statusOf(query.error);
  return {
    data,
    status: searchable ? status : "ready",
    fetching: searchable && query.isFetching && !query.isFetchingNextPage,
    hasMore: searchable && query.hasNextPage,
    loadingMore: query.isFetchingNextPage,
    more: () => {
      if (query.hasNextPage && !query.isFetchingNextPage) void query.fetchNextPage();
    },
    retry: () => void query.refetch(),
  };
}

export function useSearchBrowse(enabled = true) {
  const core = useAppCore();
  return useQuery({
    queryKey: queryKeys.searchBrowse(),
    queryFn: () => core.api.searchBrowse(),
    enabled,
    refetchOnMount: "always",
  });
}

/** The timeline of a found result's local day. */
export function useFoundDay(day: string | null, zone: string) {
  const core = useAppCore();
  return useQuery<TimelineAnswer>({
    queryKey: queryKeys.searchDay(day ?? "", zone),
    queryFn: () => {
      const range = dayRange(day!, zone);
      return core.api.timeline({ from: new Date(range.from).toISOString(), to: new Date(range.to).toISOString() });
    },
    enabled: day !== null,
    staleTime: 0,
  });
}

export interface ActionMessage {
  /** What to tell the user; empty for an undo that went through. */
  text: string;
  ok: boolean;
  /** On success, what takes the action back. */
  undo?: () => Promise<ActionMessage>;
}

export interface SearchActions {
  ink(result: SearchResult): Promise<ActionMessage>;
  remove(result: SearchResult): Promise<ActionMessage>;
  journalOn(): Promise<ActionMessage>;
}

const undone: ActionMessage = { text: "", ok: true };
const failed = (text: string = searchTexts.sheet.failed): ActionMessage => ({ text, ok: false });

function failureOf(error: unknown): ActionMessage {
  if (error instanceof ApiError && (error.status === 409 || error.status === 404)) return failed(searchTexts.sheet.changed);
  return failed();
}

type ActionCore = Pick<AppCore, "api" | "queryClient" | "now">;

function staleSearch(queryClient: QueryClient): void {
  void queryClient.invalidateQueries({ queryKey: queryKeys.search() });
}

const versionOf = (answer: { moment: { version: number } } | { moments: { id: string; version: number }[] }, id: string): number | null =>
  "moment" in answer ? answer.moment.version : (answer.moments.find((moment) => moment.id === id)?.version ?? null);

/** The actions on found moments; every one, done or undone, marks the search stale. */
export function searchActions(core: ActionCore): SearchActions {
  const iso = () => new Date(core.now()).toISOString();
  const run = async (work: () => Promise<ActionMessage>, onError: (error: unknown) => ActionMessage = failureOf) => {
    try {
      return await work();
    } catch (error) {
      return onError(error);
    } finally {
      staleSearch(core.queryClient);
    }
  };
  const setStatus = (id: string, version: number, status: "confirmed" | "suggested") =>
    core.api.updateMoment(id, { base_version: version, edited_at: iso(), changes: { status } });
  const isMoment = (result: SearchResult): result is SearchResult & { version: number } => result.source === "moment" && result.version !== null;

  const setJournal = (on: boolean): Promise<ActionMessage> =>
    run(
      async () => {
        await core.api.updateSwitches({ journal: on });
        void core.queryClient.invalidateQueries({ queryKey: queryKeys.journal() });
        void core.queryClient.invalidateQueries({ queryKey: queryKeys.insights() });
        return on ? { text: searchTexts.journal.turnedOn, ok: true, undo: () => setJournal(false) } : undone;
      },
      () => failed(searchTexts.journal.failed),
    );

  return {
    ink(result) {
      if (!isMoment(result)) return Promise.resolve(failed());
      return run(async () => {
        const answer = await setStatus(result.id, result.version, "confirmed");
        const version = versionOf(answer, result.id);
        const undo = () => (version === null ? Promise.resolve(failed()) : run(async () => {
          await setStatus(result.id, version, "suggested");
          return undone;
        }));
        return { text: searchTexts.sheet.inked(kindLabel(result.kind).toLowerCase()), ok: true, undo };
      });
    },
    remove(result) {
      if (!isMoment(result)) return Promise.resolve(failed());
      return run(async () => {
        await core.api.deleteMoment(result.id, { base_version: result.version, edited_at: iso() });
        const undo = () => run(async () => {
          await core.api.restoreMoment(result.id);
          return undone;
        });
        return { text: searchTexts.sheet.deleted(result.log_id !== null), ok: true, undo };
      });
    },
    journalOn: () => setJournal(true),
  };
}

export function useSearchActions(): SearchActions {
  const core = useAppCore();
  return useMemo(() => searchActions(core), [core]);
}
