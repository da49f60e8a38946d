// The parts of one logged item (type, amount, estimate, tags) and its reminders, changed the way every sheet changes
// them: each change lands in the timeline at once from the service's answer, says what it did with an undo that puts
// the parts back as they were, and a refusal says why in plain words while the old value stays.
import { ApiError, NetworkError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { Reminder, Tag } from "../../client/schemas/catalogue.ts";
import { LOG_TYPES, type LogPartsPatch, type LogPartsPut } from "../../client/schemas/logs.ts";
import type { Block, LogParts, Moment } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";

export type LogItem = { kind: "block"; block: Block } | { kind: "moment"; moment: Moment };

type Core = Pick<AppCore, "api" | "queryClient" | "toasts" | "timeline" | "deferred" | "now">;

export const UNIT_MISMATCH = "That amount doesn't fit this type. Change the type first.";

/** What a refused part change tells the user. */
export function partsFailureText(error: unknown): string {
  if (error instanceof NetworkError) return "You're offline. Try again when you're back.";
  if (error instanceof ApiError) {
    if (error.code === "unit_mismatch") return UNIT_MISMATCH;
    if (error.status === 404) return "That's not there any more.";
    if (error.status === 429) return "Too many tries. Wait a moment.";
  }
  return "Something went wrong. Try again.";
}

export const itemId = (item: LogItem): string => (item.kind === "block" ? item.block.id : item.moment.id);
export const itemParts = (item: LogItem): LogParts | undefined => (item.kind === "block" ? item.block.log : item.moment.log);

const known = (type: string | null) => type !== null && LOG_TYPES.some((entry) => entry.id === type);
const by = (marker: string): "quv" | "you" => (marker === "you" ? "you" : "quv");
const ESTIMATE_KINDS = ["calories", "caffeine", "nicotine"] as const;

/** Parts as they were, in the form that puts them back whole; what the service could not take again is left off. */
export function putForm(before: LogParts): LogPartsPut {
  const type = known(before.type) ? before.type : null;
  const estimate = before.estimate && (ESTIMATE_KINDS as readonly string[]).includes(before.estimate.kind) ? before.estimate : null;
  return {
    type,
    type_by: by(before.type_by),
    amount:
      type && before.amount
        ? { value: before.amount.value, unit: before.amount.unit, by: by(before.amount.by), flow: (before.amount.flow as "in" | "out" | null | undefined) ?? null, person_id: before.amount.person_id ?? null }
        : null,
    tags: before.tags.map((tag) => ({ id: tag.id, by: by(tag.by) })),
    ...(estimate ? { estimate: { kind: estimate.kind as (typeof ESTIMATE_KINDS)[number], lo: estimate.lo, hi: estimate.hi, unit: estimate.unit, by: by(estimate.by) } } : { estimate: null }),
  };
}

function failed(core: Core, error: unknown): void {
  core.toasts.push({ tone: "danger", text: partsFailureText(error), durationMs: TIMING.NOTICE_TOAST_MS });
}

/** Puts the service's answer where the screens read it. */
function settle(core: Core, answer: { block?: Block; moment?: Moment }): void {
  if (answer.block) core.timeline.force([answer.block]);
  if (answer.moment) core.timeline.forceMoments([answer.moment]);
  void core.queryClient.invalidateQueries({ queryKey: queryKeys.logs() });
  void core.queryClient.invalidateQueries({ queryKey: ["catalog", "page"] });
}

/** The item as the answer left it, or the same item when the answer holds no record of it. */
function answered(item: LogItem, answer: { log: LogParts; block?: Block; moment?: Moment }): LogItem {
  if (item.kind === "block") return { kind: "block", block: answer.block ?? { ...item.block, log: answer.log } };
  return { kind: "moment", moment: answer.moment ?? { ...item.moment, log: answer.log } };
}

/**
 * Changes some parts of the item; `text` is the toast that says what changed, and its Undo puts the parts back.
 * Gives the changed item, or null after a refusal (already shown).
 */
export async function changeParts(core: Core, item: LogItem, patch: LogPartsPatch, text: string, changed?: (item: LogItem) => void): Promise<LogItem | null> {
  try {
    const answer = await core.api.patchLogParts(item.kind, itemId(item), patch);
    settle(core, answer);
    const next = answered(item, answer);
    const undo = async () => {
      try {
        const back = await core.api.putLogParts(item.kind, itemId(item), putForm(answer.before));
        settle(core, back);
        changed?.(answered(next, back));
      } catch (error) {
        failed(core, error);
      }
    };
    undoToast(core.toasts, { tone: "success", text, durationMs: TIMING.NOTICE_TOAST_MS }, undo);
    return next;
  } catch (error) {
    failed(core, error);
    return null;
  }
}

const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/** Makes a tag of the user's own; a name already taken gives that tag. */
export async function createTag(core: Core, name: string): Promise<Tag | null> {
  const wanted = name.trim();
  try {
    const { tag } = await core.api.createTag({ name: wanted, project_id: null });
    void core.queryClient.invalidateQueries({ queryKey: queryKeys.tags() });
    return tag;
  } catch (error) {
    if (error instanceof ApiError && error.code === "name_taken") {
      try {
        const { tags } = await core.api.tags();
        return tags.find((tag) => sameName(tag.name, wanted)) ?? null;
      } catch (again) {
        failed(core, again);
        return null;
      }
    }
    failed(core, error);
    return null;
  }
}

export const remindersKey = (item: LogItem) => ["logs", "reminders", item.kind, itemId(item).toLowerCase()] as const;

export type ReminderKind = "notification" | "nudge" | "question";
export const QUESTION_ANSWERS = ["Done", "15 more", "Skip"];

/** Sets a reminder on the item; its toast's Undo deletes it again. */
export async function addReminder(core: Core, item: LogItem, kind: ReminderKind, at: number, title: string): Promise<Reminder | null> {
  const target = item.kind === "block" ? { block_id: item.block.id } : { moment_id: item.moment.id };
  try {
    const { reminder } = await core.api.createReminder({
      id: uuidv7(core),
      kind,
      at: new Date(at).toISOString(),
      title,
      answers: kind === "question" ? QUESTION_ANSWERS : [],
      ...target,
    });
    void core.queryClient.invalidateQueries({ queryKey: remindersKey(item) });
    const undo = async () => {
      try {
        await core.api.deleteReminder(reminder.id);
      } catch (error) {
        failed(core, error);
      }
      void core.queryClient.invalidateQueries({ queryKey: remindersKey(item) });
    };
    undoToast(core.toasts, { tone: "success", text: `Reminder set: ${title}.`, durationMs: TIMING.NOTICE_TOAST_MS }, undo);
    return reminder;
  } catch (error) {
    failed(core, error);
    return null;
  }
}

/** Takes a reminder off at once on the screen; it is deleted once its toast leaves without Undo. */
export function removeReminder(core: Core, item: LogItem, reminder: Reminder): Promise<void> {
  const key = remindersKey(item);
  const list = () => core.queryClient.getQueryData<Reminder[]>(key) ?? [];
  core.queryClient.setQueryData<Reminder[]>(key, list().filter((entry) => entry.id !== reminder.id));
  return removeAfterUndo(
    core,
    { tone: "success", text: `Reminder taken off: ${reminder.title}.` },
    {
      send: async () => {
        try {
          await core.api.deleteReminder(reminder.id);
        } catch (error) {
          if (!(error instanceof ApiError && error.status === 404)) failed(core, error);
        }
        void core.queryClient.invalidateQueries({ queryKey: key });
      },
      undo: () => core.queryClient.setQueryData<Reminder[]>(key, [...list(), reminder].sort((a, b) => Date.parse(a.at) - Date.parse(b.at))),
      keys: [key],
    },
  );
}
