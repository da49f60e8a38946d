import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';

import { startStandIn } from './support.js';

const MINUTE = 60_000;
const SECOND = 1_000;
const iso = (ms) => new Date(ms).toISOString();
const minute = (ms) => Math.floor(ms / MINUTE) * MINUTE;
const v7 = (n) => `01890a5d-ac96-7${String(n).padStart(3, '0')}-bcce-b302099a8057`;
/** Kinds of time the day's figures leave out, as the tray's "Today so far" does. */
const UNCOUNTED = new Set(['untracked', 'away']);

describe('typed logs made in quick succession', () => {
  let s;
  // The service's clock stands where the test puts it, so each log lands on the second it names.
  let now = minute(Date.now()) + 10 * SECOND;
  before(async () => {
    s = await startStandIn({ now: () => now });
  });
  after(() => s.close());
  beforeEach(() => s.control('POST', '/reset', { data: true }));

  const session = async (email) => {
    const { access_token: token } = await s.signIn(email);
    const day = async () => (await s.call('GET', `/v1/timeline?from=${iso(now - 86_400_000)}&to=${iso(now + 86_400_000)}`, { token })).body;
    const log = async (n, text, loggedAt = now) => {
      const answer = await s.call('POST', '/v1/logs', { token, body: { id: v7(n), text, logged_at: iso(loggedAt), tz: 'UTC' } });
      assert.equal(answer.status, 202, answer.text);
      return answer.body.voice_log;
    };
    const undo = async (n) => assert.equal((await s.call('POST', `/v1/voice/${v7(n)}/undo`, { token })).status, 200);
    // The desktop's report of the window in front since `from`, as the program sends it while the user works.
    let events = 0;
    const worked = async (from) => {
      events += 1;
      const event = { id: v7(500 + events), started_at: iso(from), duration_ms: now - from, source: 'desktop_window', data: { app: 'code', title_keywords: ['notes'], domain: null, monitor: 1 } };
      assert.equal((await s.call('POST', '/v1/events', { token, body: { events: [event] } })).status, 200);
    };
    return { day, log, undo, worked };
  };

  const live = (day) => day.blocks.filter((block) => block.deleted_at === null).sort((a, b) => a.start_at.localeCompare(b.start_at) || a.end_at.localeCompare(b.end_at));
  const span = (block) => [block.title, block.start_at, block.end_at];
  const ofLog = (day, n) => live(day).find((block) => block.voice_log_id === v7(n));

  /** No two blocks share a moment, and the day's sum up to now is the time its blocks cover, no minute counted twice. */
  function assertNoTimeTwice(day) {
    const blocks = live(day).filter((block) => !UNCOUNTED.has(block.type));
    for (const [index, block] of blocks.entries()) {
      assert.ok(block.start_at <= block.end_at, `${span(block)} ends before it starts`);
      const next = blocks[index + 1];
      if (next) assert.ok(block.end_at <= next.start_at, `${span(block)} overlaps ${span(next)}`);
    }
    const upToNow = blocks.map((block) => [Date.parse(block.start_at), Math.min(Date.parse(block.end_at), now)]).filter(([from, to]) => to > from);
    const sum = upToNow.reduce((total, [from, to]) => total + to - from, 0);
    let covered = 0;
    let reached = -Infinity;
    for (const [from, to] of upToNow) {
      covered += Math.max(0, to - Math.max(from, reached));
      reached = Math.max(reached, to);
    }
    assert.equal(sum, covered, 'the day sums more time than its blocks cover');
  }

  test('each log starts its block at the start of its minute, where what ran before ends, in the same minute and the next', async () => {
    const demo = await session();
    const seeded = live(await demo.day()).at(-1);
    const at = minute(now) + MINUTE;
    // Two logs in one minute, two in the next, one two minutes on: the desktop reports the work between them.
    const logs = [
      [1, 'Onboarding flows', at + 10 * SECOND],
      [2, 'Dinner with family', at + 45_756],
      [3, 'Reading the quarterly notes', at + MINUTE + 19_083],
      [4, 'Filing receipts', at + MINUTE + 52 * SECOND],
      [5, 'Writing the brief', at + 3 * MINUTE + 4_880],
    ];
    let previous = { id: seeded.id, at: now };
    for (const [n, text, instant] of logs) {
      now = instant;
      await demo.worked(previous.at);
      const { parse } = await demo.log(n, text);
      const day = await demo.day();
      assertNoTimeTwice(day);
      const started = ofLog(day, n);
      // The block, the log's reading and the page's timer all start at the log's minute.
      assert.deepEqual([started.start_at, parse.start], [iso(minute(instant)), iso(minute(instant))]);
      // What ran before ends exactly there, or is gone when it began there too.
      const before = day.blocks.find((block) => block.id === previous.id);
      if (before.start_at === started.start_at) assert.notEqual(before.deleted_at, null, `${span(before)} was left beside ${span(started)}`);
      else assert.deepEqual([before.end_at, before.deleted_at], [started.start_at, null]);
      // What runs is the log's block, and nothing runs on past it.
      assert.equal(live(day).at(-1).id, started.id);
      previous = { id: started.id, at: instant };
    }
    // Minutes on, the desktop still reporting work since the last log: the day still counts each minute once.
    now += 2 * MINUTE + 30 * SECOND;
    await demo.worked(previous.at);
    const day = await demo.day();
    assertNoTimeTwice(day);
    assert.deepEqual(
      [2, 4, 5].map((n) => span(ofLog(day, n))),
      [
        ['Dinner with family', iso(at), iso(at + MINUTE)],
        ['Filing receipts', iso(at + MINUTE), iso(at + 3 * MINUTE)],
        // The desktop's report carries what runs on to its end.
        ['Writing the brief', iso(at + 3 * MINUTE), iso(now)],
      ],
    );
  });

  test('undoing a log puts back the block it replaced or ended, running again, and nothing overlaps', async () => {
    const demo = await session();
    const at = minute(now) + MINUTE;
    now = at + 5 * SECOND;
    await demo.log(11, 'Reading the quarterly notes');
    const reading = ofLog(await demo.day(), 11);
    now = at + 40 * SECOND;
    await demo.log(12, 'Filing receipts');
    now = at + MINUTE + 20 * SECOND;
    await demo.log(13, 'Dinner with family');
    const filing = ofLog(await demo.day(), 12);

    await demo.undo(13);
    now = at + 3 * MINUTE + 1 * SECOND;
    let day = await demo.day();
    assertNoTimeTwice(day);
    // The block the undone log ended runs again: its end follows the clock.
    assert.deepEqual(span(live(day).at(-1)), [filing.title, iso(at), iso(minute(now))]);

    await demo.undo(12);
    day = await demo.day();
    assertNoTimeTwice(day);
    assert.deepEqual([span(live(day).at(-1)), live(day).at(-1).id], [[reading.title, iso(at), iso(minute(now))], reading.id]);
  });

  test('a log sent late fills the time up to what began after it, and what runs goes on', async () => {
    const demo = await session();
    const at = minute(now) + MINUTE;
    now = at + 5 * MINUTE + 10 * SECOND;
    await demo.log(21, 'Filing receipts');
    now += 20 * SECOND;
    // Typed at the start of the five minutes, and only now received (a client that was offline).
    await demo.log(22, 'Dinner with family', at + 15 * SECOND);
    const day = await demo.day();
    assertNoTimeTwice(day);
    assert.deepEqual(span(ofLog(day, 22)), ['Dinner with family', iso(at), iso(at + 5 * MINUTE)]);
    assert.equal(live(day).at(-1).id, ofLog(day, 21).id);
  });
});
