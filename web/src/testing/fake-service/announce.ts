// What the service says on an account's live sockets when its day changed: one "timeline_changed" naming the span the
// changed records cover and the cursor that takes them in, after which each window pulls the changes feed. Every
// change is told, whoever made it (a request, the clock moving what runs, the desktop's events), so no window keeps a
// day another window has moved on from.
import type { FakeService } from "./service.ts";
import { changedSince, type AccountState } from "./state.ts";

/** The instants a changed record covers. */
function spanOf(record: Record<string, unknown>): number[] {
  const times = [record.start_at, record.end_at, record.at, record.started_at, record.ended_at].filter((value): value is string => typeof value === "string");
  return times.map(Date.parse).filter(Number.isFinite);
}

/** Tells the account's live sockets about the changes after `before` (a change sequence); nothing when there are none. */
export function announceChanges(service: FakeService, account: AccountState, before: bigint): void {
  if (account.seq <= before) return;
  const times = changedSince(account, before).flatMap((row) => spanOf(row.record));
  // A change with no time of its own (a captured meeting's) is told as the present moment.
  const from = times.length > 0 ? Math.min(...times) : service.now();
  const to = times.length > 0 ? Math.max(...times) : service.now();
  service.livePush(account.user.id, {
    type: "timeline_changed",
    from: new Date(from).toISOString(),
    to: new Date(to).toISOString(),
    cursor: account.seq.toString(),
  });
}

/** Runs a change of the account and announces what it changed. */
export function announcing<T>(service: FakeService, account: AccountState, change: () => T): T {
  const before = account.seq;
  try {
    return change();
  } finally {
    announceChanges(service, account, before);
  }
}
