// The day and week insights as the service sends them, read leniently by this one reader (the week's numbers, health,
// focus and the spread of the week by day included), their queries, and what the screens draw from them: the balance
// bars against each area's usual and the stretches still in pencil.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useMe, useSession, useTimeZone } from "../../core/context.tsx";
import { STRETCHES_KEY } from "./actions.ts";
import { useTodayTotals, type TodayTotals } from "../areas/today-totals.ts";
import { blockTitle } from "../../lib/labels.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { addDays, clockTime, dayOf, shortDayLabel, spentDuration, timeRange, weekStart } from "../../lib/time.ts";
import type { Range } from "./review.ts";
import { USUAL_MIN_WEEKS, duration, type Names } from "./texts.ts";

const MINUTE_MS = 60_000;

// The service gives no fixed shape for these answers: each field is read on its own, and one that does not read counts
// as nothing rather than failing the whole answer.
export const record = (value: unknown): Record<string, unknown> => (value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {});
export const list = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.map(record) : []);
export const maybeNumber = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);
const number = (value: unknown): number => maybeNumber(value) ?? 0;
export const text = (value: unknown): string | null => (typeof value === "string" && value.trim() !== "" ? value : null);
const ids = (value: unknown): string[] => (Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : []);

/** A range {lo, hi} with its ends in order, or null. */
export function readRange(value: unknown): Range | null {
  const row = record(value);
  const [lo, hi] = [maybeNumber(row.lo), maybeNumber(row.hi)];
  return lo === null || hi === null ? null : { lo: Math.min(lo, hi), hi: Math.max(lo, hi) };
}

/** One amount or a range of amounts, or null. */
function readAmount(value: unknown): number | Range | null {
  return maybeNumber(value) ?? readRange(value);
}

export interface LongestFocus {
  blockId: string;
  title: string | null;
  projectId: string | null;
  type: string;
  startAt: string;
  ms: number;
}

export interface JournalPage {
  date: string;
  text: string;
  word: string | null;
}

// ---- what the user counts ----

/** A counted item as the day tells it: its amount so far and what goes with it. */
export interface DayCount {
  item: string;
  amount: number | Range;
  firstAt: string | null;
  lastAt: string | null;
  /** Caffeine so far, in mg. */
  mg: Range | null;
  /** Nicotine so far, in mg, QUV's estimate. */
  nicotineMg: Range | null;
  /** The last 4 weeks, in the item's usual unit. */
  usual: Range | null;
}

export interface DayHealth {
  counts: DayCount[];
  /** Items switched on with nothing logged today. */
  notLogged: string[];
  calories: { range: Range; own: boolean; logs: number } | null;
  workouts: { ms: number; count: number } | null;
  lastFood: { foodAt: string; sleepAt: string; lastNight: boolean } | null;
}

function readDayHealth(answer: Record<string, unknown>): DayHealth {
  const counts = list(answer.counts).flatMap((row): DayCount[] => {
    const [item, amount] = [text(row.item), readAmount(row.amount)];
    if (!item || amount === null) return [];
    return [{ item, amount, firstAt: text(row.first_at), lastAt: text(row.last_at), mg: readRange(row.mg), nicotineMg: readRange(row.nicotine_mg), usual: readRange(row.usual) }];
  });
  const calories = record(answer.calories);
  const caloriesRange = readRange(calories.range);
  const workouts = record(answer.workouts);
  const food = record(answer.last_food);
  const [foodAt, sleepAt] = [text(food.food_at), text(food.sleep_at)];
  return {
    counts,
    notLogged: ids(answer.not_logged),
    calories: caloriesRange ? { range: caloriesRange, own: calories.own === true, logs: number(calories.logs) } : null,
    workouts: maybeNumber(workouts.ms) === null ? null : { ms: number(workouts.ms), count: number(workouts.count) },
    lastFood: foodAt && sleepAt ? { foodAt, sleepAt, lastNight: food.last_night !== false } : null,
  };
}

