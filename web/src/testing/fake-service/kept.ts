// What the account keeps beside its day: what search can browse (the kinds of moments and journal pages kept, the
// names to search by, the months that hold something), the notes put on a project, and what is connected to the
// account: its calendars, and the phone's health counts.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { ProjectNote } from "../../client/schemas/catalogue.ts";
import type { Handler } from "./service.ts";
import { journalOf } from "./journal.ts";
import { areaOf, notFound, ok, type AccountState } from "./state.ts";
import { dayIn } from "./zones.ts";

type Row = Record<string, unknown>;

/** The moment kinds search lists as kept, in the order it browses them (journal pages last). */
const KEPT_KINDS = ["idea", "decision", "learning", "note", "promise"];

const live = (rows: Iterable<Row>) => [...rows].filter((row) => row.archived !== true && row.deleted_at == null);
const named = (account: AccountState, kind: string) => live(account.catalogue.get(kind)?.values() ?? []).map((row) => ({ id: String(row.id), name: String(row.name) }));

function browse(account: AccountState, now: number) {
  const zone = account.user.time_zone;
  const moments = [...account.moments.values()].filter((moment) => moment.deleted_at === null && Date.parse(moment.at) <= now);
  const pages = [...journalOf(account).entries.values()].filter((entry) => entry.deleted_at === null);
  const kept = [
    ...KEPT_KINDS.map((kind) => ({ kind, count: moments.filter((moment) => moment.kind === kind).length })),
    { kind: "journal", count: pages.length },
  ].filter((entry) => entry.count > 0);
  const days = [...moments.map((moment) => dayIn(zone, Date.parse(moment.at))), ...[...account.blocks.values()].filter((block) => block.deleted_at === null).map((block) => dayIn(zone, Date.parse(block.start_at))), ...pages.map((page) => page.day)];
  const today = dayIn(zone, now);
  return {
    kept,
    groups: named(account, "groups"),
    people: named(account, "people"),
    projects: named(account, "projects"),
    months: [...new Set(days.map((day) => day.slice(0, 7)))].sort().reverse(),
    journal: journalOf(account).settings.insights,
    since: days.length > 0 ? days.reduce((first, day) => (day < first ? day : first)) : today,
    today,
    time_zone: zone,
  };
}

type KeptNote = ProjectNote & { deleted: boolean };
const notesOf = (account: AccountState) => areaOf(account, "project_notes", () => new Map<string, KeptNote>());
const projectOf = (account: AccountState, id: string) => [...(account.catalogue.get("projects")?.values() ?? [])].find((row) => String(row.id).toLowerCase() === id.toLowerCase());
const noteAnswer = ({ deleted: _deleted, ...note }: KeptNote, status = 200) => ok({ note }, status);

/** A project's note by the request's ids; null when the project or the note is not there. */
function noteOf(account: AccountState, params: Record<string, string>): KeptNote | null {
  const note = notesOf(account).get(params.noteId!.toLowerCase());
  return note && note.project_id.toLowerCase() === params.id!.toLowerCase() ? note : null;
}

export interface CalendarConnection {
  id: string;
  provider: "google";
  email: string;
  hosted_domain: string | null;
  status: "active" | "needs_reconnect";
  last_synced_at: string | null;
  created_at: string;
  plans: "on" | "off" | "needs_reconnect" | "removed";
}

/** The account's connected calendars. */
export const calendarsOf = (account: AccountState) => areaOf(account, "calendars", () => new Map<string, CalendarConnection>());

export const keptHandlers: Partial<Record<ApiMethodName, Handler>> = {
  searchBrowse: (_request, account, service) => ok(browse(account, service.now())),
  projectNotes: (request, account) => {
    if (!projectOf(account, request.params.id!)) return notFound("project");
    const notes = [...notesOf(account).values()].filter((note) => !note.deleted && note.project_id.toLowerCase() === request.params.id!.toLowerCase());
    return ok({ notes: notes.sort((a, b) => a.created_at.localeCompare(b.created_at)).map(({ deleted: _deleted, ...note }) => note) });
  },
  putProjectNote: (request, account, service) => {
    if (!projectOf(account, request.params.id!)) return notFound("project");
    const { text } = request.body as { text: string };
    const now = service.isoNow();
    const known = noteOf(account, request.params);
    const note: KeptNote = known ? { ...known, text, updated_at: now, deleted: false } : { id: request.params.noteId!, project_id: request.params.id!, text, created_at: now, updated_at: now, deleted: false };
    notesOf(account).set(note.id.toLowerCase(), note);
    return noteAnswer(note, known ? 200 : 201);
  },
  deleteProjectNote: (request, account) => {
    const note = noteOf(account, request.params);
    if (!note || note.deleted) return notFound("note");
    note.deleted = true;
    return noteAnswer(note);
  },
  restoreProjectNote: (request, account) => {
    const note = noteOf(account, request.params);
    if (!note) return notFound("note");
    note.deleted = false;
    return noteAnswer(note);
  },
  integrations: (_request, account) => ok({ connections: [...calendarsOf(account).values()] }),
  disconnectGoogleCalendar: (request, account) => (calendarsOf(account).delete(request.params.id!.toLowerCase()) ? { status: 204 } : notFound("calendar")),
  // A connected calendar is a data connection that brings the meetings in; a phone that sends its health counts is
  // the health connection.
  connections: (_request, account) => {
    const earliest = (times: string[]) => times.sort()[0] ?? null;
    const calendars = [...calendarsOf(account).values()];
    const counted = [...account.moments.values()].filter((moment) => moment.deleted_at === null && moment.source === "health");
    return ok({
      connections: [
        ...(calendars.length > 0 ? [{ kind: "google_calendar", state: "on", since: earliest(calendars.map((calendar) => calendar.created_at)), has_data: true }] : []),
        ...(counted.length > 0 ? [{ kind: "health_connect", state: "on", since: earliest(counted.map((moment) => moment.at)), has_data: true }] : []),
      ],
    });
  },
};
