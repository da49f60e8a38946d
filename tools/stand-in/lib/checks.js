// Request shape checks. A schema is a function (value, path) that returns nothing when the value fits and throws a
// BadRequest naming the path otherwise, so a wrong request from a client under test is answered 400 with the reason.

export class BadRequest extends Error {
  constructor(message, code = 'bad_request') {
    super(message);
    this.code = code;
  }
}

const fail = (path, what) => {
  throw new BadRequest(`${path || '(root)'}: ${what}`);
};

const kind = (value) => (value === null ? 'null' : Array.isArray(value) ? 'array' : typeof value);

export const string =
  ({ min = 0, max = Infinity, pattern = null, trimmed = false, what = null } = {}) =>
  (value, path) => {
    if (typeof value !== 'string') fail(path, `expected a string, got ${kind(value)}`);
    const text = trimmed ? value.trim() : value;
    if (text.length < min) fail(path, min === 1 ? 'must not be empty' : `shorter than ${min}`);
    if (text.length > max) fail(path, `longer than ${max}`);
    if (pattern && !pattern.test(value)) fail(path, what ?? `does not match ${pattern}`);
  };

export const integer =
  ({ min = -Infinity, max = Infinity } = {}) =>
  (value, path) => {
    if (typeof value !== 'number' || !Number.isInteger(value)) fail(path, `expected an integer, got ${kind(value)}`);
    if (value < min || value > max) fail(path, `outside ${min}..${max}`);
  };

export const number =
  ({ min = -Infinity, max = Infinity } = {}) =>
  (value, path) => {
    if (typeof value !== 'number' || !Number.isFinite(value)) fail(path, `expected a number, got ${kind(value)}`);
    if (value < min || value > max) fail(path, `outside ${min}..${max}`);
  };

export const boolean = () => (value, path) => {
  if (typeof value !== 'boolean') fail(path, `expected true or false, got ${kind(value)}`);
};

export const literal = (expected) => (value, path) => {
  if (value !== expected) fail(path, `expected ${JSON.stringify(expected)}`);
};

export const oneOf = (names) => (value, path) => {
  if (typeof value !== 'string' || !names.includes(value)) fail(path, `expected one of ${names.join(', ')}`);
};

export const nullable = (schema) => (value, path) => {
  if (value !== null) schema(value, path);
};

// Marks an object member that may be left out.
export const optional = (schema) => Object.assign((value, path) => schema(value, path), { optional: true });

export const array =
  (item, { min = 0, max = Infinity } = {}) =>
  (value, path) => {
    if (!Array.isArray(value)) fail(path, `expected an array, got ${kind(value)}`);
    if (value.length < min) fail(path, `fewer than ${min} entries`);
    if (value.length > max) fail(path, `more than ${max} entries`);
    value.forEach((entry, index) => item(entry, `${path}[${index}]`));
  };

// An object with exactly the named members (strict, as the service's request bodies are). With `ordered`, the
// members must also come in the order given, for the bodies whose key order is fixed on the wire.
export const object =
  (members, { strict = true, ordered = false, atLeastOne = false } = {}) =>
  (value, path) => {
    if (kind(value) !== 'object') fail(path, `expected an object, got ${kind(value)}`);
    const at = (key) => (path ? `${path}.${key}` : key);
    const keys = Object.keys(value);
    if (strict) {
      for (const key of keys) if (!(key in members)) fail(at(key), 'is not a known field');
    }
    for (const [key, schema] of Object.entries(members)) {
      if (!(key in value)) {
        if (!schema.optional) fail(at(key), 'is missing');
        continue;
      }
      schema(value[key], at(key));
    }
    if (ordered) {
      const expected = Object.keys(members).filter((key) => key in value);
      if (keys.join(',') !== expected.join(',')) fail(path, `keys must come in the order ${expected.join(', ')}`);
    }
    if (atLeastOne && keys.length === 0) throw new BadRequest('no changes');
  };

// A map of free keys to values of one schema.
export const record =
  (valueSchema, { maxKeyLength = Infinity } = {}) =>
  (value, path) => {
    if (kind(value) !== 'object') fail(path, `expected an object, got ${kind(value)}`);
    for (const [key, entry] of Object.entries(value)) {
      if (key.length > maxKeyLength) fail(`${path}.${key}`, `key longer than ${maxKeyLength}`);
      valueSchema(entry, `${path}.${key}`);
    }
  };

export const anyValue = () => () => {};

export const UUID = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;
export const UUID_V7 = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-7[0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$/;
// The desktop's wire timestamps: UTC with exactly three fraction digits.
export const RFC3339_MS_Z = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
// The service's general time form: any fraction, Z or a numeric offset.
export const TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$/;

export const uuid = () => string({ pattern: UUID, what: 'is not a UUID' });
export const uuidV7 = () => string({ pattern: UUID_V7, what: 'is not a version-7 UUID' });
export const time = () => (value, path) => {
  string({ pattern: TIME, what: 'is not a time with an offset' })(value, path);
  if (Number.isNaN(Date.parse(value))) fail(path, 'is not a valid time');
};
export const wireTime = () => (value, path) => {
  string({ pattern: RFC3339_MS_Z, what: 'is not a UTC time with three fraction digits' })(value, path);
  if (Number.isNaN(Date.parse(value))) fail(path, 'is not a valid time');
};

// Parses a JSON request body; anything that is not one JSON value is a bad request.
export function parseJson(text, path = 'body') {
  try {
    return JSON.parse(text);
  } catch (error) {
    throw new BadRequest(`${path}: not JSON (${error.message})`);
  }
}
