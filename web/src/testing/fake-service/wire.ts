// The desktop's own requests (over HTTP) are held to their wire form beyond what the page's schemas check: the
// upload form of events with its keys in their fixed order, and nudge answers in theirs. A request that breaks it is
// refused like any misfit, naming the place.
import type { ApiMethodName } from "../../client/api/table.ts";

class WireProblem extends Error {}

const fail = (path: string, what: string): never => {
  throw new WireProblem(`${path || "(root)"}: ${what}`);
};

const kind = (value: unknown) => (value === null ? "null" : Array.isArray(value) ? "array" : typeof value);

type Check = (value: unknown, path: string) => void;

const text: Check = (value, path) => {
  if (typeof value !== "string") fail(path, `expected a string, got ${kind(value)}`);
};
const integer =
  (min = -Infinity, max = Infinity): Check =>
  (value, path) => {
    if (typeof value !== "number" || !Number.isInteger(value)) fail(path, `expected an integer, got ${kind(value)}`);
    if ((value as number) < min || (value as number) > max) fail(path, `outside ${min}..${max}`);
  };
const flag: Check = (value, path) => {
  if (typeof value !== "boolean") fail(path, `expected true or false, got ${kind(value)}`);
};
const nullable =
  (check: Check): Check =>
  (value, path) => {
    if (value !== null) check(value, path);
  };
const oneOf =
  (names: readonly string[]): Check =>
  (value, path) => {
    if (typeof value !== "string" || !names.includes(value)) fail(path, `expected one of ${names.join(", ")}`);
  };
const listOf =
  (item: Check, min = 0, max = Infinity): Check =>
  (value, path) => {
    if (!Array.isArray(value)) return fail(path, `expected an array, got ${kind(value)}`);
    if (value.length < min) fail(path, `fewer than ${min} entries`);
    if (value.length > max) fail(path, `more than ${max} entries`);
    value.forEach((entry, index) => item(entry, `${path}[${index}]`));
  };

/** Exactly these members, in this order. */
const ordered =
  (members: Record<string, Check>): Check =>
  (value, path) => {
    if (kind(value) !== "object") return fail(path, `expected an object, got ${kind(value)}`);
    const record = value as Record<string, unknown>;
    const at = (key: string) => (path ? `${path}.${key}` : key);
    for (const key of Object.keys(record)) if (!(key in members)) fail(at(key), "is not a known field");
    for (const [key, check] of Object.entries(members)) {
      if (!(key in record)) fail(at(key), "is missing");
      check(record[key], at(key));
    }
    const keys = Object.keys(record).join(",");
    if (keys !== Object.keys(members).join(",")) fail(path, `keys must come in the order ${Object.keys(members).join(", ")}`);
  };

// The desktop writes UTC with exactly three fraction digits.
const wireTime: Check = (value, path) => {
  if (typeof value !== "string" || !/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/.test(value) || Number.isNaN(Date.parse(value))) {
    fail(path, "is not a UTC time with three fraction digits");
  }
};

const EVENT_DATA: Record<string, Check> = {
  desktop_window: ordered({ app: text, title_keywords: listOf(text), domain: nullable(text), monitor: integer(0, 255) }),
  desktop_afk: ordered({ status: oneOf(["afk", "active", "locked", "asleep"]) }),
  desktop_call: ordered({ app: text, mic: flag, camera: flag }),
  place: ordered({ place_id: nullable(text), via: oneOf(["wifi", "location"]) }),
};

const event: Check = (value, path) => {
  ordered({
    id: (id, at) => {
      if (typeof id !== "string" || !/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/.test(id)) fail(at, "is not a lower-case UUID");
    },
    started_at: wireTime,
    duration_ms: integer(),
    source: oneOf(Object.keys(EVENT_DATA)),
    data: () => {},
  })(value, path);
  const record = value as { source: string; data: unknown };
  EVENT_DATA[record.source]!(record.data, `${path}.data`);
};

const WIRE: Partial<Record<ApiMethodName, Check>> = {
  uploadEvents: ordered({ events: listOf(event, 1, 500) }),
  answerNudge: ordered({ action: text, tapped_at: text }),
  dismissNudge: ordered({ at: text }),
};

/** What is wrong with a desktop request's body on the wire, or null. */
export function wireProblem(name: ApiMethodName, body: unknown): string | null {
  const check = WIRE[name];
  if (!check) return null;
  try {
    check(body, "");
    return null;
  } catch (error) {
    if (error instanceof WireProblem) return error.message;
    throw error;
  }
}
