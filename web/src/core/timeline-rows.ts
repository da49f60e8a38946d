// The timeline rows store: every block, activity layer, plan item and moment the page has seen, by lower-case id.
// Rows from the service replace a kept row only when their change sequence is later, so a late answer never undoes
// a newer one; local rows (an edit shown before its answer) replace whatever is there.
import { compareCursors } from "../client/cursor.ts";
import type { Block, Layer, Moment, PlanItem } from "../client/schemas/timeline.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";

export interface TimelineRows {
  blocks: ReadonlyMap<string, Block>;
  layers: ReadonlyMap<string, Layer>;
  plans: ReadonlyMap<string, PlanItem>;
  moments: ReadonlyMap<string, Moment>;
}

export interface TimelineState {
  rows: TimelineRows;
}

/** Rows as the service sends them (a timeline or changes answer, or any part of one). */
export interface IncomingRows {
  blocks?: readonly Block[];
  layers?: readonly Layer[];
  plan_items?: readonly PlanItem[];
  moments?: readonly Moment[];
}

export interface TimelineStore extends ReadableStore<TimelineState> {
  merge(rows: IncomingRows): void;
  force(blocks: readonly Block[]): void;
  forcePlans(items: readonly PlanItem[]): void;
  forceLayers(layers: readonly Layer[]): void;
  forceMoments(moments: readonly Moment[]): void;
  /** Forgets rows of any kind by id. */
  drop(ids: readonly string[]): void;
  reset(): void;
}

type Row = { id: string; change_seq: string };

const emptyRows = (): TimelineRows => ({ blocks: new Map(), layers: new Map(), plans: new Map(), moments: new Map() });

/** Whether an incoming row takes the place of the kept one: only with a later change sequence. */
export function isNewer(incoming: Row, kept: Row | undefined): boolean {
  return kept === undefined || compareCursors(incoming.change_seq, kept.change_seq) > 0;
}

/** A block from the service keeps the call data of the kept block when it comes without any. */
function withCall(incoming: Block, kept: Block | undefined): Block {
  if (incoming.call != null || kept?.call == null) return incoming;
  return { ...incoming, call: kept.call };
}

function mergeInto<T extends Row>(kept: ReadonlyMap<string, T>, incoming: readonly T[] | undefined, adjust?: (row: T, kept: T | undefined) => T) {
  if (!incoming?.length) return kept;
  let next: Map<string, T> | null = null;
  for (const row of incoming) {
    const key = row.id.toLowerCase();
    const current = (next ?? kept).get(key);
    if (!isNewer(row, current)) continue;
    next ??= new Map(kept);
    next.set(key, adjust ? adjust(row, current) : row);
  }
  return next ?? kept;
}

function forceInto<T extends Row>(kept: ReadonlyMap<string, T>, incoming: readonly T[]) {
  if (incoming.length === 0) return kept;
  const next = new Map(kept);
  for (const row of incoming) next.set(row.id.toLowerCase(), row);
  return next;
}

export function createTimelineStore(): TimelineStore {
  const store = createStore<TimelineState>({ rows: emptyRows() });
  const update = (change: (rows: TimelineRows) => TimelineRows) => {
    const rows = store.getState().rows;
    const next = change(rows);
    const same = (Object.keys(rows) as (keyof TimelineRows)[]).every((kind) => rows[kind] === next[kind]);
    if (!same) store.setState({ rows: next });
  };
  return {
    getState: store.getState,
    getInitialState: store.getInitialState,
    subscribe: store.subscribe,
    merge: (incoming) =>
      update((rows) => ({
        blocks: mergeInto(rows.blocks, incoming.blocks, withCall),
        layers: mergeInto(rows.layers, incoming.layers),
        plans: mergeInto(rows.plans, incoming.plan_items),
        moments: mergeInto(rows.moments, incoming.moments),
      })),
    force: (blocks) => update((rows) => ({ ...rows, blocks: forceInto(rows.blocks, blocks) })),
    forcePlans: (items) => update((rows) => ({ ...rows, plans: forceInto(rows.plans, items) })),
    forceLayers: (layers) => update((rows) => ({ ...rows, layers: forceInto(rows.layers, layers) })),
    forceMoments: (moments) => update((rows) => ({ ...rows, moments: forceInto(rows.moments, moments) })),
    drop: (ids) =>
      update((rows) => {
        const gone = new Set(ids.map((id) => id.toLowerCase()));
        const without = <T,>(map: ReadonlyMap<string, T>) =>
          [...map.keys()].some((key) => gone.has(key)) ? new Map([...map].filter(([key]) => !gone.has(key))) : map;
        return { blocks: without(rows.blocks), layers: without(rows.layers), plans: without(rows.plans), moments: without(rows.moments) };
      }),
    reset: () => store.setState({ rows: emptyRows() }),
  };
}
