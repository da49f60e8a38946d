// People's data: the user's connection record, the connections, the catalogue's groups and the latest shared moment
// of each person and group, with the connection and group actions and their toasts. Removals the user can undo
// (a connection, a group) leave the list at once and are sent when the undo time has passed; a failure puts the
// list back.
import { useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import type { Group, Person } from "../../client/schemas/catalogue.ts";
import { emailSchema, type ConnectMe, type ConnectMeChanges, type Connection, type FindMatch } from "../../client/schemas/people.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { queryKeys, type QueryKey } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { connectErrorText, connectTexts } from "./words.ts";

export type Outcome = { ok: true } | { ok: false; message: string };
const done: Outcome = { ok: true };

type PeopleCore = Pick<AppCore, "api" | "queryClient" | "toasts" | "timers" | "deferred" | "onLiveMessage">;

/** Everything a change of people may touch: connection data, the catalogue's people and groups, the latest list. */
function peopleStale(client: QueryClient): void {
  for (const key of [queryKeys.connect(), queryKeys.people(), queryKeys.groups(), queryKeys.peopleLatest()]) {
    void client.invalidateQueries({ queryKey: key });
  }
}

/** Live "people_changed" messages make people's data stale; call once per core (the people screens' hooks do). */
export function usePeopleLiveRefresh(): void {
  const core = useAppCore();
  const client = useQueryClient();
  useEffect(() => core.onLiveMessage((message) => message.type === "people_changed" && peopleStale(client)), [core, client]);
}

export function useConnectMe(enabled = true) {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.connectMe(), queryFn: async () => (await api.connectMe()).me, enabled });
}

/** The connections while People is on; an empty list otherwise. */
export function useConnections(on: boolean) {
  const { api } = useAppCore();
  const query = useQuery({ queryKey: queryKeys.connectLinks(), queryFn: async () => (await api.connectLinks()).links, enabled: on });
  return { ...query, data: on ? query.data : ([] as Connection[]) };
}

export function useGroups() {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.groups(), queryFn: async () => (await api.groups()).groups });
}

export function usePeopleLatest() {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.peopleLatest(), queryFn: () => api.peopleLatest() });
}

export function useTogether(linkId: string | null) {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.connectTogether(linkId ?? ""), queryFn: () => api.together(linkId!), enabled: linkId !== null });
}

const LIKELY_FRESH_MS = 60_000;

export function useLikelyRelations(linkId: string) {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.connectLikely(linkId), queryFn: () => api.requestLikely(linkId), staleTime: LIKELY_FRESH_MS });
}

/** The picture types a face may show: raster images only, each known by how its bytes begin. */
const RASTER_TYPES: Record<string, (bytes: Uint8Array) => boolean> = {
  "image/jpeg": (bytes) => bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff,
  "image/png": (bytes) => [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((byte, at) => bytes[at] === byte),
  "image/gif": (bytes) => ascii(bytes, 0, 4) === "GIF8",
  "image/webp": (bytes) => ascii(bytes, 0, 4) === "RIFF" && ascii(bytes, 8, 12) === "WEBP",
};

const ascii = (bytes: Uint8Array, from: number, to: number) => String.fromCharCode(...bytes.subarray(from, to));

/**
 * A connection's photo as a picture the page may show, or null: its type must be a raster image and its bytes must
 * begin as that type does, so neither a drawing with script (SVG) nor bytes dressed as another type reach an image.
 */
export function photoBlob(photo: { mime: string; data: string }): Blob | null {
  const type = photo.mime.trim().toLowerCase().split(";")[0]!;
  const looksRight = RASTER_TYPES[type];
  if (!looksRight) return null;
  let bytes: Uint8Array<ArrayBuffer>;
  try {
    bytes = Uint8Array.from(atob(photo.data.replace(/\s+/g, "")), (char) => char.charCodeAt(0));
  } catch {
    return null;
  }
  return looksRight(bytes) ? new Blob([bytes], { type }) : null;
}

/** A connection's photo, fetched once per photo version, as an object URL kept while the face shows it. */
export function useConnectionPhoto(link: Connection | null | undefined): string | null {
  const { api } = useAppCore();
  const version = link?.photo ? String(link.photo.version) : null;
  const query = useQuery({
    queryKey: queryKeys.connectPhoto(link?.id ?? "", version ?? ""),
    queryFn: async () => photoBlob((await api.connectionPhoto(link!.id)).photo),
    enabled: Boolean(link && version),
    gcTime: Infinity,
  });
  return useObjectUrl(version ? (query.data ?? null) : null);
}

/** An object URL for the blob while it is shown; released when the blob changes or the face goes. */
function useObjectUrl(blob: Blob | null): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!blob || typeof URL.createObjectURL !== "function") {
      setUrl(null);
      return;
    }
    const made = URL.createObjectURL(blob);
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [blob]);
  return url;
}

