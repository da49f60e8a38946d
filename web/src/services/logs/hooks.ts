// The hooks through which screens log: the recorder, the typed send, one log as the service last reported it, and
// the log-saved sound preference.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import type { SendContext, SendResult } from "../../core/services.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { useStore } from "../../lib/store.ts";
import { cancelRecording, feedLevels, probeMicrophone, startRecording, stopRecording } from "./recording.ts";

export interface RecorderHook {
  available: boolean;
  start(noticeShown?: boolean, context?: Omit<SendContext, "noticeShown">): Promise<boolean>;
  stop(): Promise<SendResult | null>;
  cancel(): Promise<void>;
  phase: "idle" | "starting" | "listening" | "sending";
  level: number;
}

/**
 * Whether "Log" can record here: asked of the recorder when the component mounts and whenever the window comes back
 * to the front (a microphone may have been plugged in or out meanwhile). Until the first answer a recorder counts
 * as having a microphone, so the common case never flickers.
 */
export function useMicrophone(): boolean {
  const core = useAppCore();
  const microphone = useStore(core.view, (state) => state.microphone);
  useEffect(() => {
    const probe = () => void probeMicrophone(core);
    probe();
    const onVisible = () => {
      if (document.visibilityState === "visible") probe();
    };
    window.addEventListener("focus", probe);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.removeEventListener("focus", probe);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [core]);
  return Boolean(core.platform.recorder) && microphone !== "none";
}

export function useRecorder(options: { onSent?: (result: SendResult) => void } = {}): RecorderHook {
  const core = useAppCore();
  const phase = useStore(core.view, (state) => state.recorder);
  const level = useStore(core.view, (state) => state.level);
  const onSent = useRef(options.onSent);
  useEffect(() => {
    onSent.current = options.onSent;
  });
  const start = useCallback(
    (noticeShown = false, context: Omit<SendContext, "noticeShown"> = {}) =>
      startRecording(core, { ...context, noticeShown, onSent: (result) => onSent.current?.(result) }),
    [core],
  );
  const stop = useCallback(() => stopRecording(core), [core]);
  const cancel = useCallback(() => cancelRecording(core).catch(() => {}), [core]);
  const microphone = useStore(core.view, (state) => state.microphone);
  return { available: Boolean(core.platform.recorder) && microphone !== "none", start, stop, cancel, phase, level };
}

/** Feeds the recorder's level into a ring's channel while the component is mounted. */
export function useLevelFeed(channel: { push(level: number): void }): void {
  const core = useAppCore();
  useEffect(() => feedLevels(core.view, channel), [core, channel]);
}

export function useTypedSend() {
  const core = useAppCore();
  const inFlight = useRef<Promise<SendResult> | null>(null);
  const [sending, setSending] = useState(false);
  const send = useCallback(
    (text: string, noticeShown = false, capture?: SendContext["capture"]): Promise<SendResult> => {
      if (inFlight.current) return inFlight.current;
      setSending(true);
      const promise = core.logs.sendTyped(text, { noticeShown, ...(capture ? { capture } : {}) }).finally(() => {
        inFlight.current = null;
        setSending(false);
      });
      inFlight.current = promise;
      return promise;
    },
    [core],
  );
  return { send, sending };
}

/** One log as the service last reported it (the logs service keeps it current); `unavailable` when it cannot be read. */
export function useVoiceLog(id: string | null) {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const key = queryKeys.log((id ?? "").toLowerCase());
  const query = useQuery({
    queryKey: [...key],
    queryFn: async (): Promise<VoiceLog> => (await core.api.voiceLog(id!)).voice_log,
    enabled: signedIn && id !== null,
  });
  return { log: query.data ?? null, unavailable: query.isError && query.data === undefined };
}

export function useLogSound() {
  const core = useAppCore();
  const on = useStore(core.prefs, (state) => state.logSound);
  return useMemo(
    () => ({ on, available: typeof core.platform.sounds?.play === "function", set: (value: boolean) => core.prefs.setLogSound(value) }),
    [core, on],
  );
}
