// The health counts the phone and the user's words leave as count moments: the day's steps and calories (burned and
// eaten), its weight and height; beside the health area, the steps and calories burned of today or a day on average
// over the week, and the weight and height last taken (with its day when not today) or, for the week, the range of
// weights when more than one day has one. Read from the count moments of the last four weeks.
import { useQuery } from "@tanstack/react-query";
import type { Moment } from "../../client/schemas/timeline.ts";
import { useAppCore, useSession, useTick, useTimeZone } from "../../core/context.tsx";
import { addDays, dayOf, dayRange, shortDayLabel, weekStart } from "../../lib/time.ts";
import type { CountCardRow } from "../insights/numbers.ts";

/** How far back the last weight or height is looked for. */
export const MEASURE_LOOKBACK_DAYS = 28;
const MINUTE_MS = 60_000;

export type MeasureKind = "weight" | "height" | "steps" | "burned" | "calories";

const MEASURES: Record<MeasureKind, { unit: string; name: string }> = {
  weight: { unit: "kg", name: "Weight" },
  height: { unit: "cm", name: "Height" },
  steps: { unit: "steps", name: "Steps" },
  burned: { unit: "kcal", name: "Calories burned" },
  calories: { unit: "kcal", name: "Calories" },
};

export interface MeasureValue {
  value: number;
  /** When it was taken, ms. */
  at: number;
  /** A value QUV read from the words, still in pencil. */
  guessed: boolean;
}

/** What a count moment measures: its measure, else its log's type, for the kinds kept here. */
function measureOf(moment: Moment): MeasureKind | null {
  const what = moment.measure ?? moment.log?.type ?? null;
  return what !== null && Object.hasOwn(MEASURES, what) ? (what as MeasureKind) : null;
}

/** The weights or heights the moments took up to now, oldest first; a value in another unit is not one of them. */
export function measureValues(moments: Iterable<Moment>, kind: MeasureKind, now: number): MeasureValue[] {
  const values: MeasureValue[] = [];
  for (const moment of moments) {
    const at = Date.parse(moment.at);
    if (moment.deleted_at !== null || moment.kind !== "count" || at > now || measureOf(moment) !== kind || moment.amount === null) continue;
    if (moment.unit !== null && moment.unit.toLowerCase() !== MEASURES[kind].unit) continue;
    values.push({ value: moment.amount, at, guessed: moment.status === "suggested" });
  }
  return values.sort((a, b) => a.at - b.at);
}

const amount = new Intl.NumberFormat("en-IN", { maximumFractionDigits: 1 });
const whole = new Intl.NumberFormat("en-IN", { maximumFractionDigits: 0 });

/** A day's health counts; a figure is null when nothing counted it. */
export interface HealthCounts {
  steps: number | null;
  burnedKcal: number | null;
  eatenKcal: number | null;
  weightKg: number | null;
  heightCm: number | null;
  /** Some figure rests on a count QUV read from the words, still in pencil. */
  guessed: boolean;
}

/** The day's health counts from its count moments between `from` and `now`: steps and calories summed, the latest weight and height. */
export function healthCounts(moments: Iterable<Moment>, from: number, now: number): HealthCounts {
  const inDay = [...moments].filter((moment) => Date.parse(moment.at) >= from);
  const values = (kind: MeasureKind) => measureValues(inDay, kind, now);
  const sum = (list: MeasureValue[]) => (list.length > 0 ? list.reduce((total, entry) => total + entry.value, 0) : null);
  const steps = values("steps");
  const burned = values("burned");
  const eaten = values("calories");
  const weight = values("weight").at(-1);
  const height = values("height").at(-1);
  const used = [...steps, ...burned, ...eaten, ...(weight ? [weight] : []), ...(height ? [height] : [])];
  return {
    steps: sum(steps),
    burnedKcal: sum(burned),
    eatenKcal: sum(eaten),
    weightKg: weight?.value ?? null,
    heightCm: height?.value ?? null,
    guessed: used.some((entry) => entry.guessed),
  };
}

