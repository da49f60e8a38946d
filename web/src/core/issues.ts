// Edit issues: fields where another device changed a block first (clashes) and blocks deleted elsewhere while this
// page held a change for them (gone). The open block sheet shows them until the user picks or closes.
import type { Block } from "../client/schemas/timeline.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";

export interface Clash {
  key: string;
  blockId: string;
  field: string;
  /** The value the service kept. */
  kept: unknown;
  /** The value this device sent. */
  yours: unknown;
}

export interface Gone {
  key: string;
  blockId: string;
  block: Block;
  /** "quv" when the service itself removed the block. */
  by: "quv" | "person";
}

export interface IssuesState {
  clashes: Clash[];
  gone: Gone[];
}

export interface IssuesStore extends ReadableStore<IssuesState> {
  addClash(blockId: string, field: string, kept: unknown, yours: unknown): void;
  /** A gone block's clashes go with it. */
  addGone(block: Block, by: string | null): void;
  resolve(key: string): void;
  clear(): void;
}

export function createIssuesStore(): IssuesStore {
  const store = createStore<IssuesState>({ clashes: [], gone: [] });
  return {
    getState: store.getState,
    getInitialState: store.getInitialState,
    subscribe: store.subscribe,
    addClash(blockId, field, kept, yours) {
      const id = blockId.toLowerCase();
      const key = `${id}:${field}`;
      const { clashes } = store.getState();
      store.setState({ clashes: [...clashes.filter((clash) => clash.key !== key), { key, blockId: id, field, kept, yours }] });
    },
    addGone(block, by) {
      const id = block.id.toLowerCase();
      const key = `${id}:gone`;
      const { clashes, gone } = store.getState();
      store.setState({
        clashes: clashes.filter((clash) => clash.blockId !== id),
        gone: [...gone.filter((entry) => entry.key !== key), { key, blockId: id, block, by: by === "quv" ? "quv" : "person" }],
      });
    },
    resolve(key) {
      const { clashes, gone } = store.getState();
      store.setState({ clashes: clashes.filter((clash) => clash.key !== key), gone: gone.filter((entry) => entry.key !== key) });
    },
    clear: () => store.setState({ clashes: [], gone: [] }),
  };
}
