// Meetings: the service's own (the desktop's uploads of a captured meeting, its lines, marks and note, and what
// the screens read and answer of them; a write while capture is off answers 403 "capture_off", to a deleted meeting
// 409 "meeting_deleted", to an unknown one 404), and `installMeetings`, a scripted set the screens' tests install.
import type { ApiMethodName } from "../../client/api/table.ts";
import { capturedMeeting, meeting as fullMeeting, group, person } from "../fixtures/records.ts";
import type { FakeService, Handler, ScriptedAnswer } from "./service.ts";
import { areaOf, failure, notFound, ok, stamp, type AccountState } from "./state.ts";

type Row = Record<string, unknown> & { id: string; started_at: string; deleted_at: string | null; people_ids: string[] };

export interface MeetingsFake {
  meetings: Map<string, Row>;
  settings: Record<string, unknown>;
  connections: { kind: string; state: string; since: null; has_data: boolean }[];
  /** The answer body of each screen frame, by frame id; a frame without one answers the JPEG's bytes as the proxy
   * passes them on, decoded as text. */
  pictures: Map<string, string>;
  add(overrides: Record<string, unknown>): Row;
  addPerson(overrides: Record<string, unknown>): void;
  addGroup(overrides: Record<string, unknown>): void;
}

export function installMeetings(service: FakeService, settings: Record<string, unknown> = {}): MeetingsFake {
  const fake: MeetingsFake = {
    meetings: new Map(),
    settings: { on: true, language_alone: "en", retention_days: 90, agreed_at: null, screen_capture: false, ...settings },
    connections: [{ kind: "google_calendar", state: "on", since: null, has_data: true }],
    pictures: new Map(),
    add(overrides) {
      const row = fullMeeting({ ...capturedMeeting(), brief: null, actions: [], ...overrides }) as unknown as Row;
      fake.meetings.set(row.id.toLowerCase(), row);
      return row;
    },
    addPerson: (overrides) => addTo("people", person(overrides)),
    addGroup: (overrides) => addTo("groups", group(overrides)),
  };
  function addTo(kind: string, row: { id: string }) {
    const account = service.account();
    let rows = account.catalogue.get(kind);
    if (!rows) account.catalogue.set(kind, (rows = new Map()));
    rows.set(row.id.toLowerCase(), row as never);
  }
  const membersOf = (groupId: string) =>
    ((service.account().catalogue.get("groups")?.get(groupId.toLowerCase()) as { person_ids?: string[] } | undefined)?.person_ids ?? []).map((id) => id.toLowerCase());
  const summary = (row: Row) => {
    const { url: _url, note: _note, note_times: _times, speakers: _speakers, transcript: _t, brief: _b, actions: _a, marks: _m, co_capture: _c, log: _l, ...rest } = row;
    return rest;
  };
  const rowOf = (id: string | undefined) => fake.meetings.get(String(id).toLowerCase());

  service.on("meetingSettings", () => ok({ settings: fake.settings }));
  service.on("updateMeetingSettings", (request) => {
    fake.settings = { ...fake.settings, ...(request.body as object) };
    return ok({ settings: fake.settings });
  });
  service.on("connections", () => ok({ connections: fake.connections }));
  service.on("meetings", (request) => {
    const query = request.query as { person_id?: string; group_id?: string; before?: string; limit?: number };
    const limit = query.limit ?? 20;
    const rows = [...fake.meetings.values()]
      .filter((row) => row.deleted_at === null)
      .filter((row) => !query.person_id || row.people_ids.some((id) => id.toLowerCase() === query.person_id!.toLowerCase()))
      .filter((row) => !query.group_id || row.people_ids.some((id) => membersOf(query.group_id!).includes(id.toLowerCase())))
      .filter((row) => !query.before || row.started_at < query.before)
      .sort((a, b) => b.started_at.localeCompare(a.started_at));
    const page = rows.slice(0, limit);
    return ok({ meetings: page.map(summary), next_before: rows.length > limit ? page.at(-1)!.started_at : null });
  });
  service.on("meetingActions", () =>
    ok({
      items: [...fake.meetings.values()]
        .filter((row) => row.deleted_at === null)
        .flatMap((row) =>
          (row.actions as Record<string, unknown>[]).map((item) => ({ meeting_id: row.id, meeting_title: row.title, meeting_started_at: row.started_at, item })),
        ),
    }),
  );
  service.on("meeting", (request) => {
    const row = rowOf(request.params.id);
    return row ? ok({ meeting: row }) : notFound("meeting");
  });
  service.on("deleteMeeting", (request) => {
    const row = rowOf(request.params.id);
    if (!row || row.deleted_at !== null) return notFound("meeting");
    row.deleted_at = service.isoNow();
    return { status: 204 };
  });
  service.on("restoreMeeting", (request) => {
    const row = rowOf(request.params.id);
    if (!row) return notFound("meeting");
    row.deleted_at = null;
    return ok({ meeting: row });
  });
  service.on("answerMeetingAction", (request) => {
    const row = rowOf(request.params.id);
    const items = (row?.actions ?? []) as Record<string, unknown>[];
    const index = items.findIndex((item) => String(item.id).toLowerCase() === request.params.actionId!.toLowerCase());
    if (!row || index < 0) return notFound("action item");
    const before = items[index]!;
    const body = request.body as Record<string, unknown>;
    const item = {
      ...before,
      status: body.status,
      plan_item_id: body.plan_id ?? null,
      assignee_person_id: body.assignee_person_id ?? null,
      assignee_name: body.assignee_name ?? null,
      answered: body.status !== "proposed",
      version: Number(before.version) + 1,
    };
    items[index] = item;
    return ok({ item, before });
  });
  service.on("putMeetingMark", (request) => {
    const row = rowOf(request.params.id);
    if (!row) return notFound("meeting");
    const mark = { id: request.params.markId!, ...(request.body as object) };
    row.marks = [...(row.marks as object[]), mark];
    return ok({ mark });
  });
  service.on("removeMeetingMark", (request) => {
    const row = rowOf(request.params.id);
    if (!row) return notFound("meeting");
    row.marks = (row.marks as { id: string }[]).filter((mark) => mark.id.toLowerCase() !== request.params.markId!.toLowerCase());
    return { status: 204 };
  });
  service.on("putMeetingNote", (request) => {
    const row = rowOf(request.params.id);
    if (!row) return notFound("meeting");
    row.note = (request.body as { note: string | null }).note;
    return ok({ note: row.note, note_times: [] });
  });
  service.on("writeBriefAgain", (request) => {
    const row = rowOf(request.params.id);
    if (!row) return notFound("meeting");
    if (row.ended_at === null) return { status: 409, json: { error: "live", message: "Still live." } };
    row.brief_status = "writing";
    return ok({ meeting: row });
  });
  service.on("getMeetingScreen", (request) => {
    const row = rowOf(request.params.id);
    if (!row) return notFound("meeting");
    return ok(row.screen ?? { frames: [], moments: [], describe: null });
  });
  service.on("meetingScreenFrame", (request) => {
    const picture = fake.pictures.get(String(request.params.frameId));
    return picture === undefined ? { status: 200, text: "\uFFFD\uFFFD\uFFFD\uFFFD\u0000\u0010JFIF\u0000", contentType: "image/jpeg" } : { status: 200, text: picture, contentType: "text/plain" };
  });
  service.on("describeMeetingScreen", () => ({ status: 202, json: { describe: "waiting" } }));
  return fake;
}

