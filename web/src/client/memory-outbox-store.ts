// The desktop's outbox store, apart from the outbox that sends what it holds: the core counts what waits in it from
// the start, while the outbox's code loads only when something is first queued or sent.
import type { OutboxEntry, OutboxStore } from "./outbox.ts";

const lower = (value: string) => value.toLowerCase();

/** The desktop's outbox store: entries live as long as the page; a second put of a kind and id is ignored. */
export function createMemoryOutboxStore(): OutboxStore {
  const entries: OutboxEntry[] = [];
  return {
    async put(entry) {
      if (entries.some((kept) => kept.kind === entry.kind && lower(kept.id) === lower(entry.id))) return;
      entries.push(entry);
    },
    async list(kind, n) {
      return entries.filter((entry) => entry.kind === kind).slice(0, n) as never;
    },
    async remove(kind, ids) {
      const gone = new Set(ids.map(lower));
      for (let index = entries.length - 1; index >= 0; index -= 1) {
        if (entries[index]!.kind === kind && gone.has(lower(entries[index]!.id))) entries.splice(index, 1);
      }
    },
  };
}
