// The timesheet's week (the current one, or one the user stepped to), its CSV, and giving no-project stretches a
// project through the block edits: one at a time from the fix sheet, or all suggestions at once with an undo.
import { TIME_MS } from "../../client/constants.ts";
import { useQuery } from "@tanstack/react-query";
import { ApiError } from "../../client/errors.ts";
import type { NoProjectStretch } from "../../client/schemas/money.ts";
import { blockSchema, type Block } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useMe, useTick, useTimeZone } from "../../core/context.tsx";
import { keptText, projectNamer } from "../../core/edit-texts.ts";
import { undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { queryStatus } from "../../lib/query-status.ts";
import { addDays, dayOf, weekStart } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { blockEdits } from "../blocks/block-edits.ts";
import { assignedParts, TS_TEXT, type FixItem } from "./timesheet.ts";

export function useTimesheetWeek(chosen: string | null) {
  const core = useAppCore();
  const zone = useTimeZone();
  const now = useTick(TIME_MS.MINUTE);
  const me = useMe();
  const today = dayOf(now, zone);
  const current = weekStart(today);
  const start = chosen && chosen < current ? weekStart(chosen) : current;
  const query = useQuery({
    queryKey: queryKeys.timesheet(start, zone),
    queryFn: () => core.api.timesheet({ start }),
    staleTime: 0,
    refetchOnMount: "always",
    enabled: me.isFetched || me.isError,
  });
  return {
    start,
    current,
    isCurrent: start === current,
    today,
    now,
    zone,
    sheet: query.data,
    status: queryStatus(query),
    retry: () => void query.refetch(),
  };
}

/** The week a step of 7 days leads to; a week at or after the current one is the current one (null). */
export function stepWeek(start: string, current: string, step: -1 | 1): string | null {
  const next = addDays(start, 7 * step);
  return next >= current ? null : next;
}

export function useTimesheetCsv(start: string, zone: string, enabled: boolean) {
  const core = useAppCore();
  return useQuery({
    queryKey: [...queryKeys.timesheet(start, zone), "csv"],
    queryFn: async () => {
      const response = await core.api.downloadTimesheetCsv({ start });
      if (!response.ok) throw new ApiError(response.status, "export_failed", TS_TEXT.exportFailed, null);
      return response.text();
    },
    enabled,
  });
}

/**
 * The stretch as a block the block edits can patch: the day's row when the day is loaded, else the answer's block. An
 * answer that sends less than a whole block gets the missing fields as nothing, and the lowest change sequence, so the
 * first copy from the service takes its place on the day.
 */
export function stretchBlock(stretch: NoProjectStretch): Block {
  const whole = blockSchema.safeParse(stretch.block);
  if (whole.success) return whole.data;
  const { id, start_at, end_at, type, title, version } = stretch.block;
  return {
    id,
    start_at,
    end_at,
    type: isBlockType(type) ? type : "focus",
    title: title ?? null,
    project_id: null,
    people_ids: [],
    origin: "suggestion",
    status: "confirmed",
    confidence: null,
    locked_fields: [],
    calendar_event_id: null,
    voice_log_id: null,
    also: null,
    areas: [],
    version: version ?? 1,
    change_seq: "0",
    updated_at: end_at,
    deleted_at: null,
  };
}

export function timesheetActions(core: AppCore) {
  const edits = blockEdits(core);
  const stale = () => void core.queryClient.invalidateQueries({ queryKey: ["week"] });
  const name = projectNamer(core.queryClient);
  const notice = (tone: "info" | "danger", text: string) => core.toasts.push({ tone, text, durationMs: TIMING.NOTICE_TOAST_MS });
  /** Sets the project of each stretch in parallel, telling refusals and edits kept for later once for the batch. */
  const setAll = async <Pair extends { item: FixItem; projectId: string | null }>(pairs: readonly Pair[]): Promise<Pair[]> => {
    const results = await Promise.all(pairs.map((pair) => edits.patch(stretchBlock(pair.item.stretch), { project_id: pair.projectId }, { quiet: true })));
    stale();
    if (results.includes("kept")) notice("info", keptText(core.edits.persistent, false));
    return pairs.filter((_, index) => results[index] !== "failed");
  };
  const actions = {
    async pick(item: FixItem, projectId: string | null): Promise<boolean> {
      const result = await edits.patch(stretchBlock(item.stretch), { project_id: projectId });
      stale();
      return result !== "failed";
    },
    async assign(pairs: readonly { item: FixItem; projectId: string }[]): Promise<{ done: number; failed: number }> {
      const done = await setAll(pairs);
      const failed = pairs.length - done.length;
      if (done.length > 0) {
        const text = TS_TEXT.assigned(done.length, assignedParts(done.map((pair) => ({ ms: pair.item.ms, projectId: pair.projectId })), name));
        undoToast(core.toasts, { tone: "success", text }, async () => {
          const undone = await setAll(done.map((pair) => ({ item: pair.item, projectId: null })));
          const lost = done.length - undone.length;
          if (lost > 0) notice("danger", TS_TEXT.assignFailed(lost));
          else notice("info", "Undone.");
        });
      }
      if (failed > 0) notice("danger", TS_TEXT.assignFailed(failed));
      return { done: done.length, failed };
    },
  };
  return actions;
}
