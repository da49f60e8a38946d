// Nudges: a test makes one through the control API (it is pushed on the account's live sockets), the desktop
// answers or dismisses it. Answers are kept in order for the test to read.
import { randomBytes } from 'node:crypto';

import { BadRequest, object, string, time } from './checks.js';
import { json, notFound, unauthorized } from './http.js';
import { uuidV7 } from './state.js';

const answerBody = object({ action: string({ min: 1, max: 32 }), tapped_at: time() }, { ordered: true });
const dismissBody = object({ at: time() }, { ordered: true });

export function nudgesOf(state, account) {
  return state.area(account, 'nudges', () => ({ byId: new Map(), answers: [] }));
}

// A nudge of the service's form, with the test's fields laid over the defaults; pushed as a live message.
export function makeNudge(state, account, fields = {}) {
  const now = state.now();
  const nudge = {
    id: uuidV7(now),
    rule_key: 'N-gap',
    block_id: null,
    title: 'What are you doing?',
    body: 'Nothing was logged for an hour.',
    actions: [
      { id: 'switched', label: 'Switched task', opens_app: true },
      { id: 'same', label: 'Still the same', opens_app: false },
    ],
    status: 'sent',
    created_at: new Date(now).toISOString(),
    expires_at: new Date(now + 3_600_000).toISOString(),
    ...fields,
  };
  const nudgeToken = randomBytes(18).toString('base64url');
  nudgesOf(state, account).byId.set(nudge.id.toLowerCase(), { nudge, nudgeToken });
  state.call('live.push', account.id, { type: 'nudge', nudge });
  return { nudge, nudge_token: nudgeToken };
}

// The account of an answer: the bearer's, or the one whose nudge the x-nudge-token belongs to.
function findNudge(state, ctx) {
  const id = ctx.params.id.toLowerCase();
  if (ctx.account) {
    const entry = nudgesOf(state, ctx.account).byId.get(id);
    if (!entry) throw notFound('No such nudge.');
    return { account: ctx.account, entry };
  }
  const token = ctx.header('x-nudge-token');
  for (const account of state.accounts.values()) {
    const entry = nudgesOf(state, account).byId.get(id);
    if (entry) {
      if (entry.nudgeToken !== token) throw unauthorized('The nudge token is not this nudge’s.');
      return { account, entry };
    }
  }
  throw notFound('No such nudge.');
}

function answer(state, ctx, kind, schema) {
  if (!/^[0-9a-fA-F-]{36}$/.test(ctx.params.id)) throw new BadRequest('id: is not a UUID');
  const body = ctx.json();
  schema(body, '');
  const { account, entry } = findNudge(state, ctx);
  entry.nudge.status = 'answered';
  nudgesOf(state, account).answers.push({ nudge_id: entry.nudge.id, kind, ...body, at_ms: state.now() });
  return json(200, { nudge: entry.nudge });
}

export function register(router, state) {
  router.add('GET', '/v1/nudges/active', (ctx) => {
    const now = state.now();
    const nudges = [...nudgesOf(state, ctx.account).byId.values()]
      .map((entry) => entry.nudge)
      .filter((nudge) => nudge.status === 'sent' && Date.parse(nudge.expires_at) > now);
    return json(200, { nudges });
  });
  router.add('POST', '/v1/nudges/:id/answer', (ctx) => answer(state, ctx, 'answer', answerBody), { auth: 'nudge' });
  router.add('POST', '/v1/nudges/:id/dismiss', (ctx) => answer(state, ctx, 'dismiss', dismissBody), { auth: 'nudge' });
}
