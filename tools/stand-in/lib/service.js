// The stand-in service: one HTTP server for the API under /v1/, the live socket, the update feed and the control
// API under /__control/. Each area of the API lives in a file of its own and adds its routes here.
import http from 'node:http';

import { BadRequest, parseJson } from './checks.js';
import { HttpError, Router, errorAnswer, headerPairs, json, readBody, unauthorized, writeAnswer } from './http.js';
import { ServiceState } from './state.js';
import { takeScript, applyScript } from './scripts.js';
import * as auth from './auth.js';
import * as account from './account.js';
import * as events from './events.js';
import * as meetings from './meetings.js';
import * as nudges from './nudges.js';
import * as live from './live.js';
import * as updates from './updates.js';
import * as generic from './generic.js';
import * as control from './control.js';

const AREAS = [auth, account, events, meetings, nudges, updates];

export function createStandIn(options = {}) {
  const state = new ServiceState(options);
  if (options.config) Object.assign(state.config, options.config);
  const router = new Router();
  for (const area of AREAS) area.register(router, state);
  const controlRouter = new Router();
  control.register(controlRouter, state);

  const server = http.createServer((req, res) => {
    handle(state, router, controlRouter, req, res).catch((error) => {
      if (!res.headersSent) writeAnswer(res, errorAnswer(error));
      else res.destroy();
    });
  });
  server.keepAliveTimeout = 30_000;
  live.attach(server, state);

  return {
    state,
    server,
    // Listens on the loopback interface; resolves to the base URL ("http://127.0.0.1:PORT").
    listen(port = 0, host = '127.0.0.1') {
      return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
          const address = server.address();
          state.baseUrl = `http://${host}:${address.port}`;
          resolve(state.baseUrl);
        });
      });
    },
    close() {
      return new Promise((resolve) => {
        live.closeAll(state);
        server.closeAllConnections?.();
        server.close(() => resolve());
      });
    },
  };
}

async function handle(state, router, controlRouter, req, res) {
  const url = new URL(req.url, 'http://stand-in');
  const path = url.pathname;

  if (path.startsWith('/__control/')) {
    const { body } = await readBody(req, 256 * 1024 * 1024);
    const ctx = makeContext(state, req, url, body);
    const found = controlRouter.match(req.method, path);
    if (!found || found.methodNotAllowed) return writeAnswer(res, json(404, { error: 'not_found', message: 'No such control route.' }));
    ctx.params = found.params;
    return writeAnswer(res, await run(found.route.handler, ctx));
  }

  const limit = state.config.max_body_bytes;
  const { body, size, over } = await readBody(req, limit);
  const entry = state.record({
    method: req.method,
    path,
    query: url.search,
    headers: headerPairs(req),
    body: over ? '' : body.toString('utf8'),
    body_bytes: size,
  });
  if (state.config.verbose) state.print(`QUV_STANDIN_REQUEST ${entry.seq} ${req.method} ${path}${url.search}`);
  const answer = (result) => {
    entry.status = result.status;
    writeAnswer(res, result);
  };

  const script = takeScript(state, req.method, path);
  if (script) {
    const handled = await applyScript(script, req, res, entry);
    if (handled) return;
  }
  if (over) return answer(json(413, { error: 'too_large', message: 'The request is too large.' }));

  const ctx = makeContext(state, req, url, body);
  ctx.entry = entry;
  try {
    const found = router.match(req.method, path);
    if (found?.methodNotAllowed) return answer(json(405, { error: 'method_not_allowed', message: 'Not allowed.' }));
    const options = found?.route.options ?? {};
    if (path.startsWith('/v1/') && options.clientHeaders !== false) checkClientHeaders(state, ctx);
    if (!found && !path.startsWith('/v1/')) return answer(json(404, { error: 'not_found', message: 'Not found.' }));
    ctx.params = found?.params ?? {};
    authorize(state, ctx, options.auth ?? 'required');
    answer(await run(found ? found.route.handler : generic.handle, ctx));
  } catch (error) {
    answer(errorAnswer(error));
  }
}

async function run(handler, ctx) {
  try {
    return await handler(ctx);
  } catch (error) {
    return errorAnswer(error);
  }
}

function makeContext(state, req, url, body) {
  const headers = headerPairs(req);
  return {
    state,
    req,
    url,
    path: url.pathname,
    query: url.searchParams,
    headers,
    header: (name) => headers.find(([key]) => key === name)?.[1],
    bodyBytes: body,
    bodyText: body.toString('utf8'),
    params: {},
    session: undefined,
    // The body as JSON; a JSON route also insists on the JSON content type.
    json() {
      if (body.length === 0) throw new BadRequest('body: missing');
      const type = this.header('content-type') ?? '';
      if (!/^application\/json\b/i.test(type)) throw new BadRequest(`content-type: expected application/json, got ${type || 'none'}`);
      return parseJson(this.bodyText);
    },
    // A route without a body refuses one, so a stray body is noticed.
    noBody() {
      if (body.length !== 0) throw new BadRequest('body: this request has no body');
    },
  };
}

// The client headers every desktop request carries.
function checkClientHeaders(state, ctx) {
  if (!state.config.strict_headers) return;
  const time = ctx.header('x-client-time');
  if (time === undefined) throw new BadRequest('x-client-time: missing');
  if (!/^\d+$/.test(time)) throw new BadRequest('x-client-time: not a decimal number of milliseconds');
  const rtt = ctx.header('x-client-rtt-ms');
  if (rtt !== undefined && !/^\d+$/.test(rtt)) throw new BadRequest('x-client-rtt-ms: not a decimal number');
}

// "required": a valid bearer token; "none": no token at all; "optional": a token is used when given;
// "nudge": a bearer token or an x-nudge-token.
function authorize(state, ctx, mode) {
  const header = ctx.header('authorization');
  if (header !== undefined && !/^Bearer [^\s]+$/.test(header)) throw new BadRequest('authorization: not "Bearer <token>"');
  const token = header?.slice('Bearer '.length);
  if (mode === 'none') {
    if (token !== undefined) throw new BadRequest('authorization: this request carries no token');
    return;
  }
  if (mode === 'nudge' && token === undefined && ctx.header('x-nudge-token') !== undefined) return;
  if (token === undefined) {
    if (mode === 'optional') return;
    throw unauthorized('This request needs a session.');
  }
  const session = state.authenticate(token);
  if (!session) throw unauthorized('The session has expired.');
  ctx.session = session;
  ctx.account = session.account;
  ctx.entry.user_id = session.account.id;
}

export { HttpError };
