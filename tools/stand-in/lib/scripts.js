// Failures a test scripts request by request: an answer of its choosing (401, 409, 413, 429 with Retry-After,
// 5xx ...), a delay, or a dropped connection. Scripts are tried in the order they were added; the first one whose
// match fits the request and whose `skip` is used up fires and counts down its `times`.
import { BadRequest, array, boolean, integer, object, oneOf, optional, string, anyValue, record } from './checks.js';
import { compilePattern, writeAnswer } from './http.js';

const scriptSchema = object({
  match: optional(
    object({
      method: optional(oneOf(['GET', 'POST', 'PUT', 'PATCH', 'DELETE'])),
      path: optional(string({ min: 1 })),
      path_prefix: optional(string({ min: 1 })),
    }),
  ),
  action: optional(oneOf(['answer', 'delay', 'drop', 'drop_after_head'])),
  status: optional(integer({ min: 100, max: 599 })),
  headers: optional(record(string())),
  body: optional(anyValue()),
  delay_ms: optional(integer({ min: 0, max: 600_000 })),
  skip: optional(integer({ min: 0 })),
  times: optional(integer({ min: -1 })),
  // For the live socket: close an accepted socket at once with this code instead of answering.
  close_code: optional(integer({ min: 1000, max: 4999 })),
});

export const scriptsSchema = (value, path) => {
  if (Array.isArray(value)) return array(scriptSchema, { min: 1 })(value, path);
  return scriptSchema(value, path);
};

export function addScript(state, spec) {
  const match = spec.match ?? {};
  const action = spec.action ?? (spec.status !== undefined ? 'answer' : spec.delay_ms !== undefined ? 'delay' : null);
  if (!action && spec.close_code === undefined) throw new BadRequest('a script needs a status, an action, a delay or a close code');
  const script = {
    id: state.nextScriptId++,
    match,
    regex: match.path ? compilePattern(match.path) : null,
    action: action ?? 'answer',
    status: spec.status ?? 200,
    headers: spec.headers ?? {},
    body: spec.body,
    delay_ms: spec.delay_ms ?? 0,
    skip: spec.skip ?? 0,
    times: spec.times ?? 1,
    close_code: spec.close_code,
    fired: 0,
  };
  state.scripts.push(script);
  return script;
}

export function describeScript(script) {
  const { regex, ...rest } = script;
  return rest;
}

function fits(script, method, path) {
  const { match } = script;
  if (match.method && match.method !== method) return false;
  if (script.regex && !script.regex.test(path)) return false;
  if (match.path_prefix && !path.startsWith(match.path_prefix)) return false;
  return true;
}

// The script that fires for this request, if any; counts it down.
export function takeScript(state, method, path) {
  for (const script of state.scripts) {
    if (!fits(script, method, path)) continue;
    if (script.skip > 0) {
      script.skip -= 1;
      continue;
    }
    script.fired += 1;
    if (script.times > 0) {
      script.times -= 1;
      if (script.times === 0) state.scripts.splice(state.scripts.indexOf(script), 1);
    }
    return script;
  }
  return undefined;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Carries out a script on an HTTP request. False when the request is to be handled normally afterwards (a delay).
export async function applyScript(script, req, res, entry) {
  entry.script = script.id;
  if (script.delay_ms > 0) await sleep(script.delay_ms);
  switch (script.action) {
    case 'delay':
      return false;
    case 'drop':
      entry.status = 'dropped';
      req.socket.destroy();
      return true;
    case 'drop_after_head':
      entry.status = 'dropped_after_head';
      res.writeHead(script.status, { 'content-type': 'application/json', 'content-length': '1024' });
      res.flushHeaders();
      setImmediate(() => req.socket.destroy());
      return true;
    default:
      entry.status = script.status;
      writeAnswer(res, { status: script.status, headers: script.headers, body: script.body });
      return true;
  }
}
