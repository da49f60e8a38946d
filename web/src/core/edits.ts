// The edit service: block and plan edits that could not reach the service wait in the edit outbox and are sent again
// later; when one is settled its answer (or the service's refusal) is put on the day, and the user hears about an
// offline change that was not kept. Block edits themselves (patch, delete, split, ...) are built on top of this.
import type { QueryClient } from "@tanstack/react-query";
import { ApiError, RequestValidationError } from "../client/errors.ts";
import { uuidv7 } from "../client/ids.ts";
import type { EditEntry, EditOperation, EditOutcome, Outbox } from "../client/outbox.ts";
import type { Block, PlanItem, Moment } from "../client/schemas/timeline.ts";
import { blockTitle } from "../lib/labels.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { TIMING } from "../lib/timing.ts";
import { projectNamer } from "./edit-texts.ts";
import type { IssuesStore } from "./issues.ts";
import type { TimelineStore } from "./timeline-rows.ts";
import type { Clock } from "./timers.ts";
import type { ToastStore } from "./toasts.ts";

export interface EditService {
  /** Whether kept edits survive a reload (never on the desktop). */
  readonly persistent: boolean;
  /** Queues an edit with the operation id it was first tried with and starts sending; false when the outbox can't take it. */
  keep(opId: string, op: EditOperation): Promise<boolean>;
  flush(): Promise<void>;
  /** What became of a kept edit. */
  settle(entry: EditEntry, outcome: EditOutcome): void;
  /** Recreates a block another device deleted; true when the service took it. */
  bringBack(block: Block): Promise<boolean>;
  /** Drops every kept edit (sign-out). */
  clear(): Promise<void>;
}

export interface EditServiceInputs {
  outbox: Outbox;
  persistent: boolean;
  timeline: TimelineStore;
  toasts: ToastStore;
  issues: IssuesStore;
  queryClient: QueryClient;
  clock: Clock;
  api: { createBlock(body: Record<string, unknown>, options?: { opId?: string }): Promise<{ block: Block; affected: Block[] }> };
  /** Opens a block on the day (the navigator the day page sets), when there is one. */
  openBlock(block: Block): void;
}

const MINUTE_MS = 60_000;
const wholeMinute = (iso: string) => new Date(Math.round(Date.parse(iso) / MINUTE_MS) * MINUTE_MS).toISOString();

export function createEditService(inputs: EditServiceInputs): EditService {
  const { outbox, timeline, toasts, issues, queryClient, clock } = inputs;
  const title = (block: Block) => blockTitle(block, projectNamer(queryClient));
  const notice = (tone: "info" | "danger" | "warning", text: string, actions: { label: string; onSelect: () => void }[] = []) =>
    toasts.push({ tone, text, actions, durationMs: TIMING.NOTICE_TOAST_MS });

  const mergeAnswer = (answer: unknown) => {
    if (!answer || typeof answer !== "object") return;
    const value = answer as { block?: Block; affected?: Block[]; blocks?: Block[]; item?: PlanItem; moment?: Moment; moments?: Moment[] };
    const blocks = [value.block, ...(value.affected ?? []), ...(value.blocks ?? [])].filter((block): block is Block => Boolean(block));
    const moments = [value.moment, ...(value.moments ?? [])].filter((moment): moment is Moment => Boolean(moment));
    timeline.merge({ blocks, plan_items: value.item ? [value.item] : [], moments });
  };

  const bringBack = async (block: Block): Promise<boolean> => {
    const body = {
      id: uuidv7(clock),
      edited_at: new Date(clock.now()).toISOString(),
      start_at: wholeMinute(block.start_at),
      end_at: wholeMinute(block.end_at),
      type: block.type === "untracked" ? "focus" : block.type,
      title: block.title,
      project_id: block.project_id,
      people_ids: block.people_ids,
    };
    try {
      const answer = await inputs.api.createBlock(body, { opId: uuidv7(clock) });
      mergeAnswer(answer);
      issues.resolve(`${block.id.toLowerCase()}:gone`);
      notice("info", `${title(block)} is back.`);
      return true;
    } catch {
      notice("danger", "Something went wrong. Try again.");
      return false;
    }
  };

  const settle = (entry: EditEntry, outcome: EditOutcome) => {
    const op = entry.edit.op;
    if (outcome.status === "applied") {
      mergeAnswer(outcome.answer);
      if (op === "switches") void queryClient.invalidateQueries({ queryKey: queryKeys.settings() });
      const answer = outcome.answer as { block?: Block; conflicts?: { field: string; kept: unknown; yours: unknown }[] } | undefined;
      if (op === "block.patch" && answer?.block && answer.conflicts?.length) {
        const block = answer.block;
        for (const conflict of answer.conflicts) issues.addClash(block.id, conflict.field, conflict.kept, conflict.yours);
        notice("info", `Another device changed ${title(block)} first.`, [{ label: "See both", onSelect: () => inputs.openBlock(block) }]);
      }
      return;
    }
    const error = outcome.error;
    if (error instanceof ApiError) {
      if (error.block) timeline.merge({ blocks: [error.block as Block] });
      if (error.planItem) timeline.merge({ plan_items: [error.planItem as PlanItem] });
      if (error.moment) timeline.merge({ moments: [error.moment as Moment] });
      if (error.status === 404 && error.code === "deleted" && error.block) {
        const block = error.block as Block;
        issues.addGone(block, error.deletedBy);
        const actions = error.deletedBy === "quv" ? [] : [{ label: "Bring it back", onSelect: () => void bringBack(block) }];
        notice("warning", `${title(block)} was deleted, so a change made offline wasn’t kept.`, actions);
        return;
      }
      if (error.status === 409 && error.code === "version_conflict") {
        notice("warning", "A change made offline wasn’t kept: it changed on another device first");
        return;
      }
    }
    const message = error instanceof Error ? error.message : "Something went wrong.";
    notice("warning", `A change made offline wasn’t kept: ${message}`);
  };

  return {
    persistent: inputs.persistent,
    async keep(opId, op) {
      try {
        await outbox.addEdit(opId, op, clock.now());
      } catch (error) {
        if (error instanceof RequestValidationError) return false;
        throw error;
      }
      void outbox.flush();
      return true;
    },
    async flush() {
      await outbox.flush();
    },
    settle,
    bringBack,
    clear: () => outbox.clear(),
  };
}