export interface DayInsights {
  focusMs: number;
  meetingMs: number;
  phoneMs: number;
  /** Time by area id in lower case. */
  areas: Map<string, number>;
  /** The stretches whose area is still a guess. */
  pencilIds: string[];
  evening: LongestFocus | null;
  journal: JournalPage[];
  health: DayHealth;
}

function readFocus(value: unknown): LongestFocus | null {
  const row = record(value);
  const blockId = text(row.block_id);
  const startAt = text(row.start_at);
  if (!blockId || !startAt) return null;
  return { blockId, title: text(row.title), projectId: text(row.project_id), type: text(row.type) ?? "focus", startAt, ms: number(row.ms) };
}

/** The evening line: the day's longest focus, what it was and when it began. */
export function eveningLine(focus: LongestFocus, names: Pick<Names, "project">, zone: string): string {
  const what = blockTitle({ type: focus.type, title: focus.title, project_id: focus.projectId }, (id) => names.project(id));
  return `Your longest focus was ${spentDuration(focus.ms)}, on ${what} from ${clockTime(Date.parse(focus.startAt), zone)}.`;
}

function readJournal(value: unknown): JournalPage[] {
  return list(value).flatMap((row) => {
    const [date, said] = [text(row.date), text(row.text)];
    return date && said ? [{ date, text: said, word: text(row.word) }] : [];
  });
}

/** The day insights; fields that do not read count as nothing. */
export function readDayInsights(value: unknown): DayInsights {
  const answer = record(value);
  const areas = new Map<string, number>();
  for (const row of list(answer.areas)) {
    const id = text(row.area_id);
    if (id) areas.set(id.toLowerCase(), number(row.ms));
  }
    return {
    focusMs: number(answer.focus_ms),
    meetingMs: number(answer.meeting_ms),
    phoneMs: number(answer.phone_ms),
    areas,
    pencilIds: ids(answer.pencil_ids),
    evening: readFocus(answer.evening),
    journal: readJournal(answer.journal),
    health: readDayHealth(answer),
  };
}

function useInsightsEnabled(): boolean {
  const signedIn = useSession() === "signed_in";
  const me = useMe();
  return signedIn && (me.isSuccess || me.isError);
}

/** The day insights of a date, fetched again on every mount. */
export function useDayInsights(date: string, zone: string) {
  const core = useAppCore();
  return useQuery({
    queryKey: queryKeys.insightsFigures("day", date, zone),
    queryFn: async () => readDayInsights(await core.api.insightsDay({ date })),
    enabled: useInsightsEnabled(),
    staleTime: 0,
    refetchOnMount: "always",
  });
}

/**
 * The figures of a day with what its own blocks add up to so far laid over the service's: the time of each area, of
 * focus and of meetings, and the longest focus's length (it may be what runs). These are counted as the side
 * navigation counts them, so a running block's minutes are one figure wherever they show.
 */
export function countedDay(given: DayInsights, counted: Pick<TodayTotals, "byArea" | "byType" | "blocks" | "now">): DayInsights {
  const { evening } = given;
  const longest = evening && counted.blocks.find((block) => block.id.toLowerCase() === evening.blockId.toLowerCase());
  return {
    ...given,
    areas: counted.byArea,
    focusMs: counted.byType.get("focus") ?? 0,
    meetingMs: counted.byType.get("meeting") ?? 0,
    evening: evening && longest ? { ...evening, ms: Math.max(0, Math.min(Date.parse(longest.end_at), counted.now) - Date.parse(longest.start_at)) } : evening,
  };
}

/**
 * The day insights of a date, counted on from today's blocks when the date is today (see `countedDay`): they move on
 * the minute and with the service's word that what runs moved on, as the side navigation does. While today's blocks
 * load the figures wait for them; without them the service's figures stand.
 */
export function useDayFigures(date: string, zone: string) {
  const insights = useDayInsights(date, zone);
  const counted = useTodayTotals();
  const today = counted.day === date;
  const given = insights.data;
  const data = given && today && counted.status === "ready" ? countedDay(given, counted) : given;
  return { insights, data, waiting: today && counted.status === "loading" };
}

