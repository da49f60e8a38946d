import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';

import { startStandIn } from './support.js';

const ID = (n) => `01890a5d-ac96-774b-bcce-${String(n).padStart(12, '0')}`;
const NOW = Date.now();
const at = (offsetMs = -3_600_000) => new Date(NOW + offsetMs).toISOString();
const afk = (n, extra = {}) => ({ id: ID(n), started_at: at(), duration_ms: 5000, source: 'desktop_afk', data: { status: 'afk' }, ...extra });
const window = (n, data = {}) => ({
  id: ID(n),
  started_at: at(),
  duration_ms: 60000,
  source: 'desktop_window',
  data: { app: 'code', title_keywords: ['spec'], domain: null, monitor: 1, ...data },
});

describe('event batches', () => {
  let s;
  let token;
  before(async () => {
    s = await startStandIn();
  });
  after(() => s.close());
  beforeEach(async () => {
    await s.control('POST', '/reset', { data: true });
    token = (await s.signIn()).access_token;
  });
  const post = (body, extra = {}) => s.call('POST', '/v1/events', { body, token, ...extra });

  test('answers created, duplicate, id conflict and rejections in the batch order', async () => {
    await post({ events: [afk(1)] });
    const conflicting = afk(1, { duration_ms: 6000 });
    await s.control('POST', '/events/reject', { ids: [ID(5)], reason: 'weird_reason' });
    const answer = await post({
      events: [afk(1), afk(2), window(3, { monitor: 17 }), afk(4, { started_at: at(86_400_000) }), afk(5), conflicting],
    });
    assert.equal(answer.status, 200);
    assert.match(answer.body.server_time, /Z$/);
    assert.deepEqual(
      answer.body.results.map((r) => [r.status, r.seq ?? r.error]),
      [['duplicate', '1'], ['created', '2'], ['rejected', 'invalid'], ['rejected', 'in_future'], ['rejected', 'weird_reason'], ['rejected', 'id_conflict']],
    );
    const report = (await s.control('GET', '/events')).body;
    assert.deepEqual(report.events.map((e) => e.id), [ID(1), ID(2)]);
    assert.equal(report.duplicate, 1);
  });

  const malformed = [
    ['keys out of wire order', { events: [{ ...{ started_at: at(), id: ID(1) }, duration_ms: 1, source: 'desktop_afk', data: { status: 'afk' } }] }, 'order'],
    ['data keys out of order', { events: [window(1, {})].map((e) => ({ ...e, data: { monitor: 1, app: 'a', title_keywords: [], domain: null } })) }, 'order'],
    ['a missing domain', { events: [window(1)].map((e) => ({ ...e, data: { app: 'a', title_keywords: [], monitor: 1 } })) }, 'domain: is missing'],
    ['an upper-case id', { events: [afk(1, { id: ID(1).toUpperCase() })] }, 'id'],
    ['a start without three fraction digits', { events: [afk(1, { started_at: '2024-05-01T08:00:00Z' })] }, 'started_at'],
    ['a monitor written 1.5', { events: [window(1, { monitor: 1.5 })] }, 'monitor'],
    ['no events', { events: [] }, 'fewer than 1'],
    ['501 events', { events: Array.from({ length: 501 }, (_, i) => afk(i)) }, 'more than 500'],
    ['a second top-level key', { events: [afk(1)], more: true }, 'more'],
  ];
  for (const [name, body, reason] of malformed) {
    test(`refuses ${name} with 400`, async () => {
      const answer = await post(body);
      assert.equal(answer.status, 400);
      assert.match(answer.body.message, new RegExp(reason));
      assert.equal((await s.control('GET', '/events')).body.events.length, 0);
    });
  }

  test('refuses a batch over its size limit with 413 and a body that is not JSON with 400', async () => {
    await s.control('PATCH', '/config', { events_max_body_bytes: 300 });
    assert.equal((await post({ events: [window(1, { app: 'x'.repeat(400) })] })).status, 413);
    assert.equal((await post({ events: [afk(2)] })).status, 200);
    assert.equal((await post('{"events":[')).status, 400);
    assert.equal((await post({ events: [afk(3)] }, { headers: { 'content-type': 'text/plain' } })).status, 400);
  });
});
