// The insight actions: answering a finding of the weekly review (try it, not now, make the proposed area, keep),
// putting stretches in their areas and making a new area from one. One object per app core, so the review cards,
// the pencil sheet and the block area rows share one set of busy marks and never send two answers for the same
// finding or the same blocks. Every answer tells what it did with an undo; a failure is told and changes nothing.
import { ApiError, NetworkError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { Block, PlanItem } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { accountZone } from "../../core/context.tsx";
import { undoToast } from "../../core/toasts.ts";
import { plainLabel } from "../../lib/labels.ts";
import { createStore, type ReadableStore } from "../../lib/store.ts";
import { newAreaName } from "../areas/areas-model.ts";
import { readInsight, type Insight } from "./review.ts";
import { REPEAT_AFTER_WEEKS, counted, newAreaTexts, triedLine, type Names } from "./texts.ts";

export interface AreaNotice {
  tone: "info" | "danger";
  text: string;
  undo?: () => Promise<void>;
}
export type NoticeSink = (notice: AreaNotice) => void;

export const INSIGHT_TEXT = {
  undone: "Undone.",
  hidden: `Hidden. QUV won't suggest this again for ${REPEAT_AFTER_WEEKS} weeks.`,
  archived: (area: string) => `Undone. ${area} is archived rather than deleted: something else uses it now.`,
} as const;

/** The text of a failed answer. */
export function answerErrorText(error: unknown): string {
  if (error instanceof ApiError && error.code === "already_answered") return "This was answered on another device.";
  if (error instanceof ApiError && error.code === "name_taken") return "An area already has that name.";
  if (error instanceof ApiError && error.status === 404) return "That's not there any more.";
  if (error instanceof ApiError && error.status === 429) return "Too many tries. Wait a moment.";
  if (error instanceof NetworkError) return "You're offline. Try again when you're back.";
  return "Something went wrong. Try again.";
}

export interface AreaChoice {
  block: Block;
  areaId: string;
}

export interface InsightActions {
  /** The keys of the answers under way. */
  readonly running: ReadableStore<ReadonlySet<string>>;
  busy(key: string): boolean;
  /** The toast store as a notice sink. */
  toast: NoticeSink;
  tryIt(finding: Insight, names: Names): Promise<boolean>;
  notNow(finding: Insight): Promise<boolean>;
  undoNotNow(finding: Insight): Promise<boolean>;
  createArea(finding: Insight, names: Names): Promise<boolean>;
  keep(finding: Insight, names: Names): Promise<boolean>;
  makeArea(block: Block, name: string, sink?: NoticeSink): Promise<boolean>;
  setAreas(choices: readonly AreaChoice[], names: Names, sink?: NoticeSink): Promise<boolean>;
}

/** The busy key of an answer about blocks. */
export function areasKey(blocks: readonly Pick<Block, "id">[]): string {
  return `areas:${blocks.map((block) => block.id.toLowerCase()).join(",")}`;
}

/** What an answer of the service holds, read leniently. */
interface Answered {
  id: string | null;
  insight: Insight | null;
  blocks: Block[];
  planItems: PlanItem[];
  rules: number;
  areaName: string | null;
  madeArea: { archived: boolean } | null;
}

function answered(value: unknown): Answered {
  const answer = (value && typeof value === "object" ? value : {}) as Record<string, unknown>;
  const area = answer.life_area as { name?: unknown } | null | undefined;
  const made = answer.made_area as { archived?: unknown } | null | undefined;
  return {
    id: typeof answer.id === "string" ? answer.id : null,
    insight: answer.insight ? readInsight(answer.insight) : null,
    blocks: Array.isArray(answer.blocks) ? (answer.blocks as Block[]) : [],
    planItems: Array.isArray(answer.plan_items) ? (answer.plan_items as PlanItem[]) : [],
    rules: Array.isArray(answer.rules) ? answer.rules.length : 0,
    areaName: typeof area?.name === "string" ? area.name : null,
    madeArea: made && typeof made === "object" ? { archived: made.archived === true } : null,
  };
}

const made = new WeakMap<AppCore, InsightActions>();

/** The core's insight actions, made on first use. */
export function insightActions(core: AppCore): InsightActions {
  let actions = made.get(core);
  if (!actions) {
    actions = createInsightActions(core);
    made.set(core, actions);
  }
  return actions;
}

/** Stretch lists the insights screens cached, keyed under this prefix. */
export const STRETCHES_KEY = ["insights", "stretches"] as const;

function createInsightActions(core: AppCore): InsightActions {
  const running = createStore<ReadonlySet<string>>(new Set());
  const setRunning = (key: string, on: boolean) => {
    const next = new Set(running.getState());
    if (on) next.add(key);
    else next.delete(key);
    running.setState(next, true);
  };

  const refresh = (catalogue: boolean) => {
    const keys = catalogue ? [["insights"], ["catalog"], ["rules"], ["week"]] : [["insights"]];
    for (const queryKey of keys) void core.queryClient.invalidateQueries({ queryKey });
  };

  /** Blocks the service returned: into the day's rows, and in place of their copies in the cached stretch lists. */
  const putBlocks = (blocks: readonly Block[]) => {
    if (blocks.length === 0) return;
    core.timeline.merge({ blocks: [...blocks] });
    const byId = new Map(blocks.map((block) => [block.id.toLowerCase(), block]));
    core.queryClient.setQueriesData<Block[]>({ queryKey: [...STRETCHES_KEY] }, (list) =>
      Array.isArray(list) ? list.map((block) => byId.get(block.id.toLowerCase()) ?? block) : list,
    );
  };

  const toast: NoticeSink = (notice) => void undoToast(core.toasts, { tone: notice.tone, text: notice.text }, notice.undo);

  /** Runs an answer under its busy key; the notice goes to the sink. */
  const run = async (
    key: string,
    sink: NoticeSink,
    send: () => Promise<unknown>,
    done: (answer: Answered) => { text: string | null; undo?: () => Promise<void> },
  ): Promise<boolean> => {
    if (running.getState().has(key)) return false;
    setRunning(key, true);
    try {
      const answer = answered(await send());
      const { text, undo } = done(answer);
      if (text !== null) sink({ tone: "info", text, ...(undo ? { undo } : {}) });
      return true;
    } catch (error) {
      sink({ tone: "danger", text: answerErrorText(error) });
      if (error instanceof ApiError && error.code === "already_answered") refresh(false);
      return false;
    } finally {
      setRunning(key, false);
    }
  };

  /** An undo: its request, what to do with the answer, and "Undone." (or what the answer says) told. */
  const undoWith =
    (sink: NoticeSink, send: () => Promise<unknown>, after: (answer: Answered) => string) =>
    async (): Promise<void> => {
      try {
        const text = after(answered(await send()));
        sink({ tone: "info", text });
      } catch (error) {
        sink({ tone: "danger", text: answerErrorText(error) });
      }
    };

  const undoInsight = (finding: Insight, after: (answer: Answered) => void = () => refresh(false)) =>
    undoWith(toast, () => core.api.undoInsightAnswer(finding.id), (answer) => {
      after(answer);
      return INSIGHT_TEXT.undone;
    });

  /** The undo of an area answer: its blocks put back as the service returns them, and the catalogue read again. */
  const areaUndo = (sink: NoticeSink, answer: Answered, told: (undone: Answered) => string): { undo?: () => Promise<void> } =>
    answer.id === null
      ? {}
      : {
          undo: undoWith(sink, () => core.api.undoAreaAnswer(answer.id!), (undone) => {
            putBlocks(undone.blocks);
            refresh(true);
            return told(undone);
          }),
        };

  const madeAreaUndone = (answer: Answered, area: string) => (answer.madeArea?.archived ? INSIGHT_TEXT.archived(area) : INSIGHT_TEXT.undone);

  return {
    running,
    busy: (key) => running.getState().has(key),
    toast,

    tryIt: (finding, names) =>
      run(
        finding.id,
        toast,
        () => core.api.answerInsight(finding.id, { answer: "try", save_id: uuidv7(core.clock), item_id: uuidv7(core.clock) }),
        (answer) => {
          if (answer.planItems.length > 0) core.timeline.merge({ plan_items: answer.planItems });
          refresh(false);
          const tried = answer.insight ?? finding;
          const made = answer.planItems;
          const undo = undoInsight(finding, () => {
            const gone = new Date(core.now()).toISOString();
            if (made.length > 0) core.timeline.forcePlans(made.map((item) => ({ ...item, deleted_at: gone, updated_at: gone })));
            refresh(false);
          });
          return { text: tried.try ? triedLine(tried, { names, zone: accountZone(core.queryClient), now: core.now() }) : null, undo };
        },
      ),

    notNow: (finding) =>
      run(
        finding.id,
        toast,
        () => core.api.answerInsight(finding.id, { answer: "not_now" }),
        () => {
          refresh(false);
          return { text: INSIGHT_TEXT.hidden, undo: undoInsight(finding) };
        },
      ),

    undoNotNow: (finding) =>
      run(
        finding.id,
        toast,
        () => core.api.undoInsightAnswer(finding.id),
        () => {
          refresh(false);
          return { text: INSIGHT_TEXT.undone };
        },
      ),

    createArea: (finding, names) =>
      run(
        finding.id,
        toast,
        () => core.api.answerInsight(finding.id, { answer: "create" }),
        (answer) => {
          putBlocks(answer.blocks);
          refresh(true);
          const area = answer.areaName ?? newAreaTexts(finding, names)?.name ?? "The area";
          const text = answer.blocks.length === 0 ? `Made ${area}.` : `Made ${area}. Its ${counted(answer.blocks.length, "stretch")} moved in.`;
          const undo = undoWith(toast, () => core.api.undoInsightAnswer(finding.id), (undone) => {
            refresh(true);
            return madeAreaUndone(undone, area);
          });
          return { text, undo };
        },
      ),

    keep: (finding, names) =>
      run(
        finding.id,
        toast,
        () => core.api.answerInsight(finding.id, { answer: "keep" }),
        () => {
          refresh(false);
          const area = newAreaTexts(finding, names)?.areaName ?? null;
          return { text: `${area ? `Kept in ${area}` : "Kept where they are"}. QUV won't ask about these again.`, undo: undoInsight(finding) };
        },
      ),

    makeArea: (block, name, sink = toast) => {
      const normal = newAreaName(name);
      return run(
        areasKey([block]),
        sink,
        () => core.api.answerNewArea({ name: normal, block_ids: [block.id] }),
        (answer) => {
          putBlocks(answer.blocks);
          refresh(true);
          const area = answer.areaName ?? normal;
          const text = answer.blocks.length > 0 ? `Made ${area}. “${plainLabel(block)}” is in it now.` : `Made ${area}.`;
          return { text, ...areaUndo(sink, answer, (undone) => madeAreaUndone(undone, area)) };
        },
      );
    },

    setAreas: (choices, names, sink = toast) =>
      run(
        areasKey(choices.map((choice) => choice.block)),
        sink,
        () => core.api.answerAreas({ items: choices.map((choice) => ({ block_id: choice.block.id, area_id: choice.areaId })) }),
        (answer) => {
          putBlocks(answer.blocks);
          const remember = answer.rules > 0;
          refresh(remember);
          let text: string;
          if (answer.blocks.length === 1) {
            const title = answer.blocks[0]!.title?.trim() || "Area";
            const area = names.area(choices[0]?.areaId) || "Area";
            text = `${title} is in ${area} now.${remember ? " QUV will do the same from now on." : ""}`;
          } else {
            text = `Confirmed ${answer.blocks.length} stretches.${remember ? " QUV will remember." : ""}`;
          }
          return { text, ...areaUndo(sink, answer, () => INSIGHT_TEXT.undone) };
        },
      ),
  };
}
