// The continue offer: when tracking resumes after a pause that cut into a block made from a voice log, the page
// offers to continue that block for ten minutes. The watcher follows the settings query of the query cache.
import type { QueryClient } from "@tanstack/react-query";
import type { Block } from "../client/schemas/timeline.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { TIMING } from "../lib/timing.ts";
import type { TimelineStore } from "./timeline-rows.ts";
import type { Clock } from "./timers.ts";
import type { ViewStore } from "./view.ts";

interface Tracking {
  paused: boolean;
  changed_at: string | null;
}

/** The tracking part of a cached settings answer ({settings} or the settings themselves). */
export function trackingOf(data: unknown): Tracking | null {
  const record = data as { settings?: { tracking?: Tracking }; tracking?: Tracking } | undefined;
  return record?.settings?.tracking ?? record?.tracking ?? null;
}

/** The block that ran at an instant: the latest-starting one, not untracked or away, ending no earlier than 3 minutes before. */
export function blockRunningAt(blocks: Iterable<Block>, at: number): Block | null {
  let found: Block | null = null;
  for (const block of blocks) {
    if (block.deleted_at !== null || block.type === "untracked" || block.type === "away") continue;
    const start = Date.parse(block.start_at);
    if (start > at || Date.parse(block.end_at) < at - TIMING.RUNNING_GRACE_MS) continue;
    if (!found || start > Date.parse(found.start_at)) found = block;
  }
  return found;
}

export function watchContinueOffer(queryClient: QueryClient, view: ViewStore, timeline: TimelineStore, clock: Clock): () => void {
  let last: Tracking | null = trackingOf(queryClient.getQueryData(queryKeys.settings()));
  return queryClient.getQueryCache().subscribe((event) => {
    const key = event.query.queryKey;
    if (key.length !== 1 || key[0] !== queryKeys.settings()[0]) return;
    const tracking = trackingOf(event.query.state.data);
    if (!tracking) return;
    const before = last;
    last = tracking;
    if (tracking.paused) {
      if (view.getState().continueOffer) view.set({ continueOffer: null });
      return;
    }
    if (!before?.paused || !before.changed_at) return;
    const block = blockRunningAt(timeline.getState().rows.blocks.values(), Date.parse(before.changed_at));
    if (block?.origin === "voice") view.set({ continueOffer: { blockId: block.id, until: clock.now() + TIMING.CONTINUE_OFFER_MS } });
  });
}
