// Answering a block's area: putting it in an area, or in a new one made for it. One answer at a time per block; the
// notice of each answer carries its undo, and goes to the sink the caller gives (the area row's own notice line).
import { ApiError, NetworkError } from "../../client/errors.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { plainLabel } from "../../lib/labels.ts";

export interface AreaNotice {
  tone: "info" | "danger";
  text: string;
  undo?: () => Promise<void>;
}

export const UNDONE_TEXT = "Undone.";

/** The text of a failed answer. */
export function areaErrorText(error: unknown): string {
  if (error instanceof ApiError && error.code === "already_answered") return "This was answered on another device.";
  if (error instanceof ApiError && error.code === "name_taken") return "An area already has that name.";
  if (error instanceof ApiError && error.status === 404) return "That's not there any more.";
  if (error instanceof ApiError && error.status === 429) return "Too many tries. Wait a moment.";
  if (error instanceof NetworkError) return "You're offline. Try again when you're back.";
  return "Something went wrong. Try again.";
}

/** An answer of the service, read leniently: its id, the blocks it changed, the rules it made, the area it made. */
interface Answered {
  id: string | null;
  blocks: Block[];
  rules: number;
  areaName: string | null;
}

function answered(value: unknown): Answered {
  const answer = (value && typeof value === "object" ? value : {}) as Record<string, unknown>;
  const area = answer.life_area as { name?: unknown } | undefined;
  return {
    id: typeof answer.id === "string" ? answer.id : null,
    blocks: Array.isArray(answer.blocks) ? (answer.blocks as Block[]) : [],
    rules: Array.isArray(answer.rules) ? answer.rules.length : 0,
    areaName: typeof area?.name === "string" ? area.name : null,
  };
}

export interface AreaActions {
  /** Puts the block in the area; false when an answer for it is under way or the service refused. */
  setArea(block: Block, area: { id: string; name: string }): Promise<boolean>;
  makeArea(block: Block, name: string): Promise<boolean>;
  busy(block: Block): boolean;
}

export function createAreaActions(core: AppCore, notify: (notice: AreaNotice) => void): AreaActions {
  const running = new Set<string>();
  const keyOf = (block: Block) => `areas:${block.id.toLowerCase()}`;
  const refresh = (catalogue: boolean) => {
    const keys = catalogue ? [["insights"], ["catalog"], ["rules"], ["week"]] : [["insights"]];
    for (const queryKey of keys) void core.queryClient.invalidateQueries({ queryKey });
  };
  const put = (blocks: Block[]) => core.timeline.merge({ blocks });

  const undoOf = (answer: Answered) =>
    answer.id === null
      ? undefined
      : async () => {
          try {
            put(answered(await core.api.undoAreaAnswer(answer.id!)).blocks);
            refresh(true);
            notify({ tone: "info", text: UNDONE_TEXT });
          } catch (error) {
            notify({ tone: "danger", text: areaErrorText(error) });
          }
        };

  const run = async (block: Block, send: () => Promise<unknown>, told: (answer: Answered) => string, catalogue: (answer: Answered) => boolean) => {
    const key = keyOf(block);
    if (running.has(key)) return false;
    running.add(key);
    try {
      const answer = answered(await send());
      put(answer.blocks);
      refresh(catalogue(answer));
      const undo = undoOf(answer);
      notify({ tone: "info", text: told(answer), ...(undo ? { undo } : {}) });
      return true;
    } catch (error) {
      notify({ tone: "danger", text: areaErrorText(error) });
      return false;
    } finally {
      running.delete(key);
    }
  };

  return {
    busy: (block) => running.has(keyOf(block)),
    setArea: (block, area) =>
      run(
        block,
        () => core.api.answerAreas({ items: [{ block_id: block.id, area_id: area.id }] }),
        (answer) => {
          const remember = answer.rules > 0;
          if (answer.blocks.length === 1) {
            const title = answer.blocks[0]!.title?.trim() || "Area";
            return `${title} is in ${area.name || "Area"} now.${remember ? " QUV will do the same from now on." : ""}`;
          }
          return `Confirmed ${answer.blocks.length} stretches.${remember ? " QUV will remember." : ""}`;
        },
        (answer) => answer.rules > 0,
      ),
    makeArea: (block, name) =>
      run(
        block,
        () => core.api.answerNewArea({ name, block_ids: [block.id] }),
        (answer) => {
          const area = answer.areaName ?? name;
          return answer.blocks.length > 0 ? `Made ${area}. “${plainLabel(block)}” is in it now.` : `Made ${area}.`;
        },
        () => true,
      ),
  };
}
