// How far a change of the timeline reaches, told once the changes feed has taken it in. The service moves the end of
// what runs every minute and says so like any other change; such a change reaches only the figures of the time the
// end moved through, so the caches keyed by other things (meetings, the calendar ahead) are left as they are. A page
// that cannot be seen takes changes in when it is shown again, all at once: until then it asks nothing.
import type { ChangesFeed } from "../client/changes-feed.ts";
import { compareCursors } from "../client/cursor.ts";
import type { Block, ChangesAnswer } from "../client/schemas/timeline.ts";
import { joinSpans, type Span } from "../lib/spans.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";
import { TIMING } from "../lib/timing.ts";
import { followVisibility, pageVisible } from "../lib/visibility.ts";
import { isNewer, type TimelineRows, type TimelineStore } from "./timeline-rows.ts";

export interface TimelineChange {
  /** Only running blocks' ends moved on: nothing but the figures of `spans` can have changed. */
  runningEnd: boolean;
  /** What it reaches, both instants inside: a change that ends on a day's first instant reaches into that day. */
  spans: readonly Span[];
}

/** What the pulls of one change brought: the stretches running ends moved through, and whether anything else came. */
interface Brought {
  moved: Span[];
  other: boolean;
}

/** The fields a block's record changes as its end moves on and nothing else about it does. */
const MOVING_ON = new Set(["end_at", "version", "change_seq", "updated_at"]);

const runs = (block: Block, now: number) =>
  block.deleted_at === null && !block.locked_fields.includes("end_at") && Date.parse(block.end_at) >= now - TIMING.RUNNING_GRACE_MS;

/** Whether the incoming record of a running block only carries its end on (a record without call data keeps the kept one's). */
function onlyEndMovedOn(kept: Block, incoming: Block): boolean {
  if (Date.parse(incoming.end_at) <= Date.parse(kept.end_at)) return false;
  const fields = new Set([...Object.keys(kept), ...Object.keys(incoming)]);
  const same = (field: string) =>
    JSON.stringify((kept as Record<string, unknown>)[field]) === JSON.stringify((incoming as Record<string, unknown>)[field]);
  return [...fields].every((field) => MOVING_ON.has(field) || (field === "call" && incoming.call == null) || same(field));
}

/** What a page of the changes feed brings to the rows kept so far, at `now`. */
export function broughtBy(rows: TimelineRows, answer: ChangesAnswer, now: number): Brought {
  const moved: Span[] = [];
  let other = false;
  for (const block of answer.blocks) {
    const kept = rows.blocks.get(block.id.toLowerCase());
    // A record the rows already hold (an edit of this page, a pull of another cause) says nothing of what changed.
    if (kept && isNewer(block, kept) && runs(kept, now) && onlyEndMovedOn(kept, block)) moved.push({ from: Date.parse(kept.end_at), to: Date.parse(block.end_at) });
    else other = true;
  }
  const records = [answer.layers, answer.plan_items, answer.moments, answer.captures, answer.captured_meetings];
  if (records.some((list) => list.length > 0) || Object.keys(answer.meds).length > 0 || Object.keys(answer.body).length > 0) other = true;
  return { moved, other };
}

/** Whether the page can be seen, and its changes of that. */
export interface PageVisibility {
  visible(): boolean;
  follow(changed: () => void): () => void;
}

const documentVisibility: PageVisibility = { visible: pageVisible, follow: followVisibility };

export interface TimelineChanges {
  /**
   * Since when changes wait for the page to be shown (null while none waits): the rows are known to be current up to
   * then only, so an end that stopped moving since says nothing of what runs.
   */
  waiting: ReadableStore<{ since: number | null }>;
  /** Takes a page of the changes feed into the rows, noting what it brought. */
  apply(answer: ChangesAnswer): void;
  /** A "timeline_changed" of the live feed: pulled and told now, or once the page is shown. */
  changed(message: { from: string; to: string; cursor: string }): void;
  /** Calls the listener with every change told; answers the function that unregisters it. */
  onChange(listener: (change: TimelineChange) => void): () => void;
  /** While held, a hidden page still pulls the changes (what it hands the desktop follows what runs); it tells them when shown. */
  follow(): () => void;
  /** Forgets what waits (sign-out). */
  reset(): void;
  dispose(): void;
}

