// Edits of projects, people and life areas as every screen makes them: a change shows in the cached list at once (a
// rename only once the service took it, as the service checks names) and carries an Undo; a form's save sends only
// what differs; archiving tells what it did; a merge is sent at once, or takes the row off at once and is sent only
// when its undo time has passed.
import { ApiError, NetworkError } from "../../client/errors.ts";
import type { LifeArea, Person, Project } from "../../client/schemas/catalogue.ts";
import type { AppCore } from "../../core/app-core.ts";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";

export type CatalogueKind = "project" | "person";
export type ProjectChange = Partial<Pick<Project, "name" | "color" | "aliases" | "area_id" | "area_ids" | "private">>;
export type PersonChange = Partial<Pick<Person, "name" | "aliases" | "email" | "relationship" | "area_id">>;
type RowOf<K extends CatalogueKind> = K extends "project" ? Project : Person;
type ChangeOf<K extends CatalogueKind> = K extends "project" ? ProjectChange : PersonChange;

export const CATALOGUE_TEXT = {
  nameTaken: "That name is already used, here or as another name.",
  badFields: "Check the fields and try again.",
  gone: "That's not there any more.",
  tooMany: "Too many tries. Wait a moment.",
  offline: "You're offline. Try again when you're back.",
  generic: "Something went wrong. Try again.",
  needsConnection: "This needs a connection: QUV checks names on the server. Try again when you’re back online.",
  notSaved: "Couldn’t save that. It’s back as it was.",
  offlineNothing: "You’re offline. Nothing changed.",
  undone: "Undone",
  archived: (name: string) => `Archived ${name}`,
  back: (name: string) => `${name} is back`,
  merged: (row: string, into: string) => `Merged ${row} into ${into}.`,
  mergedNow: (into: string, blocks: number) => `Merged into ${into}. ${blocks === 1 ? "1 block" : `${blocks} blocks`} moved.`,
  saved: "Saved",
  added: (name: string) => `Added ${name}`,
} as const;

/** What a failed catalogue call says. */
export function catalogueErrorText(error: unknown): string {
  if (error instanceof ApiError) {
    if (error.code === "name_taken") return CATALOGUE_TEXT.nameTaken;
    if (error.status === 400) return CATALOGUE_TEXT.badFields;
    if (error.status === 404) return CATALOGUE_TEXT.gone;
    if (error.status === 429) return CATALOGUE_TEXT.tooMany;
  }
  if (error instanceof NetworkError) return CATALOGUE_TEXT.offline;
  return CATALOGUE_TEXT.generic;
}

/** "ok"; "name_taken" for the screen to show beside the field; or the code of another failure (told already). */
export type UpdateResult = "ok" | "name_taken" | (string & {});

/** A form's save: done, or the text to show beside the form (nothing was changed). */
export type SaveResult = { ok: true } | { ok: false; error: string };

/** What a project form holds. */
export interface ProjectForm {
  name: string;
  aliases: readonly string[];
  color: string | null;
  area_id: string | null;
}

/** What a person form holds; an empty e-mail means none. */
export interface PersonForm {
  name: string;
  aliases: readonly string[];
  relationship: string | null;
  email: string;
}

export interface CatalogueEdits {
  update<K extends CatalogueKind>(kind: K, row: RowOf<K>, change: ChangeOf<K>, text: string): Promise<UpdateResult>;
  setArchived(kind: CatalogueKind, row: Project | Person, archived: boolean): Promise<boolean>;
  mergeWithUndo(kind: CatalogueKind, row: Project | Person, into: Project | Person): Promise<void>;
  /** Sends only the fields of the form that differ from the row; nothing differing is a success without a request. */
  saveProject(row: Project, form: ProjectForm): Promise<SaveResult>;
  savePerson(row: Person, form: PersonForm): Promise<SaveResult>;
  /** Merges at once and says how many blocks moved. */
  mergeProject(row: Project, into: Project): Promise<boolean>;
  mergePerson(row: Person, into: Person): Promise<boolean>;
  createArea(name: string, color: string): Promise<SaveResult>;
  /** Renames and/or recolours, sending only a changed trimmed name and a colour that differs ignoring case. */
  saveArea(row: LifeArea, change: { name?: string; color?: string }): Promise<SaveResult>;
  setAreaArchived(row: LifeArea, archived: boolean): Promise<boolean>;
}

