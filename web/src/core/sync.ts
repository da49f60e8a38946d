// The sync store: how many logs and edits wait to be sent and whether the live feed is down, and the one status
// line made from them. The desktop has no log outbox and no socket feed: its queued logs are the voice logs kept in
// memory after a failed upload.
import type { OutboxEntry, OutboxKind, OutboxStore } from "../client/outbox.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";
import { TIMING } from "../lib/timing.ts";
import type { Timers } from "./timers.ts";

export interface SyncState {
  /** The live feed's state, or null. */
  live: string | null;
  down: boolean;
  queuedLogs: number;
  queuedEdits: number;
}

export interface SyncStore extends ReadableStore<SyncState> {
  /** Counts the queues again (serialised: a request during a count runs one more count after it). */
  recount(): Promise<void>;
  /** A socket feed's state: anything but null, "idle" and "live" turns `down` on after the grace time. */
  setLive(state: string | null): void;
  /** Voice logs kept in memory after a failed upload (the desktop's stand-in for a log outbox); counted as queued logs. */
  setKeptLogs(count: number): void;
  /** Wraps a store so that every put or remove of logs or edits asks for a recount. */
  watch(store: OutboxStore): OutboxStore;
  dispose(): void;
}

const counted: ReadonlySet<OutboxKind> = new Set(["voice", "typed", "edit"]);

export interface SyncSources {
  /** The log outbox's store, where the platform has one. */
  logs: OutboxStore | null;
  /** Where queued edits are kept. */
  edits: OutboxStore;
  timers: Timers;
}

export function createSyncStore({ logs, edits, timers }: SyncSources): SyncStore {
  const store = createStore<SyncState>({ live: null, down: false, queuedLogs: 0, queuedEdits: 0 });
  let counting: Promise<void> | null = null;
  let again = false;
  let grace: unknown = null;
  let disposed = false;
  let kept = 0;

  const count = async () => {
    const cap = TIMING.QUEUED_LOGS_MAX;
    const [voice, typed, queued] = await Promise.all([
      logs ? logs.list("voice", cap) : [],
      logs ? logs.list("typed", cap) : [],
      edits.list("edit", cap),
    ]);
    const queuedLogs = Math.min(voice.length + typed.length + kept, cap);
    const state = store.getState();
    if (state.queuedLogs !== queuedLogs || state.queuedEdits !== queued.length) {
      store.setState({ queuedLogs, queuedEdits: queued.length });
    }
  };

  const recount = (): Promise<void> => {
    if (counting) {
      again = true;
      return counting;
    }
    counting = (async () => {
      try {
        do {
          again = false;
          await count().catch(() => {});
        } while (again && !disposed);
      } finally {
        counting = null;
      }
    })();
    return counting;
  };

  const stopGrace = () => {
    if (grace !== null) timers.clearTimeout(grace);
    grace = null;
  };

  return {
    getState: store.getState,
    getInitialState: store.getInitialState,
    subscribe: store.subscribe,
    recount,
    setLive(live) {
      if (live === null || live === "idle" || live === "live") {
        stopGrace();
        store.setState({ live, down: false });
        return;
      }
      store.setState({ live });
      if (grace === null && !store.getState().down) {
        grace = timers.setTimeout(() => {
          grace = null;
          store.setState({ down: true });
        }, TIMING.LIVE_DOWN_GRACE_MS);
      }
    },
    setKeptLogs(count) {
      if (count === kept) return;
      kept = count;
      void recount();
    },
    watch(inner) {
      const changed = (kind: OutboxKind) => {
        if (counted.has(kind)) void recount();
      };
      return {
        put: async (entry: OutboxEntry) => {
          await inner.put(entry);
          changed(entry.kind);
        },
        list: (kind, n) => inner.list(kind, n),
        remove: async (kind, ids) => {
          await inner.remove(kind, ids);
          changed(kind);
        },
      };
    },
    dispose() {
      disposed = true;
      stopGrace();
    },
  };
}

export interface SyncLine {
  tone: "down" | "queued";
  text: string;
}

const logCount = (n: number) => (n >= TIMING.QUEUED_LOGS_MAX ? `${TIMING.QUEUED_LOGS_MAX}+` : String(n));
const logsWaiting = (n: number) => (n === 1 ? "1 log waiting to send." : `${logCount(n)} logs waiting to send.`);
const changesWaiting = (n: number) => (n === 1 ? "1 change waiting" : `${n} changes waiting`);

/** The status line of the sync store, or null when there is nothing to say. */
export function syncStatusLine({ down, queuedLogs, queuedEdits }: SyncState): SyncLine | null {
  const edits = queuedEdits > 0 ? ` · ${changesWaiting(queuedEdits)}` : "";
  if (down) {
    const text = queuedLogs > 0 ? `Reconnecting… ${logsWaiting(queuedLogs)}` : "Reconnecting… Today may be a little behind.";
    return { tone: "down", text: text + edits };
  }
  if (queuedLogs > 0) return { tone: "queued", text: logsWaiting(queuedLogs) + edits };
  if (queuedEdits > 0) return { tone: "queued", text: changesWaiting(queuedEdits) };
  return null;
}