/** "8,240" (Indian digit grouping), the steps of the area page's figure. */
export const stepsText = (steps: number) => whole.format(steps);

/**
 * The steps and calories burned rows of "What you count": today's amount, or "None today" while the week has some;
 * for the week, the daily average over the week's days that have one.
 */
export function dailyCountRows(moments: readonly Moment[], period: "day" | "week", now: number, zone: string): CountCardRow[] {
  const today = dayOf(now, zone);
  const monday = weekStart(today);
  const rows: CountCardRow[] = [];
  for (const kind of ["steps", "burned"] as const) {
    const { unit, name } = MEASURES[kind];
    const inWeek = measureValues(moments, kind, now).filter((entry) => dayOf(entry.at, zone) >= monday);
    if (inWeek.length === 0) continue;
    const byDay = new Map<string, number>();
    for (const entry of inWeek) byDay.set(dayOf(entry.at, zone), (byDay.get(dayOf(entry.at, zone)) ?? 0) + entry.value);
    const guessed = (entries: MeasureValue[]) => entries.some((entry) => entry.guessed);
    if (period === "week") {
      const average = [...byDay.values()].reduce((total, value) => total + value, 0) / byDay.size;
      rows.push({ key: kind, name, item: null, value: `This week: ${whole.format(average)} ${unit} a day`, estimate: guessed(inWeek) });
      continue;
    }
    const counted = byDay.get(today);
    const value = counted === undefined ? "None today" : `${whole.format(counted)} ${unit} today`;
    rows.push({ key: kind, name, item: null, value, estimate: guessed(inWeek.filter((entry) => dayOf(entry.at, zone) === today)) });
  }
  return rows;
}

/**
 * The weight and height rows of "What you count": the last value, with its day when it was not today; for the week,
 * the week's range of weights when more than one day has one.
 */
export function measureRows(moments: readonly Moment[], period: "day" | "week", now: number, zone: string): CountCardRow[] {
  const today = dayOf(now, zone);
  const monday = weekStart(today);
  const rows: CountCardRow[] = [];
  for (const kind of ["weight", "height"] as const) {
    const values = measureValues(moments, kind, now);
    const last = values.at(-1);
    if (!last) continue;
    const { unit, name } = MEASURES[kind];
    const inWeek = values.filter((entry) => dayOf(entry.at, zone) >= monday);
    const days = new Set(inWeek.map((entry) => dayOf(entry.at, zone)));
    if (period === "week" && kind === "weight" && days.size > 1) {
      const low = Math.min(...inWeek.map((entry) => entry.value));
      const high = Math.max(...inWeek.map((entry) => entry.value));
      const range = low === high ? amount.format(low) : `${amount.format(low)}–${amount.format(high)}`;
      rows.push({ key: kind, name, item: null, value: `This week: ${range} ${unit}`, estimate: inWeek.some((entry) => entry.guessed) });
      continue;
    }
    const day = dayOf(last.at, zone);
    rows.push({ key: kind, name, item: null, value: `${amount.format(last.value)} ${unit}${day === today ? "" : `, ${shortDayLabel(day)}`}`, estimate: last.guessed });
  }
  return rows;
}

/**
 * The moments of the four weeks before today, read once a day; today's come from the day itself, which the changes
 * feed keeps current, so a weight said now shows at once.
 */
export function useEarlierMoments(): readonly Moment[] {
  const core = useAppCore();
  const zone = useTimeZone();
  const signedIn = useSession() === "signed_in";
  const today = dayOf(useTick(MINUTE_MS), zone);
  const from = dayRange(addDays(today, -MEASURE_LOOKBACK_DAYS), zone).from;
  const to = dayRange(today, zone).from;
  const query = useQuery({
    queryKey: ["areas", "measures", today, zone] as const,
    queryFn: async () => (await core.api.moments({ from: new Date(from).toISOString(), to: new Date(to).toISOString() })).moments,
    enabled: signedIn,
  });
  return query.data ?? [];
}
