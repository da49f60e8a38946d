// What runs now, worked out from the day's blocks, the readings of logs just sent and the clock: the state, the
// timer with its countdown toward a block's target end, the time-up question, and the texts and changes of a
// countdown's answers. Nothing here touches the page; the hooks in now.ts feed it.
import type { Block } from "../client/schemas/timeline.ts";
import { COUNTDOWN } from "../client/constants.ts";
import type { Reading, ReadingActivity } from "../core/readings.ts";
import { isReadingBlock } from "../core/readings.ts";
import { clockDuration, clockTime, longDuration, timeRange } from "../lib/time.ts";
import { TIMING } from "../lib/timing.ts";

const MINUTE_MS = 60_000;
const HOUR_MS = 3_600_000;

export type NowState =
  | { kind: "running"; block: Block; since: number }
  | { kind: "logged"; activity: ReadingActivity; since: number; logId: string }
  | { kind: "idle"; last: Block | null; until: number | null };

const counts = (block: Block) => block.deleted_at === null && block.type !== "untracked" && block.type !== "away";

/**
 * Whether a block runs at t: a locked end still ahead, or an unlocked end at most the grace time behind. The service
 * moves an unlocked end on as long as the block runs, so an end that stopped moving means a stop only as far as the
 * rows are known to be current (`knownTo`, earlier than t while the page waits to take changes in).
 */
export function runsAt(block: Block, t: number, knownTo = t): boolean {
  const start = Date.parse(block.start_at);
  const end = Date.parse(block.end_at);
  if (start > t) return false;
  return block.locked_fields.includes("end_at") ? end > t : end >= Math.min(t, knownTo) - TIMING.RUNNING_GRACE_MS;
}

/** The state at t; a reading newer than the day's blocks can speak for the seconds before its block arrives. */
export function nowState(blocks: Iterable<Block>, readings: Iterable<Reading>, t: number, knownTo = t): NowState {
  const list = [...blocks].filter((block) => counts(block) && Date.parse(block.start_at) <= t);
  let running: Block | null = null;
  let last: Block | null = null;
  for (const block of list) {
    if (runsAt(block, t, knownTo)) {
      if (!running || Date.parse(block.start_at) > Date.parse(running.start_at)) running = block;
    } else if (!last || Date.parse(block.end_at) > Date.parse(last.end_at)) {
      last = block;
    }
  }
  let newest: Reading | null = null;
  for (const reading of readings) {
    if (t - reading.takenAt >= TIMING.LOGGED_NOW_MAX_MS) continue;
    if (!newest || reading.recordedAt > newest.recordedAt) newest = reading;
  }
  const runningStart = running ? Date.parse(running.start_at) : null;
  if (newest?.kind === "running") {
    const { since } = newest.activity;
    const byUser = running !== null && (running.origin === "voice" || running.origin === "manual") && runningStart! >= since;
    const own = list.find((block) => isReadingBlock(block, since)) ?? null;
    const settled = (newest.arrived || own !== null) && !(own !== null && runsAt(own, t, knownTo));
    if (!byUser && !settled) return { kind: "logged", activity: newest.activity, since, logId: newest.logId };
  } else if (newest?.kind === "stopped" && running?.origin === "voice" && runningStart! < newest.at) {
    return { kind: "idle", last: running, until: newest.at };
  }
  if (running) return { kind: "running", block: running, since: runningStart! };
  return { kind: "idle", last, until: last ? Date.parse(last.end_at) : null };
}

/**
 * The first instant after t at which what runs, its countdown or its time-up question changes by itself: a start, a
 * stop (a locked end, or an unlocked end once its grace time is over), a target and the moment it turns late, a
 * reading growing too old. Between two such instants only the clocks move.
 */
export function nextChangeAt(blocks: Iterable<Block>, readings: Iterable<Reading>, t: number, knownTo = t): number | null {
  let next: number | null = null;
  const consider = (instant: number) => {
    if (instant > t && (next === null || instant < next)) next = instant;
  };
  for (const block of blocks) {
    if (!counts(block)) continue;
    consider(Date.parse(block.start_at));
    const end = Date.parse(block.end_at);
    // An unlocked end still runs at exactly the end of its grace time; it stops the millisecond after (judged where
    // the rows are known to be current, which stays put while changes wait).
    if (block.locked_fields.includes("end_at")) consider(end);
    else if (knownTo >= t) consider(end + TIMING.RUNNING_GRACE_MS + 1);
    if (block.target_end_at) {
      const target = Date.parse(block.target_end_at);
      consider(target);
      consider(target + COUNTDOWN.LATE_MS);
    }
  }
  for (const reading of readings) {
    consider(reading.takenAt + TIMING.LOGGED_NOW_MAX_MS);
    if (reading.kind === "running" && reading.activity.until !== null) consider(reading.activity.until);
  }
  return next;
}

export type TimerKind = "up" | "left" | "over" | "so_far";

export interface Timer {
  kind: TimerKind;
  bar: string;
  spoken: string;
  countdown: boolean;
  /** The time left or over, while a countdown runs. */
  big: string | null;
  unit: "left" | "over" | null;
  isOver: boolean;
}

