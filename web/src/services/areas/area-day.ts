// The day and the week as the areas screens count them: each area's figures over today's stretches and moments up to
// the end of the current minute, and the service's week figures by area and by group. Turning an area on or off.
import { useCallback, useMemo } from "react";
import { ApiError, NetworkError } from "../../client/errors.ts";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import type { Moment } from "../../client/schemas/timeline.ts";
import { LOG_TYPES } from "../../client/schemas/logs.ts";
import { undoToast } from "../../core/toasts.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { useCatalog, useDay, type Catalog } from "../../core/day-data.ts";
import type { DayView } from "../../core/day.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { dayOf } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { areaFigures, areaList, momentAreaId, type AreaEntry, type AreaFigures } from "./areas-model.ts";
import { healthCounts, type HealthCounts } from "./measures.ts";

const MINUTE_MS = 60_000;
const usualAreaKey = (type: string) => LOG_TYPES.find((entry) => entry.id === type)?.area ?? null;

export interface AreaDay {
  day: string;
  zone: string;
  order: AreaEntry[];
  facts: Map<string, AreaFigures>;
  pencilMs: number;
  /** The day's steps, calories, weight and height from its count moments. */
  health: HealthCounts;
  /** The last millisecond of the current minute. */
  now: number;
  view: DayView;
  dayFrom: number;
  catalog: Catalog;
  /** A moment's area id in lower case, or null. */
  momentArea(moment: Moment): string | null;
  status: "loading" | "ready" | "error";
  retry(): void;
}

/** Today's figures of every area, counted again as the day's rows change and once a minute. */
export function useAreaDay(): AreaDay {
  const zone = useTimeZone();
  const { queryClient } = useAppCore();
  const tick = useTick(MINUTE_MS);
  const today = dayOf(tick, zone);
  const data = useDay(today, zone);
  const catalog = useCatalog();
  const now = Math.floor(tick / MINUTE_MS) * MINUTE_MS + MINUTE_MS - 1;
  const order = useMemo(() => areaList(catalog.areas), [catalog.areas]);
  const momentArea = useCallback((moment: Moment) => momentAreaId(moment, catalog.projects, catalog.areas, usualAreaKey), [catalog.projects, catalog.areas]);
  const facts = useMemo(
    () =>
      areaFigures({
        blocks: data.view.blocks,
        moments: data.view.moments,
        areaIds: order.map((area) => area.id),
        from: data.range.from,
        now,
        momentArea,
      }),
    [data.view, data.range.from, order, now, momentArea],
  );
  const pencilMs = [...facts.values()].reduce((sum, entry) => sum + entry.pencilMs, 0);
  const health = useMemo(() => healthCounts(data.view.moments, data.range.from, now), [data.view.moments, data.range.from, now]);
  const status = areaDayStatus(data.status, catalog);
  const retry = useCallback(() => {
    data.retry();
    if (catalog.status === "error" || catalog.status === "offline") void queryClient.invalidateQueries({ queryKey: queryKeys.areas() });
  }, [data, catalog.status, queryClient]);
  return { day: today, zone, order, facts, pencilMs, health, now, view: data.view, dayFrom: data.range.from, catalog, momentArea, status, retry };
}

/**
 * Loading while the catalogue's areas have not come yet; an account that has none is ready (its screens say so)
 * rather than loading for ever. Without areas a failed catalogue is the screen's failure.
 */
export function areaDayStatus(day: "loading" | "ready" | "error", catalog: Pick<Catalog, "status" | "areas">): AreaDay["status"] {
  if (day === "error" || catalog.areas.length > 0) return day;
  if (catalog.status === "loading") return "loading";
  if (catalog.status === "error" || catalog.status === "offline") return "error";
  return day;
}

// ---- the week ----

// The week's figures are read with the rest of the insights, by the one reader of their answers.
export { readWeek, useWeekFigures, type GroupBalance, type WeekFigures } from "../insights/figures.ts";

// ---- the life-area switch ----

export function switchErrorText(error: unknown, name: string): string {
  if (error instanceof ApiError && error.code === "default_area") return `${name} stays on: QUV needs it for your day.`;
  if (error instanceof NetworkError) return "You're offline. Try again when you're back.";
  return "Something went wrong. Try again.";
}

/** Turns an area on or off; the notice offers to turn it back, without a notice of its own. */
export async function switchArea(core: AppCore, area: Pick<LifeArea, "id" | "name">, off: boolean, notice = true): Promise<boolean> {
  try {
    const { life_area: changed } = await core.api.updateLifeArea(area.id, { archived: off });
    const same = (entry: LifeArea) => entry.id.toLowerCase() === area.id.toLowerCase();
    core.queryClient.setQueryData<LifeArea[]>(queryKeys.areas(), (areas) => areas?.map((entry) => (same(entry) ? changed : entry)));
    void core.queryClient.invalidateQueries({ queryKey: queryKeys.insights() });
    if (notice) {
      undoToast(core.toasts, { tone: "success", text: off ? `${area.name} is off. Nothing you logged is lost.` : `${area.name} is on.` }, () =>
        switchArea(core, area, !off, false),
      );
    }
    return true;
  } catch (error) {
    core.toasts.push({ tone: "danger", text: switchErrorText(error, area.name), durationMs: TIMING.NOTICE_TOAST_MS });
    return false;
  }
}

export function useSwitchArea() {
  const core = useAppCore();
  return (area: Pick<LifeArea, "id" | "name">, off: boolean) => switchArea(core, area, off);
}
