// The checks of what the desktop answers and sends, small enough to ride with every window's start. The page's
// checks of the service's answers use zod; these read the same way (strictObject refuses keys it does not name,
// object drops them, a number is finite, an int is a safe integer) and answer as zod's safeParse does, so a call takes
// either. They know only what the desktop's few shapes need.

export type Checked<T> = { success: true; data: T } | { success: false; data?: undefined };

/** Anything that checks an unknown value the way a zod schema's safeParse does. */
export interface Check<T> {
  safeParse(value: unknown): { success: boolean; data?: T };
}

export interface Shape<T> extends Check<T> {
  safeParse(value: unknown): Checked<T>;
  /** The checked value; throws when the value does not fit. */
  parse(value: unknown): T;
  nullable(): Shape<T | null>;
  optional(): Shape<T | undefined>;
}

export interface NumberShape extends Shape<number> {
  /** At least `least`. */
  min(least: number): NumberShape;
  /** At most `most`. */
  max(most: number): NumberShape;
}

/** What a check hands on. (From parse: the optional data of safeParse's answer would lose an accepted undefined.) */
export type Infer<S> = S extends { parse(value: unknown): infer T } ? T : S extends Check<infer T> ? T : never;

/** What reading a value answers: the value to hand on, or nothing when it does not fit. */
type Read<T> = (value: unknown) => { value: T } | null;

/** How each shape reads, and whether an object may lack its key (only a shape made optional: zod's rule). */
const readers = new WeakMap<Check<unknown>, { read: Read<unknown>; optional: boolean }>();

function fromReader<T>(read: Read<T>, optional = false): Shape<T> {
  const made: Shape<T> = {
    safeParse(value) {
      const found = read(value);
      return found ? { success: true, data: found.value } : { success: false };
    },
    parse(value) {
      const found = read(value);
      if (!found) throw new TypeError("The value does not have the expected shape.");
      return found.value;
    },
    nullable: () => fromReader<T | null>((value) => (value === null ? { value: null } : read(value)), optional),
    optional: () => fromReader<T | undefined>((value) => (value === undefined ? { value: undefined } : read(value)), true),
  };
  readers.set(made, { read: read as Read<unknown>, optional });
  return made;
}

function readerFor<T>(check: Check<T>): Read<T> {
  const known = readers.get(check as Check<unknown>);
  if (known) return known.read as Read<T>;
  return (value) => {
    const checked = check.safeParse(value);
    return checked.success ? { value: checked.data as T } : null;
  };
}

const simple = <T>(test: (value: unknown) => boolean): Shape<T> => fromReader((value) => (test(value) ? { value: value as T } : null));

function numberShape(test: (value: number) => boolean): NumberShape {
  const base = fromReader<number>((value) => (typeof value === "number" && Number.isFinite(value) && test(value) ? { value } : null));
  return Object.assign(base, {
    min: (least: number) => numberShape((value) => test(value) && value >= least),
    max: (most: number) => numberShape((value) => test(value) && value <= most),
  });
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

type Fields = Record<string, Check<unknown>>;
type OptionalKeys<F extends Fields> = { [K in keyof F]: undefined extends Infer<F[K]> ? K : never }[keyof F];
type Flat<T> = { [K in keyof T]: T[K] };
export type ObjectOf<F extends Fields> = Flat<{ [K in Exclude<keyof F, OptionalKeys<F>>]: Infer<F[K]> } & { [K in OptionalKeys<F>]?: Infer<F[K]> }>;

function objectShape<F extends Fields>(fields: F, strict: boolean): Shape<ObjectOf<F>> {
  const keyed = Object.entries(fields).map(([key, check]) => ({ key, read: readerFor(check), optional: readers.get(check)?.optional ?? false }));
  const named = new Set(Object.keys(fields));
  return fromReader((value) => {
    if (!isRecord(value)) return null;
    if (strict && Object.keys(value).some((key) => !named.has(key))) return null;
    const out: Record<string, unknown> = {};
    for (const { key, read, optional } of keyed) {
      if (!(key in value)) {
        // A missing key that may be missing stays missing, as zod leaves it.
        if (optional) continue;
        return null;
      }
      const found = read(value[key]);
      if (!found) return null;
      out[key] = found.value;
    }
    return { value: out as ObjectOf<F> };
  });
}

type Literal = string | number | boolean | null;

export const shape = {
  string: () => simple<string>((value) => typeof value === "string"),
  boolean: () => simple<boolean>((value) => typeof value === "boolean"),
  /** A finite number. */
  number: () => numberShape(() => true),
  /** A safe integer. */
  int: () => numberShape((value) => Number.isSafeInteger(value)),
  null: () => simple<null>((value) => value === null),
  unknown: () => simple<unknown>(() => true),
  literal: <const L extends Literal>(literal: L) => simple<L>((value) => value === literal),
  enum: <const V extends readonly [string, ...string[]]>(values: V) => simple<V[number]>((value) => typeof value === "string" && values.includes(value)),
  instanceof: <T>(kind: new (...args: never[]) => T) => simple<T>((value) => value instanceof kind),
  array<T>(item: Check<T>): Shape<T[]> {
    const read = readerFor(item);
    return fromReader((value) => {
      if (!Array.isArray(value)) return null;
      const out: T[] = [];
      for (const element of value) {
        const found = read(element);
        if (!found) return null;
        out.push(found.value);
      }
      return { value: out };
    });
  },
  tuple<const C extends readonly Check<unknown>[]>(items: C): Shape<{ -readonly [I in keyof C]: Infer<C[I]> }> {
    const readers = items.map((item) => readerFor(item));
    return fromReader((value) => {
      if (!Array.isArray(value) || value.length !== readers.length) return null;
      const out: unknown[] = [];
      for (const [index, read] of readers.entries()) {
        const found = read(value[index]);
        if (!found) return null;
        out.push(found.value);
      }
      return { value: out as { -readonly [I in keyof C]: Infer<C[I]> } };
    });
  },
  /** An object that drops the keys it does not name. */
  object: <F extends Fields>(fields: F) => objectShape(fields, false),
  /** An object that refuses the keys it does not name. */
  strictObject: <F extends Fields>(fields: F) => objectShape(fields, true),
  /** One of the objects, told apart by the key each gives a literal. */
  union<const C extends readonly Check<unknown>[]>(options: C): Shape<Infer<C[number]>> {
    const readers = options.map((option) => readerFor(option));
    return fromReader((value) => {
      for (const read of readers) {
        const found = read(value);
        if (found) return found as { value: Infer<C[number]> };
      }
      return null;
    });
  },
};
