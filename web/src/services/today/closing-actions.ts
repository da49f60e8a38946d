// What answering the closing of the day does: closing it or skipping the rest, the offers, the days away and the
// draft plan, each with its toast and its undo. Loaded once the closing shows a card (./closing.ts).
import { uuidv7 } from "../../client/ids.ts";
import type { AppCore } from "../../core/app-core.ts";
import { undoToast, type ToastAction } from "../../core/toasts.ts";
import { shortDayLabel } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import type { Away, Draft } from "./closing.ts";

const NOT_NOW = "QUV won't offer it again. It's in Settings → Nudges.";
const NOT_NOW_MEETINGS = "QUV won't offer it again. It's in Meetings.";

export interface ClosingContext {
  core: AppCore;
  today: string;
  away: Away | null;
  refetchAway(): void;
  seeDay(day: string): void;
  patchRhythm(patch: Record<string, unknown>): Promise<void>;
}

export function closingActions({ core, today, away, refetchAway, seeDay, patchRhythm }: ClosingContext) {
  const info = (text: string) => core.toasts.push({ tone: "info", text, durationMs: TIMING.NOTICE_TOAST_MS });
  const withUndo = (text: string, undo: () => Promise<void>, more?: ToastAction[]) =>
    undoToast(core.toasts, { tone: "success", text, more }, () =>
      undo().then(
        () => info("Undone."),
        () => core.toasts.push({ tone: "danger", text: "That couldn't be undone.", durationMs: TIMING.NOTICE_TOAST_MS }),
      ),
    );
  const attempt = async (work: () => Promise<void>) => {
    try {
      await work();
    } catch (error) {
      core.toasts.push({ tone: "danger", text: error instanceof Error && error.message ? error.message : "Something went wrong. Try again.", durationMs: TIMING.NOTICE_TOAST_MS });
    }
  };

  const close = (how: "done" | "skipped") =>
    attempt(async () => {
      await patchRhythm({ closed: { day: today, how } });
      if (how === "done") withUndo("That's the day. Sleep well.", () => patchRhythm({ closed: null }));
      else info("Skipped. They wait in their logs.");
    });

  const answerOffer = (feature: "write_page" | "meeting_capture", on: boolean) =>
    attempt(async () => {
      if (on && feature === "meeting_capture") await core.api.updateMeetingSettings({ on: true } as never);
      if (on && feature === "write_page") await patchRhythm({ write_page: true });
      await patchRhythm({ offer: { feature, answer: on ? "on" : "not_now" } });
      const text = on
        ? feature === "meeting_capture"
          ? "Meeting capture is on. Turn it off any time in Meetings."
          : "Today's page is on."
        : feature === "meeting_capture"
          ? NOT_NOW_MEETINGS
          : NOT_NOW;
      withUndo(text, () => patchRhythm({ offer: { feature, answer: "shown" } }));
    });

  const answerAway = (fill: boolean) =>
    attempt(async () => {
      const current = away;
      if (!current) return;
      await core.api.answerAway({ from: current.from, to: current.to, answer: fill ? "fill" : "skip" });
      core.queryClient.setQueryData(["today", "away"], null);
      if (fill) {
        const text = `${current.days} ${current.days === 1 ? "day" : "days"} filled in, in pencil. Check them any time.`;
        const undo = async () => {
          await core.api.undoAway(current.from);
          refetchAway();
        };
        withUndo(text, undo, [{ label: "See them", onSelect: () => seeDay(current.from) }]);
      } else {
        info(`Skipped ${shortDayLabel(current.from)} to ${shortDayLabel(current.to)}. They stay as they are.`);
      }
    });

  const notTonight = () =>
    attempt(async () => {
      await patchRhythm({ page_later: today });
      withUndo("Not tonight. Your journal is there when you want it.", () => patchRhythm({ page_later: null }));
    });

  const saveDraft = (draft: Draft, tomorrowDraft: boolean) =>
    attempt(async () => {
      const items = draft.items
        .filter((item) => item.pencil && item.source !== "calendar")
        .map((item) => ({ id: uuidv7(core.clock), title: item.title?.trim() || item.type, type: item.type, start_at: item.start_at, end_at: item.end_at, project_id: item.project_id }));
      if (items.length === 0) return;
      const saved = await core.api.savePlan({ save_id: uuidv7(core.clock), items } as never);
      core.timeline.merge({ plan_items: saved.items });
      core.queryClient.setQueryData(["plans", "draft", draft.day], { ...draft, set: true });
      withUndo(tomorrowDraft ? "Tomorrow's plan is saved. It's on your Plan lane." : "Today's plan is saved, in ink.", async () => {
        const answer = await core.api.undoPlanSave(saved.save_id);
        core.timeline.merge({ plan_items: answer.items });
        core.queryClient.setQueryData(["plans", "draft", draft.day], draft);
      });
    });

  return { close, answerOffer, answerAway, notTonight, saveDraft };
}

export type ClosingActions = ReturnType<typeof closingActions>;