/** The stretches of the given ids within a span, in the order of the ids; deleted ones left out. */
export function useStretches(ids: readonly string[], from: string, to: string, enabled = true) {
  const core = useAppCore();
  return useQuery({
    queryKey: [...STRETCHES_KEY, from, to, ids.map((id) => id.toLowerCase()).join(",")],
    queryFn: async (): Promise<Block[]> => {
      const answer = await core.api.timeline({ from, to });
      core.timeline.merge(answer);
      const byId = new Map(answer.blocks.map((block) => [block.id.toLowerCase(), block]));
      return ids.flatMap((id) => {
        const block = byId.get(id.toLowerCase());
        return block && block.deleted_at === null ? [block] : [];
      });
    },
    enabled: enabled && useInsightsEnabled(),
    staleTime: 0,
  });
}

// ---- balance bars ----

export interface BalanceBar {
  id: string;
  ms: number;
  fill: number;
  /** Where the usual sits, or null without one. */
  usualAt: number | null;
  sub: string | null;
}

const USUAL_MARK = 0.6;

/**
 * The week's bars: each entry with time, or with a usual once the user has enough usual weeks. Against a usual the
 * bar is full at the usual ÷ 0.6; without one it shows the entry's share of the week.
 */
export function balanceBars(
  entries: readonly { id: string; ms: number; usualMs: number | null }[],
  usualWeeks: number,
  soFar: boolean,
): BalanceBar[] {
  const enough = usualWeeks >= USUAL_MIN_WEEKS;
  const shown = entries.filter((entry) => entry.ms > 0 || (enough && entry.usualMs !== null && entry.usualMs > 0));
  const total = shown.reduce((sum, entry) => sum + entry.ms, 0);
  const anyUsual = shown.some((entry) => entry.usualMs);
  return shown.map((entry) => {
    if (entry.usualMs) {
      return {
        id: entry.id,
        ms: entry.ms,
        fill: Math.min(1, (entry.ms / entry.usualMs) * USUAL_MARK),
        usualAt: USUAL_MARK,
        sub: `usually about ${duration(entry.usualMs)}${soFar ? " by now" : ""}`,
      };
    }
    return { id: entry.id, ms: entry.ms, fill: total > 0 ? entry.ms / total : 0, usualAt: null, sub: anyUsual ? "New, so no usual yet" : null };
  });
}

/** While a screen of insights is shown: a log applied or undone elsewhere makes every insight stale. */
export function useInsightsRefresh(): void {
  const core = useAppCore();
  useEffect(
    () =>
      core.onLiveMessage((message) => {
        if (message.type === "voice_parsed" && (message.status === "applied" || message.status === "undone")) {
          void core.queryClient.invalidateQueries({ queryKey: queryKeys.insights() });
        }
      }),
    [core],
  );
}

// ---- the week ----

export interface GroupBalance {
  groupId: string;
  name: string;
  ms: number;
  usualMs: number | null;
  unusual: "more" | "less" | null;
}

/** A week's figure beside the range of the last 4 weeks (null until there are 4). */
export interface Compared {
  value: number;
  range: Range | null;
}

export interface WeekNumbers {
  work: (Compared & { pencilMs: number }) | null;
  daysOff: Compared | null;
  evenings: (Compared & { afterMinute: number; usualEndMinute: number | null }) | null;
  /** Meetings as a share of work, 0 to 1. */
  meetings: (Compared & { usualShare: number | null; longestFreeMs: number | null }) | null;
  longestFocus: (Compared & { usualStartMinute: number | null }) | null;
  /** How many focus stretches the app came up in. */
  focusApp: (Compared & { app: string; of: number }) | null;
  /** How long the stretches said to last that long ran, on average. */
  said: (Compared & { saidMs: number; over: number; of: number }) | null;
  plans: { done: number; of: number; titles: { title: string; done: number; of: number }[] } | null;
  groups: (Compared & { id: string; name: string | null })[];
  projects: (Compared & { id: string })[];
  calls: (Compared & { ms: number; topPersonId: string | null }) | null;
}

