// The answer of a method that nothing has written to yet: the smallest value its answer schema accepts (empty
// lists, no values, the first of each choice), worked out from the schema itself so it can never drift from what
// the page reads. Areas whose first-run state says more than "nothing yet" have handlers of their own.
import type { z } from "zod";

interface Def {
  type: string;
  shape?: Record<string, z.ZodType>;
  element?: z.ZodType;
  innerType?: z.ZodType;
  options?: z.ZodType[];
  values?: unknown[];
  entries?: Record<string, unknown>;
  in?: z.ZodType;
  out?: z.ZodType;
  left?: z.ZodType;
  right?: z.ZodType;
  items?: z.ZodType[];
  getter?: () => z.ZodType;
  checks?: { _zod: { def: { check: string; minimum?: number; length?: number } } }[];
}

const defOf = (schema: z.ZodType) => (schema as unknown as { _zod: { def: Def; optin?: string } })._zod;

/** Texts tried in order for a string: the first its checks accept is taken. */
function textCandidates(now: number): string[] {
  const iso = new Date(now).toISOString();
  const minute = new Date(Math.floor(now / 60_000) * 60_000).toISOString();
  return ["", minute, iso, iso.slice(0, 10), "00000000-0000-7000-8000-000000000000", "#3B82F6", "https://quv.example/", "a@quv.example", "x", "09:00", "0", "Europe/London"];
}

function minimumLength(def: Def): number {
  for (const check of def.checks ?? []) {
    const inner = check._zod.def;
    if (inner.check === "min_length" && typeof inner.minimum === "number") return inner.minimum;
    if (inner.check === "length_equals" && typeof inner.length === "number") return inner.length;
  }
  return 0;
}

function make(schema: z.ZodType, now: number, depth: number): unknown {
  if (depth > 40) return undefined;
  const { def } = defOf(schema);
  const fits = (value: unknown) => schema.safeParse(value).success;
  switch (def.type) {
    case "object": {
      const value: Record<string, unknown> = {};
      const optional: [string, z.ZodType][] = [];
      for (const [key, child] of Object.entries(def.shape ?? {})) {
        if (defOf(child).optin === "optional" || defOf(child).optin === "defaulted") optional.push([key, child]);
        else value[key] = make(child, now, depth + 1);
      }
      if (fits(value) || optional.length === 0) return value;
      // A change set names at least one field: the first optional field that makes it fit, else all of them.
      const filled = (key: string, child: z.ZodType) => ({ ...value, [key]: make(unwrapped(child), now, depth + 1) });
      for (const [key, child] of optional) {
        const candidate = filled(key, child);
        if (fits(candidate)) return candidate;
      }
      return optional.reduce((all, [key, child]) => ({ ...all, ...filled(key, child) }), value);
    }
    case "array": {
      const count = minimumLength(def);
      return Array.from({ length: count }, () => make(def.element!, now, depth + 1));
    }
    case "tuple":
      return (def.items ?? []).map((item) => make(item, now, depth + 1));
    case "record":
    case "map":
      return {};
    case "set":
      return [];
    case "string":
    case "template_literal":
      return textCandidates(now).find(fits) ?? "";
    case "number":
    case "int":
      return [0, 1, 1000].find(fits) ?? 0;
    case "bigint":
      return 0n;
    case "boolean":
      return false;
    case "null":
    case "nullable":
      return null;
    case "undefined":
    case "void":
    case "optional":
    case "default":
    case "prefault":
      return undefined;
    case "literal":
      return def.values?.[0];
    case "enum":
      return Object.values(def.entries ?? {})[0];
    case "union": {
      for (const option of def.options ?? []) {
        const value = make(option, now, depth + 1);
        if (fits(value)) return value;
      }
      return undefined;
    }
    case "intersection":
      return { ...(make(def.left!, now, depth + 1) as object), ...(make(def.right!, now, depth + 1) as object) };
    case "pipe":
      // A preprocessed schema is a pipe from a transform: the value is made for what follows it.
      return make(defOf(def.in!).def.type === "transform" ? def.out! : def.in!, now, depth + 1);
    case "lazy":
      return make(def.getter!(), now, depth + 1);
    case "catch":
    case "readonly":
    case "nonoptional":
    case "success":
      return make(def.innerType!, now, depth + 1);
    case "date":
      return new Date(now);
    case "unknown":
    case "any":
      return {};
    default:
      return null;
  }
}

/** The schema inside an optional or defaulted one. */
function unwrapped(schema: z.ZodType): z.ZodType {
  const { def } = defOf(schema);
  return (def.type === "optional" || def.type === "default" || def.type === "prefault") && def.innerType ? unwrapped(def.innerType) : schema;
}

/** The smallest value the schema accepts, or undefined when none could be made. */
export function emptyValue(schema: z.ZodType, now: number): unknown {
  const value = make(schema, now, 0);
  return schema.safeParse(value).success ? value : undefined;
}
