// What runs now, as the small windows and the logging panels need it: the block running at this moment on the
// timeline rows the core keeps, its title, whether tracking is paused, and the actions on it (stop, pause, resume).
import { useQuery } from "@tanstack/react-query";
import { useCallback, useState } from "react";
import type { Block } from "../client/schemas/timeline.ts";
import { blockRunningAt, trackingOf } from "../core/continue-offer.ts";
import { useAppCore, useSession, useTick, useTimeZone } from "../core/context.tsx";
import { useCatalog } from "../core/day-data.ts";
import { blockTitle, titleWithAlso } from "../lib/labels.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { useStore } from "../lib/store.ts";
import { clockTime } from "../lib/time.ts";
import { TIMING } from "../lib/timing.ts";

const MINUTE_MS = 60_000;

/** The block running now (re-read every second), with its title, and its title with "also". */
export function useRunningBlock(): { block: Block | null; title: string | null; label: string | null; now: number } {
  const core = useAppCore();
  const now = useTick(1_000);
  const blocks = useStore(core.timeline, (state) => state.rows.blocks);
  const catalog = useCatalog();
  const block = blockRunningAt(blocks.values(), now);
  const projectName = (id: string) => catalog.project(id)?.name;
  return { block, title: block ? blockTitle(block, projectName) : null, label: block ? titleWithAlso(block, projectName) : null, now };
}

/** The account's settings as the cache holds them. */
export function useSettings() {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.settings(), queryFn: () => core.api.settings(), enabled: signedIn });
}

/** Whether tracking is paused on every device, and since when. */
export function usePaused(): { paused: boolean; since: number | null } {
  const { data } = useSettings();
  const tracking = trackingOf(data);
  return { paused: tracking?.paused ?? false, since: tracking?.changed_at ? Date.parse(tracking.changed_at) : null };
}

/** The end a stop gives a block: this minute, but at least a minute after its start. */
export function stopAt(block: Pick<Block, "start_at">, now: number): number {
  return Math.max(Math.floor(now / MINUTE_MS) * MINUTE_MS, Date.parse(block.start_at) + MINUTE_MS);
}

export type NowAction = "stop" | "pause" | "resume";

/** Stop, pause and resume, one at a time; each says what it did once the service took it. */
export function useNowActions() {
  const core = useAppCore();
  const zone = useTimeZone();
  const [busy, setBusy] = useState<NowAction | null>(null);
  const run = useCallback(
    async (action: NowAction, work: () => Promise<string>) => {
      if (busy) return;
      setBusy(action);
      try {
        const text = await work();
        core.toasts.push({ tone: "info", text, durationMs: TIMING.NOTICE_TOAST_MS });
      } catch {
        core.toasts.push({ tone: "danger", text: "Something went wrong. Try again.", durationMs: TIMING.NOTICE_TOAST_MS });
      } finally {
        setBusy(null);
      }
    },
    [busy, core],
  );
  const setPaused = useCallback(
    async (paused: boolean) => {
      const answer = await core.api.updateSettings({ tracking: { paused } });
      core.queryClient.setQueryData(queryKeys.settings(), answer);
    },
    [core],
  );
  return {
    busy,
    stop: (block: Block, title: string) =>
      run("stop", async () => {
        const end = stopAt(block, core.now());
        const answer = await core.api.patchBlock(block.id, {
          base_version: block.version,
          edited_at: new Date(core.now()).toISOString(),
          changes: { end_at: new Date(end).toISOString() },
        });
        core.timeline.merge({ blocks: [answer.block, ...answer.affected] });
        return `Stopped ${title} at ${clockTime(end, zone)}.`;
      }),
    pause: () =>
      run("pause", async () => {
        await setPaused(true);
        return "Tracking paused on every device.";
      }),
    resume: () =>
      run("resume", async () => {
        await setPaused(false);
        return "Tracking resumed.";
      }),
  };
}
