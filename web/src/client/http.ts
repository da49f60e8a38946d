// The pieces of a request and an answer that every API method shares: query strings, path identifiers, request
// checks, answer maps, error answers and retry-after.
import type { z } from "zod";
import { ApiError, RequestValidationError, ResponseValidationError } from "./errors.ts";

export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** For each status a method accepts, the schema of its body, or null where no body is read. */
export type AnswerMap = Readonly<Record<number, z.ZodType | null>>;

function issuePath(issue: z.core.$ZodIssue): string {
  return issue.path.length === 0 ? "(root)" : issue.path.map(String).join(".");
}

/** The dotted path of each problem, "(root)" for the value itself. */
export function issuePaths(error: z.ZodError): string[] {
  return error.issues.map(issuePath);
}

export function requestError(error: z.ZodError, prefix: readonly string[] = []): RequestValidationError {
  const issues = error.issues.map((issue) => ({
    path: prefix.length === 0 ? issuePath(issue) : [...prefix, ...issue.path.map(String)].join("."),
    message: issue.message,
  }));
  return new RequestValidationError(
    issues.map((issue) => issue.path),
    issues,
  );
}

/** Checks a method's arguments before anything is sent. */
export function checkRequest<S extends z.ZodType>(schema: S, value: unknown): z.output<S> {
  const parsed = schema.safeParse(value);
  if (!parsed.success) throw requestError(parsed.error);
  return parsed.data;
}

/** Query keys in the order given; undefined values are left out. */
export function queryString(entries: Iterable<readonly [string, unknown]> | Record<string, unknown>): string {
  const list = Symbol.iterator in entries ? [...(entries as Iterable<readonly [string, unknown]>)] : Object.entries(entries);
  const parts = list
    .filter(([, value]) => value !== undefined)
    .map(([key, value]) => `${encodeURIComponent(key)}=${encodeURIComponent(String(value))}`);
  return parts.length === 0 ? "" : `?${parts.join("&")}`;
}

const uuidAnyVersion = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** Writes an identifier into the first ":id" of a path after checking that it is a UUID. */
export function withId(path: string, id: unknown, placeholder = ":id"): string {
  if (typeof id !== "string" || !uuidAnyVersion.test(id)) throw new RequestValidationError([placeholder.slice(1)]);
  const at = path.indexOf(placeholder);
  if (at < 0) throw new RequestValidationError([placeholder.slice(1)]);
  return path.slice(0, at) + id + path.slice(at + placeholder.length);
}

const emptyBody = Symbol("empty body");

/** Reads a body as JSON; an empty text stands for no value. Fails with null when it cannot be read or parsed. */
async function readJson(response: Response): Promise<unknown | typeof emptyBody | null> {
  let text: string;
  try {
    text = await response.text();
  } catch {
    return null;
  }
  if (text === "") return emptyBody;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

/** Milliseconds to wait from a retry-after header: seconds, or a date (never negative); null for anything else. */
export function retryAfterMs(header: string | null, nowMs: number): number | null {
  if (header === null) return null;
  const trimmed = header.trim();
  if (/^\d+$/.test(trimmed)) return Number(trimmed) * 1_000;
  // Only the forms of an HTTP date or an ISO date: the engine's date parser accepts almost anything ("-5").
  if (!/^([A-Za-z]{3,9},? |\d{4}-\d{2}-\d{2})/.test(trimmed)) return null;
  const at = Date.parse(trimmed);
  return Number.isNaN(at) ? null : Math.max(0, at - nowMs);
}

/** Loads the schemas of the records a conflict answer carries: only an answer that carries one needs them. */
export type ConflictRecords = () => Promise<{ block: z.ZodType; planItem: z.ZodType; moment: z.ZodType }>;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Turns an answer whose status the method does not accept into an ApiError. */
export async function errorAnswer(response: Response, nowMs: number, loadRecords: ConflictRecords): Promise<ApiError> {
  const body = await readJson(response);
  const retry = retryAfterMs(response.headers.get("retry-after"), nowMs);
  const status = response.status;
  if (!isObject(body) || typeof body.error !== "string" || typeof body.message !== "string") {
    return new ApiError(status, `http_${status}`, `Request failed (${status}).`, retry);
  }
  const error = new ApiError(status, body.error, body.message, retry);
  const take = (schema: z.ZodType, value: unknown) => {
    const parsed = schema.safeParse(value);
    return parsed.success ? parsed.data : null;
  };
  const carries = (status === 409 && body.error === "version_conflict") || (status === 404 && body.error === "deleted");
  const records = carries ? await loadRecords() : null;
  if (records && status === 409) {
    if ("block" in body) error.block = take(records.block, body.block);
    if ("item" in body) error.planItem = take(records.planItem, body.item);
    if ("moment" in body) error.moment = take(records.moment, body.moment);
  } else if (records && "block" in body && typeof body.by === "string") {
    error.block = take(records.block, body.block);
    error.deletedBy = body.by;
  }
  return error;
}

/** Reads an answer through the method's answer map: the checked value, undefined where no body is read. */
export async function readAnswer(
  response: Response,
  answers: AnswerMap,
  nowMs: number,
  records: ConflictRecords,
): Promise<unknown> {
  if (!Object.hasOwn(answers, response.status)) throw await errorAnswer(response, nowMs, records);
  const schema = answers[response.status];
  if (!schema) return undefined;
  const body = await readJson(response);
  if (body === null) throw new ResponseValidationError(response.status, ["(not json)"]);
  const parsed = schema.safeParse(body === emptyBody ? undefined : body);
  if (!parsed.success) throw new ResponseValidationError(response.status, issuePaths(parsed.error));
  return parsed.data;
}