export function usePage(kind: "person" | "group" | "project" | "area", id: string) {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.page(kind, id), queryFn: () => api.page(kind, id) });
}

export interface ConnectionActions {
  turnOn(name?: string): Promise<Outcome>;
  update(changes: ConnectMeChanges): Promise<Outcome>;
  find(email: string): Promise<{ ok: true; match: FindMatch } | { ok: false; message: string }>;
  connect(email: string): Promise<Outcome & { message?: string }>;
  acceptAs(link: Connection, relation: string | null): Promise<Outcome>;
  ignore(link: Connection): Promise<Outcome>;
  disconnect(link: Connection, name: string): void;
  takeBack(link: Connection): Promise<Outcome>;
  answerSame(link: Connection, personId: string | null): Promise<Outcome>;
  createInvite(): Promise<{ ok: true; url: string } | { ok: false; message: string }>;
  revokeInvite(id: string): Promise<Outcome>;
  setRelations(person: Person, words: string[]): Promise<Outcome>;
  newGroup(name: string, personIds: string[], icon?: string | null, about?: string | null, suggestionKey?: string): Promise<{ ok: true; group: Group } | { ok: false; message: string }>;
  setMembers(group: Group, personIds: string[], message: string): Promise<Outcome>;
  removeGroup(group: Group): void;
}

const made = new WeakMap<object, ConnectionActions>();

