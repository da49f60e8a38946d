// The evening check: after 8 PM, whether something the user usually counts happened today. It proposes the kind
// counted on the most of the last seven days (at least four of them), with the usual amount as the likely answer.
import { useQuery } from "@tanstack/react-query";
import type { Switches } from "../../client/schemas/account.ts";
import { COUNT_ITEMS, countKinds } from "../../client/counts.ts";
import type { Moment } from "../../client/schemas/timeline.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { addDays, dayOf, dayRange, hourOf } from "../../lib/time.ts";
import { COUNT_NAMES, countKindsOf, type CountKind } from "./count-kinds.ts";

export const CHECK = { FROM_HOUR: 20, DAYS: 7, MIN_DAYS: 4, MAX_ANSWER: 3 } as const;
const HISTORY_FRESH_MS = 300_000;
const DEFAULT_ITEMS: Partial<Record<CountKind, string>> = { water: "glass", caffeine: "chai", smoke: "cig" };

/** What a count of the check is kept as: the usual item and its size. */
export interface CountThing {
  item: string;
  unit: string | null;
}

export interface EveningCheck {
  item: CountKind;
  day: string;
  /** The days of the last `of` on which the kind was counted. */
  usual: number;
  of: number;
  likely: number;
  thing: CountThing | null;
}

const mostUsed = (values: (string | null)[]): string | null => {
  const tally = new Map<string, number>();
  for (const value of values) if (value !== null) tally.set(value, (tally.get(value) ?? 0) + 1);
  let best: string | null = null;
  for (const [value, count] of tally) if (best === null || count > tally.get(best)!) best = value;
  return best;
};

function thingOf(kind: CountKind, moments: readonly Moment[]): CountThing | null {
  const known = moments.filter((moment) => moment.item !== null && Object.hasOwn(COUNT_ITEMS, moment.item));
  const item = mostUsed(known.map((moment) => moment.item)) ?? DEFAULT_ITEMS[kind] ?? null;
  if (item === null) return null;
  const sizes = COUNT_ITEMS[item]?.sizes ?? [];
  const unit = mostUsed(known.filter((moment) => moment.item === item && moment.unit !== null && sizes.includes(moment.unit)).map((moment) => moment.unit));
  return { item, unit: unit ?? sizes[0] ?? null };
}

/** The check for today, or null when there is nothing to ask. */
export function eveningCheck(input: { today: readonly Moment[]; history: readonly Moment[]; switches: Switches | undefined; now: number; zone: string }): EveningCheck | null {
  const { switches, now, zone } = input;
  if (!switches || hourOf(now, zone) < CHECK.FROM_HOUR) return null;
  const day = dayOf(now, zone);
  const past = new Set(Array.from({ length: CHECK.DAYS }, (_, index) => addDays(day, -(index + 1))));
  const live = (moments: readonly Moment[], kind: CountKind) =>
    moments.filter((moment) => moment.deleted_at === null && moment.kind === "count" && countKindsOf(moment).includes(kind));
  let best: EveningCheck | null = null;
  for (const kind of countKinds) {
    if (switches.count[kind] !== true || live(input.today, kind).some((moment) => dayOf(Date.parse(moment.at), zone) === day)) continue;
    const counted = live(input.history, kind).filter((moment) => past.has(dayOf(Date.parse(moment.at), zone)));
    const totals = new Map<string, number>();
    for (const moment of counted) {
      const on = dayOf(Date.parse(moment.at), zone);
      totals.set(on, (totals.get(on) ?? 0) + (moment.amount ?? 0));
    }
    const days = [...totals.values()].filter((total) => total > 0).sort((a, b) => a - b);
    if (days.length < CHECK.MIN_DAYS || (best && days.length <= best.usual)) continue;
    const median = Math.round(days[Math.floor((days.length - 1) / 2)]!);
    best = { item: kind, day, usual: days.length, of: CHECK.DAYS, likely: Math.min(CHECK.MAX_ANSWER, Math.max(1, median)), thing: thingOf(kind, counted) };
  }
  return best;
}

/** The kind's name inside a sentence: "chai or coffee", "smoke" (a leading article would read "any a smoke"). */
export const countWord = (kind: CountKind) => COUNT_NAMES[kind].replace(/^An? /, "").toLowerCase();

export const checkTexts = {
  title: (kind: CountKind) => `Any ${countWord(kind)} today?`,
  context: (usual: number, of: number) => `Counted on ${usual} of the last ${of} days; none yet today. A day stays blank unless you say.`,
  answerLabel: (n: number) => (n === 0 ? "None" : n >= CHECK.MAX_ANSWER ? "3 or more" : String(n)),
  saved: (kind: CountKind, n: number) =>
    n === 0 ? `None today, kept for ${countWord(kind)}.` : `${n >= CHECK.MAX_ANSWER ? "3 or more" : n} today, kept in pencil for ${countWord(kind)}.`,
};

export const historyKey = (day: string) => ["moments", "check", day] as const;

/** The moments of the last seven days, read once a day after 8 PM while something is counted. */
export function useCheckHistory(switches: Switches | undefined, now: number, zone: string) {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const day = dayOf(now, zone);
  const counting = switches !== undefined && countKinds.some((kind) => switches.count[kind] === true);
  return useQuery({
    queryKey: historyKey(day),
    queryFn: async () =>
      (await core.api.moments({ from: new Date(dayRange(addDays(day, -CHECK.DAYS), zone).from).toISOString(), to: new Date(core.now()).toISOString() })).moments,
    staleTime: HISTORY_FRESH_MS,
    enabled: signedIn && counting && hourOf(now, zone) >= CHECK.FROM_HOUR,
  });
}
