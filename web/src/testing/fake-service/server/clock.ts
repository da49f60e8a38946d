// The stand-in's clock, and what follows it as the service's does without being asked: at every minute each account's
// running blocks end at the clock's minute, and the change is announced on the account's live sockets, so every
// window of every device sees what runs now at any hour. Tests move the clock forward (the control API), as a
// program left running would see the time pass; what runs follows at once.
import { announceChanges } from "../announce.ts";
import type { FakeService } from "../service.ts";
import { followClock } from "../voice-logs.ts";

const MINUTE_MS = 60_000;

export class StandInClock {
  private offsetMs = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private service: FakeService | null = null;

  constructor(private readonly base: () => number) {}

  /** The service's time: the given clock's, moved forward as tests asked. */
  readonly now = (): number => this.base() + this.offsetMs;

  /** Starts following the minutes for the service (once it listens). */
  start(service: FakeService): void {
    this.service = service;
    this.schedule();
  }

  stop(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.service = null;
  }

  /** Moves the clock forward; what runs follows at once. */
  advance(ms: number): void {
    this.offsetMs += ms;
    this.follow();
    if (this.service) this.schedule();
  }

  /** Ends every running block at the clock's minute, announcing what moved. Accounts not yet used have nothing running. */
  follow(): void {
    const service = this.service;
    if (!service) return;
    for (const account of service.allAccounts()) {
      if (account.seed !== null) continue;
      const before = account.seq;
      followClock(account, this.now());
      announceChanges(service, account, before);
    }
  }

  // The next run just after the clock's next minute: a timer that fires a little early finds nothing to move yet.
  private schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    const wait = MINUTE_MS - (this.now() % MINUTE_MS) + 5;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.follow();
      if (this.service) this.schedule();
    }, wait);
    this.timer.unref?.();
  }
}