/** The one set of connection and group actions of a core. */
export function connectionActions(core: PeopleCore): ConnectionActions {
  const existing = made.get(core);
  if (existing) return existing;
  const client = core.queryClient;

  const failed = (error: unknown, table?: Record<string, string>): { ok: false; message: string } => ({ ok: false, message: connectErrorText(error, table) });
  const danger = (message: string) => core.toasts.push({ tone: "danger", text: message, durationMs: TIMING.NOTICE_TOAST_MS });
  const shown = (error: unknown): { ok: false; message: string } => {
    const outcome = failed(error);
    danger(outcome.message);
    return outcome;
  };
  const told = (text: string, undo?: () => void, tone: "success" | "info" = "success") => undoToast(core.toasts, { tone, text }, undo);
  const links = () => client.getQueryData<Connection[]>(queryKeys.connectLinks());
  const setLinks = (list: Connection[] | undefined) => list && client.setQueryData(queryKeys.connectLinks(), list);
  const withoutLink = (link: Connection) => links()?.filter((entry) => entry.id !== link.id);

  /** Shows a list without the entry at once and sends the removal once its undo toast leaves unused. */
  const later = (key: QueryKey, shown: unknown[] | undefined, send: () => Promise<unknown>, message: string, after: () => void) => {
    const before = client.getQueryData(key);
    const restore = () => before !== undefined && client.setQueryData(key, before);
    if (shown) client.setQueryData(key, shown);
    void removeAfterUndo(core, { tone: "success", text: message }, {
      send: () =>
        send().then(after, (error: unknown) => {
          restore();
          danger(connectErrorText(error));
          after();
        }),
      undo: () => {
        restore();
      },
      keys: [key],
    });
  };

  const actions: ConnectionActions = {
    async turnOn(name) {
      const trimmed = name?.trim();
      try {
        const answer = await core.api.updateConnectMe({ on: true, ...(trimmed ? { name: trimmed } : {}) });
        client.setQueryData(queryKeys.connectMe(), answer.me);
        void client.invalidateQueries({ queryKey: queryKeys.connect() });
        return done;
      } catch (error) {
        return failed(error);
      }
    },
    async update(changes) {
      const before = client.getQueryData<ConnectMe>(queryKeys.connectMe());
      if (before) client.setQueryData(queryKeys.connectMe(), { ...before, ...changes });
      try {
        const answer = await core.api.updateConnectMe(changes);
        client.setQueryData(queryKeys.connectMe(), answer.me);
        return done;
      } catch (error) {
        if (before) client.setQueryData(queryKeys.connectMe(), before);
        return failed(error);
      }
    },
    async find(email) {
      const parsed = emailSchema.safeParse(email);
      if (!parsed.success) return { ok: false, message: connectTexts.badEmail };
      try {
        const { match } = await core.api.findPerson({ email: parsed.data });
        return match ? { ok: true, match } : { ok: false, message: connectTexts.noMatch };
      } catch (error) {
        return failed(error, { not_found: connectTexts.noMatch, invalid_email: connectTexts.badEmail });
      }
    },
    async connect(email) {
      const parsed = emailSchema.safeParse(email);
      if (!parsed.success) return { ok: false, message: connectTexts.badEmail };
      try {
        const { link } = await core.api.connectTo({ email: parsed.data });
        setLinks([link, ...(links() ?? []).filter((entry) => entry.id !== link.id)]);
        peopleStale(client);
        return { ok: true, message: connectTexts.asked(link.name || link.email || parsed.data) };
      } catch (error) {
        return failed(error, { not_found: connectTexts.noMatch, "404": connectTexts.noMatch });
      }
    },
    async acceptAs(link, relation) {
      const word = relation?.trim() || null;
      try {
        await core.api.acceptConnection(link.id, word ? { relation: word } : {});
        peopleStale(client);
        told(connectTexts.accepted(link.name, word), () => {
          core.api.removeConnection(link.id).then(
            () => peopleStale(client),
            (error: unknown) => shown(error),
          );
        });
        return done;
      } catch (error) {
        return shown(error);
      }
    },
    async ignore(link) {
      try {
        await core.api.ignoreConnection(link.id);
        setLinks(withoutLink(link));
        told(connectTexts.ignored(link.name || link.email || ""), undefined, "info");
        return done;
      } catch (error) {
        return shown(error);
      }
    },
    disconnect(link, name) {
      later(queryKeys.connectLinks(), withoutLink(link), () => core.api.removeConnection(link.id), connectTexts.disconnected(name), () => {
        peopleStale(client);
        void client.invalidateQueries({ queryKey: queryKeys.days() });
      });
    },
    async takeBack(link) {
      try {
        await core.api.removeConnection(link.id);
        setLinks(withoutLink(link));
        peopleStale(client);
        return done;
      } catch (error) {
        return shown(error);
      }
    },
    async answerSame(link, personId) {
      try {
        await core.api.answerSamePerson(link.id, { person_id: personId });
        peopleStale(client);
        told(connectTexts.samePerson(link.name), () => {
          core.api.undoSamePerson(link.id).then(
            () => peopleStale(client),
            (error: unknown) => shown(error),
          );
        });
        return done;
      } catch (error) {
        return shown(error);
      }
    },
    async createInvite() {
      try {
        const answer = await core.api.createInvite({});
        void client.invalidateQueries({ queryKey: queryKeys.connectInvites() });
        return { ok: true, url: answer.url };
      } catch (error) {
        return failed(error);
      }
    },
    async revokeInvite(id) {
      try {
        await core.api.revokeInvite(id);
        void client.invalidateQueries({ queryKey: queryKeys.connectInvites() });
        return done;
      } catch (error) {
        return shown(error);
      }
    },
    async setRelations(person, words) {
      const old = person.relations ?? [];
      try {
        await core.api.updatePerson(person.id, { relations: words });
        void client.invalidateQueries({ queryKey: queryKeys.people() });
        told(connectTexts.relationsSaved(words), () => void actions.setRelations({ ...person, relations: words }, old));
        return done;
      } catch (error) {
        return shown(error);
      }
    },
    async newGroup(name, personIds, icon, about, suggestionKey) {
      try {
        const { group } = await core.api.createGroup({
          name: name.trim(),
          person_ids: personIds,
          ...(icon && icon !== "initials" ? { icon: icon as never } : {}),
          ...(about?.trim() ? { about: about.trim() } : {}),
          ...(suggestionKey ? { suggestion_key: suggestionKey } : {}),
        });
        void client.invalidateQueries({ queryKey: queryKeys.groups() });
        void client.invalidateQueries({ queryKey: queryKeys.peopleLatest() });
        told(connectTexts.groupMade(group.name), () => {
          core.api.deleteGroup(group.id).then(
            () => void client.invalidateQueries({ queryKey: queryKeys.groups() }),
            (error: unknown) => shown(error),
          );
        });
        return { ok: true, group };
      } catch (error) {
        return shown(error);
      }
    },
    async setMembers(group, personIds, message) {
      if (personIds.length === 0) {
        core.toasts.push({ tone: "info", text: connectTexts.groupNeedsSomeone, durationMs: TIMING.NOTICE_TOAST_MS });
        return { ok: false, message: connectTexts.groupNeedsSomeone };
      }
      const old = group.person_ids;
      try {
        const answer = await core.api.updateGroup(group.id, { person_ids: personIds });
        const list = client.getQueryData<Group[]>(queryKeys.groups());
        if (list) client.setQueryData(queryKeys.groups(), list.map((entry) => (entry.id === group.id ? answer.group : entry)));
        void client.invalidateQueries({ queryKey: queryKeys.groups() });
        told(message, () => void actions.setMembers(answer.group, old, message));
        return done;
      } catch (error) {
        return shown(error);
      }
    },
    removeGroup(group) {
      const list = client.getQueryData<Group[]>(queryKeys.groups());
      later(queryKeys.groups(), list?.filter((entry) => entry.id !== group.id), () => core.api.deleteGroup(group.id), connectTexts.groupRemoved(group.name), () => {
        void client.invalidateQueries({ queryKey: queryKeys.groups() });
        void client.invalidateQueries({ queryKey: queryKeys.peopleLatest() });
      });
    },
  };
  made.set(core, actions);
  return actions;
}

export function useConnectionActions(): ConnectionActions {
  return connectionActions(useAppCore());
}

