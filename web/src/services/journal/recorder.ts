// The recorder with which a day's page is spoken, on Today's card and in the journal sheet. The journal's controller,
// which sends the clip, loads while the microphone starts: Today shows the card without it.
import { useCallback, useRef, useState } from "react";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { NothingHeardError } from "../../host/adapter/recorder.ts";
import { NOTICE_TOAST_MS } from "./timing.ts";

const journalFor = async (core: AppCore) => (await import("./hooks.ts")).journalOf(core);

export type JournalRecorderPhase = "idle" | "starting" | "listening" | "stopping";

export const recorderTexts = {
  noMicrophone: "There's no microphone here. Type instead.",
  inUse: "The microphone is in use. Finish that first.",
  allow: "Allow the microphone when asked. QUV listens only while you record.",
  off: "The microphone is off for QUV. Turn it on in your settings, or type instead.",
  failed: "The microphone didn't start. Try again, or type instead.",
} as const;

/** The recorder a journal sheet drives: what it says goes to the toasts; a clip goes to the journal for the day. */
export function useJournalRecorder(day: string) {
  const core = useAppCore();
  const recorder = core.platform.recorder ?? null;
  const [phase, setPhaseState] = useState<JournalRecorderPhase>("idle");
  const [level, setLevel] = useState(0);
  const [nothingHeard, setNothingHeard] = useState(false);
  const phaseRef = useRef<JournalRecorderPhase>("idle");
  const dayRef = useRef(day);
  dayRef.current = day;
  const setPhase = useCallback((next: JournalRecorderPhase) => {
    phaseRef.current = next;
    setPhaseState(next);
  }, []);
  const warn = useCallback(
    (tone: "warning" | "info", text: string) => core.toasts.push({ tone, text, durationMs: NOTICE_TOAST_MS }),
    [core],
  );

  const stop = useCallback(async () => {
    if (!recorder || phaseRef.current !== "listening") return;
    setPhase("stopping");
    setLevel(0);
    try {
      const clip = await recorder.stop();
      await (await journalFor(core)).send(dayRef.current, clip);
    } catch (error) {
      if (error instanceof NothingHeardError) setNothingHeard(true);
      else warn("warning", recorderTexts.failed);
    } finally {
      setPhase("idle");
    }
  }, [recorder, core, setPhase, warn]);

  const start = useCallback(async () => {
    if (!recorder) return warn("warning", recorderTexts.noMicrophone);
    if (phaseRef.current !== "idle" || core.view.getState().recorder !== "idle") return warn("warning", recorderTexts.inUse);
    setNothingHeard(false);
    setPhase("starting");
    // Loaded while the microphone starts, it is there by the time the clip is.
    void journalFor(core).catch(() => {});
    try {
      const permission = await recorder.permission();
      if (permission === "prompt") warn("info", recorderTexts.allow);
      if (permission === "denied" || permission === "unavailable") {
        setPhase("idle");
        return warn("warning", permission === "denied" ? recorderTexts.off : recorderTexts.noMicrophone);
      }
      await recorder.start({
        onLevel: (value) => setLevel(Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0),
        onAutoStop: () => void stop(),
      });
      setPhase("listening");
    } catch {
      setPhase("idle");
      warn("warning", recorderTexts.failed);
    }
  }, [recorder, core, setPhase, warn, stop]);

  /** When the sheet closes while listening, what was said is sent, not thrown away. */
  const keep = useCallback(() => {
    if (phaseRef.current === "listening") void stop();
  }, [stop]);

  /** Drops what is being recorded without sending it. */
  const cancel = useCallback(async () => {
    if (!recorder || phaseRef.current === "idle") return;
    setPhase("idle");
    setLevel(0);
    await recorder.cancel().catch(() => {});
  }, [recorder, setPhase]);

  return { available: recorder !== null, phase, level, nothingHeard, start, stop, keep, cancel };
}
