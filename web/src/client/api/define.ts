// How one method of the service's API is described: verb, path template, the schema its arguments are checked with
// (sent as the JSON body, the query or a form's "meta" part), the statuses it accepts with their answer schemas, and
// its markers. The client and the fake service both read these descriptions; nothing else names a path.
import type { z } from "zod";
import type { RecordedAudio } from "../forms.ts";
import type { HttpMethod } from "../http.ts";
import type { IntegrationProvider } from "../schemas/connections.ts";

/** For each accepted status the schema of its body, or null where no body is read. */
export type Answers = Readonly<Record<number, z.ZodType | null>>;

/** How a placeholder's value is checked: a named check, or the list of values it may take. */
export type ParamRule = "uuid" | "v7" | "text" | "day" | "number" | "code" | "frame" | "provider" | "slug" | readonly string[];

export interface EndpointOptions {
  /** The JSON body's schema. */
  readonly body?: z.ZodType;
  /** The query's schema, and its keys in the order they are written. */
  readonly query?: z.ZodType;
  readonly queryKeys?: readonly string[];
  /** A multipart form: the "meta" part's schema; the audio follows it. */
  readonly form?: z.ZodType;
  readonly answers: Answers;
  /** The call takes an operation id, sent as "x-quv-op-id". */
  readonly op?: boolean;
  /** Uploads and downloads: the long time-out. */
  readonly long?: boolean;
  /** A download: the response itself is handed back when its status is 200. */
  readonly raw?: boolean;
  /** The answer gains `created`, true when the status was 201. */
  readonly created?: boolean;
  /** With the option `nudgeToken` the call goes without the session, carrying the token. */
  readonly nudgeToken?: boolean;
  /** false for the calls made without a session (sign-in). */
  readonly auth?: boolean;
  /** A log's flags leave its body and travel as headers. */
  readonly flagHeaders?: boolean;
  /** Checks of placeholders other than their defaults (the UUIDv7 ids of meetings and captures, a kind's values). */
  readonly params?: Readonly<Record<string, ParamRule>>;
  /** Methods whose arguments are not the usual ones: they make the body (or query) from their own arguments. */
  readonly args?: (...args: never[]) => { body?: unknown; query?: unknown };
}

export interface MethodSpec<Args extends unknown[] = never[], Result = unknown> {
  readonly verb: HttpMethod;
  readonly path: string;
  /** The placeholders of the path, in order, with their checks. */
  readonly params: readonly { name: string; rule: ParamRule }[];
  readonly options: EndpointOptions;
  /** Carries the call's type; never set. */
  readonly call?: (...args: Args) => Promise<Result>;
}

// ---- the types of a method's call, worked out from its path and options ----

type ParamNames<P extends string> = P extends `${string}:${infer Rest}`
  ? Rest extends `${infer Name}/${infer Tail}`
    ? [Name, ...ParamNames<Tail>]
    : [Rest]
  : [];

type ParamValue<Name> = Name extends "number" ? number : Name extends "provider" ? IntegrationProvider : string;
type ParamArgs<T extends unknown[]> = { [I in keyof T]: ParamValue<T[I]> };

type BodyArgs<O> = O extends { body: infer S extends z.ZodType }
  ? [body: z.input<S>]
  : O extends { form: infer S extends z.ZodType }
    ? [meta: z.input<S>, audio: RecordedAudio]
    : [];

type QueryArgs<O> = O extends { query: infer S extends z.ZodType }
  ? Record<never, never> extends z.input<S>
    ? [query?: z.input<S>]
    : [query: z.input<S>]
  : [];

export interface OpOptions {
  /** The operation id: the first try's id, kept by every retry so the service can tell a repeat. */
  opId?: string;
}

export interface NudgeOptions {
  nudgeToken?: string;
}

type OptionArgs<O> = O extends { op: true } ? [options?: OpOptions] : O extends { nudgeToken: true } ? [options?: NudgeOptions] : [];

export type CallArgs<P extends string, O> = O extends { args: (...args: infer A) => unknown }
  ? A
  : [...ParamArgs<ParamNames<P>>, ...BodyArgs<O>, ...QueryArgs<O>, ...OptionArgs<O>];

export type AnswerOf<A extends Answers> = { [K in keyof A]: A[K] extends z.ZodType ? z.output<A[K]> : void }[keyof A];

export type CallResult<O> = O extends { raw: true }
  ? Response
  : O extends { answers: infer A extends Answers }
    ? O extends { created: true }
      ? AnswerOf<A> & { created: boolean }
      : AnswerOf<A>
    : never;

const defaultRules: Readonly<Record<string, ParamRule>> = {
  id: "uuid",
  event_id: "uuid",
  markId: "uuid",
  memberId: "uuid",
  noteId: "uuid",
  dishId: "uuid",
  actionId: "uuid",
  note_id: "uuid",
  number: "number",
  item_id: "v7",
  from: "day",
  frameId: "frame",
  code: "code",
  provider: "provider",
  kind: "text",
};

export function placeholders(path: string): string[] {
  return [...path.matchAll(/:([A-Za-z_]+)/g)].map((match) => match[1]!);
}

/** Describes a method; its call's type is worked out from the path and the options. */
export function endpoint<const P extends string, const O extends EndpointOptions>(verb: HttpMethod, path: P, options: O): MethodSpec<CallArgs<P, O>, CallResult<O>> {
  const params = placeholders(path).map((name) => {
    const rule = options.params?.[name] ?? defaultRules[name];
    if (rule === undefined) throw new Error(`no check for the placeholder :${name} of ${path}`);
    return { name, rule };
  });
  return { verb, path, params, options };
}

export const get = <const P extends string, const O extends EndpointOptions>(path: P, options: O) => endpoint("GET", path, options);
export const post = <const P extends string, const O extends EndpointOptions>(path: P, options: O) => endpoint("POST", path, options);
export const put = <const P extends string, const O extends EndpointOptions>(path: P, options: O) => endpoint("PUT", path, options);
export const patch = <const P extends string, const O extends EndpointOptions>(path: P, options: O) => endpoint("PATCH", path, options);
export const del = <const P extends string, const O extends EndpointOptions>(path: P, options: O) => endpoint("DELETE", path, options);

/** A table of one area's methods, by name. */
export type MethodTable = Readonly<Record<string, MethodSpec<never, unknown>>>;

/** The functions a table's methods become. */
export type MethodsOf<T> = {
  [K in keyof T]: T[K] extends MethodSpec<infer A, infer R> ? (...args: A) => Promise<R> : never;
};
