// What answering a card of Today's queue does: the block edits, the call's people, the sleep, the permission, the
// group suggestion and the evening count, each with its toast and its undo. Loaded in the background once a card
// shows (./queue-hook.ts), so the first screen does not wait on it.
import type { Block } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { writeKeyValue } from "../../core/context.tsx";
import type { Catalog } from "../../core/day-data.ts";
import { undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { clockTime, longDuration, timeRange } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { blockEdits } from "../blocks/block-edits.ts";
import { momentActions } from "../moments/moment-actions.ts";
import { suggestionActions } from "../moments/suggestion-actions.ts";
import { answerCountdown } from "../now.ts";
import { callLengthShort, permissionTexts, type Answer, type Card } from "./queue.ts";
import { addTo, FAILED, permissionKey, removeFrom, type WhatChoice } from "./queue-hook.ts";

/** What an answer needs of the screen that asks it. */
export interface AnswerContext {
  core: AppCore;
  zone: string;
  catalog: Catalog;
  /** The title of what runs now, for a countdown's card. */
  runningTitle: string | null;
  /** Marks the block an answer made or changed once it arrives in ink. */
  watch(match: (block: Block) => boolean): void;
}

const ALL_DONE = "That's everything. Your day is up to date.";

/** The answers of one screen's queue; `last` says the card answered is the last, so its toast says the day is done. */
export function queueAnswers({ core, zone, catalog, runningTitle, watch }: AnswerContext) {
  const edits = blockEdits(core);
  const finalText = (last: boolean) => (text: string) => (last ? `${text} ${ALL_DONE}` : text);
  const danger = (text: string) => core.toasts.push({ tone: "danger", text, durationMs: TIMING.NOTICE_TOAST_MS });
  const toast = (text: string, undo?: () => Promise<void>, last = false) => {
    const full = finalText(last)(text);
    undoToast(core.toasts, { tone: undo ? "success" : "info", text: full }, undo);
  };
  /** An undo: "Undone." and the card back once it worked; a work that answers false has told the user why it failed. */
  const undone = (key: string, work: () => Promise<unknown>) => async () => {
    try {
      if ((await work()) === false) return;
      removeFrom(core, "settled", key);
      core.toasts.push({ tone: "info", text: "Undone.", durationMs: TIMING.NOTICE_TOAST_MS });
    } catch {
      core.toasts.push({ tone: "danger", text: "That couldn't be undone. Check your connection and try again.", durationMs: TIMING.NOTICE_TOAST_MS });
    }
  };
  /** The card back in the queue after an undo that the answer's own service did not announce. */
  const cardBack = (key: string) => {
    removeFrom(core, "settled", key);
    core.toasts.push({ tone: "info", text: "Undone.", durationMs: TIMING.NOTICE_TOAST_MS });
  };

  const spanOf = (entry: Card) => (entry.span ? timeRange(clockTime(entry.span.from, zone), clockTime(entry.span.to, zone)) : "");

  const undoCreate = (key: string, block: Block) =>
    undone(key, async () => {
      if (!(await edits.undoCreate(block))) throw new Error("not undone");
    });
  // The block edit says why when it fails, so only a success is told here.
  const deleteQuietly = (key: string, block: Block) => undone(key, () => edits.remove(block, { quiet: true }));

  const confirmSleep = async (entry: Card, span: { from: number; to: number }, last: boolean) => {
    try {
      const answer = (await core.api.confirmSleep({
        block_id: entry.block!.id,
        start_at: new Date(span.from).toISOString(),
        end_at: new Date(span.to).toISOString(),
        tapped_at: new Date(core.now()).toISOString(),
      })) as { id?: string; blocks?: Block[] };
      if (answer.blocks) core.timeline.merge({ blocks: answer.blocks });
      const sleptId = entry.block!.id.toLowerCase();
      watch((candidate) => candidate.type === "sleep" && (candidate.id.toLowerCase() === sleptId || Date.parse(candidate.start_at) === span.from));
      const id = answer.id;
      toast(`Saved: ${longDuration(span.to - span.from)} of sleep.`, id ? undone(entry.key, () => core.api.undoSleepConfirmation(id)) : undefined, last);
      return true;
    } catch {
      core.toasts.push({ tone: "danger", text: "That didn't save. Try again.", durationMs: TIMING.NOTICE_TOAST_MS });
      return false;
    }
  };

  const answerPermission = async (entry: Card, allow: boolean, last: boolean) => {
    const id = entry.permission;
    if (!id) return false;
    if (allow) {
      const launch = (core.platform as { launchAtLogin?: { set(on: boolean): Promise<boolean> } }).launchAtLogin;
      const granted = id === "usage_access" || !launch ? false : await launch.set(true).catch(() => false);
      await writeKeyValue(core, permissionKey(id), "asked");
      toast(granted ? permissionTexts[id].allowed : "Not allowed.", undefined, last);
      void core.queryClient.invalidateQueries({ queryKey: ["today", "launch-at-login"] });
      return true;
    }
    await writeKeyValue(core, permissionKey(id), "asked");
    toast("Not now.", undone(entry.key, () => writeKeyValue(core, permissionKey(id), null)), last);
    return true;
  };

  /** A gap takes what it was; a mismatch's stretch becomes a block of its own. */
  const placeWhat = async (entry: Card, choice: WhatChoice, last: boolean) => {
    if (!entry.block || !entry.span) return false;
    const name = choice.projectId ? (catalog.project(choice.projectId)?.name ?? choice.title) : choice.title;
    if (entry.kind === "gap") {
      const result = await edits.patch(entry.block, { title: choice.title, type: choice.type, project_id: choice.projectId });
      if (result === "failed") return false;
      if (result !== "kept") toast(`${spanOf(entry)} is now ${name}.`, deleteQuietly(entry.key, entry.block), last);
    } else {
      const made = await edits.create(entry.span, { type: choice.type, title: choice.title, projectId: choice.projectId });
      if (!made) return false;
      toast(`${spanOf(entry)} is now ${name}.`, undoCreate(entry.key, made), last);
    }
    return true;
  };

  const answer = async (entry: Card, chosen: Answer, last: boolean): Promise<boolean> => {
    const act = chosen.act;
    const block = entry.block;
    switch (act.kind) {
      case "time_up":
        return entry.question && block ? answerCountdown(core, zone, entry.question, act.answer, block, runningTitle ?? block.title ?? "") : false;
      case "gap_likely": {
        if (!block) return false;
        const project = block.project_id ? catalog.project(block.project_id)?.name : undefined;
        const changes: Record<string, unknown> = { type: "focus", project_id: block.project_id };
        if (block.title?.trim()) changes.title = block.title.trim();
        const result = await edits.patch(block, changes);
        if (result === "failed") return false;
        if (result === "kept") return true;
        watch((candidate) => candidate.id.toLowerCase() === block.id.toLowerCase());
        toast(project ? `${spanOf(entry)} is now ${project}.` : `${spanOf(entry)} is now focus.`, deleteQuietly(entry.key, block), last);
        return true;
      }
      case "mismatch_yes": {
        if (!entry.span || !entry.app) return false;
        const made = await edits.create(entry.span, { type: "focus", title: entry.app });
        if (!made) return false;
        toast(`${spanOf(entry)} is now ${entry.app}.`, undoCreate(entry.key, made), last);
        return true;
      }
      case "sleep_yes": {
        if (!block || !entry.span) return false;
        return confirmSleep(entry, entry.span, last);
      }
      case "choice": {
        if (!entry.log) return false;
        const logId = entry.log.id.toLowerCase();
        const sent = (await core.logs.answer(entry.log.id, act.choice)) === "sent";
        if (sent) watch((candidate) => candidate.voice_log_id?.toLowerCase() === logId);
        return sent;
      }
      case "leave_out": {
        if (!entry.log) return false;
        if ((await core.logs.answer(entry.log.id, "dismiss")) !== "sent") return false;
        const logId = entry.log.id;
        toast("Left out. QUV won't ask about it again.", undone(entry.key, () => core.logs.undo(logId)), last);
        return true;
      }
      case "retry": {
        if (!entry.log) return false;
        const outcome = await core.logs.retry(entry.log.id);
        if (outcome === "cannot_retry") addTo(core, "noRetry", entry.log.id.toLowerCase());
        return outcome === "sent";
      }
      case "allow":
      case "not_now":
        return answerPermission(entry, act.kind === "allow", last);
      case "second":
        return placeWhat(entry, { title: act.type.name, type: act.type.blockType, projectId: null }, last);
      case "group_yes": {
        const group = entry.suggestion;
        if (!group) return false;
        return suggestionActions(core).accept(group.suggestion, group.name, group.names, { said: finalText(last) });
      }
      case "group_no": {
        const group = entry.suggestion;
        if (!group) return false;
        suggestionActions(core).dismiss(group.suggestion, { said: finalText(last), onUndo: () => cardBack(entry.key) });
        return true;
      }
      case "count": {
        const check = entry.check;
        if (!check) return false;
        return momentActions(core).count(check.item, act.n, check.thing, { said: finalText(last), onUndo: () => removeFrom(core, "settled", entry.key) });
      }
      default:
        // The sheets and forms (what it was, adjust, say or type, a time) answer through their own calls.
        return false;
    }
  };

  /** Who a call was with, or that it is skipped; the undo puts back the person picked before. */
  const answerCall = async (entry: Card, choice: { personId: string; name: string } | "skip", last: boolean) => {
    const call = entry.call!;
    const length = callLengthShort(entry.span!.to - entry.span!.from);
    const before = call.picked;
    const beforeName = before ? (catalog.person(before)?.name ?? null) : null;
    const pickBefore = async () => {
      if (before) await core.api.answerCall(call.eventId, { person_ids: [before] });
    };
    try {
      if (choice === "skip") {
        await core.api.answerCall(call.eventId, { skip: true });
        const text = beforeName ? `Call with ${beforeName}, ${length}. Done.` : `Skipped. It stays on your day as a ${length} call.`;
        toast(
          text,
          undone(entry.key, async () => {
            await core.api.unanswerCall(call.eventId);
            await pickBefore();
          }),
          last,
        );
      } else {
        await core.api.answerCall(call.eventId, { person_ids: [choice.personId] });
        toast(`Call with ${choice.name}, ${length}.`, undone(entry.key, () => (before ? pickBefore() : core.api.unanswerCall(call.eventId))), last);
      }
    } catch {
      danger(FAILED);
      return false;
    }
    return true;
  };

  /** A new person made from a name typed in the who sheet; null when that failed (and was said). */
  const makePerson = async (name: string): Promise<{ id: string; name: string } | null> => {
    let made: { id: string; name: string };
    try {
      made = (await core.api.createPerson({ name })).person;
    } catch {
      danger(FAILED);
      return null;
    }
    void core.queryClient.invalidateQueries({ queryKey: queryKeys.people() });
    core.toasts.push({ tone: "info", text: `${made.name} is in your people now.`, durationMs: TIMING.NOTICE_TOAST_MS });
    return made;
  };

  return {
    answer,
    answerWhat: placeWhat,
    answerSleep: confirmSleep,
    answerCall,
    makePerson,
  };
}

export type QueueAnswers = ReturnType<typeof queueAnswers>;