/** A counted item over the week, with what its sheet shows. */
export interface WeekCount {
  item: string;
  /** The week's figure in the item's unit; null when nothing was logged. */
  figure: number | Range | null;
  range: Range | null;
  days: number;
  noneDays: number;
  mg: Range | null;
  lastCupMinute: number | null;
  cigarettes: number | null;
  bidis: number | null;
  kinds: { name: string; amount: number | Range; mg: Range | null }[];
  daily: { date: string; amount: number | Range | null; none: boolean }[];
}

export type PatternKind = "caffeine" | "alcohol" | "smoke";

export interface Pattern {
  kind: PatternKind;
  need: number;
  withDays: number;
  withoutDays: number;
  /** The difference in that night's phone-free time once there are enough days, else null. */
  diffMs: number | null;
  loMs: number;
  hiMs: number;
}

export interface WeekHealth {
  counts: WeekCount[];
  phoneFree: (Compared & { under: number; nights: number }) | null;
  bedtimes: { fromMinute: number; toMinute: number } | null;
  longestPause: Compared | null;
  workouts: { ms: number; count: number } | null;
  lastFood: { avgMs: number; nights: number; shortestMs: number } | null;
  patterns: Pattern[];
  beforeSmoke: { need: number; days: number; n: number; afterCaffeine: number; afterMeeting: number; atBreak: number; nothing: number } | null;
}

export interface WeekFocus {
  focusMs: number;
  focusUsualMs: number | null;
  meetingMs: number;
  meetingUsualMs: number | null;
  longest: { ms: number; title: string | null; startAt: string; brokenBy: { type: string; app: string | null } | null } | null;
  startMinute: number | null;
  workdays: number;
  /** Meetings as a share of work time, 0 to 1, or null with neither. */
  share: number | null;
  usualShare: number | null;
  longestFree: { ms: number; from: string; to: string } | null;
}

export interface WeekFigures {
  /** By area id in lower case. */
  areas: Map<string, { ms: number; usualMs: number | null }>;
  soFar: boolean;
  /** How many earlier weeks the usual rests on. */
  usualWeeks: number;
  /** Days of the last 28 the user's days cover, for the usual of the numbers. */
  historyDays: number;
  groups: GroupBalance[];
  projects: { id: string; ms: number; usualMs: number | null }[];
  notices: { areaId: string; text: string }[];
  pencilIds: string[];
  journal: JournalPage[];
  numbers: WeekNumbers | null;
  health: WeekHealth | null;
  focus: WeekFocus | null;
}

const compared = (row: Record<string, unknown>, field: string): Compared | null => {
  const value = maybeNumber(row[field]);
  return value === null ? null : { value, range: readRange(row.range) };
};

