import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { after, before, beforeEach, describe, test } from 'node:test';
import WebSocket from 'ws';

import { startStandIn } from './support.js';

describe('scripted failures and the request log', () => {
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

  test('a script skips, fires its times in order, and the log keeps every request with its answer', async () => {
    await s.control('POST', '/script', [
      { match: { method: 'GET', path: '/v1/me/settings' }, skip: 1, times: 2, status: 429, headers: { 'retry-after': '7' } },
      { match: { path_prefix: '/v1/me' }, status: 503, body: { error: 'down' } },
    ]);
    const statuses = [];
    for (let i = 0; i < 5; i += 1) {
      const answer = await s.call('GET', '/v1/me/settings', { token });
      statuses.push(answer.status);
      if (answer.status === 429) assert.equal(answer.headers.get('retry-after'), '7');
    }
    // The first request is passed over by the first script, so the second one fires for it.
    assert.deepEqual(statuses, [503, 429, 429, 200, 200]);
    const log = (await s.control('GET', '/requests?path=/v1/me/settings')).body.requests;
    assert.deepEqual(log.map((r) => r.status), statuses);
    assert.ok(log.every((r, i) => i === 0 || r.seq > log[i - 1].seq));
    assert.deepEqual(log[0].headers.find(([name]) => name === 'authorization'), ['authorization', `Bearer ${token}`]);
  });

  test('a dropped connection gives the client a network failure; a delay holds the answer', async () => {
    await s.control('POST', '/script', [{ match: { path: '/v1/me' }, action: 'drop' }, { match: { path: '/v1/me' }, delay_ms: 150 }]);
    await assert.rejects(s.call('GET', '/v1/me', { token }));
    const started = Date.now();
    assert.equal((await s.call('GET', '/v1/me', { token })).status, 200);
    assert.ok(Date.now() - started >= 140);
  });

  test('path patterns match one segment per parameter', async () => {
    await s.control('POST', '/script', { match: { path: '/v1/meetings/:id/lines' }, times: -1, status: 409, body: { error: 'meeting_deleted' } });
    const id = '01890a5d-ac96-774b-bcce-b302099a8057';
    assert.equal((await s.call('POST', `/v1/meetings/${id}/lines`, { token, body: {} })).status, 409);
    assert.notEqual((await s.call('POST', `/v1/meetings/${id}/lines/x`, { token, body: {} })).status, 409);
  });

  test('requests without the client headers are refused with the reason, unless told otherwise', async () => {
    const res = await fetch(`${s.base}/v1/me`, { headers: { authorization: `Bearer ${token}` } });
    assert.equal(res.status, 400);
    assert.match((await res.json()).message, /x-client-time/);
    await s.control('PATCH', '/config', { strict_headers: false });
    assert.equal((await fetch(`${s.base}/v1/me`, { headers: { authorization: `Bearer ${token}` } })).status, 200);
  });

  test('settings changed elsewhere carry their change time; a patch without changes is refused', async () => {
    await s.control('PATCH', '/settings', { settings: { tracking: { paused: true, changed_at: '2024-05-01T08:00:00.000Z' } } });
    const read = await s.call('GET', '/v1/me/settings', { token });
    assert.deepEqual(read.body.settings.tracking, { paused: true, changed_at: '2024-05-01T08:00:00.000Z' });
    const patched = await s.call('PATCH', '/v1/me/settings', { token, body: { tracking: { paused: false } } });
    assert.equal(patched.body.settings.tracking.paused, false);
    assert.notEqual(patched.body.settings.tracking.changed_at, '2024-05-01T08:00:00.000Z');
    assert.equal((await s.call('PATCH', '/v1/me/settings', { token, body: {} })).status, 400);
  });

  test('the update feed offers only a newer version and serves its files', async () => {
    const feed = (version) => fetch(`${s.base}/desktop/update/windows/x86_64/${version}`);
    assert.equal((await feed('1.1.1')).status, 204);
    await s.control('PUT', '/update', {
      manifest: { version: '1.2.0', url: '{base}/desktop/files/setup.exe', signature: 'sig' },
      files: { 'setup.exe': Buffer.from('MZ installer').toString('base64') },
    });
    assert.equal((await feed('1.2.0')).status, 204);
    const manifest = await (await feed('1.1.1')).json();
    assert.equal(manifest.url, `${s.base}/desktop/files/setup.exe`);
    assert.equal(await (await fetch(manifest.url)).text(), 'MZ installer');
  });

  test('meeting writes follow capture and deletion; nudge answers are kept in order', async () => {
    const id = '01890a5d-ac96-774b-bcce-b302099a8057';
    const meeting = { source: 'desktop', platform: 'teams', language: 'en', started_at: '2024-05-01T08:00:00.000Z' };
    assert.equal((await s.call('PUT', `/v1/meetings/${id}`, { token, body: meeting })).status, 201);
    assert.equal((await s.call('PUT', `/v1/meetings/${id}`, { token, body: meeting })).status, 200);
    const line = { id: '01890a5d-ac96-774b-bcce-b302099a8058', seq: 1, speaker: 'Ann', text: 'hi', started_at: '2024-05-01T08:00:01.000Z', ended_at: '2024-05-01T08:00:02.000Z' };
    assert.deepEqual((await s.call('POST', `/v1/meetings/${id}/lines`, { token, body: { lines: [line, line] } })).status, 400);
    assert.deepEqual((await s.call('POST', `/v1/meetings/${id}/lines`, { token, body: { lines: [line] } })).body, { added: 1, total: 1 });
    const other = '01890a5d-ac96-774b-bcce-b302099a8059';
    assert.equal((await s.call('PUT', `/v1/meetings/${other}/note`, { token, body: { note: 'x' } })).status, 404);
    await s.control('PATCH', '/meetings/settings', { settings: { on: false } });
    assert.equal((await s.call('PUT', `/v1/meetings/${id}/note`, { token, body: { note: 'x' } })).body.error, 'capture_off');
    await s.control('PATCH', '/meetings/settings', { settings: { on: true } });
    assert.equal((await s.call('DELETE', `/v1/meetings/${id}`, { token })).status, 204);
    assert.equal((await s.call('PUT', `/v1/meetings/${id}/note`, { token, body: { note: 'x' } })).body.error, 'meeting_deleted');

    const { nudge, nudge_token: nudgeToken } = (await s.control('POST', '/nudges', {})).body;
    const tappedAt = new Date().toISOString();
    const out = await s.call('POST', `/v1/nudges/${nudge.id}/answer`, { token, body: { tapped_at: tappedAt, action: 'same' } });
    assert.equal(out.status, 400, 'keys out of order');
    assert.equal((await s.call('POST', `/v1/nudges/${nudge.id}/answer`, { token, body: { action: 'same', tapped_at: tappedAt } })).status, 200);
    const byNudgeToken = await s.call('POST', `/v1/nudges/${nudge.id}/dismiss`, { headers: { 'x-nudge-token': nudgeToken }, body: { at: tappedAt } });
    assert.equal(byNudgeToken.status, 200);
    const answers = (await s.control('GET', '/nudges/answers')).body.answers;
    assert.deepEqual(answers.map((a) => a.kind), ['answer', 'dismiss']);
  });
});

