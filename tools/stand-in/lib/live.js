// The live feed: a WebSocket at /v1/live?token=ACCESS_TOKEN. The handshake carries the token only in its query;
// the service greets with "hello" and then pushes what tests hand it. Tests can refuse or drop handshakes (through
// scripts), push any text, and close sockets with any code, also codes that may not appear on the wire.
import { WebSocketServer } from 'ws';

import { headerPairs } from './http.js';
import { takeScript } from './scripts.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function refuse(socket, status, body = { error: 'unauthorized', message: 'The session has expired.' }) {
  const text = typeof body === 'string' ? body : JSON.stringify(body ?? {});
  socket.end(
    `HTTP/1.1 ${status} Refused\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(text)}\r\n` +
      `Connection: close\r\n\r\n${text}`,
  );
}

export function attach(server, state) {
  const wss = new WebSocketServer({ noServer: true, perMessageDeflate: false, maxPayload: 1024 * 1024 });
  state.live = { wss, connections: new Set(), nextId: 1 };
  state.on('live.push', (userId, message) => push(state, { userId, message }));

  server.on('upgrade', (req, socket, head) => {
    upgrade(state, wss, req, socket, head).catch(() => socket.destroy());
  });
}

async function upgrade(state, wss, req, socket, head) {
  const url = new URL(req.url, 'http://stand-in');
  const entry = state.record({
    method: req.method,
    path: url.pathname,
    query: url.search,
    headers: headerPairs(req),
    body: '',
    body_bytes: 0,
  });
  const done = (status) => {
    entry.status = status;
  };
  if (url.pathname !== '/v1/live') {
    done(404);
    return refuse(socket, 404, { error: 'not_found', message: 'Not found.' });
  }
  const script = takeScript(state, 'GET', url.pathname);
  if (script) {
    entry.script = script.id;
    if (script.delay_ms > 0) await sleep(script.delay_ms);
    if (script.action === 'drop') {
      done('dropped');
      return socket.destroy();
    }
    if (script.action === 'answer' && script.close_code === undefined) {
      done(script.status);
      return refuse(socket, script.status, script.body);
    }
  }
  const reason = handshakeFault(state, req, url);
  if (reason) {
    done(400);
    return refuse(socket, 400, { error: 'bad_request', message: reason });
  }
  const session = state.authenticate(url.searchParams.get('token'));
  if (!session) {
    done(401);
    return refuse(socket, 401);
  }
  entry.user_id = session.account.id;
  wss.handleUpgrade(req, socket, head, (ws) => {
    done(101);
    const connection = {
      id: state.live.nextId++,
      ws,
      userId: session.account.id,
      token: session.token,
      opened_at_ms: state.now(),
      received: [],
    };
    state.live.connections.add(connection);
    ws.on('message', (data, isBinary) => connection.received.push(isBinary ? `<binary ${data.length}>` : String(data)));
    ws.on('close', () => state.live.connections.delete(connection));
    ws.on('error', () => state.live.connections.delete(connection));
    if (script?.close_code !== undefined) return close(connection, { code: script.close_code });
    ws.send(JSON.stringify({ type: 'hello', server_time: new Date(state.now()).toISOString() }));
  });
}

// The desktop's handshake carries the token in the query only: no authorization, no cookie, no subprotocol and
// no extension.
function handshakeFault(state, req, url) {
  if (!url.searchParams.has('token')) return 'token: missing from the query';
  if (!state.config.strict_headers) return null;
  if (req.headers.authorization !== undefined) return 'authorization: the live socket takes its token in the query';
  if (req.headers.cookie !== undefined) return 'cookie: the live socket takes no cookie';
  if (req.headers['sec-websocket-protocol'] !== undefined) return 'sec-websocket-protocol: no subprotocol is spoken';
  if (req.headers['sec-websocket-extensions'] !== undefined) return 'sec-websocket-extensions: no extension is spoken';
  return null;
}

function select(state, { userId = null, connectionId = null } = {}) {
  return [...state.live.connections].filter(
    (c) => (userId === null || c.userId === userId) && (connectionId === null || c.id === connectionId),
  );
}

// Sends a message (an object as JSON, a text as it is) to the chosen sockets; the number reached.
export function push(state, { userId = null, connectionId = null, message, binary = false }) {
  const targets = select(state, { userId, connectionId });
  const data = typeof message === 'string' ? message : JSON.stringify(message);
  for (const connection of targets) connection.ws.send(binary ? Buffer.from(data) : data, { binary });
  return targets.length;
}

// Closes sockets: with a close frame of the given code (null: a close frame without a code), or, with `drop`,
// by cutting the connection without any close frame.
export function closeSockets(state, { userId = null, connectionId = null, code = 1000, drop = false }) {
  const targets = select(state, { userId, connectionId });
  for (const connection of targets) close(connection, { code, drop });
  return targets.length;
}

function close(connection, { code = 1000, drop = false }) {
  const { ws } = connection;
  if (drop) return ws.terminate();
  if (code !== null && isSendable(code)) return ws.close(code);
  // A code the WebSocket library refuses to send (1005, 1006, 5000 ...) or none at all: a raw close frame.
  const payload = code === null ? Buffer.alloc(0) : Buffer.from([(code >> 8) & 0xff, code & 0xff]);
  ws._socket.write(Buffer.concat([Buffer.from([0x88, payload.length]), payload]));
  ws._socket.end();
}

const isSendable = (code) =>
  (code >= 1000 && code <= 1014 && code !== 1004 && code !== 1005 && code !== 1006) || (code >= 3000 && code <= 4999);

export function connections(state) {
  return [...state.live.connections].map(({ id, userId, token, opened_at_ms, received }) => ({
    id,
    user_id: userId,
    token,
    opened_at_ms,
    received,
  }));
}

export function closeAll(state) {
  for (const connection of state.live.connections) connection.ws.terminate();
}
