// What runs now, as the small windows and the logging panels need it before the full now model exists: the block
// running at this moment on the timeline rows the core keeps, and its title.
import { useStore } from "../lib/store.ts";
import { blockRunningAt } from "../core/continue-offer.ts";
import { useAppCore, useTick } from "../core/context.tsx";
import { useCatalog } from "../core/day-data.ts";
import { blockTitle, titleWithAlso } from "../lib/labels.ts";
import type { Block } from "../client/schemas/timeline.ts";

/** The block running now (re-read every second), with its title, and its title with "also". */
export function useRunningBlock(): { block: Block | null; title: string | null; label: string | null } {
  const core = useAppCore();
  const now = useTick(1_000);
  const blocks = useStore(core.timeline, (state) => state.rows.blocks);
  const catalog = useCatalog();
  const block = blockRunningAt(blocks.values(), now);
  const projectName = (id: string) => catalog.project(id)?.name;
  return { block, title: block ? blockTitle(block, projectName) : null, label: block ? titleWithAlso(block, projectName) : null };
}
