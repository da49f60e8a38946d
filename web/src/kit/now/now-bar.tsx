// The timer pill that flips between the time left and the time so far, and the bridge that hands a running countdown
// to the desktop's notifications. The bar of what runs now at the foot of the shell's pages is in ./bar.tsx, the Now
// sheet's top, which the bar opens, in ./now-summary.tsx.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import { useAppCore, useMe } from "../../core/context.tsx";
import { countdownKey, countdownPayload, type CountdownPayload, type TimeUpQuestion } from "../../services/now-model.ts";
import { answerCountdown, recordSeen, useLiveTimer, useNow, useSettings, type NowModel } from "../../services/now.ts";
import { TIMING } from "../../lib/timing.ts";
import { COUNTDOWN } from "../../client/constants.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { typeLabel } from "../../lib/labels.ts";
import { useNowOpener } from "../contexts.ts";
import { BlockGlyph, Glyph, Icon } from "../icons.tsx";
import { TickingText } from "../ticking-text.tsx";

const HINT_DELAY_MS = 700;


export function TypeGlyph({ type, size = 18 }: { type: string; size?: number }) {
  return isBlockType(type) ? <BlockGlyph type={type} size={size} /> : <Icon name="mic" size={size} />;
}

export const originWords: Record<string, string> = {
  voice: "from your log",
  calendar: "from calendar",
  rule: "from a rule",
  device: "from your devices",
  manual: "added by you",
  suggestion: "suggested",
};

/** The pill of a running countdown: clicking flips between the time left (or over) and the time so far. */
export function TimerPill({ model }: { model: NowModel }) {
  const core = useAppCore();
  const timer = useLiveTimer(model);
  const shows = model.timerPrefs.shows;
  const [hint, setHint] = useState(false);
  const hintChecked = useRef(false);
  const startShows = useRef(shows);
  // The same element each second: only the text beside it renders again.
  const hourglass = useMemo(() => <Glyph name="hourglass" size={14} />, []);

  // The hint shows once ever: 700 ms after the pill first appears for someone who never flipped it.
  useEffect(() => {
    if (hintChecked.current || !model.timerPrefs.loaded || !timer?.countdown) return;
    hintChecked.current = true;
    if (model.timerPrefs.hintSeen || shows !== "left") return;
    const show = core.timers.setTimeout(() => {
      setHint(true);
      void core.prefs.setTimerHintSeen();
    }, HINT_DELAY_MS);
    return () => core.timers.clearTimeout(show);
  }, [core, model.timerPrefs, shows, timer?.countdown]);
  useEffect(() => {
    if (!hint) return;
    const hide = core.timers.setTimeout(() => setHint(false), COUNTDOWN.HINT_MS);
    return () => core.timers.clearTimeout(hide);
  }, [core, hint]);
  useEffect(() => {
    if (shows !== startShows.current) setHint(false);
  }, [shows]);

  if (!timer?.countdown) return null;
  const flip = shows === "left" ? "Tap to see time so far" : "Tap to see time left";
  return (
    <span className="timer-pill-wrap">
      <button
        type="button"
        className="timer-pill press num"
        aria-label={`${timer.spoken}. ${flip}`}
        onClick={() => void core.prefs.setTimerShows(shows === "left" ? "so_far" : "left")}
      >
        {hourglass}
        <TickingText text={timer.bar} />
      </button>
      {hint && (
        <span className="timer-pill__hint xs" role="status">
          Tap to see time so far
        </span>
      )}
    </span>
  );
}

/** Opens the block's detail on the timeline. */
export function useOpenBlock(): (block: Block) => void {
  const navigate = useNavigate();
  return (block) => void navigate({ to: "/timeline/blocks/$blockId", params: { blockId: block.id } } as never);
}

/**
 * Hands the running countdown to the desktop (which shows it in the tray and announces its end), follows what the
 * notification saw, and applies its answers. Mounted once by the shell; it clears the desktop's countdown on unmount.
 */
export function CountdownBridge() {
  const core = useAppCore();
  const model = useNow();
  const opener = useNowOpener();
  const platform = (core.platform as { countdown?: { set(payload: unknown): Promise<void>; onAnswer(listener: (answer: CountdownAnswerIn) => void): () => void; onShown(listener: (shown: { key: string; at: number; late: boolean }) => void): () => void } }).countdown;
  const sent = useRef<string | null>(null);
  const latest = useRef(model);
  latest.current = model;

  // Until the settings and the account are read, a pause or the time zone may still change what is sent.
  const settingsRead = useSettings().isSuccess;
  const meRead = useMe().isSuccess;
  const known = settingsRead && meRead;
  const { shown, pause } = model;
  const payload: CountdownPayload | null =
    platform && known && shown?.block && shown.target !== null && !pause
      ? countdownPayload(shown.block, shown.title, shown.since, shown.target, model.timerPrefs.shows, model.timeZone)
      : null;
  const text = payload ? JSON.stringify(payload) : null;

  useEffect(() => {
    if (!platform || text === sent.current) return;
    sent.current = text;
    void platform.set(payload ? toWire(payload) : null);
    // The payload is compared by its text: an equal one built on the next second is not sent again.
  }, [platform, text]);

  useEffect(() => {
    if (!platform) return;
    return () => {
      if (sent.current !== null) void platform.set(null);
      sent.current = null;
    };
  }, [platform]);

  // The desktop counts down while the window is hidden: what runs must stay current there, or its end would pass
  // for a stop once the minutes of grace are over and the countdown would be taken back.
  const counting = text !== null;
  useEffect(() => (counting ? core.followChanges() : undefined), [core, counting]);

  useEffect(() => {
    if (!platform) return;
    const stopShown = platform.onShown(({ key, at, late }) => {
      if (!late) recordSeen(core, key, at);
    });
    const stopAnswer = platform.onAnswer((answer) => {
      recordSeen(core, answer.key, answer.shownAt);
      if (answer.answer === null) {
        opener.openNow();
        return;
      }
      const blockId = answer.key.split("|")[0] ?? "";
      const block = core.timeline.getState().rows.blocks.get(blockId.toLowerCase());
      const target = block?.target_end_at ? Date.parse(block.target_end_at) : null;
      if (!block || block.deleted_at !== null || target === null || countdownKey(block.id, target) !== answer.key) {
        core.toasts.push({ tone: "info", text: "That was already answered. Showing the latest.", durationMs: TIMING.NOTICE_TOAST_MS });
        return;
      }
      const now = latest.current;
      const since = Date.parse(block.start_at);
      const question: TimeUpQuestion = {
        key: answer.key,
        blockId: block.id,
        since,
        target,
        spanMs: target - since,
        late: answer.late || (now.timeUp?.key === answer.key && now.timeUp.late),
      };
      const title = now.shown?.block?.id === block.id ? now.shown.title : (block.title?.trim() || typeLabel(block.type));
      void answerCountdown(core, now.timeZone, question, answer.answer, block, title);
    });
    return () => {
      stopShown();
      stopAnswer();
    };
  }, [core, platform, opener]);

  return null;
}

interface CountdownAnswerIn {
  key: string;
  answer: "done" | "more" | "keep" | null;
  late: boolean;
  shownAt: number;
  at: number;
}

function toWire(payload: CountdownPayload) {
  return {
    key: payload.key,
    block_id: payload.blockId,
    since: payload.since,
    target: payload.target,
    shows: payload.shows,
    title: payload.title,
    body: payload.body,
    late_title: payload.lateTitle,
    late_body: payload.lateBody,
    done: payload.done,
    more: payload.more,
    keep_going: payload.keepGoing,
  };
}
