// The ask-once question: a private count (alcohol, nicotine) is switched on only after the user said yes once. One
// question at a time for the whole page; the shell, the quick-log window and the tray popup show it as a dialog.
import type { Switches } from "../client/schemas/account.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";

export type AskedCount = "alcohol" | "nicotine";

export const askedCounts: Record<AskedCount, { name: string; description: string }> = {
  alcohol: { name: "Alcohol", description: "Pegs, beer, wine" },
  nicotine: { name: "Nicotine", description: "Cigarettes, bidis, vapes, gutka" },
};

/** The text of the question about a count. */
export function askText(count: AskedCount): { title: string; text: string } {
  const { name, description } = askedCounts[count];
  const measure = count === "alcohol" ? ", as standard drinks" : "";
  return {
    title: `Turn on ${name}?`,
    text: `${description}. QUV counts what you tap, say or scan${measure}. Private to you: never on the lock screen, never shared.`,
  };
}

/** The counts that need the user's word before they are on. */
export function countsToAsk(switches: Pick<Switches, "count" | "count_asked">): AskedCount[] {
  const asked = switches.count_asked ?? { alcohol: false, nicotine: false };
  const counts: AskedCount[] = [];
  if (switches.count.alcohol && !asked.alcohol) counts.push("alcohol");
  if ((switches.count.smoke || switches.count.chew) && !asked.nicotine) counts.push("nicotine");
  return counts;
}

interface Pending {
  count: AskedCount;
  go: () => void;
  stop: () => void;
}

export interface AskOnceState {
  pending: AskedCount | null;
}

export interface AskOnce extends ReadableStore<AskOnceState> {
  /** Asks about one count; a question still waiting is answered no. */
  ask(count: AskedCount, go: () => void, stop: () => void): void;
  /** Asks about each count in turn, each yes leading to the next; go runs after the last yes. */
  askAll(counts: readonly AskedCount[], go: () => void, stop: () => void): void;
  answer(yes: boolean): void;
}

export function createAskOnce(): AskOnce {
  const store = createStore<AskOnceState>({ pending: null });
  let pending: Pending | null = null;
  const ask = (count: AskedCount, go: () => void, stop: () => void) => {
    const earlier = pending;
    pending = { count, go, stop };
    store.setState({ pending: count });
    earlier?.stop();
  };
  const askAll = (counts: readonly AskedCount[], go: () => void, stop: () => void) => {
    const [first, ...rest] = counts;
    if (first === undefined) return go();
    ask(first, () => askAll(rest, go, stop), stop);
  };
  return {
    getState: store.getState,
    getInitialState: store.getInitialState,
    subscribe: store.subscribe,
    ask,
    askAll,
    answer(yes) {
      const current = pending;
      pending = null;
      store.setState({ pending: null });
      if (!current) return;
      if (yes) current.go();
      else current.stop();
    },
  };
}
