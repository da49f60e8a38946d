// An in-process stand-in for the tests of the stand-in itself (the service bundle the web build makes), with a
// small client that sends the desktop's client headers.
import { WebSocketServer } from 'ws';

import { NOT_BUILT, loadService } from '../load.js';

const service = loadService();
if (!service) throw new Error(NOT_BUILT);

export async function startStandIn(options = {}) {
  const printed = [];
  const standIn = service.createStandIn({ print: (line) => printed.push(line), WebSocketServer, ...options });
  const base = await standIn.listen();
  const call = async (method, path, { body, token, headers = {}, raw = false } = {}) => {
    const init = { method, headers: { 'x-client-time': String(Date.now()), ...headers } };
    if (token) init.headers.authorization = `Bearer ${token}`;
    if (body !== undefined) {
      init.body = typeof body === 'string' ? body : JSON.stringify(body);
      init.headers['content-type'] ??= 'application/json';
    }
    const res = await fetch(base + path, init);
    const text = await res.text();
    return { status: res.status, headers: res.headers, text, body: raw || !text ? text : JSON.parse(text) };
  };
  const control = async (method, path, body) => {
    const res = await fetch(`${base}/__control${path}`, {
      method,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : undefined };
  };
  const signIn = async (email) => (await control('POST', '/sign-in', email ? { email } : {})).body;
  return { standIn, base, call, control, signIn, printed, close: () => standIn.close() };
}

export const DEVICE = { app_version: '1.1.1', name: 'Windows PC', platform: 'windows' };
