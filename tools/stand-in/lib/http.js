// The small HTTP toolkit every area of the stand-in shares: errors that become answers, routes with path
// parameters, and the JSON answer form of the service.
import { BadRequest } from './checks.js';

export class HttpError extends Error {
  constructor(status, code, message, extra = {}) {
    super(message);
    this.status = status;
    this.code = code;
    this.extra = extra;
  }
}

export const unauthorized = (message = 'Sign in again.') => new HttpError(401, 'unauthorized', message);
export const notFound = (message = 'Not found.') => new HttpError(404, 'not_found', message);

// An answer as the areas return it: status, optional JSON body (or raw text/bytes) and headers.
export const json = (status, body, headers = {}) => ({ status, body, headers });
export const empty = (status = 204, headers = {}) => ({ status, body: undefined, headers });

export function errorAnswer(error) {
  if (error instanceof BadRequest) {
    return json(400, { error: error.code, message: error.message });
  }
  if (error instanceof HttpError) {
    return json(error.status, { error: error.code, message: error.message, ...error.extra });
  }
  return json(500, { error: 'stand_in_fault', message: String(error?.stack ?? error) });
}

// Writes an answer: objects as compact JSON, strings and buffers as given.
export function writeAnswer(res, answer) {
  const headers = { ...answer.headers };
  let payload;
  if (answer.body === undefined) {
    payload = undefined;
  } else if (Buffer.isBuffer(answer.body)) {
    payload = answer.body;
    headers['content-type'] ??= 'application/octet-stream';
  } else if (typeof answer.body === 'string') {
    payload = Buffer.from(answer.body);
    headers['content-type'] ??= 'text/plain; charset=utf-8';
  } else {
    payload = Buffer.from(JSON.stringify(answer.body));
    headers['content-type'] ??= 'application/json';
  }
  if (payload !== undefined) headers['content-length'] = String(payload.length);
  res.writeHead(answer.status, headers);
  res.end(payload);
}

// Routes: "METHOD /v1/meetings/:id/lines" patterns, matched in the order they were added.
export class Router {
  constructor() {
    this.routes = [];
  }

  add(method, pattern, handler, options = {}) {
    this.routes.push({ method, pattern, regex: compilePattern(pattern), handler, options });
    return this;
  }

  match(method, path) {
    let pathMatched = false;
    for (const route of this.routes) {
      const found = route.regex.exec(path);
      if (!found) continue;
      pathMatched = true;
      if (route.method !== method) continue;
      return { route, params: found.groups ?? {} };
    }
    return pathMatched ? { methodNotAllowed: true } : null;
  }
}

// ":name" matches one path segment; a trailing "*" matches the rest of the path.
export function compilePattern(pattern) {
  const source = pattern
    .split('/')
    .map((segment) => {
      if (segment === '*') return '(?<rest>.*)';
      if (segment.startsWith(':')) return `(?<${segment.slice(1)}>[^/]+)`;
      return segment.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    })
    .join('/');
  return new RegExp(`^${source}$`);
}

export function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let over = false;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) over = true;
      if (!over) chunks.push(chunk);
    });
    req.on('end', () => resolve({ body: Buffer.concat(chunks), size, over }));
    req.on('error', reject);
  });
}

// Header pairs as sent, names lower-cased, in order.
export function headerPairs(req) {
  const pairs = [];
  for (let i = 0; i < req.rawHeaders.length; i += 2) pairs.push([req.rawHeaders[i].toLowerCase(), req.rawHeaders[i + 1]]);
  return pairs;
}

export const nowIso = (ms) => new Date(ms).toISOString();
