// The control API under /__control/, a path no route of the service uses: tests script failures, read back what
// the stand-in received, and reach into accounts (sign-in without the mail, settings, nudges, live sockets,
// releases). README.md lists every route.
import { BadRequest, array, boolean, integer, nullable, object, optional, parseJson, string, anyValue } from './checks.js';
import { json, empty, notFound } from './http.js';
import { DEFAULT_CONFIG, DEMO_EMAIL } from './state.js';
import { addScript, describeScript, scriptsSchema } from './scripts.js';
import { changeSettings } from './account.js';
import { eventsReport, markRejected } from './events.js';
import { meetingsOf, meetingsReport } from './meetings.js';
import { makeNudge, nudgesOf } from './nudges.js';
import * as live from './live.js';
import { publish, releaseSchema, withdraw } from './updates.js';

const DEFAULT_DEVICE = { platform: 'windows', name: 'Windows PC', app_version: null };

// The account a control request names by "user_id" or "email" (in its body or query); the demo account otherwise.
function who(state, ctx, body = {}) {
  const userId = body.user_id ?? ctx.query.get('user_id');
  const email = body.email ?? ctx.query.get('email');
  if (userId) {
    const account = state.accounts.get(userId);
    if (!account) throw notFound(`No account ${userId}.`);
    return account;
  }
  if (email) {
    const account = state.accountByEmail(email);
    if (!account) throw notFound(`No account ${email}.`);
    return account;
  }
  return state.demo;
}

const bodyOf = (ctx) => (ctx.bodyBytes.length === 0 ? {} : parseJson(ctx.bodyText));

