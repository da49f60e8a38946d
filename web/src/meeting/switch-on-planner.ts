// When to ask the meeting app, once more, to switch its captions on. Each episode without captions tries at once,
// after 10 and after 30 seconds, then every minute for its first ten minutes and every four minutes after that; a
// call gets at most 60 automatic tries. The user turning captions off stops the tries until they ask again.

export const SwitchOnPlan = {
  FIRST_TRIES_MS: [0, 10_000, 30_000],
  LOUD_AFTER_TRIES: 3,
  THEN_EVERY_MS: 60_000,
  THEN_FOR_MS: 600_000,
  LATER_EVERY_MS: 240_000,
  HARD_CAP: 60,
  VERIFY_MS: 3_000,
} as const;

export type PlannerStatus = "paused" | "on" | "off_by_you" | "loud" | "trying";
export type TryOutcome = "captions_on" | "no_region";

export class SwitchOnPlanner {
  private joinedAt: number | null = null;
  private episodeStart = 0;
  private failedTries = 0;
  private lastTryAt: number | null = null;
  private cappedTries = 0;
  private captionsOn = false;
  private offByYou = false;
  private paused = false;
  private pressed = false;

  join(t: number): void {
    this.joinedAt = t;
    this.newEpisode(t);
    this.cappedTries = 0;
    this.captionsOn = false;
    this.offByYou = false;
    this.paused = false;
    this.pressed = false;
  }

  status(): PlannerStatus {
    if (this.paused) return "paused";
    if (this.captionsOn) return "on";
    if (this.offByYou) return "off_by_you";
    if (this.failedTries >= SwitchOnPlan.LOUD_AFTER_TRIES) return "loud";
    return "trying";
  }

  nextTryAt(): number | null {
    if (this.joinedAt === null || this.paused || this.captionsOn || this.offByYou) return null;
    if (this.cappedTries >= SwitchOnPlan.HARD_CAP) return null;
    const first = SwitchOnPlan.FIRST_TRIES_MS[this.failedTries];
    if (first !== undefined) return this.episodeStart + first;
    const base = this.lastTryAt ?? this.episodeStart;
    return base - this.episodeStart < SwitchOnPlan.THEN_FOR_MS ? base + SwitchOnPlan.THEN_EVERY_MS : base + SwitchOnPlan.LATER_EVERY_MS;
  }

  due(now: number): boolean {
    if (this.joinedAt === null || this.paused) return false;
    if (this.pressed) return true;
    const next = this.nextTryAt();
    return next !== null && now >= next;
  }

  noteTry(t: number, outcome: TryOutcome): void {
    // Tries the user asked for are extra: they do not use up the automatic ones.
    if (!this.pressed) this.cappedTries += 1;
    this.pressed = false;
    this.lastTryAt = t;
    if (outcome === "captions_on") this.captionsOn = true;
    else this.failedTries += 1;
  }

  noteCaptionsOn(): void {
    this.captionsOn = true;
    this.offByYou = false;
    this.pressed = false;
  }

  /** Captions went away without the user: the tries begin again. */
  noteCaptionsGone(t: number): void {
    if (!this.captionsOn) return;
    this.captionsOn = false;
    if (!this.offByYou) this.newEpisode(t);
  }

  noteManualOff(): void {
    this.offByYou = true;
    this.captionsOn = false;
    this.pressed = false;
  }

  press(t: number): void {
    this.offByYou = false;
    if (this.captionsOn) return;
    if (this.joinedAt === null) this.joinedAt = t;
    this.pressed = true;
  }

  pause(): void {
    this.paused = true;
  }

  resume(t: number): void {
    if (!this.paused) return;
    this.paused = false;
    if (!this.captionsOn && !this.offByYou) this.newEpisode(t);
  }

  private newEpisode(t: number): void {
    this.episodeStart = t;
    this.failedTries = 0;
    this.lastTryAt = null;
  }
}
