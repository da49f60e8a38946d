// The microphone's level on its way from the recorder to the ring: a small channel that holds the latest 0..1 level
// with a sequence number, so a reader can tell a fresh sample from a stale one. The recorder turns decibels into
// levels (host/adapter/recorder.ts).

/** Smoothing time constants while the level rises and while it falls. */
export const ATTACK_MS = 45;
export const RELEASE_MS = 160;
/** A level older than this counts as silence. */
export const STALE_MS = 300;
/** The longest frame step the ring's animation accepts (a hidden window resumes with a huge one). */
export const MAX_FRAME_MS = 64;

const clampLevel = (value: number) => (Number.isNaN(value) || value <= 0 ? 0 : value >= 1 ? 1 : value);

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
