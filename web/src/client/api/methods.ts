// Turns method descriptions into the client's functions over the pieces every method shares: the checked
// arguments, the path filler, the audio form, the (authenticated) send and the reading of the answer.
import type { z } from "zod";
import { audioForm, type RecordedAudio } from "../forms.ts";
import { checkRequest, queryString } from "../http.ts";
import { logFlagHeaders, withoutFlagHeaders } from "../schemas/logs.ts";
import type { Answers, MethodSpec, MethodsOf, NudgeOptions, OpOptions } from "./define.ts";
import { fillPath } from "./params.ts";

/** One request as a method hands it to the client's send. */
export interface Call {
  method: MethodSpec["verb"];
  path: string;
  answers: Answers;
  /** false for the calls without a session. */
  auth?: boolean;
  headers?: Record<string, string>;
  json?: unknown;
  form?: FormData;
  long?: boolean;
}

/** What the methods share, given by the client. */
export interface SharedPieces {
  /** Sends with the session (unless `auth` is false) and renews once after a 401. */
  send(call: Omit<Call, "answers">): Promise<Response>;
  /** Reads an answer through an answer map: the checked value, or the error answer as a thrown error. */
  read(response: Response, answers: Answers): Promise<unknown>;
}

/** The request a method makes of its arguments; throws RequestValidationError before anything is sent. */
export function buildCall(spec: MethodSpec, args: readonly unknown[]): Call {
  const { options } = spec;
  let rest = [...args];
  let body: unknown;
  let query: unknown;
  let audio: RecordedAudio | undefined;
  let callOptions: OpOptions & NudgeOptions = {};
  let path = spec.path;
  if (options.args) {
    const made = (options.args as (...values: unknown[]) => { body?: unknown; query?: unknown })(...rest);
    body = made.body;
    query = made.query;
  } else {
    path = fillPath(spec.path, spec.params, rest.slice(0, spec.params.length));
    rest = rest.slice(spec.params.length);
    if (options.body || options.form) body = rest.shift();
    if (options.form) audio = rest.shift() as RecordedAudio | undefined;
    if (options.query) query = rest.shift();
    if (options.op || options.nudgeToken) callOptions = (rest.shift() as OpOptions & NudgeOptions | undefined) ?? {};
  }

  const call: Call = { method: spec.verb, path, answers: options.answers };
  const headers: Record<string, string> = {};
  if (options.query) {
    const checked = checkRequest(options.query, query ?? {}) as Record<string, unknown>;
    const keys = options.queryKeys ?? Object.keys(checked);
    call.path += queryString(keys.map((key) => [key, checked[key]] as const));
  }
  const bodySchema: z.ZodType | undefined = options.body ?? options.form;
  if (bodySchema) {
    let checked = checkRequest(bodySchema, body) as Record<string, unknown>;
    if (options.flagHeaders) {
      Object.assign(headers, logFlagHeaders(checked));
      checked = withoutFlagHeaders(checked);
    }
    if (options.form) call.form = audioForm(String(checked.id ?? "audio"), checked, audio as RecordedAudio);
    else call.json = checked;
  }
  if (options.op && callOptions.opId !== undefined) headers["x-quv-op-id"] = callOptions.opId;
  if (options.nudgeToken && callOptions.nudgeToken !== undefined) {
    headers["x-nudge-token"] = callOptions.nudgeToken;
    call.auth = false;
  }
  if (options.auth === false) call.auth = false;
  if (options.long) call.long = true;
  if (Object.keys(headers).length > 0) call.headers = headers;
  return call;
}

/** The functions of one table of methods. */
export function makeMethods<T extends Record<string, MethodSpec<never, unknown>>>(table: T, shared: SharedPieces): MethodsOf<T> {
  const methods: Record<string, (...args: unknown[]) => Promise<unknown>> = {};
  for (const [name, spec] of Object.entries(table) as [string, MethodSpec][]) {
    methods[name] = async (...args: unknown[]) => {
      const { answers, ...request } = buildCall(spec, args);
      const response = await shared.send(request);
      if (spec.options.raw) {
        if (response.status === 200) return response;
        throw await shared.read(response, {}).catch((error: unknown) => error);
      }
      const value = await shared.read(response, answers);
      return spec.options.created ? { ...(value as object), created: response.status === 201 } : value;
    };
  }
  return methods as MethodsOf<T>;
}
