// A fake of the QUV service for the interface's tests. Its routes are the client's method table: each request is
// checked with its method's request schema (a request that does not fit is refused and recorded in `refusals`),
// and each answer, scripted or made by a default handler, with the method's answer schema, so a wrong shape fails
// where it is written. It records every request, keeps its data per account, and answers from scripts (status,
// JSON, HTML or text body, retry-after, delay, a dropped connection) or, for the records of the day, the account,
// the catalogue and imports, from default handlers that keep state.
import type { z } from "zod";
import type { MethodSpec } from "../../client/api/define.ts";
import type { ApiMethodName } from "../../client/api/table.ts";
import { accountHandlers } from "./account.ts";
import { catalogueHandlers } from "./catalogue.ts";
import { momentHandlers } from "./moments.ts";
import { planHandlers } from "./plans.ts";
import { matchRoute, routes, type Route } from "./routes.ts";
import { newAccount, type AccountState } from "./state.ts";
import { timelineHandlers } from "./timeline.ts";

export interface ScriptedAnswer {
  /** Default: the method's first accepted status. */
  status?: number;
  /** A JSON body; for an accepted status it must pass the method's answer schema. */
  json?: unknown;
  /** An HTML body, as a proxy or server error page sends. */
  html?: string;
  /** Any other body (downloads), with its type. */
  text?: string;
  contentType?: string;
  headers?: Record<string, string>;
  retryAfter?: string | number;
  /** Answers only after this many milliseconds (on the timers the service was given). */
  delayMs?: number;
  /** The connection drops: no answer at all. */
  drop?: boolean;
}

export interface ServiceRequest {
  name: ApiMethodName;
  verb: string;
  url: string;
  path: string;
  params: Record<string, string>;
  /** The query as sent, and as its schema reads it. */
  rawQuery: Record<string, string>;
  query: unknown;
  /** The JSON body or the form's metadata, as its schema reads it. */
  body: unknown;
  /** The form's file parts. */
  files: { name: string; filename: string | null; contentType: string | null; size: number }[];
  headers: Record<string, string>;
  opId: string | null;
}

export interface RecordedRequest extends ServiceRequest {
  /** The signed-in account's user id, or null. */
  account: string | null;
  status: number | "dropped";
}

export interface Refusal {
  verb: string;
  url: string;
  reason: string;
  paths: string[];
}

export type Handler = (request: ServiceRequest, account: AccountState, service: FakeService) => ScriptedAnswer | Promise<ScriptedAnswer>;

export type ServiceResponse = { status: number; headers: Record<string, string>; body: string } | { dropped: true };

export interface IncomingRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  /** JSON text, or the parts of a form. */
  body: { kind: "json"; text: string } | { kind: "multipart"; parts: IncomingPart[] } | null;
}

export interface IncomingPart {
  name: string;
  filename?: string | null;
  content_type?: string | null;
  text?: string | null;
  base64?: string | null;
}

export interface FakeServiceOptions {
  baseUrl?: string;
  now?: () => number;
  /** Waits for a scripted delay; default the global timers (fake timers in tests that use them). */
  sleep?: (ms: number) => Promise<void>;
}

const defaultHandlers: Partial<Record<ApiMethodName, Handler>> = {
  ...accountHandlers,
  ...timelineHandlers,
  ...planHandlers,
  ...momentHandlers,
  ...catalogueHandlers,
};

/** The user and device of the desktop's example session. */
export const DEFAULT_USER_ID = "0190f3a4-5b6c-7d8e-9f01-23456789abcd";
export const DEFAULT_DEVICE_ID = "0190f3a4-5b6c-7d8e-af01-23456789abce";

function issuePaths(error: z.ZodError): string[] {
  return error.issues.map((issue) => (issue.path.length === 0 ? "(root)" : issue.path.map(String).join(".")));
}

function firstStatus(spec: MethodSpec): number {
  if (spec.options.raw) return 200;
  return Number(Object.keys(spec.options.answers)[0] ?? 200);
}

export class FakeService {
  readonly baseUrl: string;
  readonly requests: RecordedRequest[] = [];
  readonly refusals: Refusal[] = [];
  /** Answers of handlers that did not pass their method's answer schema. */
  readonly faults: string[] = [];
  readonly now: () => number;
  private readonly sleep: (ms: number) => Promise<void>;
  private readonly accounts = new Map<string, AccountState>();
  private currentUserId: string | null;
  private readonly queues = new Map<string, ScriptedAnswer[]>();
  private readonly handlers = new Map<string, Handler>();
  private idCounter = 0;

  constructor(options: FakeServiceOptions = {}) {
    this.baseUrl = options.baseUrl ?? "https://api.quv.example";
    this.now = options.now ?? (() => Date.now());
    this.sleep = options.sleep ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
    this.accounts.set(DEFAULT_USER_ID.toLowerCase(), newAccount(DEFAULT_USER_ID, DEFAULT_DEVICE_ID, "ada@example.com"));
    this.currentUserId = DEFAULT_USER_ID.toLowerCase();
  }

