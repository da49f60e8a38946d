// Voice capture on the page: starting, stopping and cancelling the platform's recorder for one core, keeping the
// recorder's phase and level in the view store, and sending what was recorded as a voice log. A generation number
// per core makes a start that was cancelled or overtaken harmless when its answers come in late.
import type { AppCore } from "../../core/app-core.ts";
import type { SendContext, SendResult } from "../../core/services.ts";
import type { RecorderPhase, ViewState, ViewStore } from "../../core/view.ts";
import { microphoneHere, NothingHeardError } from "../../host/adapter/recorder.ts";
import { DesktopError } from "../../host/contract/errors.ts";
import { TIMING } from "../../lib/timing.ts";

export const NO_MICROPHONE_TEXT = "No microphone here. Type instead.";
export const ALLOW_MICROPHONE_TEXT = "Allow the microphone when asked. QUV listens only while you record.";
export const MICROPHONE_OFF_TEXT = "Microphone access is off. Type instead, or allow it in your settings.";
export const COULD_NOT_RECORD_TEXT = "Couldn't record. Type instead?";
export const NOTHING_HEARD_TEXT = "QUV didn't hear anything. Check the microphone, or type instead.";

interface Session {
  generation: number;
  context: SendContext;
  onSent: ((result: SendResult) => void) | null;
}

const sessions = new WeakMap<AppCore, Session>();
const sessionOf = (core: AppCore): Session => {
  let session = sessions.get(core);
  if (!session) {
    session = { generation: 0, context: {}, onSent: null };
    sessions.set(core, session);
  }
  return session;
};

const clamp = (level: number) => (Number.isFinite(level) ? Math.min(1, Math.max(0, level)) : 0);
const idle = { recorder: "idle", level: 0, answering: null } as const;

/** The recorder's notices share one toast: a later one takes the place of the last, so a start tried twice in a row
 * (a window opened again, a second press) says "No microphone here" once. */
export const RECORDER_NOTICE_ID = "recorder-notice";

function notice(core: AppCore, tone: "warning" | "info", text: string) {
  core.toasts.push({ id: RECORDER_NOTICE_ID, tone, text, durationMs: TIMING.NOTICE_TOAST_MS });
}

export interface StartOptions {
  noticeShown?: boolean;
  answers?: string;
  aboutCall?: string;
  capture?: SendContext["capture"];
  /** Called with the result of sending, also when the desktop ended the recording by itself. */
  onSent?: (result: SendResult) => void;
}

/** The desktop's answers that mean there is no microphone to record from (not that recording failed). */
const noMicrophoneCodes = new Set(["no_microphone", "recorder_unavailable"]);

/**
 * Asks the recorder whether a microphone can be used and keeps the answer in the view store, so "Log" can offer
 * typing where nothing can record. A denied microphone still counts as there: pressing "Log" says how to allow it.
 */
export async function probeMicrophone(core: AppCore): Promise<void> {
  const recorder = core.platform.recorder;
  if (!recorder) {
    core.view.set({ microphone: "none" });
    return;
  }
  // A recording in progress is proof enough, and asking now could mix its verdict with a probe's.
  if (core.view.getState().recorder !== "idle") return;
  const permission = await recorder.permission().catch(() => "prompt" as const);
  core.view.set({ microphone: microphoneHere(permission) ? "available" : "none" });
}

/** Starts listening; true once the recorder listens. */
export async function startRecording(core: AppCore, options: StartOptions = {}): Promise<boolean> {
  const recorder = core.platform.recorder;
  if (!recorder) {
    core.view.set({ microphone: "none" });
    notice(core, "warning", NO_MICROPHONE_TEXT);
    return false;
  }
  if (core.view.getState().recorder !== "idle") return false;
  const session = sessionOf(core);
  const { onSent, ...context } = options;
  session.context = context;
  session.onSent = onSent ?? null;
  const generation = ++session.generation;
  const stale = () => session.generation !== generation;
  core.view.set({ recorder: "starting", level: 0, answering: options.answers ?? options.aboutCall ?? null });
  try {
    const permission = await recorder.permission();
    if (stale()) return false;
    if (permission === "prompt") notice(core, "info", ALLOW_MICROPHONE_TEXT);
    if (permission === "denied" || permission === "unavailable") {
      core.view.set({ ...idle, microphone: permission === "unavailable" ? "none" : "available" });
      notice(core, "warning", permission === "denied" ? MICROPHONE_OFF_TEXT : NO_MICROPHONE_TEXT);
      return false;
    }
    await recorder.start({
      onLevel: (level) => {
        if (!stale()) core.view.set({ level: clamp(level) });
      },
      onAutoStop: () => {
        if (!stale()) void stopRecording(core);
      },
    });
    if (stale()) {
      await recorder.cancel().catch(() => {});
      return false;
    }
    core.view.set({ recorder: "listening", microphone: "available" });
    return true;
  } catch (error) {
    if (stale()) return false;
    const none = error instanceof DesktopError && noMicrophoneCodes.has(error.message);
    core.view.set(none ? { ...idle, microphone: "none" } : idle);
    notice(core, "warning", none ? NO_MICROPHONE_TEXT : COULD_NOT_RECORD_TEXT);
    return false;
  }
}

/** Stops listening and sends the clip as a voice log; null when nothing was sent. */
export async function stopRecording(core: AppCore): Promise<SendResult | null> {
  const recorder = core.platform.recorder;
  if (!recorder || core.view.getState().recorder !== "listening") return null;
  const session = sessionOf(core);
  const { context, onSent } = session;
  core.view.set({ recorder: "sending", level: 0 });
  try {
    const clip = await recorder.stop();
    const result = await core.logs.sendVoice(clip, { ...context, noticeShown: context.noticeShown ?? false });
    onSent?.(result);
    return result;
  } catch (error) {
    notice(core, "warning", error instanceof NothingHeardError ? NOTHING_HEARD_TEXT : COULD_NOT_RECORD_TEXT);
    return null;
  } finally {
    core.view.set(idle);
  }
}

/** Ends any recording and drops its clip; a start still in flight is made stale. */
export async function cancelRecording(core: AppCore): Promise<void> {
  sessionOf(core).generation += 1;
  try {
    await core.platform.recorder?.cancel();
  } finally {
    core.view.set(idle);
  }
}

/** Cancels a recording that is starting or listening, ignoring failures (a small window losing focus). */
export function cancelActiveRecording(core: AppCore): void {
  const phase = core.view.getState().recorder;
  if (phase === "starting" || phase === "listening") void cancelRecording(core).catch(() => {});
}

/** How the recorder's phase shows on the ring. */
export function ringPhaseOf(phase: RecorderPhase): "listening" | "understanding" | "idle" {
  if (phase === "starting" || phase === "listening") return "listening";
  return phase === "sending" ? "understanding" : "idle";
}

const onlyLevelChanged = (next: ViewState, previous: ViewState) =>
  next.level !== previous.level &&
  (Object.keys(next) as (keyof ViewState)[]).every((key) => key === "level" || next[key] === previous[key]);

/** Feeds the view store's level into a ring's channel while the recorder keeps listening; answers the unsubscriber. */
export function feedLevels(view: ViewStore, channel: { push(level: number): void }): () => void {
  return view.subscribe((next, previous) => {
    if (next.recorder === "listening" && onlyLevelChanged(next, previous)) channel.push(next.level);
  });
}
