// The plans of coming days, beside the day's data (day-data.ts) in a module of their own: the small windows read the
// day and the catalogue without the many-queries observer these need.
import { useQueries } from "@tanstack/react-query";
import { useMemo } from "react";
import { useStore } from "../lib/store.ts";
import { useAppCore } from "./context.tsx";
import { comingPlans } from "./day.ts";

/** The plans of the given days, merged into the rows store; planned items not yet ended, by day and start. */
export function useComingPlans(days: readonly string[], zone: string) {
  const core = useAppCore();
  const results = useQueries({
    queries: days.map((day) => ({
      queryKey: ["plans", "day", day, zone] as const,
      queryFn: async () => {
        const answer = await core.api.plan({ day });
        core.timeline.merge({ plan_items: answer.items });
        return answer.items.length;
      },
    })),
  });
  const plans = useStore(core.timeline, (state) => state.rows.plans);
  const now = core.now();
  const grouped = useMemo(() => comingPlans(plans.values(), days, now), [plans, days, now]);
  return { grouped, failed: results.some((result) => result.isError), loading: results.some((result) => result.isPending) };
}
