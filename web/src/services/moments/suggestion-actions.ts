// What answering a suggestion of a group does: accepting makes the group at once (undo deletes it again), saying no
// hides the suggestion and sends the dismissal only once its undo toast has gone unused.
import type { Group } from "../../client/schemas/catalogue.ts";
import type { AppCore } from "../../core/app-core.ts";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { hideSuggestion, SUGGESTION_TEXT, type GroupSuggestion } from "./group-suggestions.ts";
import { momentFailureText, PAGES_KEY } from "./moment-actions.ts";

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
      hideSuggestion(core, suggestion.key, true);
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
      hideSuggestion(core, suggestion.key, true);
      const text = options.said ? options.said(SUGGESTION_TEXT.dismissed) : SUGGESTION_TEXT.dismissed;
      void removeAfterUndo(core, { tone: "success", text }, {
        undo: () => {
          hideSuggestion(core, suggestion.key, false);
          options.onUndo?.();
        },
        send: () =>
          core.api.dismissGroupSuggestion({ key: suggestion.key }).then(
            () => refresh(queryKeys.groupSuggestions()),
            (error: unknown) => {
              hideSuggestion(core, suggestion.key, false);
              danger(error);
            },
          ),
      });
    },
  };
}