function readNumbers(value: unknown): WeekNumbers | null {
  if (!value || typeof value !== "object") return null;
  const answer = record(value);
  const [work, daysOff, evenings, meetings, focus, app, said, plans, calls] = [
    "work",
    "days_off",
    "evenings",
    "meetings",
    "longest_focus",
    "focus_app",
    "said",
    "plans",
    "calls",
  ].map((key) => record(answer[key])) as [Record<string, unknown>, ...Record<string, unknown>[]];
  const workFigure = compared(work, "ms");
  const eveningsFigure = compared(evenings!, "count");
  const meetingsFigure = compared(meetings!, "share");
  const focusFigure = compared(focus!, "ms");
  const appFigure = compared(app!, "hits");
  const saidFigure = compared(said!, "avg_ms");
  const callsFigure = compared(calls!, "count");
  return {
    work: workFigure && { ...workFigure, pencilMs: number(work.pencil_ms) },
    daysOff: compared(daysOff!, "count"),
    evenings: eveningsFigure && { ...eveningsFigure, // Until the usual end of work is learned, an evening is late after 9:30 PM.
      afterMinute: maybeNumber(evenings!.after_minute) ?? 21 * 60 + 30, usualEndMinute: maybeNumber(evenings!.usual_end_minute) },
    meetings: meetingsFigure && { ...meetingsFigure, usualShare: maybeNumber(meetings!.usual_share), longestFreeMs: maybeNumber(meetings!.longest_free_ms) },
    longestFocus: focusFigure && { ...focusFigure, usualStartMinute: maybeNumber(focus!.usual_start_minute) },
    focusApp: appFigure && text(app!.app) ? { ...appFigure, app: text(app!.app)!, of: number(app!.of) } : null,
    said: saidFigure && maybeNumber(said!.said_ms) !== null ? { ...saidFigure, saidMs: number(said!.said_ms), over: number(said!.over), of: number(said!.of) } : null,
    plans:
      maybeNumber(plans!.of) === null
        ? null
        : {
            done: number(plans!.done),
            of: number(plans!.of),
            titles: list(plans!.titles).flatMap((row) => (text(row.title) ? [{ title: text(row.title)!, done: number(row.done), of: number(row.of) }] : [])),
          },
    groups: list(answer.groups).flatMap((row) => {
      const [id, figure] = [text(row.group_id), compared(row, "ms")];
      return id && figure ? [{ ...figure, id, name: text(row.name) }] : [];
    }),
    projects: list(answer.projects).flatMap((row) => {
      const [id, figure] = [text(row.project_id), compared(row, "ms")];
      return id && figure ? [{ ...figure, id }] : [];
    }),
    calls: callsFigure && { ...callsFigure, ms: number(calls!.ms), topPersonId: text(calls!.top_person_id) },
  };
}

const PATTERN_KINDS: readonly PatternKind[] = ["caffeine", "alcohol", "smoke"];

function readHealth(value: unknown): WeekHealth | null {
  if (!value || typeof value !== "object") return null;
  const answer = record(value);
  const counts = list(answer.counts).flatMap((row): WeekCount[] => {
    const item = text(row.item);
    if (!item) return [];
    return [
      {
        item,
        figure: readAmount(row.figure),
        range: readRange(row.range),
        days: number(row.days),
        noneDays: number(row.none_days),
        mg: readRange(row.mg),
        lastCupMinute: maybeNumber(row.last_cup_minute),
        cigarettes: maybeNumber(row.cigarettes),
        bidis: maybeNumber(row.bidis),
        kinds: list(row.kinds).flatMap((kind) => {
          const [name, amount] = [text(kind.name), readAmount(kind.amount)];
          return name && amount !== null ? [{ name, amount, mg: readRange(kind.mg) }] : [];
        }),
        daily: list(row.daily).flatMap((day) => (text(day.date) ? [{ date: text(day.date)!, amount: readAmount(day.amount), none: day.none === true }] : [])),
      },
    ];
  });
  const phone = record(answer.phone_free);
  const phoneFigure = compared(phone, "avg_ms");
  const beds = record(answer.bedtimes);
  const workouts = record(answer.workouts);
  const food = record(answer.last_food);
  const smoke = record(answer.before_smoke);
  return {
    counts,
    phoneFree: phoneFigure && { ...phoneFigure, under: number(phone.under), nights: number(phone.nights) },
    bedtimes: maybeNumber(beds.from_minute) !== null && maybeNumber(beds.to_minute) !== null ? { fromMinute: number(beds.from_minute), toMinute: number(beds.to_minute) } : null,
    longestPause: compared(record(answer.longest_pause), "ms"),
    workouts: maybeNumber(workouts.ms) === null ? null : { ms: number(workouts.ms), count: number(workouts.count) },
    lastFood: maybeNumber(food.avg_ms) === null ? null : { avgMs: number(food.avg_ms), nights: number(food.nights), shortestMs: number(food.shortest_ms) },
    patterns: list(answer.patterns).flatMap((row): Pattern[] => {
      const kind = PATTERN_KINDS.find((entry) => entry === row.kind);
      return kind
        ? [{ kind, need: Math.max(1, number(row.need)), withDays: number(row.with_days), withoutDays: number(row.without_days), diffMs: maybeNumber(row.diff_ms), loMs: number(row.lo_ms), hiMs: number(row.hi_ms) }]
        : [];
    }),
    beforeSmoke:
      maybeNumber(smoke.need) === null
        ? null
        : {
            need: Math.max(1, number(smoke.need)),
            days: number(smoke.days),
            n: number(smoke.n),
            afterCaffeine: number(smoke.after_caffeine),
            afterMeeting: number(smoke.after_meeting),
            atBreak: number(smoke.at_break),
            nothing: number(smoke.nothing),
          },
  };
}

