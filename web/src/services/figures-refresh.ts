// The figures the service adds up from the blocks (a day's or a week's insights, the timesheet's and the projects'
// week, an entity's page) are kept in the query cache as first read, while the day itself moves on with the changes
// feed. A change of the timeline makes stale the figures whose days it reaches into, so every screen counts what the
// side navigation counts; only those shown are read again at once, the others when they are shown next.
import { useEffect } from "react";
import type { AppCore } from "../core/app-core.ts";
import { accountZone } from "../core/context.tsx";
import { queryKeys } from "../lib/query-keys.ts";
import { addDays, dayRange, weekStart } from "../lib/time.ts";

/**
 * Each kind of figures by the start of its key, which goes on with a day and, for most, the zone it was counted in:
 * how many days from that day (a week's from its Monday) it covers, or null for figures drawn from every day (a
 * page's recent items and its usual reach back past the week).
 */
const FIGURES: readonly { prefix: readonly string[]; days: 1 | 7 | null }[] = [
  { prefix: [...queryKeys.insights(), "day"], days: 1 },
  ...(["week", "weekAreas", "weekPeople"] as const).map((kind) => ({ prefix: [...queryKeys.insights(), kind], days: 7 as const })),
  { prefix: queryKeys.timesheets(), days: 7 },
  { prefix: queryKeys.projectWeeks(), days: 7 },
  { prefix: queryKeys.pages(), days: null },
];

/**
 * Whether a change of the timeline over [from, to] reaches into the days of a query of figures; `zone` counts the
 * days of a key that names none (the service counts those in the account's zone). A change that ends on a day's
 * first instant reaches into it: a moment there belongs to that day.
 */
export function figuresTouched(key: readonly unknown[], from: number, to: number, zone: string): boolean {
  const kind = FIGURES.find(({ prefix }) => prefix.every((part, index) => key[index] === part));
  if (!kind) return false;
  if (kind.days === null) return true;
  const [day, keyZone] = [key[kind.prefix.length], key[kind.prefix.length + 1]];
  if (typeof day !== "string") return false;
  const first = kind.days === 7 ? weekStart(day) : day;
  const counted = typeof keyZone === "string" ? keyZone : zone;
  return from < dayRange(addDays(first, kind.days - 1), counted).to && to >= dayRange(first, counted).from;
}

/**
 * For as long as the window's app runs: each change of the timeline makes stale the figures it reaches into. Only those
 * on screen are read again at once; a change that moved only what runs on reaches only the days it moved through.
 */
export function useFiguresRefresh(core: AppCore): void {
  useEffect(
    () =>
      core.onTimelineChange(({ spans }) => {
        const zone = accountZone(core.queryClient);
        const touched = (key: readonly unknown[]) => spans.some(({ from, to }) => figuresTouched(key, from, to, zone));
        void core.queryClient.invalidateQueries({ predicate: (query) => touched(query.queryKey) });
      }),
    [core],
  );
}
