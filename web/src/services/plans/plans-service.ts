// The plans service: every plan editor changes plan items through it. A change shows on the day at once; the changes
// of one plan are merged and sent one request at a time, each against the version the previous answer gave, so the
// service sees them in order. Offline changes go to the edit outbox; a deletion is sent only once its undo has passed.
import { ApiError, isRetryableError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import { PLAN_LIMITS } from "../../client/constants.ts";
import type { AppCore } from "../../core/app-core.ts";
import { accountZone } from "../../core/context.tsx";
import { keptText } from "../../core/edit-texts.ts";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import type { PlanChanges, PlansService } from "../../core/services.ts";
import { clockTime } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { createPlanDrafting } from "./drafting.ts";
import { MINUTE_MS, keptMinutes, lengthText, planMinutes, steppedMinutes } from "./length.ts";

export const CONFLICT_TEXT = "This plan changed elsewhere. Here's the latest.";

/** The toast of a change the service did not take. */
export function planErrorText(error: unknown): string {
  if (error instanceof ApiError && error.status === 404) return "That's not there any more.";
  if (error instanceof ApiError && error.status === 429) return "Too many tries. Wait a moment.";
  if (isRetryableError(error)) return "You're offline. Try again when you're back.";
  return "Something went wrong. Try again.";
}

interface PlanEdits {
  /** The item as the service last gave it. */
  known: PlanItem;
  /** Changes not sent yet, merged field by field. */
  pending: PlanChanges;
  /** Changes of the request in flight, if any. */
  sending: PlanChanges | null;
  /** Settles when nothing is pending or in flight any more. */
  drained: Promise<void> | null;
}

const isEmpty = (changes: PlanChanges) => Object.keys(changes).length === 0;
const wholeMinute = (ms: number) => Math.round(ms / MINUTE_MS) * MINUTE_MS;
const iso = (ms: number) => new Date(ms).toISOString();

export function createPlansService(core: AppCore): PlansService {
  const { api, timeline, toasts, edits } = core;
  const states = new Map<string, PlanEdits>();
  const zone = () => accountZone(core.queryClient);
  const shownPlan = (id: string) => timeline.getState().rows.plans.get(id.toLowerCase());
  // Versions, not change sequences: a copy shown before its answer keeps the sequence of the copy it came from.
  const latest = (item: PlanItem) => {
    const shown = shownPlan(item.id);
    return shown && shown.version > item.version ? shown : item;
  };
  const notice = (tone: "info" | "danger", text: string) => undoToast(toasts, { tone, text });

  const failed = (key: string, state: PlanEdits, sent: PlanChanges, opId: string, error: unknown): Promise<void> | void => {
    states.delete(key);
    if (isRetryableError(error)) {
      // Whatever was changed meanwhile goes with it: the outbox sends one edit per plan change, in order.
      const body = { base_version: state.known.version, changes: { ...sent, ...state.pending } };
      return edits.keep(opId, { op: "plan.patch", id: state.known.id, body }).then((kept) => {
        if (kept) notice("info", keptText(edits.persistent));
        else putBack(state, error);
      });
    }
    if (error instanceof ApiError && error.code === "version_conflict" && error.planItem) {
      timeline.forcePlans([error.planItem as PlanItem]);
      notice("info", CONFLICT_TEXT);
      return;
    }
    putBack(state, error);
  };

  // The day goes back to the last known item unless a newer copy from the service arrived meanwhile.
  const putBack = (state: PlanEdits, error: unknown) => {
    const shown = shownPlan(state.known.id);
    if (!shown || shown.change_seq === state.known.change_seq) timeline.forcePlans([state.known]);
    notice("danger", planErrorText(error));
  };

  const drive = async (key: string, state: PlanEdits): Promise<void> => {
    while (!isEmpty(state.pending)) {
      const sent = state.pending;
      state.pending = {};
      state.sending = sent;
      const opId = uuidv7(core.clock);
      try {
        const answer = await api.updatePlanItem(state.known.id, { base_version: state.known.version, changes: sent }, { opId });
        state.known = answer.item;
        state.sending = null;
        timeline.merge({ plan_items: [answer.item] });
        if (!isEmpty(state.pending)) timeline.forcePlans([{ ...answer.item, ...state.pending }]);
      } catch (error) {
        state.sending = null;
        await failed(key, state, sent, opId, error);
        return;
      }
    }
    states.delete(key);
  };

  const patch = (item: PlanItem, changes: PlanChanges): Promise<void> => {
    const key = item.id.toLowerCase();
    let state = states.get(key);
    if (!state) {
      state = { known: latest(item), pending: {}, sending: null, drained: null };
      states.set(key, state);
    }
    state.pending = { ...state.pending, ...changes };
    timeline.forcePlans([{ ...state.known, ...state.sending, ...state.pending }]);
    if (state.sending === null && state.drained === null) {
      const current = state;
      current.drained = drive(key, current).finally(() => {
        current.drained = null;
      });
    }
    return state.drained ?? Promise.resolve();
  };

  const moveTo = (item: PlanItem, start: number) => {
    const from = wholeMinute(start);
    const length = Date.parse(item.end_at) - Date.parse(item.start_at);
    return patch(item, { start_at: iso(from), end_at: iso(from + length) });
  };

  const endAt = (item: PlanItem, end: number) => {
    const start = Date.parse(item.start_at);
    const minutes = keptMinutes(Math.round((end - start) / MINUTE_MS));
    const next = iso(start + minutes * MINUTE_MS);
    if (Date.parse(next) === Date.parse(item.end_at)) return Promise.resolve();
    return patch(item, { end_at: next });
  };

  /** Puts back the fields a length action changed, on the item as it is now. */
  const undoable = (item: PlanItem, changed: PlanChanges, text: string) => {
    const before: PlanChanges = {};
    for (const field of Object.keys(changed) as (keyof PlanChanges)[]) Object.assign(before, { [field]: item[field] });
    undoToast(toasts, { tone: "info", text, durationMs: TIMING.NOTICE_TOAST_MS }, () => patch(latest(item), before));
  };

  const remove = (item: PlanItem): Promise<void> => {
    const key = item.id.toLowerCase();
    let remembered = latest(item);
    let deleted: PlanItem = { ...remembered, deleted_at: iso(core.now()) };
    timeline.forcePlans([deleted]);
    const stillDeletedByUs = () => shownPlan(key) === deleted;
    // A copy that arrives undeleted while the undo is offered is remembered and kept off the day.
    const stopGuard = timeline.subscribe((state) => {
      const shown = state.rows.plans.get(key);
      if (!shown || shown === deleted || shown.deleted_at !== null) return;
      remembered = shown;
      deleted = { ...shown, deleted_at: deleted.deleted_at };
      timeline.forcePlans([deleted]);
    });
    // The guard ends once the removal is sent, undone or dropped: from then on the day follows the service again.
    return removeAfterUndo(core, { tone: "info", text: `Deleted ${item.title}` }, {
      undo() {
        stopGuard();
        if (stillDeletedByUs()) timeline.forcePlans([remembered]);
      },
      send() {
        stopGuard();
        return sendRemoval();
      },
    }).finally(stopGuard);

    async function sendRemoval(): Promise<void> {
      const opId = uuidv7(core.clock);
      try {
        const answer = await api.deletePlanItem(remembered.id, { opId });
        timeline.merge({ plan_items: [answer.item] });
      } catch (error) {
        if (isRetryableError(error) && (await edits.keep(opId, { op: "plan.delete", id: remembered.id }))) {
          notice("info", keptText(edits.persistent));
          return;
        }
        if (error instanceof ApiError && error.status === 404) return;
        if (stillDeletedByUs()) timeline.forcePlans([remembered]);
        notice("danger", planErrorText(error));
      }
    }
  };

  return {
    drafting: createPlanDrafting(core, { zone, errorText: planErrorText }),
    patch,
    moveTo,
    endAt,
    setStatus: (item, status) => (status === latest(item).status ? Promise.resolve() : patch(item, { status })),
    rename(item, title) {
      const next = title.trim().slice(0, PLAN_LIMITS.TITLE_MAX_CHARS).trim();
      if (next === "" || next === latest(item).title) return Promise.resolve();
      return patch(item, { title: next });
    },
    remove,
    async resize(item, steps) {
      const current = latest(item);
      const start = Date.parse(current.start_at);
      const minutes = steppedMinutes(planMinutes(current), steps);
      const end = start + minutes * MINUTE_MS;
      if (end === Date.parse(current.end_at)) return false;
      const changes = { end_at: iso(end) };
      void patch(current, changes);
      undoable(current, changes, `${current.title} now ends at ${clockTime(end, zone())} · ${lengthText(minutes)}.`);
      return true;
    },
    moveWithUndo(item, start) {
      const current = latest(item);
      const from = wholeMinute(start);
      const changes = { start_at: iso(from), end_at: iso(from + Date.parse(current.end_at) - Date.parse(current.start_at)) };
      void patch(current, changes);
      undoable(current, changes, `${current.title} at ${clockTime(from, zone())}.`);
    },
  };
}