function readFocusWeek(value: unknown): WeekFocus | null {
  if (!value || typeof value !== "object") return null;
  const answer = record(value);
  const longest = record(answer.longest);
  const broken = record(longest.broken_by);
  const free = record(answer.longest_free);
  const [startAt, from, to] = [text(longest.start_at), text(free.from), text(free.to)];
  return {
    focusMs: number(answer.focus_ms),
    focusUsualMs: maybeNumber(answer.focus_usual_ms),
    meetingMs: number(answer.meeting_ms),
    meetingUsualMs: maybeNumber(answer.meeting_usual_ms),
    longest: startAt
      ? { ms: number(longest.ms), title: text(longest.title), startAt, brokenBy: text(broken.type) ? { type: text(broken.type)!, app: text(broken.app) } : null }
      : null,
    startMinute: maybeNumber(answer.start_minute),
    workdays: number(answer.workdays),
    share: maybeNumber(answer.share),
    usualShare: maybeNumber(answer.usual_share),
    longestFree: from && to ? { ms: number(free.ms), from, to } : null,
  };
}

/** The week answer, read leniently: what does not read is left out. */
export function readWeek(value: unknown): WeekFigures {
  const answer = record(value);
  const areas = new Map<string, { ms: number; usualMs: number | null }>();
  for (const row of list(answer.areas)) {
    const id = text(row.area_id);
    if (id) areas.set(id.toLowerCase(), { ms: number(row.ms), usualMs: maybeNumber(row.usual_ms) });
  }
  const groups = list(answer.groups).flatMap((row): GroupBalance[] => {
    const id = text(row.group_id);
    const time = record(row.time);
    const unusual = time.unusual === "more" || time.unusual === "less" ? time.unusual : null;
    return id ? [{ groupId: id, name: text(row.name) ?? "A group", ms: number(time.ms), usualMs: maybeNumber(time.usual_ms), unusual }] : [];
  });
  const notices = list(answer.notices).flatMap((row) => {
    const [areaId, said] = [text(row.area_id), text(row.text)];
    return areaId && said ? [{ areaId: areaId.toLowerCase(), text: said }] : [];
  });
  const usualWeeks = Array.isArray(answer.usual_weeks) ? answer.usual_weeks.length : 0;
  return {
    areas,
    soFar: answer.so_far !== false,
    usualWeeks,
    historyDays: maybeNumber(answer.history_days) ?? usualWeeks * 7,
    groups,
    projects: list(answer.projects).flatMap((row) => {
      const id = text(row.project_id);
      return id && maybeNumber(row.ms) !== null ? [{ id, ms: number(row.ms), usualMs: maybeNumber(row.usual_ms) }] : [];
    }),
    notices,
    pencilIds: ids(answer.pencil_ids),
    journal: readJournal(answer.journal),
    numbers: readNumbers(answer.numbers),
    health: readHealth(answer.health),
    focus: readFocusWeek(answer.focus),
  };
}

/** The Monday of the week the week views show: on a Monday, when asked, the week that just ended. */
export function shownWeek(today: string, lastWeekOnMonday: boolean): string {
  const monday = weekStart(today);
  return lastWeekOnMonday && today === monday ? addDays(monday, -7) : monday;
}