  /** The signed-in account, or the account of a user id. */
  account(userId?: string): AccountState {
    const key = (userId ?? this.currentUserId ?? "").toLowerCase();
    const account = this.accounts.get(key);
    if (!account) throw new Error(`the fake service has no account ${userId ?? "signed in"}`);
    return account;
  }

  get signedIn(): AccountState | null {
    return this.currentUserId === null ? null : (this.accounts.get(this.currentUserId) ?? null);
  }

  /** The account of an address, made when it is new. */
  accountFor(email: string): AccountState {
    const lower = email.toLowerCase();
    const found = [...this.accounts.values()].find((account) => account.user.email === lower);
    if (found) return found;
    const account = newAccount(this.newId(), this.newId(), lower);
    this.accounts.set(account.user.id.toLowerCase(), account);
    return account;
  }

  /** Signs an account in, as the desktop's stored session does. */
  signIn(account: AccountState): void {
    this.currentUserId = account.user.id.toLowerCase();
  }

  signOut(): void {
    this.currentUserId = null;
  }

  /** A new id of the service's own (not time-ordered). */
  newId(): string {
    this.idCounter += 1;
    return `5e2d3c4b-6a7f-4e81-9c0d-${this.idCounter.toString(16).padStart(12, "0")}`;
  }

  /** An ISO instant of the service's clock. */
  isoNow(): string {
    return new Date(this.now()).toISOString();
  }

  /** Queues answers for a method, used one per call before its handler; each is checked at once. */
  answer(name: ApiMethodName, ...answers: ScriptedAnswer[]): this {
    const spec = this.spec(name);
    for (const answer of answers) {
      const problem = this.answerProblem(spec, answer);
      if (problem) throw new Error(`scripted answer of ${name}: ${problem}`);
    }
    this.queues.set(name, [...(this.queues.get(name) ?? []), ...answers]);
    return this;
  }

  /** Answers every call of a method (once its queued answers are used) with a handler. */
  on(name: ApiMethodName, handler: Handler): this {
    this.spec(name);
    this.handlers.set(name, handler);
    return this;
  }

  requestsOf(name: ApiMethodName): RecordedRequest[] {
    return this.requests.filter((request) => request.name === name);
  }

  private spec(name: string): MethodSpec {
    const route = routes.find((entry) => entry.name === name);
    if (!route) throw new Error(`the client has no method ${name}`);
    return route.spec;
  }

  private answerProblem(spec: MethodSpec, answer: ScriptedAnswer): string | null {
    const status = answer.status ?? firstStatus(spec);
    // A dropped connection, or a body that is not JSON, is what the test wants the client to meet.
    if (answer.drop || answer.html !== undefined || answer.text !== undefined) return null;
    const schema = spec.options.raw ? undefined : spec.options.answers[status];
    if (schema === undefined) return null;
    if (schema === null) return answer.json === undefined ? null : `status ${status} carries no body`;
    const parsed = schema.safeParse(answer.json);
    return parsed.success ? null : `status ${status} does not fit: ${issuePaths(parsed.error).join(", ")}`;
  }

  private refuse(request: IncomingRequest, reason: string, paths: string[] = []): ServiceResponse {
    this.refusals.push({ verb: request.method, url: request.url, reason, paths });
    return this.respond({ status: 400, json: { error: "invalid_request", message: `${reason}${paths.length ? `: ${paths.join(", ")}` : ""}` } });
  }

  /** Checks a request against one method; gives the checked request or the failing paths. */
  private check(route: Route, params: Record<string, string>, incoming: IncomingRequest, url: URL): ServiceRequest | string[] {
    const { options } = route.spec;
    const rawQuery = Object.fromEntries(url.searchParams.entries());
    let query: unknown;
    if (options.query) {
      const parsed = options.query.safeParse(rawQuery);
      if (!parsed.success) return issuePaths(parsed.error).map((path) => `query.${path}`);
      query = parsed.data;
    } else if (url.search !== "") return ["(query)"];
    let body: unknown;
    const files: ServiceRequest["files"] = [];
    const bodySchema = options.body ?? options.form;
    if (!bodySchema) {
      if (incoming.body) return ["(body)"];
    } else if (options.form) {
      if (incoming.body?.kind !== "multipart") return ["(form)"];
      const meta = incoming.body.parts.find((part) => part.name === "meta");
      let value: unknown;
      try {
        value = JSON.parse(meta?.text ?? "");
      } catch {
        return ["meta"];
      }
      const parsed = bodySchema.safeParse(value);
      if (!parsed.success) return issuePaths(parsed.error).map((path) => `meta.${path}`);
      body = parsed.data;
      for (const part of incoming.body.parts) {
        if (part.name === "meta") continue;
        files.push({ name: part.name, filename: part.filename ?? null, contentType: part.content_type ?? null, size: atob(part.base64 ?? "").length });
      }
      if (!files.some((file) => file.name === "audio")) return ["audio"];
    } else {
      if (incoming.body?.kind !== "json") return ["(body)"];
      let value: unknown;
      try {
        value = JSON.parse(incoming.body.text);
      } catch {
        return ["(not json)"];
      }
      const parsed = bodySchema.safeParse(value);
      if (!parsed.success) return issuePaths(parsed.error);
      body = parsed.data;
    }
    return {
      name: route.name as ApiMethodName,
      verb: incoming.method,
      url: incoming.url,
      path: url.pathname,
      params,
      rawQuery,
      query,
      body,
      files,
      headers: incoming.headers,
      opId: incoming.headers["x-quv-op-id"] ?? null,
    };
  }

