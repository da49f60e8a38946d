// Every log matching a filter, newest first, a page at a time, and where a listed log opens: the lists of areas,
// types and tags read them here.
import { useInfiniteQuery } from "@tanstack/react-query";
import type { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { ApiError } from "../../client/errors.ts";
import { TIME_MS } from "../../client/constants.ts";
import { useAppCore } from "../../core/context.tsx";
import { dayOf, parseDay } from "../../lib/time.ts";
import type { RowItem } from "./rows.ts";

const PAGE = 50;

export interface ListedLog {
  item: RowItem;
  at: number;
  type: string | null;
  tags: string[];
  people: string[];
}

export type LogsFilter = Partial<Record<"area_id" | "type" | "tag_id" | "person_id" | "group_id" | "project_id", string>>;

export function listedLog(entry: { block?: unknown; moment?: unknown }): ListedLog | null {
  if (entry.block) {
    const block = entry.block as { start_at: string; log?: { type: string | null; tags: { id: string }[] }; people_ids: string[] };
    return { item: { kind: "block", block } as RowItem, at: Date.parse(block.start_at), type: block.log?.type ?? null, tags: block.log?.tags.map((tag) => tag.id) ?? [], people: block.people_ids };
  }
  if (entry.moment) {
    const moment = entry.moment as { at: string; log?: { type: string | null; tags: { id: string }[] }; people_ids: string[] };
    return { item: { kind: "moment", moment } as RowItem, at: Date.parse(moment.at), type: moment.log?.type ?? null, tags: moment.log?.tags.map((tag) => tag.id) ?? [], people: moment.people_ids };
  }
  return null;
}

const LONG_WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const LONG_MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

/** "Monday 2 March". */
function longDate(day: string): string {
  const { year, month, day: date } = parseDay(day);
  return `${LONG_WEEKDAYS[new Date(Date.UTC(year, month - 1, date)).getUTCDay()]} ${date} ${LONG_MONTHS[month - 1]}`;
}

export interface DaySection {
  day: string;
  /** "Today", else the day's long date. */
  label: string;
  logs: ListedLog[];
}

/** Logs listed newest first, in a section per day of the user's zone: a list across days says which day a time is on. */
export function daySections(logs: readonly ListedLog[], zone: string, now: number): DaySection[] {
  const today = dayOf(now, zone);
  const sections: DaySection[] = [];
  for (const log of [...logs].sort((a, b) => b.at - a.at)) {
    const day = dayOf(log.at, zone);
    if (sections.at(-1)?.day !== day) sections.push({ day, label: day === today ? "Today" : longDate(day), logs: [] });
    sections.at(-1)!.logs.push(log);
  }
  return sections;
}

/** The logs of the last `days` days that match the filter; a filter the service does not know lists nothing. */
export function useLogPages(filter: LogsFilter, days = 30) {
  const core = useAppCore();
  const [now] = useState(() => core.now());
  return useInfiniteQuery({
    queryKey: ["logs", "list", days, filter],
    initialPageParam: new Date(now + TIME_MS.MINUTE).toISOString(),
    queryFn: async ({ pageParam }) => {
      try {
        const answer = await core.api.logs({ from: new Date(now - days * TIME_MS.DAY).toISOString(), to: pageParam, ...filter, limit: PAGE });
        return { logs: answer.logs.map(listedLog).filter((entry): entry is ListedLog => entry !== null), next: answer.next_to };
      } catch (error) {
        if (error instanceof ApiError && error.status === 404) return { logs: [], next: null };
        throw error;
      }
    },
    getNextPageParam: (page) => page.next ?? undefined,
  });
}

/** Opens a log where it lives: a stretch on its day at the stretch, a moment on its day. */
export function openLog(navigate: ReturnType<typeof useNavigate>, item: RowItem, zone: string): void {
  if ("block" in item) {
    const block = item.block as { id: string; start_at: string };
    void navigate({ to: "/day/$date/blocks/$blockId", params: { date: dayOf(Date.parse(block.start_at), zone), blockId: block.id } } as never);
  } else if ("moment" in item) {
    const moment = item.moment as { at: string };
    void navigate({ to: "/day/$date", params: { date: dayOf(Date.parse(moment.at), zone) } } as never);
  }
}
