// A day as both day views draw it: its rows loaded for the day and the account's zone, the meetings ahead, the
// catalogue and when the first device reported, and the timeline's model built from them.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { dayFor } from "../../core/day.ts";
import { useCatalog, useDay, useMeetingsAhead } from "../../core/day-data.ts";
import type { LegendDay } from "../../kit/legend-sheet.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { dayOf } from "../../lib/time.ts";
import type { MarginMark } from "../../services/moments/marks.ts";
import { buildTimeline, type TimelineModel } from "./model.ts";

function useFirstReport(): number | null {
  const { api } = useAppCore();
  const query = useQuery({ queryKey: queryKeys.devices(), queryFn: async () => (await api.devices()).devices });
  return useMemo(() => {
    const reporting = (query.data ?? []).filter((device) => device.platform !== "web" && device.platform !== "assistant");
    return reporting.length ? Math.min(...reporting.map((device) => Date.parse(device.created_at))) : null;
  }, [query.data]);
}

/** What a drawn day shows, for its legend (the Key of a day view). */
export function legendDayOf(
  model: TimelineModel,
  blocks: readonly Block[],
  marks: readonly MarginMark[],
  shown: { cardWaits: boolean; laneBars: boolean },
): LegendDay {
  const pieces = model.lanes.flatMap((lane) => lane.pieces);
  return {
    ink: pieces.some((piece) => piece.kind === "block" && piece.ink === "ink"),
    pencil: pieces.some((piece) => piece.ink === "guess" || piece.ink === "plan"),
    tied: pieces.some((piece) => piece.tied),
    moments: marks.length > 0,
    openPromise: marks.some((mark) => mark.open),
    today: model.now !== null,
    types: [...new Set(blocks.map((block) => block.type))],
    ...shown,
  };
}

/** A day's rows as the timeline draws them: the day, its loaded rows, the meetings ahead and the catalogue. */
export function useDayRows(date: string | undefined) {
  const zone = useTimeZone();
  const now = useTick(60_000);
  const today = dayOf(now, zone);
  const day = dayFor(date ?? today, now, zone);
  const data = useDay(day.day, zone);
  const meetings = useMeetingsAhead(day.day, zone);
  const catalog = useCatalog();
  const firstReport = useFirstReport();
  return { zone, now, today, day, data, meetings: meetings.data, catalog, firstReport };
}

/** The timeline model of a day's rows; `tied` is the block a waiting card is about. */
export function useModel(rows: ReturnType<typeof useDayRows>, tied: string | null = null) {
  const { day, zone, now, data, meetings, firstReport, catalog } = rows;
  return useMemo(
    () =>
      buildTimeline({
        day,
        zone,
        now,
        blocks: data.view.blocks,
        layers: data.view.layers,
        plans: data.view.plans,
        meetings: meetings ?? [],
        firstReport,
        projectName: (id) => catalog.project(id)?.name,
        tied: tied ? new Set([tied.toLowerCase()]) : undefined,
      }),
    // The day object is rebuilt each render; its date and kind say all of it.
    [day.day, day.kind, zone, now, data.view, meetings, firstReport, catalog, tied],
  );
}

/** A day as the timeline draws it: the day, its loaded rows, the catalogue and the model. Today's desk draws it too. */
export function useDayTimeline(date: string | undefined) {
  const rows = useDayRows(date);
  return { ...rows, model: useModel(rows) };
}
