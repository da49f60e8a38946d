// Projects whose names may be the same: a pair is merged or kept apart at once on screen, with an undo; what was
// chosen is sent only once the notice goes without an undo, and a failure brings the pair back.
import { NetworkError } from "../../client/errors.ts";
import type { AppCore } from "../../core/app-core.ts";
import { removeAfterUndo } from "../../core/toasts.ts";
import { createStore, type Store } from "../../lib/store.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";

export interface DuplicatePair {
  key: string;
  reason: string;
  keep: { id: string; name: string; time_ms: number };
  merge: { id: string; name: string; time_ms: number };
}

export const duplicatesKey = () => [...queryKeys.projects(), "duplicates"] as const;

const REASONS: Record<string, string> = {
  letters: "Same letters",
  same_letters: "Same letters",
  sound: "Sounds the same",
  sounds: "Sounds the same",
  initials: "Initials",
  part: "One is part of the other",
  contains: "One is part of the other",
};

/** Why two names may be one project, and what merging does. */
export function pairReason(pair: DuplicatePair): string {
  return `${REASONS[pair.reason] ?? "Close names"}. Logs, rules and plans move under ${pair.keep.name}; Undo puts it back.`;
}

/** The line that offers the review: by how many names may be the same project. */
export function duplicatesLine(pairs: readonly DuplicatePair[]): string | null {
  if (pairs.length === 0) return null;
  if (pairs.length === 1) return "Two names may be the same project";
  const names = new Set(pairs.flatMap((pair) => [pair.keep.id.toLowerCase(), pair.merge.id.toLowerCase()]));
  return `${names.size} names may be the same project`;
}

const hiddenStores = new WeakMap<AppCore, Store<{ keys: ReadonlySet<string> }>>();

/** The pairs hidden on this screen for as long as the app runs. */
export function hiddenPairs(core: AppCore): Store<{ keys: ReadonlySet<string> }> {
  let store = hiddenStores.get(core);
  if (!store) hiddenStores.set(core, (store = createStore<{ keys: ReadonlySet<string> }>({ keys: new Set() })));
  return store;
}

const setHidden = (core: AppCore, key: string, hidden: boolean) => {
  const store = hiddenPairs(core);
  const keys = new Set(store.getState().keys);
  if (hidden) keys.add(key);
  else keys.delete(key);
  store.setState({ keys });
};

/** Merges the pair or keeps it apart; settles once the choice was sent, undone or refused. */
export async function answerPair(core: AppCore, pair: DuplicatePair, merge: boolean): Promise<void> {
  setHidden(core, pair.key, true);
  const text = merge ? `Merged ${pair.merge.name} into ${pair.keep.name}.` : `Kept ${pair.keep.name} and ${pair.merge.name} apart.`;
  await removeAfterUndo(core, { tone: "info", text }, {
    async send() {
      try {
        if (merge) await core.api.mergeProject(pair.merge.id, { into: pair.keep.id });
        else await core.api.dismissProjectDuplicate({ key: pair.key });
        for (const queryKey of [duplicatesKey(), queryKeys.projects(), ["insights", "week"]]) void core.queryClient.invalidateQueries({ queryKey });
      } catch (error) {
        setHidden(core, pair.key, false);
        core.toasts.push({
          tone: "danger",
          text: error instanceof NetworkError ? "You're offline. Try again when you're back." : "Couldn't merge them. Try again.",
          durationMs: TIMING.NOTICE_TOAST_MS,
        });
      }
    },
    undo: () => setHidden(core, pair.key, false),
  });
}
