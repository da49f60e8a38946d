// The microphone's level on its way from the recorder to the ring: decibels to a 0..1 level, and a small channel
// that holds the latest level with a sequence number, so a reader can tell a fresh sample from a stale one.

/** Input levels shown as silence and as full. */
export const FLOOR_DB = -60;
export const CEIL_DB = -10;
/** Smoothing time constants while the level rises and while it falls. */
export const ATTACK_MS = 45;
export const RELEASE_MS = 160;
/** A level older than this counts as silence. */
export const STALE_MS = 300;
/** The longest frame step the ring's animation accepts (a hidden window resumes with a huge one). */
export const MAX_FRAME_MS = 64;

const clampLevel = (value: number) => (Number.isNaN(value) || value <= 0 ? 0 : value >= 1 ? 1 : value);

/** A recorder's decibels as a level: -60 dB and below is 0, -10 dB and above is 1; anything not a number is 0. */
export function dbToLevel(db: unknown): number {
  if (typeof db !== "number") return 0;
  return clampLevel((db - FLOOR_DB) / (CEIL_DB - FLOOR_DB));
}

export interface LevelReading {
  level: number;
  seq: number;
}

export interface LevelChannel {
  push(level: number): void;
  read(): LevelReading;
}

export function createLevelChannel(): LevelChannel {
  let level = 0;
  let seq = 0;
  return {
    push(value) {
      level = clampLevel(value);
      seq += 1;
    },
    read: () => ({ level, seq }),
  };
}
