// Placeholder values: each is checked before it is written into a path, so an id can never change which resource a
// request reaches. A refusal names the placeholder and nothing is sent.
import { RequestValidationError } from "../errors.ts";
import { INTEGRATION_PROVIDERS } from "../constants.ts";
import { isUuid, isUuidV7 } from "../ids.ts";
import type { ParamRule } from "./define.ts";

const dayPattern = /^\d{4}-\d{2}-\d{2}$/;

function isDay(value: string): boolean {
  if (!dayPattern.test(value)) return false;
  const date = new Date(`${value}T00:00:00Z`);
  return !Number.isNaN(date.getTime()) && date.toISOString().startsWith(value);
}

/** The path segment of a value, or null when the value does not pass its check. */
export function paramSegment(rule: ParamRule, value: unknown): string | null {
  if (typeof rule !== "string") return typeof value === "string" && rule.includes(value) ? value : null;
  switch (rule) {
    case "uuid":
      return isUuid(value) ? value : null;
    case "v7":
      return isUuidV7(value) ? value : null;
    case "number": {
      const number = typeof value === "string" && /^\d+$/.test(value) ? Number(value) : value;
      return typeof number === "number" && Number.isInteger(number) && number >= 1 && number <= 1_000_000 ? String(number) : null;
    }
    case "day":
      return typeof value === "string" && isDay(value) ? value : null;
    case "provider":
      return typeof value === "string" && (INTEGRATION_PROVIDERS as readonly string[]).includes(value) ? value : null;
    case "slug":
      return typeof value === "string" && /^[a-z][a-z0-9-]{0,39}$/.test(value) ? value : null;
    case "code":
      return typeof value === "string" && /^[A-Za-z0-9_-]+$/.test(value) ? encodeURIComponent(value) : null;
    case "text":
    case "frame":
      return typeof value === "string" && value !== "" ? encodeURIComponent(value) : null;
  }
}

/** Writes each value into its placeholder, in order. */
export function fillPath(path: string, params: readonly { name: string; rule: ParamRule }[], values: readonly unknown[]): string {
  let filled = path;
  params.forEach((param, index) => {
    const segment = paramSegment(param.rule, values[index]);
    if (segment === null) throw new RequestValidationError([param.name], [{ path: param.name, message: `not a valid ${param.name}` }]);
    filled = filled.replace(`:${param.name}`, segment);
  });
  return filled;
}
