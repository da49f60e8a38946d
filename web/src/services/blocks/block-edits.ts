// Block edits as every screen makes them: each shows on the day at once, is sent with its own operation id, is kept
// in the edit outbox when the service cannot be reached, and is taken back (unless something newer replaced it) with
// a plain reason when the service refuses it. Clashes and blocks deleted elsewhere go to the core's issues store.
import { ApiError, isRetryableError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { EditOperation } from "../../client/outbox.ts";
import type { Block, BlockArea, Layer } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { keptText } from "../../core/edit-texts.ts";
import type { Clash } from "../../core/issues.ts";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { appDisplayName } from "../../lib/app-names.ts";
import { blockTitle } from "../../lib/labels.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { blockTypeWords, relationWords, type Relation } from "../../lib/vocabulary.ts";

const MINUTE_MS = 60_000;

export type LockableField = Block["locked_fields"][number];

/** The fields a block edit changes. */
export interface BlockChanges {
  title?: string | null;
  start_at?: string;
  end_at?: string;
  type?: Block["type"];
  project_id?: string | null;
  people_ids?: string[];
  areas?: Pick<BlockArea, "area_id" | "role" | "reason">[];
  also?: string | null;
  target_end_at?: string | null;
}

const LOCKING: readonly (keyof BlockChanges & LockableField)[] = ["title", "start_at", "end_at", "type", "project_id", "people_ids", "areas"];

/** The block as it shows once a patch is applied here: changed fields set and locked, areas as the user's own. */
export function applyPatch(block: Block, changes: BlockChanges): Block {
  const next: Block = { ...block };
  const locks = new Set(block.locked_fields);
  for (const field of LOCKING) {
    if (!(field in changes)) continue;
    locks.add(field);
    if (field === "areas") next.areas = (changes.areas ?? []).map((area) => ({ ...area, reason: area.reason ?? null, origin: "manual" }));
    else (next as Record<string, unknown>)[field] = changes[field];
  }
  if ("also" in changes) next.also = changes.also?.trim() || null;
  if ("target_end_at" in changes) next.target_end_at = changes.target_end_at ?? null;
  next.locked_fields = [...locks];
  return next;
}

/** The facts of a block that are still QUV's guess: only on a suggested block that is not untracked. */
export function guessedFacts(block: Block): { project: boolean; area: boolean; people: boolean } {
  const open = block.status === "suggested" && block.type !== "untracked";
  const locked = (field: LockableField) => block.locked_fields.includes(field);
  const main = block.areas.find((area) => area.role === "main");
  return {
    project: open && block.project_id !== null && !locked("project_id"),
    area: open && main !== undefined && main.origin !== "manual" && !locked("areas"),
    people: open && block.people_ids.length > 0 && !locked("people_ids"),
  };
}

/** Whether "Looks right" applies: a suggested block, not untracked, with a guessed fact or nothing locked at all. */
export function canConfirm(block: Block): boolean {
  if (block.status !== "suggested" || block.type === "untracked") return false;
  const facts = guessedFacts(block);
  return facts.project || facts.area || facts.people || block.locked_fields.length === 0;
}

/** The toast of a refused block edit; null when the refusal shows itself (a block deleted elsewhere). */
export function refusalText(error: unknown): string | null {
  if (error instanceof ApiError) {
    if (error.status === 404 && error.code === "deleted") return error.block ? null : "It was deleted, so the change you made wasn’t kept.";
    if (error.status === 409 && error.code === "version_conflict") return "This block changed on another device. Here's the latest.";
    if (error.status === 404) return "That's not there any more.";
    if (error.status === 429) return "Too many tries. Wait a moment.";
  }
  if (isRetryableError(error)) return "You're offline. Try again when you're back.";
  return "Something went wrong. Try again.";
}

export type PatchResult = "applied" | "clashed" | "kept" | "failed";

export interface BlockEdits {
  /** With `quiet` a refusal or an edit kept for later is left for the caller to tell (a batch tells it once). */
  patch(block: Block, changes: BlockChanges, options?: { note?: string; quiet?: boolean }): Promise<PatchResult>;
  looksRight(block: Block): Promise<boolean>;
  remove(block: Block, options?: { undoable?: { name: string } } | { quiet: true }): Promise<boolean>;
  split(block: Block, at: number): Promise<boolean>;
  mergeWithNext(block: Block, next: Block): Promise<boolean>;
  create(span: { from: number; to: number }, fields: { type: Block["type"]; title?: string | null; projectId?: string | null; peopleIds?: string[] }): Promise<Block | null>;
  /** Takes back a block this device created: gone from the day once the service (or the outbox) has it. */
  undoCreate(block: Block): Promise<boolean>;
  bringBack(block: Block): Promise<boolean>;
  keepMine(block: Block, clash: Clash, value: string): Promise<boolean>;
  keepTheirs(clash: Clash, value: string): void;
  setRelation(layers: readonly Layer[], block: Block, relation: Relation): Promise<boolean>;
}

const made = new WeakMap<AppCore, BlockEdits>();

/** The block edits of a core, made on first use. */
export function blockEdits(core: AppCore): BlockEdits {
  let edits = made.get(core);
  if (!edits) {
    edits = createBlockEdits(core);
    made.set(core, edits);
  }
  return edits;
}

const iso = (ms: number) => new Date(ms).toISOString();
const wholeMinute = (ms: number) => Math.round(ms / MINUTE_MS) * MINUTE_MS;

export function createBlockEdits(core: AppCore): BlockEdits {
  const { api, timeline, toasts, issues, edits } = core;
  const projectName = (id: string) =>
    core.queryClient.getQueryData<{ id: string; name: string }[]>(queryKeys.projects())?.find((project) => project.id.toLowerCase() === id.toLowerCase())?.name;
  const title = (block: Block) => blockTitle(block, projectName);
  const shown = (id: string) => timeline.getState().rows.blocks.get(id.toLowerCase());
  // The newest of the block a screen holds and the one on the day.
  const latest = (block: Block) => {
    const row = shown(block.id);
    return row && row.version >= block.version ? row : block;
  };
  const editedAt = () => iso(core.now());
  const notice = (tone: "info" | "danger" | "success", text: string, actions: { label: string; onSelect(): void }[] = []) =>
    toasts.push({ tone, text, actions, durationMs: TIMING.NOTICE_TOAST_MS });
  const mergeBlocks = (blocks: readonly (Block | undefined)[]) => timeline.merge({ blocks: blocks.filter((block): block is Block => Boolean(block)) });

  /** Puts the old row back when the day still shows the one this edit wrote, and says why the edit failed. */
  const refused = (error: unknown, wrote: Block | null, old: Block | null, quiet = false) => {
    if (wrote && old && shown(wrote.id) === wrote) timeline.force([old]);
    if (error instanceof ApiError && error.block) {
      timeline.merge({ blocks: [error.block as Block] });
      if (error.status === 404 && error.code === "deleted") issues.addGone(error.block as Block, error.deletedBy);
    }
    const text = refusalText(error);
    if (text && !quiet) notice("danger", text);
  };

  /** Keeps an edit that could not be sent; false when the outbox cannot take it. */
  const keep = async (opId: string, op: EditOperation, showsLater = false, quiet = false) => {
    let kept = false;
    try {
      kept = await edits.keep(opId, op);
    } catch {
      kept = false;
    }
    if (kept && !quiet) notice("info", keptText(edits.persistent, showsLater));
    return kept;
  };

  const patch: BlockEdits["patch"] = async (block, changes, options = {}) => {
    const old = latest(block);
    const wrote = applyPatch(old, changes);
    timeline.force([wrote]);
    const opId = uuidv7(core.clock);
    const body = { base_version: old.version, edited_at: editedAt(), changes };
    let result: PatchResult = "applied";
    try {
      const answer = await api.patchBlock(old.id, body, { opId });
      mergeBlocks([answer.block, ...answer.affected]);
      if (answer.conflicts.length) {
        for (const conflict of answer.conflicts) issues.addClash(answer.block.id, conflict.field, conflict.kept, conflict.yours);
        notice("info", `Another device changed ${title(answer.block)} first.`, [
          { label: "See both", onSelect: () => core.navigator?.openBlockAt(Date.parse(answer.block.start_at)) },
        ]);
        result = "clashed";
      }
    } catch (error) {
      if (isRetryableError(error) && (await keep(opId, { op: "block.patch", id: old.id, body }, false, options.quiet))) return "kept";
      refused(error, wrote, old, options.quiet);
      return "failed";
    }
    if (options.note && result === "applied") {
      const earlier = Object.fromEntries(Object.keys(changes).map((field) => [field, (old as Record<string, unknown>)[field] ?? null])) as BlockChanges;
      const undo = async () => {
        const current = shown(old.id) ?? wrote;
        if ((await patch(current, earlier)) !== "failed") notice("info", "Undone.");
      };
      undoToast(toasts, { tone: "info", text: options.note }, undo);
    }
    return result;
  };

  /** The undo of a creation or a confirmation, kept in the outbox when the service cannot be reached. */
  const sendUndo = async (id: string): Promise<"done" | "kept" | "failed"> => {
    const opId = uuidv7(core.clock);
    try {
      await api.undoBlockCreate(id, { opId });
      return "done";
    } catch (error) {
      return isRetryableError(error) && (await keep(opId, { op: "block.undo", id }, true)) ? "kept" : "failed";
    }
  };

  const looksRight: BlockEdits["looksRight"] = async (block) => {
    const old = latest(block);
    const facts = guessedFacts(old);
    const changes: BlockChanges = { type: old.type };
    if (facts.project) changes.project_id = old.project_id;
    if (facts.people) changes.people_ids = old.people_ids;
    if (facts.area) changes.areas = old.areas.map(({ area_id, role, reason }) => ({ area_id, role, reason }));
    const result = await patch(old, changes);
    if (result === "failed") return false;
    const undo = async () => {
      const result = await sendUndo(old.id);
      if (result === "failed") return notice("danger", "That couldn't be undone.");
      if (result === "kept") return;
      const current = shown(old.id);
      if (current) timeline.force([{ ...current, locked_fields: old.locked_fields, areas: old.areas, status: old.status }]);
      notice("info", "Undone.");
    };
    undoToast(toasts, { tone: "success", text: `${title(old)} is confirmed.` }, undo);
    return true;
  };

  const sendDelete = async (old: Block, hidden: Block): Promise<boolean> => {
    const opId = uuidv7(core.clock);
    const query = { base_version: old.version, edited_at: editedAt() };
    try {
      const answer = await api.deleteBlock(old.id, query, { opId });
      mergeBlocks([answer.block]);
      return true;
    } catch (error) {
      if (isRetryableError(error) && (await keep(opId, { op: "block.delete", id: old.id, query }))) return true;
      if (error instanceof ApiError && error.code === "deleted") {
        if (error.block) mergeBlocks([error.block as Block]);
        return true;
      }
      refused(error, hidden, old);
      return false;
    }
  };

  const remove: BlockEdits["remove"] = async (block, options = {}) => {
    const old = latest(block);
    let hidden: Block = { ...old, deleted_at: editedAt() };
    timeline.force([hidden]);
    if (!("undoable" in options) || !options.undoable) {
      const done = await sendDelete(old, hidden);
      if (done && !("quiet" in options)) notice("info", "Deleted");
      return done;
    }
    // While the undo is offered the block stays off the day, even when the service sends it again.
    const key = old.id.toLowerCase();
    const stopGuard = timeline.subscribe((state) => {
      const row = state.rows.blocks.get(key);
      if (!row || row === hidden || row.deleted_at !== null) return;
      hidden = { ...row, deleted_at: hidden.deleted_at };
      timeline.force([hidden]);
    });
    let result = true;
    await removeAfterUndo(core, { tone: "info", text: `Deleted ${options.undoable.name}` }, {
      undo() {
        stopGuard();
        if (shown(key) === hidden) timeline.force([old]);
        result = false;
      },
      send() {
        stopGuard();
        return sendDelete(old, hidden).then((done) => {
          result = done;
        });
      },
    }).finally(stopGuard);
    return result;
  };

  /** Sends an edit whose result shows only once the service answers (split, merge): kept offline when it can't. */
  const reshape = async (send: (opId: string) => Promise<{ blocks: Block[] }>, kept: (opId: string) => EditOperation): Promise<boolean> => {
    const opId = uuidv7(core.clock);
    try {
      mergeBlocks((await send(opId)).blocks);
      return true;
    } catch (error) {
      if (isRetryableError(error) && (await keep(opId, kept(opId), true))) return true;
      refused(error, null, null);
      return false;
    }
  };

  const split: BlockEdits["split"] = async (block, at) => {
    const old = latest(block);
    const minute = wholeMinute(at);
    if (minute <= Date.parse(old.start_at) || minute >= Date.parse(old.end_at)) return false;
    const body = { base_version: old.version, edited_at: editedAt(), at: iso(minute) };
    return reshape((opId) => api.splitBlock(old.id, body, { opId }), () => ({ op: "block.split", id: old.id, body }));
  };

  const mergeWithNext: BlockEdits["mergeWithNext"] = async (block, next) => {
    const old = latest(block);
    const other = latest(next);
    const body = { base_version: old.version, with_id: other.id, with_base_version: other.version, edited_at: editedAt() };
    return reshape((opId) => api.mergeBlock(old.id, body, { opId }), () => ({ op: "block.merge", id: old.id, body }));
  };

  const create: BlockEdits["create"] = async (span, fields) => {
    const now = editedAt();
    const body = {
      id: uuidv7(core.clock),
      edited_at: now,
      start_at: iso(wholeMinute(span.from)),
      end_at: iso(wholeMinute(span.to)),
      type: fields.type,
      title: fields.title ?? null,
      project_id: fields.projectId ?? null,
      people_ids: fields.peopleIds ?? [],
    };
    const local: Block = {
      ...body,
      origin: "manual",
      status: "confirmed",
      confidence: null,
      locked_fields: ["start_at", "end_at", "type", "title"],
      calendar_event_id: null,
      voice_log_id: null,
      also: null,
      areas: [],
      version: 1,
      change_seq: "0",
      updated_at: now,
      deleted_at: null,
    };
    timeline.force([local]);
    const opId = uuidv7(core.clock);
    try {
      const answer = await api.createBlock(body, { opId });
      mergeBlocks([answer.block, ...answer.affected]);
      return answer.block;
    } catch (error) {
      if (isRetryableError(error) && (await keep(opId, { op: "block.create", body }))) return local;
      if (shown(local.id) === local) timeline.drop([local.id]);
      refused(error, null, null);
      return null;
    }
  };

  const undoCreate: BlockEdits["undoCreate"] = async (block) => {
    if ((await sendUndo(block.id)) === "failed") return false;
    timeline.drop([block.id]);
    return true;
  };

  const keepMine: BlockEdits["keepMine"] = async (block, clash, value) => {
    const result = await patch(block, { [clash.field]: clash.yours } as BlockChanges);
    if (result === "failed") return false;
    issues.resolve(clash.key);
    notice("info", `Kept yours: ${value}. Your other devices show it too.`);
    return true;
  };

  const keepTheirs: BlockEdits["keepTheirs"] = (clash, value) => {
    issues.resolve(clash.key);
    notice("info", `Kept your other device’s: ${value}.`);
  };

  const setRelation: BlockEdits["setRelation"] = async (layers, block, relation) => {
    const [first] = layers;
    if (!first) return false;
    timeline.forceLayers(layers.map((layer) => ({ ...layer, relation, reason: "rule" })));
    const match = first.app ? { app: first.app } : { domain: first.domain ?? "" };
    try {
      await api.createRule({ match: { ...match, during_type: block.type }, effect: { relation } });
    } catch {
      timeline.forceLayers(layers);
      notice("danger", "Something went wrong. Try again.");
      return false;
    }
    const app = appDisplayName(first.app ?? first.domain ?? "");
    const type = blockTypeWords[block.type].label.toLowerCase();
    notice("success", `From now on, ${app} during ${type} is marked ${relationWords[relation].label.toLowerCase()}.`);
    return true;
  };

  return {
    patch,
    looksRight,
    remove,
    split,
    mergeWithNext,
    create,
    undoCreate,
    bringBack: (block) => edits.bringBack(block),
    keepMine,
    keepTheirs,
    setRelation,
  };
}
