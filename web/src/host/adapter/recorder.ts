// The voice recorder on the desktop: the native side owns the microphone; the page starts, stops and takes clips.
import { bridge, type BridgeChannel } from "../bridge/bridge.ts";
import { call, callPlain, listenTyped } from "../contract/call.ts";
import { DesktopError } from "../contract/errors.ts";
import { commands, events } from "../contract/names.ts";
import {
  bytesSchema,
  voicePermissionSchema,
  voiceStartedSchema,
  voiceStopAnswerSchema,
  voiceStoppedSchema,
  type VoiceClip,
  type VoicePermission,
} from "../contract/schemas.ts";

/** Input levels shown as silence and as full. */
export const FLOOR_DB = -60;
export const CEIL_DB = -10;

/** The native side's decibels as a level: -60 dB and below is 0, -10 dB and above is 1; anything not a number is 0. */
export function dbToLevel(db: unknown): number {
  if (typeof db !== "number" || Number.isNaN(db)) return 0;
  return Math.min(1, Math.max(0, (db - FLOOR_DB) / (CEIL_DB - FLOOR_DB)));
}

/**
 * Whether the desktop's answer to `voice_permission` leaves a microphone to record from: only "unavailable" says there
 * is none; a denied microphone is there (the user can allow it), and so is one the probe could not see.
 */
export function microphoneHere(permission: VoicePermission): boolean {
  return permission !== "unavailable";
}

export class NothingHeardError extends Error {
  override readonly name = "NothingHeardError";
  constructor() {
    super("The recording holds no audio.");
  }
}

export type AutoStopReason = "silence" | "max_duration";

export interface RecorderStart {
  onLevel: (level: number) => void;
  onAutoStop: (reason: AutoStopReason) => void;
}

export interface Recording {
  audio: { kind: "blob"; blob: Blob; mime: "audio/wav" };
  startedAt: number;
  durationMs: number;
}

export interface VoiceRecorder {
  permission(): Promise<VoicePermission>;
  start(options: RecorderStart): Promise<void>;
  stop(): Promise<Recording>;
  cancel(): Promise<void>;
  /** Whether a recording is starting or listening. */
  readonly active: boolean;
}

const verdictOfFailure: Record<string, "denied" | "unavailable"> = {
  microphone_denied: "denied",
  no_microphone: "unavailable",
  recorder_unavailable: "unavailable",
};

/** How long a stop that found the recording already ended waits for the clip of that ending. */
export const lateClipWaitMs = 1_000;

export interface VoiceRecorderDeps {
  wait?: (ms: number) => Promise<void>;
}

export function createVoiceRecorder(deps: VoiceRecorderDeps = {}): VoiceRecorder {
  const wait = deps.wait ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  let verdict: "denied" | "unavailable" | null = null;
  let autoClip: VoiceClip | null = null;
  let autoStopped = false;
  let stopping = false;
  /** Whether voice_start has answered: only a registered recording can have been ended by the watcher. */
  let registered = false;
  let lateClip: (() => void) | null = null;
  let channel: BridgeChannel | null = null;
  let stopListening: (() => void) | null = null;
  let active = false;

  const dropLevels = () => {
    if (channel) channel.onmessage = () => {};
    channel = null;
  };
  const dropSubscriptions = () => {
    dropLevels();
    stopListening?.();
    stopListening = null;
  };

  return {
    get active() {
      return active;
    },

    async permission() {
      let answer: VoicePermission;
      try {
        answer = await call(commands.tracker.voicePermission, {}, voicePermissionSchema);
      } catch {
        answer = "prompt";
      }
      // A start that just failed knows better than a permission probe that cannot see the device.
      if (verdict && (answer === "granted" || answer === "prompt")) answer = verdict;
      verdict = null;
      return answer;
    },

    async start({ onLevel, onAutoStop }) {
      autoClip = null;
      autoStopped = false;
      stopping = false;
      registered = false;
      dropSubscriptions();
      active = true;
      channel = bridge().channel<number>((db) => onLevel(dbToLevel(db)));
      stopListening = listenTyped(events.tracker.voiceStopped, voiceStoppedSchema, (stopped) => {
        autoClip = stopped.clip ?? null;
        autoStopped = true;
        active = false;
        // While the user's own stop is under way the ending is already being handled: only its clip matters.
        if (stopping) lateClip?.();
        else onAutoStop(stopped.reason === "max_duration" ? "max_duration" : "silence");
      });
      try {
        await call(commands.tracker.voiceStart, { onLevel: channel }, voiceStartedSchema);
        registered = true;
      } catch (error) {
        dropSubscriptions();
        active = false;
        if (error instanceof DesktopError) verdict = verdictOfFailure[error.message] ?? verdict;
        throw error;
      }
    },

    async stop() {
      // The levels stop at once; the end-of-recording event is still followed until the stop has its answer, since
      // the watcher may end the recording at the same moment and its clip then comes only with that event.
      dropLevels();
      active = false;
      stopping = true;
      let clip: VoiceClip | null = null;
      try {
        if (!autoStopped) {
          try {
            const answer = await call(commands.tracker.voiceStop, {}, voiceStopAnswerSchema);
            clip = answer.clip ?? null;
          } catch (error) {
            // "not_recording": the recording ended elsewhere an instant ago, and its event may not be here yet.
            const endedElsewhere = error instanceof DesktopError && error.message === "not_recording";
            if (endedElsewhere && registered && !autoStopped) {
              await new Promise<void>((resolve) => {
                lateClip = resolve;
                void wait(lateClipWaitMs).then(resolve);
              });
            }
            if (!autoStopped) throw error;
          }
        }
        clip ??= autoClip;
      } finally {
        lateClip = null;
        stopping = false;
        registered = false;
        autoClip = null;
        autoStopped = false;
        dropSubscriptions();
      }
      if (!clip) throw new NothingHeardError();
      const bytes = await call(commands.tracker.voiceTake, { id: clip.id }, bytesSchema);
      return {
        audio: { kind: "blob", blob: new Blob([bytes], { type: "audio/wav" }), mime: "audio/wav" },
        startedAt: Date.parse(clip.recorded_at),
        durationMs: clip.duration_ms,
      };
    },

    async cancel() {
      stopping = false;
      registered = false;
      dropSubscriptions();
      active = false;
      autoClip = null;
      autoStopped = false;
      await callPlain(commands.tracker.voiceCancel, {});
    },
  };
}
