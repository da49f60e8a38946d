// Every /v1/ route without an area of its own: a store of JSON records per account, keyed by path. PUT and PATCH
// write the record at the path, POST of a record with an "id" adds it under the path, GET reads a record or lists
// the records under the path (under the path's last segment as key), DELETE removes it. Tests that need a
// particular answer script it instead (see scripts.js).
import { BadRequest, parseJson } from './checks.js';
import { empty, json, notFound } from './http.js';

function storeOf(state, account) {
  return state.area(account, 'store', () => new Map());
}

function body(ctx) {
  if (ctx.bodyBytes.length === 0) return undefined;
  const type = ctx.header('content-type') ?? '';
  if (/^multipart\/form-data; boundary=/i.test(type)) return { form_bytes: ctx.bodyBytes.length };
  if (!/^application\/json\b/i.test(type)) throw new BadRequest(`content-type: expected application/json, got ${type || 'none'}`);
  return parseJson(ctx.bodyText);
}

const listKey = (path) => path.split('/').filter(Boolean).pop().replaceAll('-', '_');

export function handle(ctx) {
  const { state, account } = ctx;
  const store = storeOf(state, account);
  const path = ctx.path.replace(/\/+$/, '').toLowerCase();
  const method = ctx.req.method;
  if (method === 'GET') {
    if (store.has(path)) return json(200, store.get(path));
    const prefix = `${path}/`;
    const entries = [...store.entries()].filter(([key]) => key.startsWith(prefix) && !key.slice(prefix.length).includes('/'));
    if (entries.length > 0) return json(200, { [listKey(path)]: entries.map(([, value]) => value) });
    throw notFound(`Nothing stored at ${ctx.path}.`);
  }
  if (method === 'DELETE') {
    store.delete(path);
    return empty(204);
  }
  const value = body(ctx) ?? {};
  if (method === 'POST' && value && typeof value.id === 'string') {
    store.set(`${path}/${value.id.toLowerCase()}`, value);
    return json(201, value);
  }
  if (method === 'PATCH' && store.has(path) && typeof value === 'object' && !Array.isArray(value)) {
    store.set(path, { ...store.get(path), ...value });
    return json(200, store.get(path));
  }
  store.set(path, value);
  return json(method === 'POST' && value.form_bytes !== undefined ? 202 : 200, value);
}