// ---- the service's own meetings: what the desktop uploads and the screens read ----

/** A meeting as the service keeps it: the full record, its lines as the transcript. */
export type MeetingRow = Record<string, unknown> & {
  id: string;
  started_at: string;
  ended_at: string | null;
  deleted_at: string | null;
  people_ids: string[];
  transcript: Record<string, unknown>[];
  marks: Record<string, unknown>[];
  actions: Record<string, unknown>[];
  version: number;
  change_seq: string;
};

export interface MeetingStore {
  byId: Map<string, MeetingRow>;
  settings: Record<string, unknown> & { on: boolean; agreed_at: string | null };
}

export function meetingsOf(account: AccountState): MeetingStore {
  return areaOf(account, "meetings", () => ({
    byId: new Map(),
    settings: { on: true, language_alone: "en", retention_days: null, agreed_at: null },
  }));
}

const FULL_ONLY = ["url", "note", "note_times", "speakers", "transcript", "brief", "actions", "marks", "co_capture", "log", "screen"];

/** The list's form of a meeting. */
export function capturedOf(row: MeetingRow): Record<string, unknown> {
  const summary: Record<string, unknown> = { ...row };
  for (const key of FULL_ONLY) delete summary[key];
  summary.lines = row.transcript.length;
  summary.actions_open = row.actions.filter((item) => item.status === "proposed").length;
  return summary;
}