type EditsCore = Pick<AppCore, "api" | "queryClient" | "toasts" | "deferred">;

const made = new WeakMap<object, CatalogueEdits>();

/** The catalogue edits of a core, made on first use. */
export function catalogueEdits(core: EditsCore): CatalogueEdits {
  let edits = made.get(core);
  if (!edits) {
    edits = createCatalogueEdits(core);
    made.set(core, edits);
  }
  return edits;
}

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
/** What a field a row came without is sent back as by an undo: lists empty, flags off, anything else none. */
const ABSENT: Record<string, unknown> = { area_ids: [], aliases: [], private: false };

function createCatalogueEdits(core: EditsCore): CatalogueEdits {
  const client = core.queryClient;
  const keyOf = (kind: CatalogueKind) => (kind === "project" ? queryKeys.projects() : queryKeys.people());
  const list = (kind: CatalogueKind) => client.getQueryData<(Project | Person)[]>(keyOf(kind));
  const put = (kind: CatalogueKind, row: Project | Person) => {
    const rows = list(kind);
    if (rows) client.setQueryData(keyOf(kind), rows.map((entry) => (same(entry.id, row.id) ? row : entry)));
  };
  const notice = (tone: "info" | "danger", text: string) => core.toasts.push({ tone, text, durationMs: TIMING.NOTICE_TOAST_MS });
  const send = async (kind: CatalogueKind, id: string, change: ProjectChange | PersonChange | { archived: boolean }): Promise<Project | Person> =>
    kind === "project" ? (await core.api.updateProject(id, change as ProjectChange)).project : (await core.api.updatePerson(id, change as never)).person;

  const update: CatalogueEdits["update"] = async (kind, row, change, text) => {
    const renames = change.name !== undefined && change.name !== row.name;
    if (!renames) put(kind, { ...row, ...change });
    try {
      const answer = await send(kind, row.id, change);
      put(kind, answer);
      const earlier = Object.fromEntries(Object.keys(change).map((field) => [field, (row as Record<string, unknown>)[field] ?? ABSENT[field] ?? null]));
      undoToast(core.toasts, { tone: "success", text }, async () => {
        try {
          put(kind, await send(kind, row.id, earlier));
        } catch (error) {
          notice("danger", catalogueErrorText(error));
        }
      });
      return "ok";
    } catch (error) {
      if (!renames) put(kind, row);
      if (error instanceof ApiError && error.code === "name_taken") return "name_taken";
      notice("danger", error instanceof NetworkError ? CATALOGUE_TEXT.needsConnection : catalogueErrorText(error));
      return error instanceof ApiError ? error.code : "failed";
    }
  };

  const setArchived: CatalogueEdits["setArchived"] = async (kind, row, archived) => {
    put(kind, { ...row, archived });
    try {
      put(kind, await send(kind, row.id, { archived }));
      notice("info", archived ? CATALOGUE_TEXT.archived(row.name) : CATALOGUE_TEXT.back(row.name));
      return true;
    } catch (error) {
      put(kind, row);
      notice("danger", error instanceof NetworkError ? CATALOGUE_TEXT.offlineNothing : CATALOGUE_TEXT.notSaved);
      return false;
    }
  };

  const mergeWithUndo: CatalogueEdits["mergeWithUndo"] = async (kind, row, into) => {
    const key = keyOf(kind);
    const before = list(kind);
    const restore = () => {
      const rows = list(kind);
      if (rows && !rows.some((entry) => same(entry.id, row.id))) client.setQueryData(key, [...rows, row]);
    };
    if (before) client.setQueryData(key, before.filter((entry) => !same(entry.id, row.id)));
    await removeAfterUndo(core, { tone: "success", text: CATALOGUE_TEXT.merged(row.name, into.name) }, {
      keys: [key],
      undo() {
        restore();
        notice("info", CATALOGUE_TEXT.undone);
      },
      async send() {
        try {
          const answer = kind === "project" ? (await core.api.mergeProject(row.id, { into: into.id })).project : (await core.api.mergePerson(row.id, { into: into.id })).person;
          put(kind, answer);
          void client.invalidateQueries({ queryKey: queryKeys.rules() });
        } catch (error) {
          restore();
          notice("danger", catalogueErrorText(error));
        }
      },
    });
  };

  const saved = (kind: CatalogueKind, row: Project | Person): SaveResult => {
    put(kind, row);
    core.toasts.push({ tone: "success", text: CATALOGUE_TEXT.saved, durationMs: TIMING.NOTICE_TOAST_MS });
    return { ok: true };
  };
  const failedSave = (error: unknown): SaveResult => ({ ok: false, error: catalogueErrorText(error) });

  const saveProject: CatalogueEdits["saveProject"] = async (row, form) => {
    const change = projectChanges(row, form);
    if (Object.keys(change).length === 0) return { ok: true };
    try {
      return saved("project", (await core.api.updateProject(row.id, change)).project);
    } catch (error) {
      return failedSave(error);
    }
  };

  const savePerson: CatalogueEdits["savePerson"] = async (row, form) => {
    const change = personChanges(row, form);
    if (Object.keys(change).length === 0) return { ok: true };
    try {
      return saved("person", (await core.api.updatePerson(row.id, change as never)).person);
    } catch (error) {
      return failedSave(error);
    }
  };

  const mergeNow = async (kind: CatalogueKind, row: Project | Person, into: Project | Person): Promise<boolean> => {
    try {
      const answer = kind === "project" ? await core.api.mergeProject(row.id, { into: into.id }) : await core.api.mergePerson(row.id, { into: into.id });
      const target = "project" in answer ? answer.project : answer.person;
      const rows = list(kind);
      if (rows) client.setQueryData(keyOf(kind), rows.filter((entry) => !same(entry.id, row.id)).map((entry) => (same(entry.id, target.id) ? target : entry)));
      void client.invalidateQueries({ queryKey: queryKeys.rules() });
      core.toasts.push({ tone: "success", text: CATALOGUE_TEXT.mergedNow(target.name, answer.moved.blocks), durationMs: TIMING.NOTICE_TOAST_MS });
      return true;
    } catch (error) {
      notice("danger", catalogueErrorText(error));
      return false;
    }
  };

  // ---- life areas ----
  const areas = () => client.getQueryData<LifeArea[]>(queryKeys.areas());
  const putArea = (area: LifeArea) => {
    const rows = areas();
    if (!rows) return;
    const known = rows.some((entry) => same(entry.id, area.id));
    client.setQueryData(queryKeys.areas(), known ? rows.map((entry) => (same(entry.id, area.id) ? area : entry)) : [...rows, area]);
  };

  const createArea: CatalogueEdits["createArea"] = async (name, color) => {
    try {
      const { life_area: area } = await core.api.createLifeArea({ name: name.trim(), color });
      putArea(area);
      core.toasts.push({ tone: "success", text: CATALOGUE_TEXT.added(area.name), durationMs: TIMING.NOTICE_TOAST_MS });
      return { ok: true };
    } catch (error) {
      return failedSave(error);
    }
  };

  const saveArea: CatalogueEdits["saveArea"] = async (row, change) => {
    const name = change.name?.trim();
    const renames = name !== undefined && name !== "" && name !== row.name;
    const recolours = change.color !== undefined && change.color.toLowerCase() !== row.color.toLowerCase();
    if (!renames && !recolours) return { ok: true };
    const body = { ...(renames ? { name } : {}), ...(recolours ? { color: change.color } : {}) };
    // A new colour shows at once; a new name waits for the service, which checks names.
    if (recolours && !renames) putArea({ ...row, color: change.color! });
    try {
      const { life_area: area } = await core.api.updateLifeArea(row.id, body);
      putArea(area);
      if (renames) core.toasts.push({ tone: "success", text: CATALOGUE_TEXT.saved, durationMs: TIMING.NOTICE_TOAST_MS });
      return { ok: true };
    } catch (error) {
      if (recolours && !renames) putArea(row);
      return failedSave(error);
    }
  };

  const setAreaArchived: CatalogueEdits["setAreaArchived"] = async (row, archived) => {
    putArea({ ...row, archived });
    try {
      putArea((await core.api.updateLifeArea(row.id, { archived })).life_area);
      notice("info", archived ? CATALOGUE_TEXT.archived(row.name) : CATALOGUE_TEXT.back(row.name));
      return true;
    } catch (error) {
      putArea(row);
      notice("danger", error instanceof NetworkError ? CATALOGUE_TEXT.offlineNothing : CATALOGUE_TEXT.notSaved);
      return false;
    }
  };

  return {
    update,
    setArchived,
    mergeWithUndo,
    saveProject,
    savePerson,
    mergeProject: (row, into) => mergeNow("project", row, into),
    mergePerson: (row, into) => mergeNow("person", row, into),
    createArea,
    saveArea,
    setAreaArchived,
  };
}