export function register(router, state) {
  router.add('GET', '/__control/health', () => json(200, { ok: true, base_url: state.baseUrl }));

  router.add('POST', '/__control/reset', (ctx) => {
    const body = bodyOf(ctx);
    state.scripts.length = 0;
    state.received.length = 0;
    Object.assign(state.config, DEFAULT_CONFIG);
    if (body.data) {
      live.closeAll(state);
      for (const map of [state.accounts, state.byEmail, state.accessTokens, state.refreshTokens, state.linkTokens]) map.clear();
      state.codes.length = 0;
      withdraw(state);
      state.demo = state.createAccount(DEMO_EMAIL, { name: 'Demo' });
    }
    return json(200, { demo: state.userRecord(state.demo) });
  });

  router.add('GET', '/__control/config', () => json(200, state.config));
  router.add('PATCH', '/__control/config', (ctx) => {
    const body = bodyOf(ctx);
    for (const [key, value] of Object.entries(body)) {
      if (!(key in DEFAULT_CONFIG)) throw new BadRequest(`${key}: not a setting`);
      if (typeof value !== typeof DEFAULT_CONFIG[key]) throw new BadRequest(`${key}: expected a ${typeof DEFAULT_CONFIG[key]}`);
    }
    Object.assign(state.config, body);
    return json(200, state.config);
  });

  router.add('POST', '/__control/script', (ctx) => {
    const body = bodyOf(ctx);
    scriptsSchema(body, '');
    const scripts = (Array.isArray(body) ? body : [body]).map((spec) => addScript(state, spec));
    return json(200, { scripts: scripts.map(describeScript) });
  });
  router.add('GET', '/__control/scripts', () => json(200, { scripts: state.scripts.map(describeScript) }));
  router.add('DELETE', '/__control/scripts', () => {
    state.scripts.length = 0;
    return empty(204);
  });

  router.add('GET', '/__control/requests', (ctx) => {
    const since = Number(ctx.query.get('since') ?? 0);
    const method = ctx.query.get('method');
    const path = ctx.query.get('path');
    const prefix = ctx.query.get('path_prefix');
    const requests = state.received.filter(
      (r) =>
        r.seq > since &&
        (!method || r.method === method) &&
        (!path || r.path === path) &&
        (!prefix || r.path.startsWith(prefix)),
    );
    return json(200, { requests, last_seq: state.nextRequestSeq - 1 });
  });

  router.add('GET', '/__control/codes', (ctx) => {
    const email = ctx.query.get('email')?.toLowerCase();
    return json(200, { codes: state.codes.filter((c) => !email || c.email === email) });
  });

  router.add('GET', '/__control/accounts', () =>
    json(200, { accounts: [...state.accounts.values()].map((a) => state.userRecord(a)), demo: state.demo.id }),
  );
  router.add('POST', '/__control/accounts', (ctx) => {
    const body = bodyOf(ctx);
    object({ email: string({ min: 3 }), name: optional(nullable(string())) })(body, '');
    return json(200, { user: state.userRecord(state.createAccount(body.email, { name: body.name ?? null })) });
  });

  // A sign-in without the mailed code: the answer the service gives to a verified code.
  router.add('POST', '/__control/sign-in', (ctx) => {
    const body = bodyOf(ctx);
    object({ email: optional(string({ min: 3 })), device: optional(anyValue()) })(body, '');
    const account = body.email ? state.createAccount(body.email) : state.demo;
    return json(200, state.signIn(account, { ...DEFAULT_DEVICE, ...body.device }));
  });

  router.add('POST', '/__control/expire', (ctx) => {
    const body = bodyOf(ctx);
    if (body.access_token) return json(200, { expired: state.expireAccess({ accessToken: body.access_token }) });
    if (body.all) return json(200, { expired: state.expireAccess() });
    return json(200, { expired: state.expireAccess({ userId: who(state, ctx, body).id }) });
  });

  router.add('GET', '/__control/events', (ctx) => json(200, eventsReport(state, who(state, ctx))));
  router.add('POST', '/__control/events/reject', (ctx) => {
    const body = bodyOf(ctx);
    object(
      { user_id: optional(string()), email: optional(string()), ids: array(string(), { min: 1 }), reason: string({ min: 1 }) },
    )(body, '');
    markRejected(state, who(state, ctx, body), body.ids.map((id) => id.toLowerCase()), body.reason);
    return empty(204);
  });

  // Settings as the service would hold them after a change made elsewhere (another device, the web).
  router.add('PATCH', '/__control/settings', (ctx) => {
    const body = bodyOf(ctx);
    object({ user_id: optional(string()), email: optional(string()), settings: anyValue() })(body, '');
    return json(200, { settings: changeSettings(state, who(state, ctx, body), body.settings) });
  });

  router.add('GET', '/__control/meetings', (ctx) => json(200, meetingsReport(state, who(state, ctx))));
  router.add('PATCH', '/__control/meetings/settings', (ctx) => {
    const body = bodyOf(ctx);
    const meetings = meetingsOf(state, who(state, ctx, body));
    Object.assign(meetings.settings, body.settings ?? {});
    return json(200, { settings: meetings.settings });
  });

  router.add('POST', '/__control/nudges', (ctx) => {
    const body = bodyOf(ctx);
    object({ user_id: optional(string()), email: optional(string()), nudge: optional(anyValue()) })(body, '');
    return json(200, makeNudge(state, who(state, ctx, body), body.nudge ?? {}));
  });
  router.add('GET', '/__control/nudges/answers', (ctx) => json(200, { answers: nudgesOf(state, who(state, ctx)).answers }));

  const liveTarget = object(
    {
      user_id: optional(string()),
      email: optional(string()),
      connection_id: optional(integer()),
      message: optional(anyValue()),
      binary: optional(boolean()),
      code: optional(nullable(integer({ min: 0, max: 65535 }))),
      drop: optional(boolean()),
    },
  );
  const liveUser = (ctx, body) => (body.user_id || body.email ? who(state, ctx, body).id : null);
  router.add('POST', '/__control/live/push', (ctx) => {
    const body = bodyOf(ctx);
    liveTarget(body, '');
    if (body.message === undefined) throw new BadRequest('message: missing');
    const delivered = live.push(state, {
      userId: liveUser(ctx, body),
      connectionId: body.connection_id ?? null,
      message: body.message,
      binary: body.binary ?? false,
    });
    return json(200, { delivered });
  });
  router.add('POST', '/__control/live/close', (ctx) => {
    const body = bodyOf(ctx);
    liveTarget(body, '');
    const closed = live.closeSockets(state, {
      userId: liveUser(ctx, body),
      connectionId: body.connection_id ?? null,
      code: body.code === undefined ? 1000 : body.code,
      drop: body.drop ?? false,
    });
    return json(200, { closed });
  });
  router.add('GET', '/__control/live/connections', () => json(200, { connections: live.connections(state) }));

  router.add('PUT', '/__control/update', (ctx) => {
    const body = bodyOf(ctx);
    releaseSchema(body, '');
    publish(state, body);
    return empty(204);
  });
  router.add('DELETE', '/__control/update', () => {
    withdraw(state);
    return empty(204);
  });
}