/**
 * The week insights for the week of today (on Mondays, of last week when asked): fresh for a minute, never retried;
 * the insights screen reads them again whenever it mounts.
 */
export function useWeekFigures(lastWeekOnMonday = false, everyMount = false) {
  const core = useAppCore();
  const zone = useTimeZone();
  const week = shownWeek(dayOf(core.now(), zone), lastWeekOnMonday);
  return useQuery({
    queryKey: queryKeys.insightsFigures("week", week, zone),
    queryFn: async () => readWeek(await core.api.insightsWeek({ date: week })),
    enabled: useInsightsEnabled(),
    staleTime: everyMount ? 0 : MINUTE_MS,
    ...(everyMount ? { refetchOnMount: "always" as const } : {}),
    retry: false,
  });
}

/** A week spread by day: each entry's time in the week and on each day, Monday first. */
export interface WeekSpread {
  days: string[];
  /** By id in lower case. */
  byId: Map<string, { ms: number; dayMs: number[] }>;
}

/** An entry's time on each day: the service writes `day_ms`; `days_ms`, as the timesheet names it, reads the same. */
export function byDay(row: Record<string, unknown>): unknown[] | null {
  const given = Array.isArray(row.day_ms) ? row.day_ms : row.days_ms;
  return Array.isArray(given) ? given : null;
}

export function readWeekSpread(value: unknown, rows: "areas" | "people", monday: string): WeekSpread {
  const answer = record(value);
  const given = ids(answer.days);
  const days = given.length === 7 ? given : Array.from({ length: 7 }, (_, index) => addDays(monday, index));
  const idKey = rows === "areas" ? "area_id" : "person_id";
  const byId = new Map<string, { ms: number; dayMs: number[] }>();
  for (const row of list(answer[rows])) {
    const id = text(row[idKey]);
    if (!id) continue;
    const given = byDay(row);
    const dayMs = Array.from({ length: 7 }, (_, index) => Math.max(0, number(given ? given[index] : null)));
    byId.set(id.toLowerCase(), { ms: maybeNumber(row.ms) ?? dayMs.reduce((sum, ms) => sum + ms, 0), dayMs });
  }
  return { days, byId };
}

/** The week's time by area or by person, as the service answered it: one query, which each reader reads its own way. */
export function weekSpreadQuery(core: AppCore, rows: "areas" | "people", monday: string, zone: string) {
  return {
    queryKey: queryKeys.insightsFigures(rows === "areas" ? "weekAreas" : "weekPeople", monday, zone),
    queryFn: (): Promise<unknown> => (rows === "areas" ? core.api.insightsWeekAreas : core.api.insightsWeekPeople)({ date: monday }),
    staleTime: MINUTE_MS,
    retry: false,
  } as const;
}

/** The week's time by area or by person, day by day, for the week of today. */
export function useWeekSpread(rows: "areas" | "people") {
  const core = useAppCore();
  const zone = useTimeZone();
  const monday = weekStart(dayOf(core.now(), zone));
  // The cache keeps the answer as it came, as the people desk reads the same answer its own way.
  const select = useCallback((answer: unknown) => readWeekSpread(answer, rows, monday), [rows, monday]);
  return useQuery({
    ...weekSpreadQuery(core, rows, monday, zone),
    select,
    enabled: useInsightsEnabled(),
  });
}

/** When a stretch in the pencil sheet ran: "Today, 9:00 – 10:30 AM", "Yesterday, …", or "… – now" while it runs. */
export function stretchWhen(block: Pick<Block, "start_at" | "end_at">, now: number, zone: string): string {
  const start = Date.parse(block.start_at);
  const end = Date.parse(block.end_at);
  const today = dayOf(now, zone);
  const day = dayOf(start, zone);
  const label = day === today ? "Today" : day === addDays(today, -1) ? "Yesterday" : shortDayLabel(day);
  const from = clockTime(start, zone);
  return `${label}, ${end > now ? `${from} – now` : timeRange(from, clockTime(end, zone))}`;
}