describe('the live socket', () => {
  let s;
  before(async () => {
    s = await startStandIn();
  });
  after(() => s.close());

  const open = (query, headers) => {
    const ws = new WebSocket(`${s.base.replace('http', 'ws')}/v1/live${query}`, { headers, perMessageDeflate: false });
    const messages = [];
    ws.on('message', (data) => messages.push(String(data)));
    // The client reports a close code that may not appear on the wire as an error of its own.
    const errors = [];
    ws.on('error', (error) => errors.push(error.code));
    const closed = new Promise((resolve) => ws.on('close', (code) => resolve(code)));
    const failed = new Promise((resolve) => ws.on('unexpected-response', (_req, res) => resolve(res.statusCode)));
    return { ws, messages, closed, failed, errors };
  };
  // A loaded machine may take seconds to pass a message over the loopback; the limit only guards against a hang.
  const waitFor = async (check) => {
    const end = Date.now() + 15_000;
    while (!check() && Date.now() < end) await new Promise((r) => setTimeout(r, 5));
    assert.ok(check());
  };

  test('greets, delivers pushed texts, and closes with the code a test picks', async () => {
    const tokens = await s.signIn();
    const socket = open(`?token=${encodeURIComponent(tokens.access_token)}`);
    await once(socket.ws, 'open');
    await waitFor(() => socket.messages.length === 1);
    assert.equal(JSON.parse(socket.messages[0]).type, 'hello');
    await s.control('POST', '/live/push', { message: { type: 'account_changed', what: 'settings' } });
    await s.control('POST', '/live/push', { message: 'not json' });
    await waitFor(() => socket.messages.length === 3);
    assert.deepEqual(socket.messages.slice(1), ['{"type":"account_changed","what":"settings"}', 'not json']);
    await s.control('POST', '/live/close', { code: 4001 });
    assert.equal(await socket.closed, 4001);
  });

  test('sends a close frame without a code, and one with a code that may not appear on the wire', async () => {
    const tokens = await s.signIn();
    const plain = open(`?token=${tokens.access_token}`);
    await once(plain.ws, 'open');
    await s.control('POST', '/live/close', { code: null });
    assert.equal(await plain.closed, 1005);

    const forbidden = open(`?token=${tokens.access_token}`);
    await once(forbidden.ws, 'open');
    await s.control('POST', '/live/close', { code: 1005 });
    await forbidden.closed;
    assert.deepEqual(forbidden.errors, ['WS_ERR_INVALID_CLOSE_CODE']);
  });

  test('refuses a handshake without a valid token, with a token header, or as scripted', async () => {
    const tokens = await s.signIn();
    assert.equal(await open('?token=qa_nope').failed, 401);
    assert.equal(await open(`?token=${tokens.access_token}`, { authorization: `Bearer ${tokens.access_token}` }).failed, 400);
    await s.control('POST', '/script', { match: { path: '/v1/live' }, status: 503 });
    assert.equal(await open(`?token=${tokens.access_token}`).failed, 503);
  });
});

