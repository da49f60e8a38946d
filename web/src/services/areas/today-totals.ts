// Today's logged time as it stands this minute: the one count the side navigation and Insights' day both show, so that
// a running block's minutes move in both at once. It is counted again on the minute and whenever the day's rows
// change, as when the service moves the end of what runs on and says so.
import { useMemo } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import { useTick, useTimeZone } from "../../core/context.tsx";
import { useDay } from "../../core/day-data.ts";
import { dayOf } from "../../lib/time.ts";
import { dayTotals, type DayTotals } from "./day-totals.ts";

const MINUTE_MS = 60_000;

export interface TodayTotals extends DayTotals {
  status: "loading" | "ready" | "error";
  /** The day counted (today, in the account's zone). */
  day: string;
  /** The minute the totals were counted at. */
  now: number;
  /** Today's blocks, as the totals counted them. */
  blocks: readonly Block[];
}

export function useTodayTotals(enabled = true): TodayTotals {
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  const day = dayOf(now, zone);
  const { view, range, status } = useDay(day, zone, enabled);
  const totals = useMemo(() => dayTotals(view.blocks, range.from, now), [view, range.from, now]);
  return { ...totals, status, day, now, blocks: view.blocks };
}