/** The full form, its counts worked out from what it holds. */
export function fullOf(row: MeetingRow): Record<string, unknown> {
  const transcript = [...row.transcript].sort((a, b) => Number(a.seq) - Number(b.seq));
  const { screen: _screen, ...full } = row;
  return {
    ...full,
    transcript,
    speakers: [...new Set(transcript.map((line) => String(line.speaker)))],
    lines: transcript.length,
    actions_open: row.actions.filter((item) => item.status === "proposed").length,
  };
}

function touched(account: AccountState, row: MeetingRow, now: string): void {
  row.version += 1;
  row.updated_at = now;
  stamp(account, row);
}

const captureOff = () => failure(403, "capture_off", "Meeting capture is off.");
const meetingDeleted = () => failure(409, "meeting_deleted", "The meeting was deleted.");

/** The meeting a write goes to, or the answer that refuses it: capture off, unknown, deleted. */
function writable(account: AccountState, id: string): MeetingRow | ScriptedAnswer {
  const store = meetingsOf(account);
  if (!store.settings.on) return captureOff();
  const row = store.byId.get(id.toLowerCase());
  if (!row) return notFound("meeting");
  if (row.deleted_at !== null) return meetingDeleted();
  return row;
}

const isRow = (value: MeetingRow | ScriptedAnswer): value is MeetingRow => "transcript" in value;

/** A new meeting row from the desktop's upload. */
export function newMeetingRow(id: string, body: Record<string, unknown>, now: string): MeetingRow {
  return {
    id,
    source: body.source,
    platform: body.platform,
    title: body.title ?? null,
    started_at: String(body.started_at),
    ended_at: (body.ended_at as string | null) ?? null,
    language: body.language,
    brief_status: "none",
    summary: null,
    lines: 0,
    decisions: 0,
    actions_open: 0,
    people_ids: [],
    calendar_event_id: null,
    version: 0,
    change_seq: "0",
    created_at: now,
    updated_at: now,
    deleted_at: null,
    url: body.url ?? null,
    note: null,
    note_times: [],
    speakers: [],
    transcript: [],
    brief: null,
    actions: [],
    marks: [],
    co_capture: [],
    log: { type: "meeting", area_key: "work", people_ids: [], start_at: String(body.started_at), end_at: body.ended_at ?? null, block_id: null },
  };
}

const rowOf = (account: AccountState, id: string | undefined) => meetingsOf(account).byId.get(String(id).toLowerCase());

function membersOf(account: AccountState, groupId: string): string[] {
  const group = account.catalogue.get("groups")?.get(groupId.toLowerCase()) as { person_ids?: string[] } | undefined;
  return (group?.person_ids ?? []).map((id) => id.toLowerCase());
}

const settingsAnswer = (account: AccountState) => ok({ settings: meetingsOf(account).settings });
const changeSettings: Handler = (request, account, service) => {
  const store = meetingsOf(account);
  const body = request.body as Record<string, unknown>;
  Object.assign(store.settings, Object.fromEntries(Object.entries(body).filter(([, value]) => value !== undefined)));
  if (body.on === true && store.settings.agreed_at === null) store.settings.agreed_at = service.isoNow();
  return settingsAnswer(account);
};

/** Briefs asked again: written by the time the meeting is next read, as a real writer would finish meanwhile. */
const rewriting = new WeakSet<MeetingRow>();

