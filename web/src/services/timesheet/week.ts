// The timesheet's week (the current one, or one the user stepped to), its CSV, and giving no-project stretches a
// project: one at a time from the fix sheet, or all suggestions at once with an undo.
import { useQuery } from "@tanstack/react-query";
import { useCallback } from "react";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { VOICE_LIMITS } from "../../client/constants.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useMe, useTick, useTimeZone } from "../../core/context.tsx";
import { projectNamer } from "../../core/edits.ts";
import { queryStatus } from "../../lib/query-status.ts";
import { addDays, dayOf, weekStart } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { assignedParts, TS_TEXT, type FixItem } from "./timesheet.ts";

export const timesheetKey = (start: string, zone: string) => ["week", "timesheet", start, zone] as const;

export function useTimesheetWeek(chosen: string | null) {
  const core = useAppCore();
  const zone = useTimeZone();
  const now = useTick();
  const me = useMe();
  const today = dayOf(now, zone);
  const current = weekStart(today);
  const start = chosen && chosen < current ? weekStart(chosen) : current;
  const query = useQuery({
    queryKey: timesheetKey(start, zone),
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
    queryKey: [...timesheetKey(start, zone), "csv"],
    queryFn: async () => {
      const response = await core.api.downloadTimesheetCsv({ start });
      if (!response.ok) throw new ApiError(response.status, "export_failed", TS_TEXT.exportFailed, null);
      return response.text();
    },
    enabled,
  });
}

type ProjectCore = Pick<AppCore, "api" | "queryClient" | "toasts" | "timeline" | "now">;

function pickFailure(error: unknown): string {
  if (error instanceof NetworkError) return "You’re offline. It’s kept here until you’re back.";
  if (error instanceof ApiError) {
    if (error.status === 409) return "This block changed on another device. Here's the latest.";
    if (error.status === 404) return "That's not there any more.";
    if (error.status === 429) return "Too many tries. Wait a moment.";
  }
  return "That didn’t work. Nothing changed; try again.";
}

/** Sets a stretch's project; answers the stretch at its new version, for an undo to build on. */
async function setProject(core: ProjectCore, item: FixItem, projectId: string | null): Promise<FixItem> {
  const answer = await core.api.patchBlock(item.id, {
    base_version: item.stretch.block.version ?? 1,
    edited_at: new Date(core.now()).toISOString(),
    changes: { project_id: projectId },
  });
  core.timeline.merge({ blocks: [answer.block, ...answer.affected] });
  return { ...item, stretch: { ...item.stretch, block: { ...item.stretch.block, version: answer.block.version } } };
}

export function timesheetActions(core: ProjectCore) {
  const stale = () => void core.queryClient.invalidateQueries({ queryKey: ["week"] });
  const name = projectNamer(core.queryClient);
  const danger = (text: string) => core.toasts.push({ tone: "danger", text, durationMs: TIMING.NOTICE_TOAST_MS });
  const actions = {
    async pick(item: FixItem, projectId: string | null): Promise<boolean> {
      try {
        await setProject(core, item, projectId);
        return true;
      } catch (error) {
        if (error instanceof ApiError && error.block) core.timeline.merge({ blocks: [error.block as Block] });
        danger(pickFailure(error));
        return false;
      } finally {
        stale();
      }
    },
    async assign(pairs: readonly { item: FixItem; projectId: string }[]): Promise<{ done: number; failed: number }> {
      const results = await Promise.allSettled(pairs.map((pair) => setProject(core, pair.item, pair.projectId)));
      const done = pairs.flatMap((pair, index) => {
        const result = results[index]!;
        return result.status === "fulfilled" ? [{ item: result.value, projectId: pair.projectId }] : [];
      });
      const failed = pairs.length - done.length;
      stale();
      if (done.length > 0) {
        const id = core.toasts.push({
          tone: "success",
          text: TS_TEXT.assigned(done.length, assignedParts(done.map((pair) => ({ ms: pair.item.ms, projectId: pair.projectId })), name)),
          durationMs: VOICE_LIMITS.UNDO_TOAST_MS,
          actions: [
            {
              label: "Undo",
              onSelect: () => {
                core.toasts.dismiss(id);
                void Promise.allSettled(done.map((pair) => setProject(core, pair.item, null))).then((undone) => {
                  stale();
                  const lost = undone.filter((result) => result.status === "rejected").length;
                  if (lost > 0) danger(TS_TEXT.assignFailed(lost));
                  else core.toasts.push({ tone: "info", text: "Undone.", durationMs: TIMING.NOTICE_TOAST_MS });
                });
              },
            },
          ],
        });
      }
      if (failed > 0) danger(TS_TEXT.assignFailed(failed));
      return { done: done.length, failed };
    },
  };
  return actions;
}

export function useTimesheetActions() {
  const core = useAppCore();
  return useCallback(() => timesheetActions(core), [core])();
}