const sameText = (a: string | null | undefined, b: string | null | undefined) => (a ?? "").toLowerCase() === (b ?? "").toLowerCase();
const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((entry, index) => entry === b[index]);

/** The fields of a project form that differ from the row, as the service takes them. */
export function projectChanges(row: Project, form: ProjectForm): ProjectChange {
  const change: ProjectChange = {};
  const name = form.name.trim();
  if (name !== row.name) change.name = name;
  const aliases = cleanAliases(name, form.aliases);
  if (!sameList(aliases, row.aliases)) change.aliases = aliases;
  if (!sameText(form.color, row.color)) change.color = form.color;
  if (!sameText(form.area_id, row.area_id)) change.area_id = form.area_id;
  return change;
}

/** The fields of a person form that differ from the row, as the service takes them. */
export function personChanges(row: Person, form: PersonForm): PersonChange {
  const change: PersonChange = {};
  const name = form.name.trim();
  if (name !== row.name) change.name = name;
  const aliases = cleanAliases(name, form.aliases);
  if (!sameList(aliases, row.aliases)) change.aliases = aliases;
  if (form.relationship !== row.relationship) change.relationship = form.relationship as PersonChange["relationship"];
  const email = form.email.trim() || null;
  if (email !== row.email) change.email = email;
  return change;
}

