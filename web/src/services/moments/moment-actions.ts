// What the moment sheet and the margin do to a moment: confirm a guess, keep a promise, delete a mark. Each shows on
// the day at once, is sent, and offers an undo; a deletion is sent only once its undo toast has gone unused.
import { ApiError, NetworkError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { Moment, MomentUpdate } from "../../client/schemas/timeline.ts";
import type { Switches } from "../../client/schemas/account.ts";
import type { AppCore } from "../../core/app-core.ts";
import type { AskedCount } from "../../core/ask-once.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { checkTexts, CHECK, type CountThing } from "./evening-check.ts";
import { COUNT_NAMES, momentLabel, type CountKind } from "./marks.ts";

export const MOMENT_TEXT = {
  undone: "Undone.",
  kept: "Kept. The promise is off What’s open.",
  confirmed: (label: string) => `${label}: in ink now.`,
  deleted: (label: string) => `${label} deleted.`,
  countOn: (name: string) => `${name}: on. A mark on Today when you say it.`,
  countOff: (name: string) => `${name}: off. No marks on Today.`,
} as const;

/** The question a count needs before it is first turned on, if any. */
const questionOf = (kind: CountKind): AskedCount | null => (kind === "alcohol" ? "alcohol" : kind === "smoke" || kind === "chew" ? "nicotine" : null);

/** Pages that show moments are read again after a change. */
export const PAGES_KEY = ["catalog", "page"] as const;

/** The toast of a change the service did not take. */
export function momentFailureText(error: unknown): string {
  if (error instanceof ApiError && error.code === "name_taken") return error.message;
  if (error instanceof NetworkError) return "You’re offline. Nothing changed; try again when you’re back.";
  return "That didn’t save. Nothing changed.";
}

export interface MomentActions {
  /**
   * Keeps how many of a counted kind today (0 to 3, in pencil), with an undo; false when it wasn't saved. `said`
   * words the saved toast for the caller.
   */
  count(kind: CountKind, number: number, thing: CountThing | null, options?: { said?: (text: string) => string; onUndo?: () => void }): Promise<boolean>;
  /**
   * Turns a count on or off for the account, with an undo. A private count asks its question once first; "Not now"
   * changes nothing. False when nothing changed (switches not loaded, already so, not agreed, or not saved).
   */
  setCount(kind: CountKind, on: boolean): Promise<boolean>;
  confirm(moment: Moment): Promise<void>;
  done(moment: Moment): Promise<void>;
  /** Settles once the undo toast has gone and the deletion (if any) was sent. */
  remove(moment: Moment): Promise<void>;
}

type Changes = MomentUpdate["changes"];

const made = new WeakMap<AppCore, MomentActions>();

/** The core's moment actions, made on first use. */
export function momentActions(core: AppCore): MomentActions {
  let actions = made.get(core);
  if (!actions) {
    actions = createMomentActions(core);
    made.set(core, actions);
  }
  return actions;
}

function createMomentActions(core: AppCore): MomentActions {
  const { api, timeline, toasts, queryClient } = core;
  const current = (moment: Moment) => timeline.getState().rows.moments.get(moment.id.toLowerCase()) ?? moment;
  const put = (moment: Moment) => timeline.forceMoments([moment]);
  const refreshPages = () => void queryClient.invalidateQueries({ queryKey: [...PAGES_KEY] });
  const iso = () => new Date(core.now()).toISOString();
  const note = (tone: "info" | "danger", text: string, undo?: () => void) => undoToast(toasts, { tone, text }, undo);

  const update = async (moment: Moment, changes: Changes, shown: Partial<Moment> = {}): Promise<boolean> => {
    const before = current(moment);
    put({ ...before, ...(changes as Partial<Moment>), ...shown });
    try {
      const answer = await api.updateMoment(before.id, { base_version: before.version, edited_at: iso(), changes }, { opId: uuidv7(core.clock) });
      timeline.forceMoments("moment" in answer ? [answer.moment] : answer.moments);
      refreshPages();
      return true;
    } catch (error) {
      put(before);
      note("danger", momentFailureText(error));
      return false;
    }
  };

  const undoable = (moment: Moment, changes: Changes, text: string, back: Changes, shown?: Partial<Moment>) =>
    update(moment, changes, shown).then((changed) => {
      if (!changed) return;
      note("info", text, () => void update(moment, back).then((undone) => undone && note("info", MOMENT_TEXT.undone)));
    });

  const refreshHistory = () => void queryClient.invalidateQueries({ queryKey: ["moments", "check"] });

  const count: MomentActions["count"] = async (kind, number, thing, options = {}) => {
    const amount = Math.min(CHECK.MAX_ANSWER, Math.max(0, Math.round(number)));
    const at = iso();
    const usual = amount > 0 && thing !== null;
    const body = { id: uuidv7(core.clock), kind: "count" as const, at, status: "suggested" as const, item: usual ? thing.item : kind, unit: usual ? thing.unit : null, amount };
    const local: Moment = {
      ...body,
      source: "tap",
      text: null,
      amount_max: null,
      detail: null,
      project_id: null,
      people_ids: [],
      place_id: null,
      voice_log_id: null,
      journal_entry_id: null,
      call_event_id: null,
      plan_item_id: null,
      done_at: null,
      device_id: null,
      version: 1,
      change_seq: "0",
      created_at: at,
      updated_at: at,
      deleted_at: null,
    };
    put(local);
    let saved: Moment;
    try {
      saved = (await api.createMoment(body, { opId: uuidv7(core.clock) })).moment;
    } catch (error) {
      put({ ...local, deleted_at: at });
      note("danger", momentFailureText(error));
      return false;
    }
    put(saved);
    refreshHistory();
    const undo = async () => {
      const before = current(saved);
      const removedAt = iso();
      put({ ...before, deleted_at: removedAt });
      try {
        await api.deleteMoment(before.id, { base_version: before.version, edited_at: removedAt }, { opId: uuidv7(core.clock) });
      } catch (error) {
        if (!(error instanceof ApiError && error.status === 404)) {
          put(before);
          note("danger", momentFailureText(error));
          return;
        }
      }
      refreshHistory();
      options.onUndo?.();
      note("info", MOMENT_TEXT.undone);
    };
    const text = checkTexts.saved(kind, amount);
    note("info", options.said ? options.said(text) : text, () => void undo());
    return true;
  };

  const switchesKey = queryKeys.switches();
  /** Shows the count's switch changed at once and sends it; the old switches come back when it is not saved. */
  const sendCount = async (kind: CountKind, on: boolean, asked: AskedCount | null): Promise<boolean> => {
    const before = queryClient.getQueryData<Switches>(switchesKey);
    if (!before) return false;
    const askedBefore = before.count_asked ?? { alcohol: false, nicotine: false };
    queryClient.setQueryData<Switches>(switchesKey, {
      ...before,
      count: { ...before.count, [kind]: on },
      ...(asked ? { count_asked: { ...askedBefore, [asked]: true } } : {}),
    });
    try {
      const answer = await api.updateSwitches({ count: { [kind]: on }, ...(asked ? { count_asked: { [asked]: true } } : {}) } as Parameters<typeof api.updateSwitches>[0]);
      queryClient.setQueryData(switchesKey, answer.switches);
      return true;
    } catch (error) {
      queryClient.setQueryData(switchesKey, before);
      note("danger", momentFailureText(error));
      return false;
    }
  };

  const setCount: MomentActions["setCount"] = async (kind, on) => {
    const switches = queryClient.getQueryData<Switches>(switchesKey);
    if (!switches || switches.count[kind] === on) return false;
    const question = on ? questionOf(kind) : null;
    const asking = question !== null && switches.count_asked?.[question] !== true ? question : null;
    if (asking) {
      const agreed = await new Promise<boolean>((resolve) => core.askOnce.ask(asking, () => resolve(true), () => resolve(false)));
      if (!agreed) return false;
    }
    if (!(await sendCount(kind, on, asking))) return false;
    const name = COUNT_NAMES[kind];
    note("info", on ? MOMENT_TEXT.countOn(name) : MOMENT_TEXT.countOff(name), () =>
      void sendCount(kind, !on, null).then((undone) => undone && note("info", MOMENT_TEXT.undone)),
    );
    return true;
  };

  return {
    count,
    setCount,
    confirm: (moment) => undoable(moment, { status: "confirmed" }, MOMENT_TEXT.confirmed(momentLabel(moment)), { status: "suggested" }),
    done: (moment) => undoable(moment, { done_at: iso() }, MOMENT_TEXT.kept, { done_at: null }, { status: "confirmed" }),
    remove(moment) {
      const before = current(moment);
      const removedAt = iso();
      put({ ...before, deleted_at: removedAt });
      return removeAfterUndo(core, { tone: "info", text: MOMENT_TEXT.deleted(momentLabel(before)) }, {
        undo: () => put(before),
        async send() {
          try {
            await api.deleteMoment(before.id, { base_version: before.version, edited_at: removedAt }, { opId: uuidv7(core.clock) });
            refreshPages();
          } catch (error) {
            if (error instanceof ApiError && error.status === 404) return;
            put(before);
            note("danger", momentFailureText(error));
          }
        },
      });
    },
  };
}
