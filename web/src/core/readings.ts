// Readings of logs just made: between a log being understood and its block arriving, what the user said is already
// what runs now. A reading lives five minutes at most, and gives way as soon as its block is there.
import type { Block } from "../client/schemas/timeline.ts";
import type { VoiceLog } from "../client/schemas/logs.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";
import { TIMING } from "../lib/timing.ts";

const MINUTE_MS = 60_000;

export interface ReadingActivity {
  type: string;
  activity: string;
  project: string | null;
  area: string | null;
  since: number;
  until: number | null;
}

export type Reading =
  | { kind: "running"; logId: string; recordedAt: number; takenAt: number; arrived: boolean; activity: ReadingActivity }
  | { kind: "stopped"; logId: string; recordedAt: number; takenAt: number; at: number };

export interface ReadingsState {
  /** By lower-case log id. */
  readings: ReadonlyMap<string, Reading>;
}

export interface ReadingsStore extends ReadableStore<ReadingsState> {
  take(log: VoiceLog, now: number): void;
  drop(logId: string): void;
  /** Marks the running readings whose block has arrived, and drops the readings older than the newest of them. */
  settle(blocks: Iterable<Block>): void;
  reset(): void;
}

const toMinute = (ms: number) => Math.round(ms / MINUTE_MS) * MINUTE_MS;

/** The reading a log gives, or null. */
export function readingOf(log: VoiceLog, now: number): Reading | null {
  const parse = log.parse;
  const recordedAt = Date.parse(log.recorded_at);
  if (log.status !== "applied" || !parse || now - recordedAt >= TIMING.LOGGED_NOW_MAX_MS) return null;
  const recordedMinute = toMinute(recordedAt);
  const base = { logId: log.id.toLowerCase(), recordedAt, takenAt: now };
  if (parse.action === "start" || parse.action === "switch") {
    const since = toMinute(parse.start ? Date.parse(parse.start) : recordedAt);
    const until = parse.end ? toMinute(Date.parse(parse.end)) : null;
    if (since > recordedMinute || (until !== null && until <= recordedMinute)) return null;
    const chosen = log.choice === null ? null : parse.alternatives[log.choice];
    const activity: ReadingActivity = {
      type: parse.type ?? "focus",
      activity: chosen ? chosen.activity : parse.activity,
      project: chosen ? chosen.project : parse.project,
      area: chosen ? null : parse.areas.main,
      since,
      until,
    };
    return { kind: "running", ...base, arrived: false, activity };
  }
  if (parse.action === "stop" || parse.action === "stop_all") {
    const at = toMinute(Date.parse(parse.end ?? parse.start ?? log.recorded_at));
    return at > recordedMinute ? null : { kind: "stopped", ...base, at };
  }
  return null;
}

/** Whether a block is the one a running reading announced: a voice block starting exactly at its since. */
export function isReadingBlock(block: Block, since: number): boolean {
  return block.origin === "voice" && block.deleted_at === null && Date.parse(block.start_at) === since;
}

export function createReadingsStore(): ReadingsStore {
  const store = createStore<ReadingsState>({ readings: new Map() });
  const set = (readings: Map<string, Reading>) => store.setState({ readings });
  return {
    getState: store.getState,
    getInitialState: store.getInitialState,
    subscribe: store.subscribe,
    take(log, now) {
      const next = new Map(
        [...store.getState().readings].filter(([, reading]) => now - reading.takenAt < TIMING.LOGGED_NOW_MAX_MS),
      );
      const key = log.id.toLowerCase();
      const earlier = next.get(key);
      next.delete(key);
      const reading = readingOf(log, now);
      if (reading) {
        if (earlier) {
          reading.takenAt = earlier.takenAt;
          if (reading.kind === "running" && earlier.kind === "running" && earlier.activity.since === reading.activity.since) {
            reading.arrived = earlier.arrived;
          }
        }
        next.set(key, reading);
      }
      set(next);
    },
    drop(logId) {
      const key = logId.toLowerCase();
      if (!store.getState().readings.has(key)) return;
      const next = new Map(store.getState().readings);
      next.delete(key);
      set(next);
    },
    settle(blocks) {
      const list = [...blocks];
      const current = store.getState().readings;
      let newest: number | null = null;
      const next = new Map(current);
      let changed = false;
      for (const [key, reading] of current) {
        if (reading.kind !== "running" || reading.arrived) continue;
        if (!list.some((block) => isReadingBlock(block, reading.activity.since))) continue;
        next.set(key, { ...reading, arrived: true });
        changed = true;
        newest = Math.max(newest ?? -Infinity, reading.recordedAt);
      }
      if (newest !== null) {
        for (const [key, reading] of next) {
          if (reading.recordedAt < newest) next.delete(key);
        }
      }
      if (changed) set(next);
    },
    reset: () => set(new Map()),
  };
}

/** Whether some running reading still waits for its block: then the core settles readings on every rows change. */
export function awaitsBlock(state: ReadingsState): boolean {
  return [...state.readings.values()].some((reading) => reading.kind === "running" && !reading.arrived);
}