/** "4:05" under an hour, else "1:04:05". */
export function countdownClock(ms: number): string {
  if (ms >= HOUR_MS) return clockDuration(ms);
  const seconds = Math.max(0, Math.floor(ms / 1_000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

/** The timer for what runs since `since`, toward `target` when there is one. */
export function timerOf(since: number, target: number | null, now: number, shows: "left" | "so_far"): Timer {
  const elapsed = Math.max(0, now - since);
  if (target === null) {
    return { kind: "up", bar: clockDuration(elapsed), spoken: `${longDuration(elapsed)} so far`, countdown: false, big: null, unit: null, isOver: false };
  }
  const isOver = now >= target;
  // Time left is counted in whole seconds rounded up, so the clock reads 0:00 only at the target itself.
  const left = Math.ceil((target - now) / 1_000) * 1_000;
  const over = now - target;
  const big = isOver ? countdownClock(over) : countdownClock(left);
  const unit = isOver ? "over" : "left";
  if (shows === "so_far") {
    return { kind: "so_far", bar: `${countdownClock(elapsed)} so far`, spoken: `${longDuration(elapsed)} so far`, countdown: true, big, unit, isOver };
  }
  return isOver
    ? { kind: "over", bar: `+${big} over`, spoken: `${longDuration(over)} over`, countdown: true, big, unit, isOver }
    : { kind: "left", bar: `${big} left`, spoken: `${longDuration(left)} left`, countdown: true, big, unit, isOver };
}

export interface TimeUpQuestion {
  key: string;
  blockId: string;
  since: number;
  target: number;
  spanMs: number;
  late: boolean;
}

export const countdownKey = (blockId: string, target: number) => `${blockId.toLowerCase()}|${target}`;

/**
 * The question a passed target asks. It is late when nobody saw it within five minutes of the target (the page or
 * the notification) and five minutes have gone by: answering "done" then ends the block at the target.
 */
export function timeUpOf(block: Block, since: number, target: number, now: number, firstSeen: number | undefined): TimeUpQuestion | null {
  if (now < target) return null;
  const seenInTime = firstSeen !== undefined && firstSeen - target < COUNTDOWN.LATE_MS;
  return {
    key: countdownKey(block.id, target),
    blockId: block.id,
    since,
    target,
    spanMs: target - since,
    late: !seenInTime && now - target >= COUNTDOWN.LATE_MS,
  };
}

/** "25 min", "1 h 30 min", "1 hour", "2 hours". */
export function spanText(ms: number): string {
  const minutes = Math.max(0, Math.round(ms / MINUTE_MS));
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  if (minutes % 60 !== 0) return `${hours} h ${minutes % 60} min`;
  return hours === 1 ? "1 hour" : `${hours} hours`;
}

export interface CountdownTexts {
  title: string;
  body: string;
  lateTitle: string;
  lateBody: string;
}

export function countdownTexts(title: string, since: number, target: number, zone: string): CountdownTexts {
  const span = spanText(target - since);
  const end = clockTime(target, zone);
  return {
    title: `${span} on ${title} is up`,
    body: `${timeRange(clockTime(since, zone), end)}, as you said.`,
    lateTitle: `Your ${span} on ${title} ended at ${end}`,
    lateBody: `Done ends it at ${end}.`,
  };
}

export interface CountdownPayload extends CountdownTexts {
  key: string;
  blockId: string;
  since: number;
  target: number;
  shows: "left" | "so_far";
  done: "Done";
  more: "15 more";
  keepGoing: "Keep going";
}

export function countdownPayload(block: Block, title: string, since: number, target: number, shows: "left" | "so_far", zone: string): CountdownPayload {
  return {
    key: countdownKey(block.id, target),
    blockId: block.id,
    since,
    target,
    shows,
    ...countdownTexts(title, since, target, zone),
    done: "Done",
    more: "15 more",
    keepGoing: "Keep going",
  };
}

export type CountdownAnswerKind = "done" | "more" | "keep";

const minuteOf = (ms: number) => Math.floor(ms / MINUTE_MS) * MINUTE_MS;

/** The end a stop gives a block: this minute, but at least a minute after its start, on a whole minute as the
 * service takes block times. */
export function stopAt(block: Pick<Block, "start_at">, now: number): number {
  return Math.max(minuteOf(now), Math.ceil((Date.parse(block.start_at) + MINUTE_MS) / MINUTE_MS) * MINUTE_MS);
}

export interface CountdownChange {
  changes: { end_at: string } | { target_end_at: string | null };
  text: string;
  undoable: boolean;
}

/** What an answer changes on the block, and what the page says about it. */
export function countdownChange(answer: CountdownAnswerKind, question: TimeUpQuestion, block: Block, title: string, now: number, zone: string): CountdownChange {
  if (answer === "done") {
    const end = Math.max(question.late ? question.target : minuteOf(now), Date.parse(block.start_at) + MINUTE_MS);
    return { changes: { end_at: new Date(end).toISOString() }, text: `${title} ended at ${clockTime(end, zone)}.`, undoable: false };
  }
  if (answer === "more") {
    const target = minuteOf(now) + COUNTDOWN.MORE_MS;
    return { changes: { target_end_at: new Date(target).toISOString() }, text: `15 more, till ${clockTime(target, zone)}.`, undoable: true };
  }
  return { changes: { target_end_at: null }, text: `Still on ${title}, counting up.`, undoable: true };
}
