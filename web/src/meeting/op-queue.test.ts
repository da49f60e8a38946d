import { describe, expect, it } from "vitest";
import type { MeetingOp } from "../host/contract/schemas.ts";
import { OpQueue, OpRetry, type LostReason } from "./op-queue.ts";

const op = (n: number): MeetingOp => ({ kind: "note", meeting_id: `0190a3c4-0000-7000-8000-${String(n).padStart(12, "0")}`, body: `{"note":"${n}"}` });
const numberOf = (sent: MeetingOp) => Number(sent.meeting_id.slice(-12));

/**
 * A store whose answers the test scripts op by op (a failure code, or nothing for success) and a clock that moves
 * only through the queue's pauses.
 */
function store(failures: (string | null)[] = []) {
  let clock = 0;
  const tries: number[] = [];
  const kept: number[] = [];
  const pauses: number[] = [];
  const lost: [LostReason, number][] = [];
  let hold: Promise<void> | null = null;
  const queue = new OpQueue({
    send: async (sent) => {
      tries.push(numberOf(sent));
      if (hold) await hold;
      const failure = failures.shift() ?? null;
      if (failure !== null) throw { message: failure };
      kept.push(numberOf(sent));
    },
    now: () => clock,
    wait: async (ms) => {
      pauses.push(ms);
      clock += ms;
    },
  });
  queue.onLost((reason, count) => lost.push([reason, count]));
  const settle = async () => {
    for (let round = 0; round < 200; round += 1) await Promise.resolve();
  };
  const holdSends = () => {
    let release = () => {};
    hold = new Promise<void>((resolve) => (release = resolve));
    return () => {
      hold = null;
      release();
    };
  };
  return { queue, tries, kept, pauses, lost, settle, holdSends };
}

describe("the meeting store's queue", () => {
  it("keeps every op once and in order through a store that is out of reach for a while", async () => {
    const s = store(["outbox_unavailable", "outbox_unavailable", "The desktop app didn't answer.", null, "outbox_unavailable"]);
    for (const n of [1, 2, 3]) s.queue.push(op(n));
    await s.settle();
    expect(s.kept).toEqual([1, 2, 3]);
    expect(s.tries).toEqual([1, 1, 1, 1, 2, 2, 3]);
    // The pause grows after each failure of the same op and starts again once one gets through.
    expect(s.pauses).toEqual([1_000, 2_000, 4_000, 1_000]);
    expect(s.lost).toEqual([]);
  });

  it("drops an op the desktop refuses as malformed, and only that one", async () => {
    const s = store([null, "invalid"]);
    for (const n of [1, 2, 3]) s.queue.push(op(n));
    await s.settle();
    expect(s.kept).toEqual([1, 3]);
    expect(s.lost).toEqual([["refused", 1]]);
  });

  it("drops everything waiting when nobody is signed in to keep it for", async () => {
    const s = store(["signed_out"]);
    for (const n of [1, 2, 3]) s.queue.push(op(n));
    await s.settle();
    expect(s.kept).toEqual([]);
    expect(s.tries).toEqual([1]);
    expect(s.lost).toEqual([["signed_out", 3]]);
    s.queue.push(op(4));
    await s.settle();
    expect(s.kept).toEqual([4]);
  });

  it("gives up after ten minutes of failures, says how many were lost, and starts afresh with the next op", async () => {
    const s = store(Array.from({ length: 40 }, () => "outbox_unavailable"));
    for (const n of [1, 2]) s.queue.push(op(n));
    await s.settle();
    expect(s.lost).toEqual([["unavailable", 2]]);
    expect(s.pauses.reduce((sum, ms) => sum + ms, 0)).toBeGreaterThanOrEqual(OpRetry.GIVE_UP_AFTER_MS);
    expect(Math.max(...s.pauses)).toBe(OpRetry.MAX_MS);
    expect(s.queue.size).toBe(0);
  });

  it("forgets what waits when the account signs out, even the op on its way", async () => {
    const s = store();
    const release = s.holdSends();
    for (const n of [1, 2]) s.queue.push(op(n));
    await s.settle();
    s.queue.signedOut();
    expect(s.lost).toEqual([["signed_out", 2]]);
    s.queue.push(op(3));
    release();
    await s.settle();
    // Op 1 was already with the desktop; op 2 is never sent, op 3 is.
    expect(s.tries).toEqual([1, 3]);
  });

  it("sends nothing more once closed, not even a retry of the op on its way, and says nothing lost", async () => {
    const s = store(["outbox_unavailable"]);
    const release = s.holdSends();
    for (const n of [1, 2]) s.queue.push(op(n));
    await s.settle();
    s.queue.close();
    release();
    await s.settle();
    s.queue.push(op(3));
    await s.settle();
    expect(s.tries).toEqual([1]);
    expect(s.pauses).toEqual([]);
    expect(s.lost).toEqual([]);
    expect(s.queue.size).toBe(0);
  });

  it("keeps at most its limit while the store is out of reach, and says so for each op past it", async () => {
    const s = store();
    const release = s.holdSends();
    for (let n = 0; n < OpRetry.MAX_WAITING + 2; n += 1) s.queue.push(op(n));
    expect(s.queue.size).toBe(OpRetry.MAX_WAITING);
    expect(s.lost).toEqual([["unavailable", 1], ["unavailable", 1]]);
    release();
    await s.settle();
  });
});
