// The service's suggestions of people who meet most weeks, and what answering one does: accepting makes the group
// at once (undo deletes it again), saying no hides the suggestion and sends the dismissal only once its undo toast
// has gone unused. Hidden suggestions stay hidden for the life of the core.
import { useQuery } from "@tanstack/react-query";
import type { Group } from "../../client/schemas/catalogue.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { nameList } from "../../lib/labels.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { createStore, useStore, type Store } from "../../lib/store.ts";
import { TIMING } from "../../lib/timing.ts";
import { momentFailureText, PAGES_KEY } from "./moment-actions.ts";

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

function hide(core: object, key: string, hidden: boolean) {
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

export interface SuggestionOptions {
  /** Words the toast for the caller (a card that was the last one adds that the day is up to date). */
  said?: (text: string) => string;
  onUndo?: () => void;
}

export interface SuggestionActions {
  accept(suggestion: GroupSuggestion, name: string, members: string, options?: SuggestionOptions): Promise<boolean>;
  dismiss(suggestion: GroupSuggestion, options?: SuggestionOptions): void;
}

type SuggestionCore = Pick<AppCore, "api" | "queryClient" | "toasts" | "deferred">;

export function suggestionActions(core: SuggestionCore): SuggestionActions {
  const client = core.queryClient;
  const refresh = (...keys: readonly (readonly unknown[])[]) => {
    for (const key of keys) void client.invalidateQueries({ queryKey: [...key] });
  };
  const danger = (error: unknown) => core.toasts.push({ tone: "danger", text: momentFailureText(error), durationMs: TIMING.NOTICE_TOAST_MS });
  const putGroups = (change: (list: Group[]) => Group[]) => {
    const list = client.getQueryData<Group[]>(queryKeys.groups());
    if (list) client.setQueryData(queryKeys.groups(), change(list));
  };
  const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

  return {
    async accept(suggestion, name, members, options = {}) {
      let group: Group;
      try {
        group = (await core.api.createGroup({ name: name.trim(), person_ids: suggestion.person_ids, suggestion_key: suggestion.key })).group;
      } catch (error) {
        danger(error);
        return false;
      }
      putGroups((list) => [...list.filter((entry) => !same(entry.id, group.id)), group]);
      hide(core, suggestion.key, true);
      refresh(queryKeys.groupSuggestions(), PAGES_KEY);
      const undo = async () => {
        putGroups((list) => list.filter((entry) => !same(entry.id, group.id)));
        try {
          await core.api.deleteGroup(group.id);
        } catch (error) {
          putGroups((list) => [...list, group]);
          danger(error);
          return;
        }
        refresh(queryKeys.groups(), PAGES_KEY);
        options.onUndo?.();
        core.toasts.push({ tone: "info", text: SUGGESTION_TEXT.unmade(group.name), durationMs: TIMING.NOTICE_TOAST_MS });
      };
      const text = SUGGESTION_TEXT.made(group.name, members);
      undoToast(core.toasts, { tone: "success", text: options.said ? options.said(text) : text }, undo);
      return true;
    },
    dismiss(suggestion, options = {}) {
      hide(core, suggestion.key, true);
      const text = options.said ? options.said(SUGGESTION_TEXT.dismissed) : SUGGESTION_TEXT.dismissed;
      void removeAfterUndo(core, { tone: "success", text }, {
        undo: () => {
          hide(core, suggestion.key, false);
          options.onUndo?.();
        },
        send: () =>
          core.api.dismissGroupSuggestion({ key: suggestion.key }).then(
            () => refresh(queryKeys.groupSuggestions()),
            (error: unknown) => {
              hide(core, suggestion.key, false);
              danger(error);
            },
          ),
      });
    },
  };
}
