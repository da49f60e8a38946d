// Event batches (POST /v1/events): the upload form is checked strictly, keys in their wire order; each event is
// then created, found a duplicate of one already stored, or rejected with its reason.
import { BadRequest, array, boolean, integer, nullable, object, oneOf, string, wireTime } from './checks.js';
import { HttpError, json } from './http.js';

const PLACE_ID = /^(00000000-0000-0000-0000-000000000000|ffffffff-ffff-ffff-ffff-ffffffffffff|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12})$/;
const EVENT_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

const DATA = {
  desktop_window: object(
    { app: string(), title_keywords: array(string()), domain: nullable(string()), monitor: integer({ min: 0, max: 255 }) },
    { ordered: true },
  ),
  desktop_afk: object({ status: oneOf(['afk', 'active', 'locked', 'asleep']) }, { ordered: true }),
  desktop_call: object({ app: string(), mic: boolean(), camera: boolean() }, { ordered: true }),
  place: object({ place_id: nullable(string()), via: oneOf(['wifi', 'location']) }, { ordered: true }),
};

const eventShape = (value, path) => {
  object(
    {
      id: string({ pattern: EVENT_ID, what: 'is not a lower-case UUID' }),
      started_at: wireTime(),
      duration_ms: integer(),
      source: oneOf(Object.keys(DATA)),
      data: () => {},
    },
    { ordered: true },
  )(value, path);
  DATA[value.source](value.data, `${path}.data`);
};

const batchShape = object({ events: array(eventShape, { min: 1, max: 500 }) }, { ordered: true });

// The content rules events must meet; a breach is a per-event rejection, not a bad request.
function invalid(event) {
  const { data } = event;
  if (event.source === 'desktop_window' || event.source === 'desktop_call') {
    if (data.app.length === 0 || data.app.length > 200) return true;
  }
  if (event.source === 'desktop_window') {
    if (data.title_keywords.length > 50) return true;
    if (data.title_keywords.some((k) => k.length === 0 || k.length > 100)) return true;
    if (data.domain !== null && data.domain.length > 253) return true;
    if (data.monitor < 1 || data.monitor > 16) return true;
  }
  if (event.source === 'place' && data.place_id !== null && !PLACE_ID.test(data.place_id)) return true;
  return event.duration_ms < 0 || event.duration_ms > 86_400_000;
}

export function eventsOf(state, account) {
  return state.area(account, 'events', () => ({
    byId: new Map(), // id -> { seq, event, text }
    stored: [], // in the order they were created
    nextSeq: 1,
    batches: 0,
    counts: { created: 0, duplicate: 0, rejected: 0 },
    rejectIds: new Map(), // id -> reason, set by a test
  }));
}

export function register(router, state) {
  router.add('POST', '/v1/events', (ctx) => {
    if (ctx.bodyBytes.length > state.config.events_max_body_bytes) {
      throw new HttpError(413, 'too_large', 'The batch is too large.');
    }
    const body = ctx.json();
    batchShape(body, '');
    const store = eventsOf(state, ctx.account);
    const now = state.now();
    store.batches += 1;
    const results = body.events.map((event) => {
      const text = JSON.stringify(event);
      const reason =
        store.rejectIds.get(event.id) ??
        (invalid(event)
          ? 'invalid'
          : Date.parse(event.started_at) > now + state.config.events_future_ms
            ? 'in_future'
            : Date.parse(event.started_at) < now - state.config.events_max_age_ms
              ? 'too_old'
              : null);
      const known = store.byId.get(event.id);
      if (!reason && known) {
        if (known.text !== text) return reject(store, event.id, 'id_conflict');
        store.counts.duplicate += 1;
        return { status: 'duplicate', id: event.id, seq: String(known.seq) };
      }
      if (reason) return reject(store, event.id, reason);
      const seq = store.nextSeq++;
      store.byId.set(event.id, { seq, event, text });
      store.stored.push(event.id);
      store.counts.created += 1;
      return { status: 'created', id: event.id, seq: String(seq) };
    });
    return json(200, { server_time: new Date(now).toISOString(), results });
  });
}

function reject(store, id, error) {
  store.counts.rejected += 1;
  return { status: 'rejected', id, error };
}

// What a test reads back: the stored events in the order they were created, and the counts of the answers.
export function eventsReport(state, account) {
  const store = eventsOf(state, account);
  return {
    events: store.stored.map((id) => ({ seq: store.byId.get(id).seq, ...store.byId.get(id).event })),
    batches: store.batches,
    ...store.counts,
  };
}

export function markRejected(state, account, ids, reason) {
  if (typeof reason !== 'string' || reason.length === 0) throw new BadRequest('reason: expected a text');
  const store = eventsOf(state, account);
  for (const id of ids) store.rejectIds.set(id, reason);
}
