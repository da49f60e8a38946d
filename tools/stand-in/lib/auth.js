// Sign-in: the mailed code (printed to the log instead), sign-in links, Google with PKCE, refresh and logout.
import { createHash } from 'node:crypto';

import { BadRequest, nullable, object, oneOf, optional, string } from './checks.js';
import { HttpError, empty, json } from './http.js';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const LINK_TOKEN = /^[A-Za-z0-9_-]{32,128}$/;
const VERIFIER = /^[A-Za-z0-9._~-]{43,128}$/;
const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;

const email = () => string({ min: 1, max: 254, pattern: EMAIL, what: 'is not an e-mail address' });
const device = object({
  app_version: optional(nullable(string({ max: 50 }))),
  name: string({ min: 1, max: 100, trimmed: true }),
  platform: oneOf(['windows', 'mac', 'android', 'ios']),
});

const byCode = object({ code: string({ pattern: /^\d{6}$/, what: 'is not six digits' }), device, email: email() });
const byLink = object({ device, token: string({ pattern: LINK_TOKEN, what: 'is not a link token' }) });
const byGoogle = object({
  code_verifier: string({ pattern: VERIFIER, what: 'is not a PKCE code verifier' }),
  device,
  token: string({ pattern: LINK_TOKEN, what: 'is not a link token' }),
});

const refused = (code, message) => new HttpError(401, code, message);

export function register(router, state) {
  router.add(
    'POST',
    '/v1/auth/magic-link',
    (ctx) => {
      const body = ctx.json();
      object({ email: email() })(body, '');
      state.issueCode(body.email);
      return json(202, { status: 'sent' });
    },
    { auth: 'none' },
  );

  router.add(
    'POST',
    '/v1/auth/verify',
    (ctx) => {
      const body = ctx.json();
      if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new BadRequest('(root): expected an object');
      if ('email' in body || 'code' in body) {
        byCode(body, '');
        const account = state.takeCode(body.email, body.code);
        if (!account) throw refused('invalid_code', "That code isn't right, or it has expired.");
        return json(200, state.signIn(account, body.device));
      }
      ('code_verifier' in body ? byGoogle : byLink)(body, '');
      const taken = state.takeLinkToken(body.token);
      if (!taken?.account) throw refused('invalid_token', "That sign-in link isn't valid any more.");
      if (taken.challenge !== null) {
        const expected = body.code_verifier && createHash('sha256').update(body.code_verifier).digest('base64url');
        if (expected !== taken.challenge) throw refused('invalid_token', "That sign-in link isn't valid any more.");
      }
      return json(200, state.signIn(taken.account, body.device));
    },
    { auth: 'none' },
  );

  router.add(
    'POST',
    '/v1/auth/refresh',
    (ctx) => {
      const body = ctx.json();
      object({ refresh_token: string({ min: 1 }) })(body, '');
      const tokens = state.refresh(body.refresh_token);
      if (!tokens) throw refused('refresh_rejected', 'The session has ended.');
      return json(200, tokens);
    },
    { auth: 'none' },
  );

  router.add('POST', '/v1/auth/logout', (ctx) => {
    ctx.noBody();
    state.endDeviceSession(ctx.account.id, ctx.session.deviceId);
    return empty(204);
  });

  // The browser's start of a Google sign-in: the stand-in signs in the demo account (or the e-mail given as
  // login_hint) at once and sends the browser to the program's link.
  router.add(
    'GET',
    '/v1/auth/google/start',
    (ctx) => {
      const kind = ctx.query.get('return');
      const challenge = ctx.query.get('code_challenge');
      if (kind !== 'app') throw new BadRequest('return: expected app');
      if (!challenge || !CHALLENGE.test(challenge)) throw new BadRequest('code_challenge: expected 43 URL-safe characters');
      const who = ctx.query.get('login_hint') ?? state.demo.email;
      const linkToken = state.issueGoogleToken(who, challenge);
      return { status: 302, body: undefined, headers: { location: `quv://auth/verify?token=${linkToken}` } };
    },
    // The browser opens this page: no client headers.
    { auth: 'none', clientHeaders: false },
  );
}
