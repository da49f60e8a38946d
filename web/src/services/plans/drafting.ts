// The plan drafting sheet's model: one row per planned thing, times proposed by the service for the rows without
// one, items still open from earlier days offered beside them, and the whole plan saved in one request.
import { ApiError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import { PLAN_LIMITS, TIME_MS } from "../../client/constants.ts";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { closedDraftSheet, type Describe, type Draft, type DraftSheetState, type DraftSource, type PlanDrafting, type PlanType } from "../../core/services.ts";
import { undoToast } from "../../core/toasts.ts";
import { createStore } from "../../lib/store.ts";
import { addDays, dayOf, shortDayLabel } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { lengthText, steppedMinutes } from "./length.ts";

export const DRAFTING_TEXT = {
  saved: (count: number) => (count === 1 ? "Added to your plan." : `Added ${count} things to your plan.`),
  notOffered: (title: string) => `${title} won't be offered again.`,
  addFromEarlier: "Add from earlier",
} as const;

const MAX_LIKELY = 3;
const MINUTE_MS = TIME_MS.MINUTE;
const toMinute = (ms: number) => Math.floor(ms / MINUTE_MS) * MINUTE_MS;
const clampMinutes = (minutes: number) => Math.min(PLAN_LIMITS.MAX_MINUTES, Math.max(PLAN_LIMITS.MIN_MINUTES, Math.round(minutes)));
const iso = (ms: number) => new Date(ms).toISOString();
const cutTitle = (text: string) => text.trim().slice(0, PLAN_LIMITS.TITLE_MAX_CHARS).trim();
const lower = (id: string) => id.toLowerCase();

const typeWords: [PlanType, string[]][] = [
  ["meeting", ["call", "meeting", "meet", "standup", "sync", "interview", "1:1"]],
  ["meal", ["lunch", "dinner", "breakfast", "brunch", "meal"]],
  ["break", ["break", "coffee", "walk", "nap", "rest"]],
  ["personal", ["gym", "run", "yoga", "workout", "swim", "dentist", "doctor", "family", "shopping", "groceries"]],
];

/** The type a typed plan reads as, from its words; focus when none of them tells. */
export function guessType(text: string): PlanType {
  const words = new Set(text.toLowerCase().split(/[^a-z0-9:]+/).filter(Boolean));
  return typeWords.find(([, list]) => list.some((word) => words.has(word)))?.[0] ?? "focus";
}

function blankDraft(clock: { now(): number }, fields: Pick<Draft, "title" | "type" | "minutes"> & Partial<Draft>): Draft {
  return { id: uuidv7(clock), start: null, end: null, carriedFrom: null, fromDay: null, why: { time: null, length: null }, likely: [], lengthByYou: false, ...fields };
}

/** A draft from typed text: capitalised, of the type its words tell, with that type's usual length and no time. */
export function draftFromText(text: string, clock: { now(): number }): Draft | null {
  const title = cutTitle(text);
  if (title === "") return null;
  const type = guessType(title);
  return blankDraft(clock, { title: title[0]!.toUpperCase() + title.slice(1), type, minutes: PLAN_LIMITS.DEFAULT_MINUTES[type] });
}

/** The drafts of an applied log's plan parts. */
export function draftsFromLog(log: VoiceLog, clock: { now(): number }): Draft[] {
  const parts = (log.parts ?? []).filter((part) => part.kind === "plan" && part.activity.trim() !== "").slice(0, PLAN_LIMITS.MAX_ITEMS);
  return parts.map((part) => {
    const type: PlanType = part.type === null ? "focus" : part.type === "sleep" ? "personal" : part.type;
    const start = part.start === null ? null : toMinute(Date.parse(part.start));
    const end = part.end === null ? null : Date.parse(part.end);
    const spoken = start !== null && end !== null && end > start ? (end - start) / MINUTE_MS : (part.duration_min ?? PLAN_LIMITS.DEFAULT_MINUTES[type]);
    const minutes = clampMinutes(spoken);
    return blankDraft(clock, { title: cutTitle(part.activity), type, minutes, start, end: start === null ? null : start + minutes * MINUTE_MS });
  });
}

/** A draft carrying an earlier day's open item over. */
export function draftFromLeftover(item: PlanItem, clock: { now(): number }): Draft {
  const minutes = clampMinutes((Date.parse(item.end_at) - Date.parse(item.start_at)) / MINUTE_MS);
  return blankDraft(clock, { title: cutTitle(item.title), type: item.type, minutes, carriedFrom: item.id, fromDay: item.day });
}

/** The sheet's title: the day all timed drafts share, else no day. */
export function draftSheetTitle(drafts: Draft[], now: number, zone: string): string {
  const days = new Set(drafts.filter((draft) => draft.start !== null).map((draft) => dayOf(draft.start!, zone)));
  if (days.size !== 1) return "Your plan";
  const [day] = days as Set<string>;
  const today = dayOf(now, zone);
  if (day === today) return "Your plan for today";
  if (day === addDays(today, 1)) return "Your plan for tomorrow";
  return `Your plan for ${shortDayLabel(day!)}`;
}

/** The leftovers still to offer: not carried into a draft, not dismissed. */
export function offeredLeftovers(state: Pick<DraftSheetState, "leftovers" | "dismissed" | "drafts">): PlanItem[] {
  const taken = new Set([...state.drafts.map((draft) => draft.carriedFrom), ...state.dismissed.map((item) => item.id)].filter(Boolean).map((id) => lower(id!)));
  return state.leftovers.filter((item) => !taken.has(lower(item.id)));
}

/** The row's why line: the day (when not today) and time, the length with its reason, and the time's reason. */
export function draftWhy(draft: Draft, now: number, zone: string, clock: (instant: number) => string): string {
  const parts: string[] = [];
  if (draft.start !== null) {
    const day = dayOf(draft.start, zone);
    parts.push(day === dayOf(now, zone) ? clock(draft.start) : `${shortDayLabel(day)} ${clock(draft.start)}`);
  }
  const lengthWhy = draft.lengthByYou ? "as you set it" : draft.why.length;
  parts.push(lengthWhy ? `${lengthText(draft.minutes)}, ${lengthWhy}` : lengthText(draft.minutes));
  if (draft.why.time) parts.push(draft.why.time);
  return parts.join(" · ");
}

export const isTimed = (draft: Draft) => draft.start !== null && draft.end !== null;

export interface DraftingDeps {
  zone(): string;
  /** The toast text of a failed request. */
  errorText(error: unknown): string;
}

export function createPlanDrafting(core: AppCore, deps: DraftingDeps): PlanDrafting {
  const { api, toasts, timeline } = core;
  const store = createStore<DraftSheetState>(closedDraftSheet(0, 0));
  const get = () => store.getState();
  const set = (changes: Partial<DraftSheetState>) => store.setState(changes);
  const openedLogs = new Set<string>();
  const offeredLogs = new Set<string>();
  // Each finding and each closing moves this on, so an answer that arrives later than either is dropped.
  let findings = 0;
  const failure = (error: unknown) => toasts.push({ tone: "danger", text: deps.errorText(error), durationMs: TIMING.NOTICE_TOAST_MS });
  const today = () => dayOf(core.now(), deps.zone());

  const changeDraft = (id: string, change: (draft: Draft) => Draft, remember?: Describe) => {
    const before = get().drafts;
    const at = before.findIndex((draft) => draft.id === id);
    if (at < 0) return;
    const changed = change(before[at]!);
    const drafts = before.map((draft, index) => (index === at ? changed : draft));
    set(remember ? { drafts, lastChange: { text: remember(changed), drafts: before } } : { drafts });
  };
  const startAt = (draft: Draft, start: number): Draft => {
    const from = toMinute(start);
    return { ...draft, start: from, end: from + draft.minutes * MINUTE_MS };
  };

  const find = async (): Promise<void> => {
    const drafts = get().drafts;
    if (drafts.every((draft) => draft.start !== null)) {
      set({ finding: "idle" });
      return;
    }
    const mine = ++findings;
    set({ finding: "finding" });
    const sent = new Set(drafts.filter((draft) => draft.start === null).map((draft) => draft.id));
    const items = drafts.map((draft) =>
      isTimed(draft)
        ? { title: draft.title, type: draft.type, start_at: iso(draft.start!), end_at: iso(draft.end!) }
        : { title: draft.title, type: draft.type, minutes: draft.minutes },
    );
    try {
      const answer = await api.proposePlan({ items });
      if (mine !== findings || !get().open) return;
      const byId = new Map(drafts.map((draft, index) => [draft.id, answer.items[index]]));
      const next = get().drafts.map((draft) => {
        const item = byId.get(draft.id);
        if (draft.start !== null || !item) return draft;
        const start = Date.parse(item.start_at);
        const end = Date.parse(item.end_at);
        if (!(end > start)) return draft;
        return {
          ...draft,
          start,
          end,
          minutes: clampMinutes(item.minutes),
          why: { time: item.why?.time || null, length: item.why?.length || null },
          likely: (item.likely_times ?? []).slice(0, MAX_LIKELY).map((likely) => ({ start: Date.parse(likely.start_at), why: likely.why })),
        };
      });
      set({ drafts: next });
      const untimed = next.filter((draft) => draft.start === null);
      if (untimed.length === 0) set({ finding: "idle" });
      // Rows added while the request ran are asked for next; a row the answer left without a time stays failed.
      else if (untimed.some((draft) => !sent.has(draft.id))) await find();
      else set({ finding: "failed" });
    } catch {
      if (mine === findings && get().open) set({ finding: "failed" });
    }
  };

  const loadLeftovers = async (opening: number) => {
    try {
      const answer = await api.planLeftovers({ day: today() });
      if (get().opening === opening && get().open) set({ leftovers: answer.items.filter((item) => item.deleted_at === null && item.status === "planned") });
    } catch {
      // Leftovers are an offer; without them the sheet works as well.
    }
  };

  const open = (source: DraftSource, drafts: Draft[]) => {
    const { hosts, opening } = get();
    findings += 1;
    set({ ...closedDraftSheet(hosts, opening + 1), open: true, source, drafts });
    void find();
    void loadLeftovers(opening + 1);
  };

  const deleteDismissed = (dismissed: PlanItem[]) => {
    for (const item of dismissed) {
      api.deletePlanItem(item.id, { opId: uuidv7(core.clock) }).then(
        (answer) => timeline.merge({ plan_items: [answer.item] }),
        (error: unknown) => {
          if (!(error instanceof ApiError && error.status === 404)) failure(error);
        },
      );
    }
  };

  const close = () => {
    if (!get().open) return;
    const { dismissed, hosts, opening } = get();
    findings += 1;
    set(closedDraftSheet(hosts, opening));
    deleteDismissed(dismissed);
  };

  const openNew = () => open({ kind: "new" }, []);
  const keepLeftover = (id: string) => set({ dismissed: get().dismissed.filter((item) => lower(item.id) !== lower(id)) });

  return {
    sheet: store,
    openFromLog(log) {
      const id = lower(log.id);
      if (openedLogs.has(id)) return;
      const drafts = draftsFromLog(log, core.clock);
      if (drafts.length === 0) return;
      openedLogs.add(id);
      if (get().hosts > 0) open({ kind: "log", logId: log.id }, drafts);
      else void core.platform.windows?.openMain(`/today/plan/review/${log.id}`).catch(() => {});
    },
    async reviewLog(log) {
      const drafts = draftsFromLog(log, core.clock);
      if (drafts.length === 0) return false;
      openedLogs.add(lower(log.id));
      open({ kind: "log", logId: log.id }, drafts);
      return true;
    },
    openNew,
    async offerLeftovers(logId) {
      const id = lower(logId);
      if (offeredLogs.has(id)) return;
      offeredLogs.add(id);
      let leftovers: PlanItem[];
      try {
        leftovers = (await api.planLeftovers({ day: today() })).items.filter((item) => item.deleted_at === null && item.status === "planned");
      } catch {
        return;
      }
      if (leftovers.length === 0) return;
      const toast = toasts.getState().toasts.find((entry) => entry.logId === id);
      if (!toast || toast.working || toast.actions.some((action) => action.label === DRAFTING_TEXT.addFromEarlier)) return;
      toasts.push({ ...toast, actions: [...toast.actions, { label: DRAFTING_TEXT.addFromEarlier, onSelect: openNew }] });
    },
    add(text) {
      if (!get().open || get().drafts.length >= PLAN_LIMITS.MAX_ITEMS) return;
      const draft = draftFromText(text, core.clock);
      if (!draft) return;
      set({ drafts: [...get().drafts, draft] });
      if (get().finding !== "finding") void find();
    },
    addLeftover(item) {
      const state = get();
      if (!state.open || state.drafts.length >= PLAN_LIMITS.MAX_ITEMS) return;
      if (state.drafts.some((draft) => draft.carriedFrom !== null && lower(draft.carriedFrom) === lower(item.id))) return;
      set({ drafts: [...state.drafts, draftFromLeftover(item, core.clock)] });
      if (get().finding !== "finding") void find();
    },
    dropLeftover(id) {
      const item = get().leftovers.find((entry) => lower(entry.id) === lower(id));
      if (!item || get().dismissed.includes(item)) return;
      set({ dismissed: [...get().dismissed, item] });
      const opening = get().opening;
      undoToast(toasts, { tone: "info", text: DRAFTING_TEXT.notOffered(item.title) }, () => get().opening === opening && keepLeftover(id));
    },
    keepLeftover,
    remove(id) {
      set({ drafts: get().drafts.filter((draft) => draft.id !== id) });
    },
    move(id, start) {
      changeDraft(id, (draft) => ({ ...startAt(draft, start), why: { ...draft.why, time: null } }));
    },
    resize(id, steps, describe) {
      changeDraft(
        id,
        (draft) => {
          const minutes = steppedMinutes(draft.minutes, steps);
          return { ...draft, minutes, end: draft.start === null ? null : draft.start + minutes * MINUTE_MS, lengthByYou: true };
        },
        describe,
      );
    },
    pick(id, start, describe) {
      changeDraft(id, (draft) => ({ ...startAt(draft, start), why: { ...draft.why, time: draft.likely.find((likely) => likely.start === start)?.why ?? null } }), describe);
    },
    undoLast() {
      const last = get().lastChange;
      if (last) set({ drafts: last.drafts, lastChange: null });
    },
    retry() {
      if (get().open) void find();
    },
    async save() {
      const state = get();
      if (!state.open || state.saving || state.drafts.length === 0 || !state.drafts.every(isTimed)) return;
      set({ saving: true });
      const saveId = uuidv7(core.clock);
      const sourceLogId = state.source.kind === "log" ? state.source.logId : null;
      const items = state.drafts.map((draft) => ({
        id: draft.id,
        title: draft.title,
        type: draft.type,
        start_at: iso(draft.start!),
        end_at: iso(draft.end!),
        project_id: null,
        people_ids: [],
        also: null,
        carried_from: draft.carriedFrom,
        source_log_id: sourceLogId,
      }));
      try {
        const answer = await api.savePlan({ save_id: saveId, items });
        timeline.merge({ plan_items: answer.items });
        if (get().opening === state.opening) close();
        undoToast(toasts, { tone: "success", text: DRAFTING_TEXT.saved(answer.items.length) }, () =>
          api.undoPlanSave(saveId).then(
            (undone) => timeline.merge({ plan_items: undone.items }),
            (error: unknown) => failure(error),
          ),
        );
      } catch (error) {
        if (get().opening === state.opening) set({ saving: false });
        failure(error);
      }
    },
    close,
    host() {
      set({ hosts: get().hosts + 1 });
      let registered = true;
      return () => {
        if (!registered) return;
        registered = false;
        set({ hosts: get().hosts - 1 });
      };
    },
  };
}
