// The people desk's two short lists: "Next" (whom the coming week's plans are with, earliest first) and "This week,
// by time together" (from the week's figures per person), and which person the desk opens on its own.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import type { Person } from "../../client/schemas/catalogue.ts";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import { useAppCore, useMe, useSession, useTick, useTimeZone } from "../../core/context.tsx";
import { useComingPlans } from "../../core/coming-plans.ts";
import { byDay, weekSpreadQuery } from "../insights/figures.ts";
import { addDays, clockTime, dayOf, shortDayLabel, shortDuration, weekStart } from "../../lib/time.ts";

/** Plans of today and the 6 days after it. */
export const NEXT_DAYS = 7;
export const NEXT_MAX = 5;
const MINUTE_MS = 60_000;

export const DESK_TEXT = {
  next: "Next",
  thisWeek: "This week, by time together",
} as const;

export interface DeskEntry {
  personId: string;
  name: string;
  line: string;
}

/** "{title}, now" once started; else today, tomorrow or the short weekday, with the clock time. */
export function planWords(item: Pick<PlanItem, "title" | "start_at">, now: number, zone: string): string {
  const title = item.title.trim() || "A plan";
  const start = Date.parse(item.start_at);
  if (start <= now) return `${title}, now`;
  const day = dayOf(start, zone);
  const today = dayOf(now, zone);
  const when = day === today ? "today" : day === addDays(today, 1) ? "tomorrow" : shortDayLabel(day).slice(0, 3);
  return `${title}, ${when} ${clockTime(start, zone)}`;
}

/** The earliest plan still to come or running: planned, not deleted, not ended. */
export function nextPlanOf<T extends Pick<PlanItem, "start_at" | "end_at" | "status" | "deleted_at">>(items: readonly T[], now: number): T | null {
  const open = items.filter((item) => item.status === "planned" && item.deleted_at === null && Date.parse(item.end_at) > now);
  return open.sort((a, b) => Date.parse(a.start_at) - Date.parse(b.start_at))[0] ?? null;
}

/** A person's last lines in a meeting: those whose speaker is their name, an other name or their first name. */
export function lastLinesOf<T extends { speaker: string; seq: number }>(lines: readonly T[], person: Pick<Person, "name" | "aliases">, count = 2): T[] {
  const names = new Set([person.name, ...person.aliases, person.name.trim().split(/\s+/)[0] ?? ""].map((name) => name.trim().toLowerCase()).filter(Boolean));
  return lines
    .filter((line) => names.has(line.speaker.trim().toLowerCase()))
    .sort((a, b) => a.seq - b.seq)
    .slice(-count);
}

type Named = Pick<Person, "id" | "name" | "archived">;

const peopleById = (people: readonly Named[]) => new Map(people.filter((person) => !person.archived).map((person) => [person.id.toLowerCase(), person]));

/** Each person of the coming plans once, with their earliest plan; by start. Plans must already be the coming ones. */
export function nextPeople(plans: readonly PlanItem[], people: readonly Named[], now: number, zone: string): DeskEntry[] {
  const known = peopleById(people);
  const earliest = new Map<string, PlanItem>();
  for (const item of plans) {
    for (const id of item.people_ids) {
      const key = id.toLowerCase();
      const seen = earliest.get(key);
      if (known.has(key) && (!seen || Date.parse(item.start_at) < Date.parse(seen.start_at))) earliest.set(key, item);
    }
  }
  return [...earliest.entries()]
    .sort(([, a], [, b]) => Date.parse(a.start_at) - Date.parse(b.start_at))
    .slice(0, NEXT_MAX)
    .map(([key, item]) => {
      const person = known.get(key)!;
      return { personId: person.id, name: person.name, line: planWords(item, now, zone) };
    });
}

/** The people with time this week who are not under Next, most time first. */
export function weekPeople(times: ReadonlyMap<string, WeekTime>, people: readonly Named[], next: readonly DeskEntry[]): DeskEntry[] {
  const known = peopleById(people);
  const listed = new Set(next.map((entry) => entry.personId.toLowerCase()));
  return [...times.entries()]
    .map(([key, time]) => [key, time.ms] as const)
    .filter(([key, ms]) => ms >= MINUTE_MS && known.has(key) && !listed.has(key))
    .sort(([, a], [, b]) => b - a)
    .map(([key, ms]) => {
      const person = known.get(key)!;
      return { personId: person.id, name: person.name, line: shortDuration(ms) };
    });
}

const record = (value: unknown): Record<string, unknown> => (value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {});

export interface WeekTime {
  ms: number;
  /** The time of each day, Monday first; empty when the answer gave none. */
  daysMs: number[];
}

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/**
 * The week's time per person (by id in lower case). The answer is read leniently: a list of entries under `people`
 * with `person_id` (or `id`), `ms` and `day_ms`, or an object of such entries by id; what does not read is left out.
 */
export function readWeekPeople(value: unknown): Map<string, WeekTime> {
  const people = record(value).people;
  const entries: [unknown, Record<string, unknown>][] = Array.isArray(people)
    ? people.map((entry) => [record(entry).person_id ?? record(entry).id, record(entry)])
    : Object.entries(record(people)).map(([id, entry]) => [id, record(entry)]);
  const times = new Map<string, WeekTime>();
  for (const [id, entry] of entries) {
    if (typeof id !== "string" || !finite(entry.ms) || entry.ms <= 0) continue;
    const days = byDay(entry)?.map((ms) => (finite(ms) && ms > 0 ? ms : 0)).slice(0, 7) ?? [];
    times.set(id.toLowerCase(), { ms: entry.ms, daysMs: days });
  }
  return times;
}

/** The number of days of the week the time fell on; none when the answer gave no days. */
export const daysWithTime = (time: WeekTime) => time.daysMs.filter((ms) => ms > 0).length;

/** The week's time per person, fetched again after a minute; nothing is fetched unless `enabled`. */
export function useWeekPeople(enabled: boolean) {
  const core = useAppCore();
  const zone = useTimeZone();
  const me = useMe();
  const signedIn = useSession() === "signed_in";
  const week = weekStart(dayOf(core.now(), zone));
  return useQuery({
    ...weekSpreadQuery(core, "people", week, zone),
    select: readWeekPeople,
    enabled: enabled && signedIn && (me.isSuccess || me.isError),
  });
}

/** The desk's lists; nothing is fetched unless `enabled`. `settled` once both have answered or failed. */
export function usePeopleDesk(people: readonly Person[], enabled: boolean) {
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  const today = dayOf(now, zone);
  const days = useMemo(() => (enabled ? Array.from({ length: NEXT_DAYS }, (_, index) => addDays(today, index)) : []), [enabled, today]);
  const coming = useComingPlans(days, zone);
  const times = useWeekPeople(enabled);
  return useMemo(() => {
    const next = nextPeople([...coming.grouped.values()].flat(), people, now, zone);
    const thisWeek = weekPeople(times.data ?? new Map(), people, next);
    const settled = !enabled || (!coming.loading && !times.isPending);
    return { next, thisWeek, settled };
  }, [enabled, coming.grouped, coming.loading, people, now, zone, times.data, times.isPending]);
}
