import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { after, before, describe, test } from 'node:test';

import { DEVICE, startStandIn } from './support.js';

describe('sign-in', () => {
  let s;
  before(async () => {
    s = await startStandIn();
  });
  after(() => s.close());

  test('a mailed code is printed, works once, and its session refreshes by rotation', async () => {
    assert.equal((await s.call('POST', '/v1/auth/magic-link', { body: { email: 'Ann@Example.com' } })).status, 202);
    const line = s.printed.find((l) => l.startsWith('QUV_STANDIN_CODE email=ann@example.com '));
    const code = /code=(\d{6})/.exec(line)[1];

    const verify = { code, device: DEVICE, email: 'ann@example.com' };
    const signedIn = await s.call('POST', '/v1/auth/verify', { body: verify });
    assert.equal(signedIn.status, 200);
    assert.deepEqual(Object.keys(signedIn.body), [
      'access_token', 'access_expires_at', 'refresh_token', 'refresh_expires_at', 'user', 'device_id',
    ]);
    assert.equal((await s.call('POST', '/v1/auth/verify', { body: verify })).body.error, 'invalid_code');

    const me = await s.call('GET', '/v1/me', { token: signedIn.body.access_token });
    assert.equal(me.body.user.email, 'ann@example.com');
    assert.equal(me.body.device_id, signedIn.body.device_id);

    const refreshed = await s.call('POST', '/v1/auth/refresh', { body: { refresh_token: signedIn.body.refresh_token } });
    assert.equal(refreshed.status, 200);
    assert.notEqual(refreshed.body.access_token, signedIn.body.access_token);
    // The spent refresh token is refused.
    const again = await s.call('POST', '/v1/auth/refresh', { body: { refresh_token: signedIn.body.refresh_token } });
    assert.equal(again.status, 401);

    assert.equal((await s.call('POST', '/v1/auth/logout', { token: refreshed.body.access_token })).status, 204);
    assert.equal((await s.call('GET', '/v1/me', { token: refreshed.body.access_token })).status, 401);
  });

  test('the demo account takes its fixed code at any time', async () => {
    const answer = await s.call('POST', '/v1/auth/verify', { body: { code: '246810', device: DEVICE, email: 'demo@quv.example' } });
    assert.equal(answer.status, 200);
    assert.equal(answer.body.user.email, 'demo@quv.example');
  });

  test('a Google sign-in returns through the link and needs the PKCE verifier', async () => {
    const verifier = randomBytes(32).toString('base64url');
    const challenge = createHash('sha256').update(verifier).digest('base64url');
    const start = await fetch(`${s.base}/v1/auth/google/start?return=app&code_challenge=${challenge}`, { redirect: 'manual' });
    assert.equal(start.status, 302);
    const token = new URL(start.headers.get('location')).searchParams.get('token');

    const withoutVerifier = await s.call('POST', '/v1/auth/verify', { body: { device: DEVICE, token } });
    assert.equal(withoutVerifier.status, 401);

    const start2 = await fetch(`${s.base}/v1/auth/google/start?return=app&code_challenge=${challenge}`, { redirect: 'manual' });
    const token2 = new URL(start2.headers.get('location')).searchParams.get('token');
    const ok = await s.call('POST', '/v1/auth/verify', { body: { code_verifier: verifier, device: DEVICE, token: token2 } });
    assert.equal(ok.status, 200);
  });

  const badRequests = [
    ['a six-digit code only', { code: '12345', device: DEVICE, email: 'demo@quv.example' }, 'code'],
    ['no device', { code: '246810', email: 'demo@quv.example' }, 'device: '],
    ['a platform the service does not know', { code: '246810', device: { ...DEVICE, platform: 'linux' }, email: 'demo@quv.example' }, 'device.platform'],
    ['an unknown member', { code: '246810', device: DEVICE, email: 'demo@quv.example', extra: 1 }, 'extra'],
    ['a link token too short', { device: DEVICE, token: 'short' }, 'token'],
  ];
  for (const [name, body, reason] of badRequests) {
    test(`verify refuses ${name} with 400 and the reason`, async () => {
      const answer = await s.call('POST', '/v1/auth/verify', { body });
      assert.equal(answer.status, 400);
      assert.match(answer.body.message, new RegExp(reason.replace('.', '\\.')));
    });
  }

  test('sign-in requests carry no token, account requests need one', async () => {
    const tokens = await s.signIn();
    const withToken = await s.call('POST', '/v1/auth/magic-link', { body: { email: 'x@y.zz' }, token: tokens.access_token });
    assert.equal(withToken.status, 400);
    assert.equal((await s.call('GET', '/v1/me/settings')).status, 401);
    assert.equal((await s.call('GET', '/v1/me/settings', { token: 'qa_unknown' })).status, 401);
  });

  test('an access token expired by the control API is refused until a refresh', async () => {
    const tokens = await s.signIn();
    await s.control('POST', '/expire', { access_token: tokens.access_token });
    assert.equal((await s.call('GET', '/v1/me', { token: tokens.access_token })).status, 401);
    const refreshed = await s.call('POST', '/v1/auth/refresh', { body: { refresh_token: tokens.refresh_token } });
    assert.equal((await s.call('GET', '/v1/me', { token: refreshed.body.access_token })).status, 200);
  });
});
