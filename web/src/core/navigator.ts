// The day navigator: the day page sets it on the core so that other screens (a log's toast, a countdown answer) can
// open the block a log made, or the block at a time. A log's block may not be there yet: it is waited for on the
// timeline rows for up to two minutes, and the day is switched when the block lies on another one.
import type { Block } from "../client/schemas/timeline.ts";
import { TIMING } from "../lib/timing.ts";
import type { TimelineStore } from "./timeline-rows.ts";
import type { Timers } from "./timers.ts";

export interface DayNavigator {
  /** Opens the block made by the log, or else the block covering the time. */
  openBlockAt(at: number, logId?: string): void;
}

export interface NavigatorInputs {
  timeline: TimelineStore;
  timers: Timers;
  /** Opens a block (switching the day when it lies on another one). */
  open(block: Block): void;
  /** Shows the day of an instant when no block is found at once. */
  showDay?(at: number): void;
}

const live = (block: Block) => block.deleted_at === null;

function byLog(blocks: Iterable<Block>, logId: string): Block | null {
  const id = logId.toLowerCase();
  for (const block of blocks) if (live(block) && block.voice_log_id?.toLowerCase() === id) return block;
  return null;
}

function covering(blocks: Iterable<Block>, at: number): Block | null {
  let found: Block | null = null;
  for (const block of blocks) {
    if (!live(block) || Date.parse(block.start_at) > at || Date.parse(block.end_at) <= at) continue;
    if (!found || Date.parse(block.start_at) > Date.parse(found.start_at)) found = block;
  }
  return found;
}

export function createDayNavigator({ timeline, timers, open, showDay }: NavigatorInputs): DayNavigator & { cancel(): void } {
  let waiting: { stop: () => void } | null = null;
  const cancel = () => {
    waiting?.stop();
    waiting = null;
  };
  return {
    openBlockAt(at, logId) {
      cancel();
      const blocks = () => timeline.getState().rows.blocks.values();
      if (logId) {
        const made = byLog(blocks(), logId);
        if (made) return open(made);
        const unsubscribe = timeline.subscribe(() => {
          const arrived = byLog(blocks(), logId);
          if (!arrived) return;
          cancel();
          open(arrived);
        });
        const timer = timers.setTimeout(cancel, TIMING.LOG_BLOCK_WAIT_MS);
        waiting = {
          stop: () => {
            unsubscribe();
            timers.clearTimeout(timer);
          },
        };
        return;
      }
      const block = covering(blocks(), at);
      if (block) open(block);
      else showDay?.(at);
    },
    cancel,
  };
}