test('the program prints its URL first, then the demo account, and ends when its input closes', async () => {
  const server = fileURLToPath(new URL('../server.js', import.meta.url));
  const child = spawn(process.execPath, [server, '--stdin-lifeline', '--demo-code', '135790'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const first = (await lines.next()).value;
  assert.match(first, /^QUV_STANDIN_LISTENING http:\/\/127\.0\.0\.1:\d+$/);
  assert.equal((await lines.next()).value, 'QUV_STANDIN_DEMO email=demo@quv.example code=135790');
  const health = await fetch(`${first.split(' ')[1]}/__control/health`);
  assert.equal(health.status, 200);
  child.stdin.end();
  const [code] = await once(child, 'exit');
  assert.equal(code, 0);
});

test('with --clock-at the service\'s clock runs from that time of today in the accounts\' zone', async () => {
  const server = fileURLToPath(new URL('../server.js', import.meta.url));
  const child = spawn(process.execPath, [server, '--stdin-lifeline', '--clock-at', '14:30'], { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env, TZ: 'Asia/Kolkata' } });
  const first = (await createInterface({ input: child.stdout })[Symbol.asyncIterator]().next()).value;
  const health = await (await fetch(`${first.split(' ')[1]}/__control/health`)).json();
  assert.equal(health.time_zone, 'Asia/Kolkata');
  const { now_ms: now } = await (await fetch(`${first.split(' ')[1]}/__control/clock`)).json();
  const clock = new Intl.DateTimeFormat('en-GB', { timeZone: 'Asia/Kolkata', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(now);
  // The start itself may take the clock into the next minute.
  assert.match(clock, /^14:3[01]$/);
  assert.equal(
    new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Kolkata' }).format(now),
    new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Kolkata' }).format(Date.now()),
  );
  child.stdin.end();
  await once(child, 'exit');

  const wrong = spawn(process.execPath, [server, '--clock-at', '2:30pm'], { stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  wrong.stderr.on('data', (chunk) => (said += chunk));
  const [code] = await once(wrong, 'exit');
  assert.equal(code, 2);
  assert.match(said, /--clock-at takes a time as HH:MM/);
});

test('with --state a second run keeps the first one\'s session, and a file it cannot read is set aside', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'quv-stand-in-state-'));
  const state = join(folder, 'state.json');
  const server = fileURLToPath(new URL('../server.js', import.meta.url));
  // One run: its base URL, and what it writes to standard error once its account lines are out.
  const run = async (work) => {
    const child = spawn(process.execPath, [server, '--stdin-lifeline', '--state', state], { stdio: ['pipe', 'pipe', 'pipe'] });
    let errors = '';
    child.stderr.on('data', (chunk) => {
      errors += chunk;
    });
    const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
    const base = (await lines.next()).value.split(' ')[1];
    await lines.next();
    await lines.next();
    const result = await work(base);
    child.stdin.end();
    // 'close' rather than 'exit': standard error is read to its end.
    const [code] = await once(child, 'close');
    assert.equal(code, 0);
    return { result, errors };
  };
  const post = (url, body) =>
    fetch(url, {
      method: 'POST',
      headers: { 'content-type': 'application/json', 'x-client-time': String(Date.now()) },
      body: JSON.stringify(body),
    }).then(async (res) => ({ status: res.status, body: await res.json() }));
  try {
    const first = await run(async (base) => (await post(`${base}/__control/sign-in`, {})).body);
    assert.equal(first.errors, '');
    const second = await run((base) => post(`${base}/v1/auth/refresh`, { refresh_token: first.result.refresh_token }));
    assert.equal(second.errors, '');
    assert.equal(second.result.status, 200);
    assert.equal(second.result.body.user.id, first.result.user.id);

    writeFileSync(state, '{"format": "quv-stand-in-state", "version": 0}');
    const third = await run((base) => post(`${base}/v1/auth/refresh`, { refresh_token: second.result.body.refresh_token }));
    assert.equal(third.result.status, 401);
    assert.match(third.errors, /^quv-stand-in: .*state\.json could not be read back \(written in format 0.*moved to .*state\.json\.unreadable-/);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
