// Captured meetings: the operations the desktop's meeting upload sends (the meeting record, its caption lines,
// marks and note) and the reads of the interface. A meeting whose capture is off answers 403 "capture_off", a
// deleted one 409 "meeting_deleted", an unknown one 404.
import {
  BadRequest,
  array,
  boolean,
  integer,
  nullable,
  object,
  oneOf,
  optional,
  record,
  string,
  time,
  uuid,
  UUID,
  UUID_V7,
} from './checks.js';
import { HttpError, empty, json, notFound } from './http.js';
import * as generic from './generic.js';

const HTTPS_NO_QUERY = /^https:\/\/[^\s?#]+$/;

const meetingPut = object({
  source: oneOf(['extension', 'desktop', 'phone']),
  platform: oneOf(['meet', 'teams', 'zoom', 'other']),
  title: optional(nullable(string({ min: 1, max: 300, trimmed: true }))),
  url: optional(nullable(string({ max: 2048, pattern: HTTPS_NO_QUERY, what: 'an https address without a query' }))),
  key: optional(nullable(string({ min: 1, max: 300, trimmed: true }))),
  language: oneOf(['en', 'hi']),
  started_at: time(),
  ended_at: optional(nullable(time())),
  stats: optional(
    object({
      tries: optional(integer({ min: 0, max: 10_000 })),
      loud: optional(boolean()),
      rejected: optional(record(integer({ min: 0, max: 1_000_000 }), { maxKeyLength: 40 })),
    }),
  ),
});

const line = object({
  id: string({ pattern: UUID_V7, what: 'is not a version-7 UUID' }),
  seq: integer({ min: 0, max: 1_000_000 }),
  speaker: string({ min: 1, max: 120, trimmed: true }),
  text: string({ min: 1, max: 2000, pattern: /\S/, what: 'empty' }),
  started_at: time(),
  ended_at: time(),
});
const linesBody = object({ lines: array(line, { min: 1, max: 500 }) });
const markBody = object({ kind: oneOf(['highlight', 'decision', 'task']), line_id: nullable(uuid()), at: time() });
const noteBody = object({ note: nullable(string({ max: 10_000 })), how: optional(oneOf(['typed', 'said'])) });
const settingsPatch = object(
  {
    on: optional(boolean()),
    language_alone: optional(oneOf(['en', 'hi'])),
    retention_days: optional((value, path) => {
      if (value !== null && ![30, 90, 365].includes(value)) throw new BadRequest(`${path}: not a retention choice`);
    }),
    screen_capture: optional(boolean()),
    look: optional(oneOf(['classic', 'aura'])),
    ask_drink: optional(boolean()),
  },
  { atLeastOne: true },
);

export function meetingsOf(state, account) {
  return state.area(account, 'meetings', () => ({
    byId: new Map(),
    settings: { on: true, language_alone: 'en', retention_days: null, agreed_at: null },
  }));
}

const iso = (ms) => (ms === null ? null : new Date(ms).toISOString());

function captured(meeting) {
  return {
    id: meeting.id,
    source: meeting.record.source,
    platform: meeting.record.platform,
    title: meeting.record.title ?? null,
    started_at: meeting.record.started_at,
    ended_at: meeting.record.ended_at ?? null,
    language: meeting.record.language,
    brief_status: 'none',
    summary: null,
    lines: meeting.lines.size,
    decisions: 0,
    actions_open: 0,
    people_ids: [],
    calendar_event_id: null,
    version: meeting.version,
    change_seq: String(meeting.version),
    created_at: iso(meeting.created_at),
    updated_at: iso(meeting.updated_at),
    deleted_at: iso(meeting.deleted_at),
  };
}

function full(meeting) {
  const lines = [...meeting.lines.values()].sort((a, b) => a.seq - b.seq);
  return {
    ...captured(meeting),
    url: meeting.record.url ?? null,
    note: meeting.note,
    speakers: [...new Set(lines.map((l) => l.speaker))],
    transcript: lines.map((l) => ({ ...l, text_latin: null, track: 'caption', own: false, twin: null })),
    brief: null,
    actions: [],
    marks: [...meeting.marks.values()],
    co_capture: [],
    log: { type: 'meeting', area_key: 'work', people_ids: [], start_at: meeting.record.started_at, end_at: meeting.record.ended_at ?? null, block_id: null },
  };
}

// The meeting a write goes to: refused while capture is off, gone when deleted or unknown.
function writable(state, ctx) {
  const meetings = meetingsOf(state, ctx.account);
  if (!meetings.settings.on) throw new HttpError(403, 'capture_off', 'Meeting capture is off.');
  const meeting = meetings.byId.get(ctx.params.id.toLowerCase());
  if (!meeting) throw notFound('No such meeting.');
  if (meeting.deleted_at !== null) throw new HttpError(409, 'meeting_deleted', 'The meeting was deleted.');
  return meeting;
}

function touch(state, meeting) {
  meeting.version += 1;
  meeting.updated_at = state.now();
}

const checkMeetingId = (ctx) => {
  if (!UUID_V7.test(ctx.params.id)) throw new BadRequest('id: is not a version-7 UUID');
};

export function register(router, state) {
  router.add('GET', '/v1/meetings/settings', (ctx) => json(200, { settings: meetingsOf(state, ctx.account).settings }));
  router.add('PATCH', '/v1/meetings/settings', (ctx) => {
    const body = ctx.json();
    settingsPatch(body, '');
    const meetings = meetingsOf(state, ctx.account);
    Object.assign(meetings.settings, body);
    if (body.on && meetings.settings.agreed_at === null) meetings.settings.agreed_at = iso(state.now());
    return json(200, { settings: meetings.settings });
  });

  router.add('GET', '/v1/meetings', (ctx) => {
    const list = [...meetingsOf(state, ctx.account).byId.values()].filter((m) => m.deleted_at === null);
    return json(200, { meetings: list.map(captured), next_before: null });
  });

  router.add('PUT', '/v1/meetings/:id', (ctx) => {
    checkMeetingId(ctx);
    const body = ctx.json();
    meetingPut(body, '');
    if (body.ended_at) {
      const span = Date.parse(body.ended_at) - Date.parse(body.started_at);
      if (span < 0) throw new BadRequest('ended_at must not be before started_at');
      if (span > 12 * 3_600_000) throw new BadRequest('a meeting is at most 12 hours');
    }
    const meetings = meetingsOf(state, ctx.account);
    if (!meetings.settings.on) throw new HttpError(403, 'capture_off', 'Meeting capture is off.');
    const id = ctx.params.id.toLowerCase();
    let meeting = meetings.byId.get(id);
    if (meeting && meeting.deleted_at !== null) {
      throw new HttpError(409, 'meeting_deleted', 'The meeting was deleted.');
    }
    const created = !meeting;
    if (created) {
      meeting = { id, version: 0, created_at: state.now(), updated_at: state.now(), deleted_at: null, lines: new Map(), marks: new Map(), note: null };
      meetings.byId.set(id, meeting);
    }
    meeting.record = body;
    touch(state, meeting);
    return json(created ? 201 : 200, { meeting: captured(meeting), capture: { language: body.language, with: [] } });
  });

  router.add('GET', '/v1/meetings/:id', (ctx) => {
    if (!UUID.test(ctx.params.id)) return generic.handle(ctx);
    const meeting = meetingsOf(state, ctx.account).byId.get(ctx.params.id.toLowerCase());
    if (!meeting || meeting.deleted_at !== null) throw notFound('No such meeting.');
    return json(200, { meeting: full(meeting) });
  });

  router.add('DELETE', '/v1/meetings/:id', (ctx) => {
    const meeting = meetingsOf(state, ctx.account).byId.get(ctx.params.id.toLowerCase());
    if (!meeting) throw notFound('No such meeting.');
    meeting.deleted_at ??= state.now();
    touch(state, meeting);
    return empty(204);
  });

  router.add('POST', '/v1/meetings/:id/restore', (ctx) => {
    const meeting = meetingsOf(state, ctx.account).byId.get(ctx.params.id.toLowerCase());
    if (!meeting) throw notFound('No such meeting.');
    meeting.deleted_at = null;
    touch(state, meeting);
    return json(200, { meeting: captured(meeting) });
  });

  router.add('POST', '/v1/meetings/:id/lines', (ctx) => {
    checkMeetingId(ctx);
    const body = ctx.json();
    linesBody(body, '');
    const seen = new Set();
    for (const [index, entry] of body.lines.entries()) {
      const key = entry.id.toLowerCase();
      if (seen.has(key)) throw new BadRequest(`lines[${index}].id: each line once`);
      seen.add(key);
      if (Date.parse(entry.ended_at) < Date.parse(entry.started_at)) {
        throw new BadRequest(`lines[${index}]: ended_at before started_at`);
      }
    }
    const meeting = writable(state, ctx);
    let added = 0;
    for (const entry of body.lines) {
      const key = entry.id.toLowerCase();
      if (!meeting.lines.has(key)) added += 1;
      meeting.lines.set(key, { ...entry, id: key });
    }
    touch(state, meeting);
    return json(200, { added, total: meeting.lines.size });
  });

  router.add('PUT', '/v1/meetings/:id/marks/:markId', (ctx) => {
    checkMeetingId(ctx);
    if (!UUID_V7.test(ctx.params.markId)) throw new BadRequest('markId: is not a version-7 UUID');
    const body = ctx.json();
    markBody(body, '');
    const meeting = writable(state, ctx);
    const mark = { id: ctx.params.markId.toLowerCase(), ...body };
    meeting.marks.set(mark.id, mark);
    touch(state, meeting);
    return json(200, { mark });
  });

  router.add('DELETE', '/v1/meetings/:id/marks/:markId', (ctx) => {
    ctx.noBody();
    const meeting = writable(state, ctx);
    meeting.marks.delete(ctx.params.markId.toLowerCase());
    touch(state, meeting);
    return empty(204);
  });

  router.add('PUT', '/v1/meetings/:id/note', (ctx) => {
    checkMeetingId(ctx);
    const body = ctx.json();
    noteBody(body, '');
    const meeting = writable(state, ctx);
    meeting.note = body.note;
    touch(state, meeting);
    return json(200, { note: meeting.note, note_times: [] });
  });
}

// What a test reads back of an account's meetings.
export function meetingsReport(state, account) {
  const meetings = meetingsOf(state, account);
  return { settings: meetings.settings, meetings: [...meetings.byId.values()].map(full) };
}
