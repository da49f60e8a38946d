// Turns method descriptions into the client's functions over the pieces every method shares: the checked
// arguments, the path filler, the audio form, the (authenticated) send and the reading of the answer.
import type { z } from "zod";
import { audioForm, type RecordedAudio } from "../forms.ts";
import { checkRequest, queryString } from "../http.ts";
import { logFlagHeaders, withoutFlagHeaders } from "../log-flags.ts";
import type { Answers, MethodSpec, MethodTable, NudgeOptions, OpOptions } from "./define.ts";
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

/** Sends one method's request and reads its answer. */
async function callMethod(spec: MethodSpec, args: readonly unknown[], shared: SharedPieces): Promise<unknown> {
  const { answers, ...request } = buildCall(spec, args);
  const response = await shared.send(request);
  if (spec.options.raw) {
    if (response.status === 200) return response;
    throw await shared.read(response, {}).catch((error: unknown) => error);
  }
  const value = await shared.read(response, answers);
  return spec.options.created ? { ...(value as object), created: response.status === 201 } : value;
}

/** Where the lazy methods find an area's descriptions: at once when they are at hand, else by loading them. */
export interface AreaSource<Area extends string> {
  held(area: Area): MethodTable | undefined;
  load(area: Area): Promise<MethodTable>;
}

/** Loads each area once and keeps it; a load that fails is tried again by the next call. */
export function areaSource<Area extends string>(
  loaders: Readonly<Record<Area, () => Promise<MethodTable>>>,
): AreaSource<Area> & { hold(area: Area, table: MethodTable): void } {
  const held = new Map<Area, MethodTable>();
  const loading = new Map<Area, Promise<MethodTable>>();
  return {
    held: (area) => held.get(area),
    hold: (area, table) => void held.set(area, table),
    load(area) {
      let load = loading.get(area);
      if (!load) {
        load = loaders[area]().then((table) => {
          held.set(area, table);
          return table;
        });
        loading.set(area, load);
        load.catch(() => loading.delete(area));
      }
      return load;
    },
  };
}

/**
 * The functions of the methods named by area. An area's descriptions (and the schemas they check with) are loaded
 * when one of its methods is first called; once at hand, a call builds and sends its request at once.
 */
export function makeLazyMethods<Area extends string>(
  names: Readonly<Record<Area, readonly string[]>>,
  areas: AreaSource<Area>,
  shared: SharedPieces,
): Record<string, (...args: unknown[]) => Promise<unknown>> {
  const call = (area: Area, name: string, table: MethodTable, args: unknown[]) => {
    const spec = table[name] as MethodSpec | undefined;
    if (!spec) return Promise.reject(new Error(`the ${area} methods have no ${name}`));
    return callMethod(spec, args, shared);
  };
  const methods: Record<string, (...args: unknown[]) => Promise<unknown>> = {};
  for (const area of Object.keys(names) as Area[]) {
    for (const name of names[area]) {
      methods[name] = (...args: unknown[]) => {
        const table = areas.held(area);
        return table ? call(area, name, table, args) : areas.load(area).then((loaded) => call(area, name, loaded, args));
      };
    }
  }
  return methods;
}
