// The way into the desktop's meeting store. Ops go one at a time, in the order the page made them: a line never
// lands before its meeting, a withdrawn mark never comes back. A write that fails is tried again after a growing
// pause, so a store that is busy for a while loses nothing and nothing goes twice; what cannot be kept is dropped
// and said, so the window can tell the user instead of losing it quietly.
import type { MeetingOp } from "../host/contract/schemas.ts";

/** Why ops were dropped: the desktop refused one as malformed, nobody is signed in to keep them for, or the store
 * stayed out of reach for as long as the queue waits. */
export type LostReason = "refused" | "signed_out" | "unavailable";

export const OpRetry = {
  FIRST_MS: 1_000,
  MAX_MS: 30_000,
  /** How long the first op waiting may keep failing before everything waiting is given up. */
  GIVE_UP_AFTER_MS: 10 * 60_000,
  /** Ops kept while the store is out of reach; a long call makes about one a second. */
  MAX_WAITING: 5_000,
} as const;

export interface OpQueueDeps {
  /** Hands one op to the desktop; rejects with the desktop's failure. */
  send(op: MeetingOp): Promise<void>;
  now(): number;
  wait(ms: number): Promise<void>;
}

/** The failure code of a rejected call: the desktop's meeting commands fail with a snake_case text. */
function codeOf(failure: unknown): string | null {
  if (typeof failure === "object" && failure !== null && "message" in failure && typeof failure.message === "string") return failure.message;
  return null;
}

export class OpQueue {
  private readonly waiting: MeetingOp[] = [];
  private readonly listeners = new Set<(reason: LostReason, count: number) => void>();
  private running = false;
  private closed = false;
  /** Bumped whenever what waits is dropped, so a send or a pause that was under way does not act on the new head. */
  private generation = 0;

  constructor(private readonly deps: OpQueueDeps) {}

  get size(): number {
    return this.waiting.length;
  }

  push(op: MeetingOp): void {
    if (this.closed) return;
    if (this.waiting.length >= OpRetry.MAX_WAITING) {
      this.tell("unavailable", 1);
      return;
    }
    this.waiting.push(op);
    if (!this.running) void this.run();
  }

  /** Listens for dropped ops; answers the unsubscribe. */
  onLost(listener: (reason: LostReason, count: number) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** The account signed out: nothing waiting may be stored under whoever signs in next. */
  signedOut(): void {
    this.dropAll("signed_out");
  }

  /**
   * The window that made the ops is going away: what waits is dropped without a word, and a send or a pause under way
   * ends the queue instead of handing anything more to whichever desktop answers next.
   */
  close(): void {
    this.closed = true;
    this.waiting.length = 0;
    this.generation += 1;
  }

  private async run(): Promise<void> {
    this.running = true;
    let failingSince: number | null = null;
    let pause: number = OpRetry.FIRST_MS;
    let generation = this.generation;
    while (this.waiting.length > 0) {
      if (generation !== this.generation) {
        generation = this.generation;
        failingSince = null;
        pause = OpRetry.FIRST_MS;
      }
      const op = this.waiting[0]!;
      let failure: unknown = null;
      try {
        await this.deps.send(op);
      } catch (error) {
        failure = error ?? "failed";
      }
      if (generation !== this.generation) continue;
      if (failure === null) {
        this.waiting.shift();
        failingSince = null;
        pause = OpRetry.FIRST_MS;
        continue;
      }
      const code = codeOf(failure);
      if (code === "invalid") {
        // The desktop will never take this one; those behind it are fine.
        this.waiting.shift();
        this.tell("refused", 1);
        continue;
      }
      if (code === "signed_out") {
        this.dropAll("signed_out");
        continue;
      }
      const now = this.deps.now();
      failingSince ??= now;
      if (now - failingSince >= OpRetry.GIVE_UP_AFTER_MS) {
        this.dropAll("unavailable");
        continue;
      }
      await this.deps.wait(pause);
      pause = Math.min(pause * 2, OpRetry.MAX_MS);
    }
    this.running = false;
  }

  private dropAll(reason: LostReason): void {
    const count = this.waiting.length;
    if (count === 0) return;
    this.waiting.length = 0;
    this.generation += 1;
    this.tell(reason, count);
  }

  private tell(reason: LostReason, count: number): void {
    for (const listener of this.listeners) listener(reason, count);
  }
}