// ---- the editor's words ----

/** Other names as they are kept: trimmed, without empty ones, repeats or the row's own name; in their order. */
export function cleanAliases(name: string, aliases: readonly string[]): string[] {
  const seen = new Set([name.trim().toLowerCase()]);
  const kept: string[] = [];
  for (const alias of aliases) {
    const trimmed = alias.trim();
    const key = trimmed.toLowerCase();
    if (!trimmed || seen.has(key)) continue;
    seen.add(key);
    kept.push(trimmed);
  }
  return kept;
}

export const RELATIONSHIP_LABELS = { family: "Family", friend: "Friend", partner: "Partner", colleague: "Colleague", other: "Other" } as const;
export type Relationship = keyof typeof RELATIONSHIP_LABELS;
const relationshipWords: Record<Relationship, string> = { family: "family", friend: "a friend", partner: "a partner", colleague: "a colleague", other: "other" };

/** The messages each edit of the editor carries into its undo toast. */
export const EDIT_TEXT = {
  renamed: (old: string, name: string) => `Renamed ${old} to ${name}, from today on.`,
  colour: (name: string, colour: string) => `${name} is ${colour} now.`,
  areas: (name: string, areas: readonly string[]) => (areas.length === 0 ? `${name}: no area, from today on.` : `${name}: ${areas.join(", ")}, from today on.`),
  area: (name: string, area: string | null) => (area ? `${name}: ${area}, from today on.` : `${name}: no area, from today on.`),
  relationship: (name: string, relationship: Relationship) => `${name} is ${relationshipWords[relationship]} now.`,
  email: (name: string, email: string | null) => (email ? `${name}’s email is ${email}.` : `${name} has no email now.`),
  aliasAdded: (word: string) => `QUV listens for “${word}” too now.`,
  aliasRemoved: (word: string) => `QUV won’t listen for “${word}” any more.`,
  kept: (name: string, kept: boolean) => (kept ? `${name} is kept private now.` : `${name} isn’t kept private any more.`),
} as const;

/** How the user could say a change of this row out loud. */
export function sayChangeExample(kind: CatalogueKind, row: { name: string; color?: string | null; relationship?: string | null }, colour: string | null): string {
  if (kind === "project") return `make ${row.name} ${colour === "green" ? "blue" : "green"}`;
  const first = row.name.trim().split(/\s+/)[0] ?? row.name;
  return `${first} is my ${row.relationship === "colleague" ? "friend" : "colleague"}`;
}