  /** Answers one request as the service would. */
  async handle(incoming: IncomingRequest): Promise<ServiceResponse> {
    const url = new URL(incoming.url);
    const found = matchRoute(incoming.method, url.pathname);
    if (found.kind === "none") return this.refuse(incoming, "no method has this path");
    if (found.kind === "bad_param") return this.refuse(incoming, `a bad :${found.param} for ${found.route.name}`, [found.param]);

    let request: ServiceRequest | null = null;
    let failing: string[] = [];
    const checked = found.candidates.map((candidate) => this.check(candidate.route, candidate.params, incoming, url));
    const passing = checked.filter((result): result is ServiceRequest => !Array.isArray(result));
    // Methods that share a path (a give and a withdraw) are told apart by their requests, then by their scripts.
    request = passing.find((result) => this.queues.get(result.name)?.length || this.handlers.has(result.name)) ?? passing[0] ?? null;
    if (!request) {
      failing = checked.find((result): result is string[] => Array.isArray(result)) ?? [];
      return this.refuse(incoming, `the request does not fit ${found.candidates.map((candidate) => candidate.route.name).join(" or ")}`, failing);
    }

    const spec = this.spec(request.name);
    const needsAccount = spec.options.auth !== false && !(spec.options.nudgeToken && request.headers["x-nudge-token"]);
    const account = this.signedIn;
    const record = (status: RecordedRequest["status"]) =>
      this.requests.push({ ...request!, account: needsAccount ? (account?.user.id ?? null) : null, status });
    if (needsAccount && !account) {
      record(401);
      return this.respond({ status: 401, json: { error: "unauthorized", message: "Sign in again." } });
    }

    const repeat = request.opId && account ? account.operations.get(request.opId.toLowerCase()) : undefined;
    let answer: ScriptedAnswer;
    if (repeat && repeat.name === request.name) {
      answer = repeat.answer as ScriptedAnswer;
    } else {
      answer = await this.answerFor(request, spec, account);
    }
    if (answer.delayMs) await this.sleep(answer.delayMs);
    if (answer.drop) {
      record("dropped");
      return { dropped: true };
    }
    const status = answer.status ?? firstStatus(spec);
    record(status);
    if (request.opId && account && status >= 200 && status < 300 && !repeat) {
      account.operations.set(request.opId.toLowerCase(), { name: request.name, answer: { ...answer, delayMs: 0 } });
    }
    return this.respond({ ...answer, status });
  }

  private async answerFor(request: ServiceRequest, spec: MethodSpec, account: AccountState | null): Promise<ScriptedAnswer> {
    const queued = this.queues.get(request.name)?.shift();
    if (queued) return queued;
    const handler = this.handlers.get(request.name) ?? defaultHandlers[request.name];
    if (!handler) {
      return { status: 501, json: { error: "not_scripted", message: `No answer is scripted for ${request.name}.` } };
    }
    const made = await handler(request, account ?? this.account(DEFAULT_USER_ID), this);
    const problem = this.answerProblem(spec, made);
    if (problem) {
      this.faults.push(`${request.name}: ${problem}`);
      return { status: 500, json: { error: "fake_service_fault", message: problem } };
    }
    return made;
  }

  private respond(answer: ScriptedAnswer): ServiceResponse {
    const headers: Record<string, string> = { ...answer.headers };
    let body = "";
    if (answer.json !== undefined) {
      headers["content-type"] = "application/json";
      body = JSON.stringify(answer.json);
    } else if (answer.html !== undefined) {
      headers["content-type"] = "text/html; charset=utf-8";
      body = answer.html;
    } else if (answer.text !== undefined) {
      headers["content-type"] = answer.contentType ?? "text/plain; charset=utf-8";
      body = answer.text;
    }
    if (answer.retryAfter !== undefined) headers["retry-after"] = String(answer.retryAfter);
    return { status: answer.status ?? 200, headers, body };
  }
}
