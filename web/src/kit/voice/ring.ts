// The voice ring's motion, frame by frame: 56 radial bars that follow the smoothed input level while listening,
// sink to rest when the levels stop coming, and turn slowly as dots while the service is understanding.
import { ATTACK_MS, MAX_FRAME_MS, RELEASE_MS, STALE_MS, type LevelReading } from "./level.ts";

/** Side of the drawing space and the ring's centre in it. */
export const VIEW = 200;
export const CENTER = 100;
/** The microphone button's share of the ring's width. */
export const MIC_SHARE = 0.44;
export const BARS = 56;
/** Radius where every bar starts, and the extra length at full level. */
export const INNER = 52;
export const MAX_LEN = 22;
export const STROKE = 3;
/** Bar lengths: silence while listening, listening with reduced motion, and a dot outside listening. */
export const REST_LEN = 2;
export const STILL_LEN = 8;
export const DOT_LEN = 0.01;
export const MIN_SHAPE = 0.08;
/** Degrees per ms. */
export const TURN_LISTENING = 0.045;
export const TURN_UNDERSTANDING = 0.02;
export const BAR_EASE_MS = 39;
export const BARS_OPACITY = 0.9;
export const DOTS_OPACITY = 0.55;
export const STILL_OPACITY_MIN = 0.25;

/** The phone's microphone (88 px) in its ring. */
export const DEFAULT_RING_SIZE = Math.round(88 / MIC_SHARE);

export type RingPhase = "listening" | "understanding" | (string & {});

export interface RingState {
  bars: number[];
  level: number;
  /** Degrees. */
  rotation: number;
  /** Time the bars' shape has moved, in ms: it stands still while no level comes. */
  shapeTime: number;
  lastSeq: number;
  /** Time since the last fresh level, in ms. */
  quiet: number;
}

export function createRingState(seq: number): RingState {
  return { bars: Array.from({ length: BARS }, () => REST_LEN), level: 0, rotation: 0, shapeTime: 0, lastSeq: seq, quiet: STALE_MS };
}

/** A fixed phase per bar, so neighbours move out of step. */
const barPhase = Array.from({ length: BARS }, (_, index) => (Math.sin(index * 12.9898) * 43758.5453) % 6.283);

function shape(index: number, time: number): number {
  return Math.max(0.55 + 0.45 * Math.sin(time * 0.005 + barPhase[index]!) * Math.sin(index * 0.45 + time * 0.0021), MIN_SHAPE);
}

export interface RingFrame {
  /** Time since the previous frame in ms (0 on the first). */
  dt: number;
  phase: RingPhase;
  /** The channel's latest reading; none without a channel. */
  reading: LevelReading | null;
  reducedMotion: boolean;
}

/** Moves the ring on by one frame. */
export function stepRing(state: RingState, { dt: step, phase, reading, reducedMotion }: RingFrame): void {
  const dt = Number.isNaN(step) ? 0 : Math.min(MAX_FRAME_MS, Math.max(0, step));
  const seq = reading?.seq ?? state.lastSeq;
  if (seq === state.lastSeq) state.quiet += dt;
  else {
    state.lastSeq = seq;
    state.quiet = 0;
  }
  const listening = phase === "listening";
  const live = listening && state.quiet < STALE_MS;
  const target = live ? (reading?.level ?? 0) : 0;
  const tau = target > state.level ? ATTACK_MS : RELEASE_MS;
  state.level += (target - state.level) * (1 - Math.exp(-dt / tau));
  if (live) state.shapeTime += dt;
  if (!reducedMotion && (live || phase === "understanding")) {
    state.rotation = (state.rotation + dt * (listening ? TURN_LISTENING : TURN_UNDERSTANDING)) % 360;
  }
  const ease = reducedMotion ? 1 : 1 - Math.exp(-dt / BAR_EASE_MS);
  for (let index = 0; index < BARS; index += 1) {
    const goal = listening ? (reducedMotion ? STILL_LEN : REST_LEN + MAX_LEN * state.level * shape(index, state.shapeTime)) : DOT_LEN;
    state.bars[index]! += (goal - state.bars[index]!) * ease;
  }
}

/** The bars as one path: a line per bar (only every other one while understanding). */
export function ringPath(state: RingState, phase: RingPhase): string {
  const turn = (state.rotation * Math.PI) / 180;
  let path = "";
  for (let index = 0; index < BARS; index += phase === "understanding" ? 2 : 1) {
    const angle = (index / BARS) * 2 * Math.PI + turn;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    const outer = INNER + state.bars[index]!;
    path += `M${(CENTER + INNER * cos).toFixed(2)} ${(CENTER + INNER * sin).toFixed(2)}L${(CENTER + outer * cos).toFixed(2)} ${(CENTER + outer * sin).toFixed(2)}`;
  }
  return path;
}

export function ringOpacity(state: RingState, phase: RingPhase, reducedMotion: boolean): number {
  if (phase === "understanding") return DOTS_OPACITY;
  if (phase !== "listening") return 0;
  return reducedMotion ? STILL_OPACITY_MIN + (BARS_OPACITY - STILL_OPACITY_MIN) * state.level : BARS_OPACITY;
}