function briefWritten(account: AccountState, row: MeetingRow, now: string): void {
  const brief = row.brief as { version: number } | null;
  if (row.transcript.length === 0) row.brief_status = "no_lines";
  else {
    row.brief_status = "ready";
    row.brief = {
      summary: row.summary ?? `${row.transcript.length} lines were said.`,
      summary_line_ids: [],
      decisions: [],
      unread_lines: 0,
      ...brief,
      version: (brief?.version ?? 0) + 1,
      written_at: now,
    };
  }
  touched(account, row, now);
}

export const meetingHandlers: Partial<Record<ApiMethodName, Handler>> = {
  meetingSettings: (_request, account) => settingsAnswer(account),
  updateMeetingSettings: changeSettings,
  setMeetingCapture: changeSettings,
  putMeeting: (request, account, service) => {
    const store = meetingsOf(account);
    if (!store.settings.on) return captureOff();
    const id = request.params.id!.toLowerCase();
    const now = service.isoNow();
    const body = request.body as Record<string, unknown>;
    let row = store.byId.get(id);
    if (row && row.deleted_at !== null) return meetingDeleted();
    const created = !row;
    if (!row) {
      row = newMeetingRow(id, body, now);
      store.byId.set(id, row);
    } else {
      Object.assign(row, {
        source: body.source,
        platform: body.platform,
        title: body.title ?? null,
        url: body.url ?? null,
        language: body.language,
        started_at: body.started_at,
        ended_at: body.ended_at ?? null,
      });
    }
    touched(account, row, now);
    return ok({ meeting: capturedOf(row), capture: { language: body.language, with: [] } }, created ? 201 : 200);
  },
  addMeetingLines: (request, account, service) => {
    const row = writable(account, request.params.id!);
    if (!isRow(row)) return row;
    let added = 0;
    for (const line of (request.body as { lines: Record<string, unknown>[] }).lines) {
      const id = String(line.id).toLowerCase();
      const index = row.transcript.findIndex((entry) => entry.id === id);
      const entry = { ...line, id, text_latin: null, track: "caption", own: false, twin: null };
      if (index < 0) {
        row.transcript.push(entry);
        added += 1;
      } else row.transcript[index] = entry;
    }
    touched(account, row, service.isoNow());
    return ok({ added, total: row.transcript.length });
  },
  putMeetingMark: (request, account, service) => {
    const row = writable(account, request.params.id!);
    if (!isRow(row)) return row;
    const mark = { id: request.params.markId!.toLowerCase(), ...(request.body as object) };
    row.marks = [...row.marks.filter((entry) => entry.id !== mark.id), mark];
    touched(account, row, service.isoNow());
    return ok({ mark });
  },
  deleteMeetingMark: (request, account, service) => {
    const row = writable(account, request.params.id!);
    if (!isRow(row)) return row;
    row.marks = row.marks.filter((entry) => entry.id !== request.params.markId!.toLowerCase());
    touched(account, row, service.isoNow());
    return { status: 204 };
  },
  removeMeetingMark: (request, account, service) => {
    const row = writable(account, request.params.id!);
    if (!isRow(row)) return row;
    row.marks = row.marks.filter((entry) => entry.id !== request.params.markId!.toLowerCase());
    touched(account, row, service.isoNow());
    return { status: 204 };
  },
  putMeetingNote: (request, account, service) => {
    const row = writable(account, request.params.id!);
    if (!isRow(row)) return row;
    row.note = (request.body as { note: string | null }).note;
    touched(account, row, service.isoNow());
    return ok({ note: row.note, note_times: row.note_times ?? [] });
  },
  meeting: (request, account, service) => {
    const row = rowOf(account, request.params.id);
    if (!row || row.deleted_at !== null) return notFound("meeting");
    if (rewriting.delete(row)) briefWritten(account, row, service.isoNow());
    return ok({ meeting: fullOf(row) });
  },
  meetings: (request, account) => {
    const query = request.query as { person_id?: string; group_id?: string; before?: string; limit?: number };
    const limit = query.limit ?? 20;
    const rows = [...meetingsOf(account).byId.values()]
      .filter((row) => row.deleted_at === null)
      .filter((row) => !query.person_id || row.people_ids.some((id) => id.toLowerCase() === query.person_id!.toLowerCase()))
      .filter((row) => !query.group_id || row.people_ids.some((id) => membersOf(account, query.group_id!).includes(id.toLowerCase())))
      .filter((row) => !query.before || Date.parse(row.started_at) < Date.parse(query.before))
      .sort((a, b) => Date.parse(b.started_at) - Date.parse(a.started_at));
    const page = rows.slice(0, limit);
    return ok({ meetings: page.map(capturedOf), next_before: rows.length > limit ? page.at(-1)!.started_at : null });
  },
  deleteMeeting: (request, account, service) => {
    const row = rowOf(account, request.params.id);
    if (!row) return notFound("meeting");
    const now = service.isoNow();
    row.deleted_at ??= now;
    touched(account, row, now);
    return { status: 204 };
  },
  restoreMeeting: (request, account, service) => {
    const row = rowOf(account, request.params.id);
    if (!row) return notFound("meeting");
    row.deleted_at = null;
    touched(account, row, service.isoNow());
    return ok({ meeting: fullOf(row) });
  },
  meetingActions: (_request, account) =>
    ok({
      items: [...meetingsOf(account).byId.values()]
        .filter((row) => row.deleted_at === null)
        .sort((a, b) => Date.parse(b.started_at) - Date.parse(a.started_at))
        .flatMap((row) =>
          row.actions
            .filter((item) => item.status === "proposed")
            .map((item) => ({ meeting_id: row.id, meeting_title: row.title ?? null, meeting_started_at: row.started_at, item })),
        ),
    }),
  answerMeetingAction: (request, account, service) => {
    const row = rowOf(account, request.params.id);
    const index = row?.actions.findIndex((item) => String(item.id).toLowerCase() === request.params.actionId!.toLowerCase()) ?? -1;
    if (!row || index < 0) return notFound("action item");
    const before = row.actions[index]!;
    const body = request.body as Record<string, unknown>;
    if (body.base_version !== undefined && body.base_version !== before.version) {
      return failure(409, "version_conflict", "It changed since you saw it.", { item: before });
    }
    const item = {
      ...before,
      status: body.status,
      plan_item_id: body.plan_id ?? null,
      assignee_person_id: body.assignee_person_id ?? null,
      assignee_name: body.assignee_name ?? null,
      answered: body.status !== "proposed",
      version: Number(before.version) + 1,
    };
    row.actions[index] = item;
    touched(account, row, service.isoNow());
    return ok({ item, before });
  },
  writeBriefAgain: (request, account, service) => {
    const row = rowOf(account, request.params.id);
    if (!row || row.deleted_at !== null) return notFound("meeting");
    if (row.ended_at === null) return failure(409, "live", "The meeting is still going on.");
    row.brief_status = "writing";
    rewriting.add(row);
    touched(account, row, service.isoNow());
    return ok({ meeting: fullOf(row) });
  },
  getMeetingScreen: (request, account) => {
    const row = rowOf(account, request.params.id);
    if (!row || row.deleted_at !== null) return notFound("meeting");
    return ok(row.screen ?? { frames: [], moments: [], describe: null });
  },
  describeMeetingScreen: (request, account) => {
    const row = rowOf(account, request.params.id);
    if (!row || row.deleted_at !== null) return notFound("meeting");
    return { status: 202, json: { describe: "waiting" } };
  },
  searchMeetings: (request, account) => {
    const q = String((request.query as { q?: unknown }).q ?? "").trim().toLowerCase();
    const hits = q === ""
      ? []
      : [...meetingsOf(account).byId.values()]
          .filter((row) => row.deleted_at === null)
          .flatMap((row) =>
            row.transcript
              .filter((line) => String(line.text).toLowerCase().includes(q))
              .map((line) => ({ meeting_id: row.id, meeting_title: row.title ?? null, line_id: line.id, speaker: line.speaker, text: line.text, at: line.started_at })),
          );
    return ok({ results: hits });
  },
};
