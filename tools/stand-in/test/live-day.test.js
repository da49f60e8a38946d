import assert from 'node:assert/strict';
import { once } from 'node:events';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import WebSocket from 'ws';

import { startStandIn } from './support.js';

const MINUTE = 60_000;
const iso = (ms) => new Date(ms).toISOString();
const minute = (ms) => Math.floor(ms / MINUTE) * MINUTE;
const v7 = (n) => `01890a5d-ac96-7${String(n).padStart(3, '0')}-bcce-b302099a8057`;

describe('the day on the live socket', () => {
  let s;
  const sockets = [];
  before(async () => {
    // The clock stands still but for the test's moves, so no minute passes on its own between two reads.
    const standing = minute(Date.now()) + 20_000;
    s = await startStandIn({ now: () => standing });
  });
  after(() => s.close());
  beforeEach(() => s.control('POST', '/reset', { data: true }));
  afterEach(() => sockets.splice(0).forEach((ws) => ws.close()));

  const clock = async () => (await s.control('GET', '/clock')).body.now_ms;
  const advance = (ms) => s.control('POST', '/clock', { advance_ms: ms });

  // A session with its live socket open and greeted; `changed()` waits for the next "timeline_changed" not yet taken.
  const session = async (email) => {
    const { access_token: token, device_id: deviceId } = await s.signIn(email);
    const ws = new WebSocket(`${s.base.replace('http', 'ws')}/v1/live?token=${token}`, { perMessageDeflate: false });
    sockets.push(ws);
    const messages = [];
    ws.on('message', (data) => messages.push(JSON.parse(String(data))));
    await once(ws, 'open');
    let taken = 0;
    // A loaded machine may take seconds to pass a message over the loopback; the limit only guards against a hang.
    const changed = async () => {
      const end = Date.now() + 15_000;
      for (;;) {
        const next = messages.slice(taken).findIndex((message) => message.type === 'timeline_changed');
        if (next >= 0) {
          taken += next + 1;
          return messages[taken - 1];
        }
        assert.ok(Date.now() < end, 'no timeline_changed arrived');
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
    };
    const day = async () => {
      const now = await clock();
      return (await s.call('GET', `/v1/timeline?from=${iso(now - 86_400_000)}&to=${iso(now + 86_400_000)}`, { token })).body;
    };
    const changes = async (since) => (await s.call('GET', `/v1/changes?since=${since}`, { token })).body;
    return { token, deviceId, messages, changed, day, changes };
  };
  const latestEnding = (blocks) => blocks.filter((block) => block.deleted_at === null).sort((a, b) => b.end_at.localeCompare(a.end_at))[0];

  test("the demo's running block ends at the clock's minute as the clock moves, each move announced with its cursor", async () => {
    const demo = await session();
    const first = await demo.day();
    const running = latestEnding(first.blocks);
    let cursor = first.cursor;
    for (let move = 0; move < 3; move += 1) {
      // Past the time after which a block whose end stays put counts as ended, every time.
      await advance(4 * MINUTE);
      const message = await demo.changed();
      const pulled = await demo.changes(cursor);
      assert.equal(message.cursor, pulled.cursor);
      assert.ok(BigInt(message.cursor) > BigInt(cursor));
      const moved = pulled.blocks.find((block) => block.id === running.id);
      assert.equal(moved.end_at, iso(minute(await clock())));
      assert.deepEqual([message.from, message.to], [moved.start_at, moved.end_at]);
      cursor = message.cursor;
    }
    assert.equal(demo.messages.filter((message) => message.type === 'timeline_changed').length, 3);
  });

  test('a write is announced to every socket of the account; an end set by hand stays where it was set', async () => {
    const [desk, tray] = [await session(), await session()];
    const running = latestEnding((await desk.day()).blocks);
    const end = iso(minute(await clock()));
    const stopped = await s.call('PATCH', `/v1/blocks/${running.id}`, {
      token: desk.token,
      body: { base_version: running.version, edited_at: iso(Date.now()), changes: { end_at: end } },
    });
    assert.equal(stopped.status, 200);
    assert.ok(stopped.body.block.locked_fields.includes('end_at'));
    for (const window of [desk, tray]) assert.equal((await window.changed()).cursor, stopped.body.block.change_seq);

    await advance(5 * MINUTE);
    const later = await tray.day();
    assert.equal(later.cursor, stopped.body.block.change_seq);
    assert.equal(later.blocks.find((block) => block.id === running.id).end_at, end);
  });

  test("the desktop's activity carries a block on; being away, or coming back after a pause, does not", async () => {
    const email = 'carry-on@quv.example';
    const desk = await session(email);
    const now = await clock();
    const block = { id: v7(1), edited_at: iso(now), start_at: iso(minute(now) - 30 * MINUTE), end_at: iso(minute(now) - 2 * MINUTE), type: 'focus', title: 'Writing' };
    assert.equal((await s.call('POST', '/v1/blocks', { token: desk.token, body: block })).status, 201);
    await desk.changed();
    const event = (n, startMs, durationMs, source = 'desktop_window') => ({
      id: v7(100 + n),
      started_at: iso(startMs),
      duration_ms: durationMs,
      source,
      data: source === 'desktop_window' ? { app: 'code', title_keywords: ['notes'], domain: null, monitor: 1 } : { status: 'afk' },
    });
    const upload = (events) => s.call('POST', '/v1/events', { token: desk.token, body: { events } });

    // Activity that begins half a minute after the block's end, and lasts up to a second ago.
    const start = Date.parse(block.end_at) + 30_000;
    const since = (await desk.day()).cursor;
    await upload([event(1, start, now - 1_000 - start)]);
    const message = await desk.changed();
    const pulled = await desk.changes(since);
    assert.equal(pulled.cursor, message.cursor);
    const carried = latestEnding(pulled.blocks);
    assert.deepEqual([carried.id, carried.end_at], [block.id, iso(now - 1_000)]);

    // The events still become the device's layers; the block stays as it was.
    const unchanged = async (events) => {
      const before = (await desk.day()).blocks.find((found) => found.id === block.id);
      await upload(events);
      assert.deepEqual((await desk.day()).blocks.find((found) => found.id === block.id), before);
    };
    await unchanged([event(2, now - 1_000, 60_000, 'desktop_afk')]);
    await advance(10 * MINUTE);
    const back = await clock();
    await unchanged([event(3, back - MINUTE, 30_000)]);
  });

  test("the empty account's browser minutes fill its Laptop lane with the site, not the time away, and are announced", async () => {
    const desk = await session('new@quv.example');
    const start = minute(await clock()) - 30 * MINUTE;
    const at = (minutes) => start + minutes * MINUTE;
    let n = 0;
    const event = (from, to, source = 'desktop_window', data = { app: 'chromium', title_keywords: [], domain: 'docs.example.org', monitor: 1 }) => ({
      id: v7(200 + ++n),
      started_at: iso(at(from)),
      duration_ms: (to - from) * MINUTE,
      source,
      data,
    });
    const upload = async (events) => {
      const answer = await s.call('POST', '/v1/events', { token: desk.token, body: { events } });
      assert.equal(answer.status, 200);
      return answer.body.results.map((result) => result.status);
    };
    const laptop = (day) => day.layers.filter((layer) => layer.deleted_at === null && layer.lane === 'laptop');
    const spans = (layers) => layers.map((layer) => [layer.app, layer.domain, layer.start_at, layer.end_at]);

    // The tracker's pieces: a minute each while the browser is in front, then twelve minutes away, then five more.
    const minutes = (from, to) => Array.from({ length: to - from }, (_, i) => event(from + i, from + i + 1));
    const batch = [...minutes(0, 8), event(8, 20, 'desktop_afk', { status: 'afk' }), ...minutes(20, 25)];
    await upload(batch);
    const message = await desk.changed();
    const day = await desk.day();
    assert.deepEqual(spans(laptop(day)), [
      ['chromium', 'docs.example.org', iso(at(0)), iso(at(8))],
      ['chromium', 'docs.example.org', iso(at(20)), iso(at(25))],
    ]);
    assert.ok(laptop(day).every((layer) => layer.device_id === desk.deviceId));
    assert.deepEqual([message.from, message.to, message.cursor], [iso(at(0)), iso(at(25)), day.cursor]);

    // Sent again, as a desktop that missed the answer does: duplicates, and the day stays as it was.
    assert.deepEqual(new Set(await upload(batch)), new Set(['duplicate']));
    assert.equal((await desk.day()).cursor, day.cursor);

    // A lock told late cuts the later layer; the change is announced, and the feed carries both pieces.
    assert.deepEqual(await upload([event(22, 23, 'desktop_afk', { status: 'locked' })]), ['created']);
    const cut = await desk.changed();
    const pulled = await desk.changes(day.cursor);
    assert.equal(cut.cursor, pulled.cursor);
    assert.deepEqual(spans(pulled.layers), [
      ['chromium', 'docs.example.org', iso(at(20)), iso(at(22))],
      ['chromium', 'docs.example.org', iso(at(23)), iso(at(25))],
    ]);
    assert.deepEqual([cut.from, cut.to], [iso(at(20)), iso(at(25))]);
    assert.equal(pulled.layers[0].id, laptop(day)[1].id);
  });
});
