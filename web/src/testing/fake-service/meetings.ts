// Meetings for the fake service, installed by the tests that need them: the settings, the paged list (newest
// first, by person), the action items, one meeting, delete and restore, and the data connections.
import { capturedMeeting, meeting as fullMeeting, group, person } from "../fixtures/records.ts";
import type { FakeService } from "./service.ts";
import { notFound, ok } from "./state.ts";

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
