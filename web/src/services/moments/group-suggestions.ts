// The service's suggestions of people who meet most weeks, less those answered here (what answering one does is in
// ./suggestion-actions.ts, loaded with the first answer). Hidden suggestions stay hidden for the life of the core.
import { useQuery } from "@tanstack/react-query";
import { useAppCore } from "../../core/context.tsx";
import { nameList } from "../../lib/labels.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { createStore, useStore, type Store } from "../../lib/store.ts";

export interface GroupSuggestion {
  key: string;
  person_ids: string[];
  weeks: number;
  of: number;
  title: string;
  name: string;
}

export const SUGGESTION_TEXT = {
  title: (names: string) => `${names} meet most weeks. Call them a group?`,
  yes: (name: string) => `Call them ${name}`,
  no: "No, thanks",
  made: (name: string, members: string) => `${name}: ${members}. Only you see it.`,
  unmade: (name: string) => `${name} removed. QUV won’t suggest them again.`,
  dismissed: "QUV won’t suggest them again.",
} as const;

const hiddenKeys = new WeakMap<object, Store<{ keys: ReadonlySet<string> }>>();
function hiddenOf(core: object) {
  let store = hiddenKeys.get(core);
  if (!store) {
    store = createStore<{ keys: ReadonlySet<string> }>({ keys: new Set() });
    hiddenKeys.set(core, store);
  }
  return store;
}

/** Hides a suggestion on every screen (or shows it again), while its answer is on its way or after. */
export function hideSuggestion(core: object, key: string, hidden: boolean) {
  const store = hiddenOf(core);
  const keys = new Set(store.getState().keys);
  if (hidden) keys.add(key);
  else keys.delete(key);
  store.setState({ keys });
}

/**
 * The suggestions the service makes, less the ones answered here: the one way to read them, so a suggestion said no
 * to stays away on every screen while its dismissal waits on the undo.
 */
export function useVisibleSuggestions(): GroupSuggestion[] {
  const core = useAppCore();
  const hidden = useStore(hiddenOf(core), (state) => state.keys);
  const suggestions = useQuery({ queryKey: queryKeys.groupSuggestions(), queryFn: async () => (await core.api.groupSuggestions()).suggestions });
  return (suggestions.data ?? []).filter((suggestion) => !hidden.has(suggestion.key));
}

/** "Asha, Ravi and Meera": the people by first name, or null when one of them is not known. */
export function suggestionNames(suggestion: GroupSuggestion, personName: (id: string) => string | undefined): string | null {
  const names = suggestion.person_ids.map((id) => personName(id)?.trim().split(/\s+/)[0]);
  return names.every((name): name is string => Boolean(name)) && names.length > 0 ? nameList(names) : null;
}
