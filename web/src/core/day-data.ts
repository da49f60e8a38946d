// The day's data as the day views load it: the day query that fills the timeline rows, the catalogue and the calendar
// meetings still ahead today. The plans of coming days are in coming-plans.ts.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo } from "react";
import type { LifeArea, Person, Project } from "../client/schemas/catalogue.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { queryStatus } from "../lib/query-status.ts";
import { useStore } from "../lib/store.ts";
import { dayRange } from "../lib/time.ts";
import type { AppCore } from "./app-core.ts";
import { useAppCore } from "./context.tsx";
import { dayView, type DayView } from "./day.ts";

const iso = (ms: number) => new Date(ms).toISOString();
const MINUTE_MS = 60_000;

/** Loads a day's timeline into the rows store and hands its cursor to the core, which starts the live feed once. */
export async function loadDay(core: AppCore, date: string, zone: string): Promise<{ from: number; to: number }> {
  const range = dayRange(date, zone);
  const answer = await core.api.timeline({ from: iso(range.from), to: iso(range.to) });
  core.timeline.merge(answer);
  await core.adoptCursor(answer.cursor);
  core.startLive();
  return range;
}

export interface DayData {
  status: "loading" | "ready" | "error";
  view: DayView;
  range: { from: number; to: number };
  retry(): void;
}

export function useDay(date: string, zone: string, enabled = true): DayData {
  const core = useAppCore();
  const query = useQuery({ queryKey: queryKeys.day(date, zone), queryFn: () => loadDay(core, date, zone), enabled });
  const range = useMemo(() => dayRange(date, zone), [date, zone]);
  const rows = useStore(core.timeline, (state) => state.rows);
  const view = useMemo(() => dayView(rows, range.from, range.to), [rows, range]);
  const status = queryStatus(query);
  return {
    status: status === "ready" ? "ready" : status === "loading" ? "loading" : "error",
    view,
    range,
    retry: () => void query.refetch(),
  };
}

function byId<T extends { id: string }>(list: readonly T[] | undefined): Map<string, T> {
  return new Map((list ?? []).map((entry) => [entry.id.toLowerCase(), entry]));
}

export interface Catalog {
  status: "loading" | "ready" | "error" | "offline";
  projects: Project[];
  people: Person[];
  areas: LifeArea[];
  project(id: string | null | undefined): Project | undefined;
  person(id: string | null | undefined): Person | undefined;
  area(id: string | null | undefined): LifeArea | undefined;
}

export function useCatalog(): Catalog {
  const { api } = useAppCore();
  const projects = useQuery({ queryKey: queryKeys.projects(), queryFn: async () => (await api.projects()).projects });
  const people = useQuery({ queryKey: queryKeys.people(), queryFn: async () => (await api.people()).people });
  const areas = useQuery({ queryKey: queryKeys.areas(), queryFn: async () => (await api.lifeAreas()).life_areas });
  const status = [projects, people, areas].map(queryStatus).find((entry) => entry !== "ready") ?? "ready";
  // Made again only when an answer or the status changes (the query results are new objects each render): the day
  // views build their model from the catalogue, and a catalogue new on each render rebuilt it each render.
  return useMemo(() => {
    const maps = [byId(projects.data), byId(people.data), byId(areas.data)] as const;
    const find = <T,>(map: Map<string, T>) => (id: string | null | undefined) => (id ? map.get(id.toLowerCase()) : undefined);
    return {
      status,
      projects: projects.data ?? [],
      people: people.data ?? [],
      areas: areas.data ?? [],
      project: find(maps[0]),
      person: find(maps[1]),
      area: find(maps[2]),
    };
  }, [projects.data, people.data, areas.data, status]);
}

export interface MeetingAhead {
  id: string;
  title: string;
  start_at: string;
  end_at: string;
}

export const aheadKey = (day: string, zone: string) => ["today", "ahead", day, zone] as const;

/** Whether a live message may have changed what is ahead: a hello, or a change that reaches into the future. */
export function changesAhead(message: { type: string; to?: string }, now: number): boolean {
  return message.type === "hello" || (message.type === "timeline_changed" && message.to !== undefined && Date.parse(message.to) > now);
}

/** The calendar meetings from now (to the minute) to the end of the day. */
export function useMeetingsAhead(day: string, zone: string) {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: aheadKey(day, zone),
    refetchOnMount: "always",
    queryFn: async (): Promise<MeetingAhead[]> => {
      const range = dayRange(day, zone);
      const from = Math.max(range.from, Math.floor(core.now() / MINUTE_MS) * MINUTE_MS);
      if (from >= range.to) return [];
      const answer = await core.api.timeline({ from: iso(from), to: iso(range.to) });
      return answer.meetings.map((meeting) => ({ ...meeting, title: meeting.title?.trim() || "Meeting" }));
    },
  });
  useEffect(() => {
    const refetch = () => void queryClient.invalidateQueries({ queryKey: aheadKey(day, zone) });
    const stopHello = core.onLiveMessage((message) => {
      if (message.type === "hello") refetch();
    });
    // A change that only moved the end of what runs never reaches a meeting ahead.
    const stopChanges = core.onTimelineChange(({ runningEnd, spans }) => {
      if (!runningEnd && spans.some(({ to }) => changesAhead({ type: "timeline_changed", to: iso(to) }, core.now()))) refetch();
    });
    return () => {
      stopHello();
      stopChanges();
    };
  }, [core, queryClient, day, zone]);
  return query;
}