export function createTimelineChanges(options: {
  timeline: TimelineStore;
  changes: Pick<ChangesFeed, "pull" | "cursor">;
  now: () => number;
  page?: PageVisibility;
}): TimelineChanges {
  const { timeline, changes, now } = options;
  const page = options.page ?? documentVisibility;
  const listeners = new Set<(change: TimelineChange) => void>();
  let brought: Brought = { moved: [], other: false };
  // Messages not pulled yet: the furthest cursor they name and the spans they say changed.
  let held: { cursor: string; spans: Span[] } | null = null;
  let untold: TimelineChange | null = null;
  let followers = 0;
  let taking = false;
  const waiting = createStore<{ since: number | null }>({ since: null });

  const tell = () => {
    if (!untold || !page.visible()) return;
    const change = untold;
    untold = null;
    for (const listener of [...listeners]) listener(change);
  };

  const keep = (change: TimelineChange) => {
    untold = untold ? { runningEnd: untold.runningEnd && change.runningEnd, spans: joinSpans([...untold.spans, ...change.spans]) } : change;
  };

  const pulling = () => followers > 0 || page.visible();
  // Read through a call: messages that come during the awaits below set it again.
  const stillHeld = () => held;

  // One pull at a time: messages that come meanwhile wait for it, and join it when it brought their changes.
  const take = async () => {
    if (taking) return;
    taking = true;
    try {
      while (held && pulling()) {
        const batch = held;
        held = null;
        brought = { moved: [], other: false };
        let pulled = true;
        try {
          if (compareCursors(batch.cursor, await changes.cursor()) > 0) await changes.pull();
          const joining = stillHeld();
          if (joining && compareCursors(joining.cursor, await changes.cursor()) <= 0) {
            batch.spans = joinSpans([...batch.spans, ...joining.spans]);
            held = null;
          }
        } catch {
          // told all the same, by the spans the messages name; the next message pulls again
          pulled = false;
        }
        const onlyEnds = pulled && !brought.other && brought.moved.length > 0;
        keep(onlyEnds ? { runningEnd: true, spans: joinSpans(brought.moved) } : { runningEnd: false, spans: batch.spans });
        if (!held) waiting.setState({ since: null });
        tell();
      }
    } finally {
      taking = false;
    }
  };

  // Shown again: what waits is pulled first, so that everything is told at once.
  const stopFollowing = page.follow(() => {
    if (!page.visible()) return;
    if (held) void take();
    else tell();
  });

  return {
    waiting,
    apply(answer) {
      // Rows that waited are judged where they were last known current: what ran then and moved on since still ran.
      const found = broughtBy(timeline.getState().rows, answer, waiting.getState().since ?? now());
      brought.moved.push(...found.moved);
      brought.other ||= found.other;
      timeline.merge(answer);
    },
    changed(message) {
      const span = { from: Date.parse(message.from), to: Date.parse(message.to) };
      held = {
        cursor: held && compareCursors(held.cursor, message.cursor) > 0 ? held.cursor : message.cursor,
        spans: joinSpans([...(held?.spans ?? []), span]),
      };
      if (!pulling() && waiting.getState().since === null) waiting.setState({ since: now() });
      void take();
    },
    onChange(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    follow() {
      followers += 1;
      void take();
      let released = false;
      return () => {
        if (released) return;
        released = true;
        followers -= 1;
      };
    },
    reset() {
      held = null;
      untold = null;
      waiting.setState({ since: null });
    },
    dispose() {
      stopFollowing();
      held = null;
      untold = null;
      listeners.clear();
    },
  };
}
