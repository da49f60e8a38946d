// The QUV service as the interface's tests and the stand-in (tools/stand-in, over HTTP) both meet it. Its routes
// are the client's method table: each request is checked with its method's request schema (a request that does
// not fit is refused and recorded in `refusals`), the desktop's own requests also with their wire form, and each
// answer, scripted or made by a default handler, with the method's answer schema, so a wrong shape fails where it
// is written. It records every request, keeps its data per account for the life of the process, and answers from
// scripts (status, JSON, HTML or text body, retry-after, delay, a dropped connection) or from the default
// handlers; a method no area answers yet gives its first-run answer (empty lists, no values).
import type { z } from "zod";
import type { MethodSpec } from "../../client/api/define.ts";
import type { ApiMethodName } from "../../client/api/table.ts";
import { accountHandlers } from "./account.ts";
import { adminHandlers } from "./admin.ts";
import { announceChanges } from "./announce.ts";
import { catalogueHandlers } from "./catalogue.ts";
import { connectHandlers } from "./connect.ts";
import { eventHandlers } from "./events.ts";
import { exportHandlers } from "./exports.ts";
import { emptyValue } from "./first-run.ts";
import { insightHandlers } from "./insights.ts";
import { journalHandlers } from "./journal.ts";
import { keptHandlers } from "./kept.ts";
import { meetingHandlers } from "./meetings.ts";
import { momentHandlers } from "./moments.ts";
import { moneyHandlers } from "./money.ts";
import { pageHandlers } from "./pages.ts";
import { ruleHandlers } from "./rules.ts";
import { nudgeHandlers } from "./nudges.ts";
import { planHandlers } from "./plans.ts";
import { rhythmHandlers } from "./rhythm.ts";
import { matchRoute, routes, type Route, type RouteMatch } from "./routes.ts";
import { DEFAULT_CONFIG, Sessions, uuidV7, type ServiceConfig } from "./sessions.ts";
import { signInHandlers } from "./sign-in.ts";
import { newAccount, type AccountState, type NewAccountOptions } from "./state.ts";
import { timelineHandlers } from "./timeline.ts";
import { timesheetHandlers } from "./timesheet.ts";
import { voiceLogHandlers } from "./voice-logs.ts";
import { wireProblem } from "./wire.ts";
import { youHandlers } from "./you.ts";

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
  /** The device of the session the request came with (in process: the desktop's). */
  deviceId: string | null;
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

/** Who a request comes from, as the HTTP server worked it out from the bearer token. */
export interface Caller {
  account: AccountState | null;
  deviceId: string | null;
}

export interface FakeServiceOptions {
  baseUrl?: string;
  now?: () => number;
  /** Waits for a scripted delay; default the global timers (fake timers in tests that use them). */
  sleep?: (ms: number) => Promise<void>;
  /**
   * "desktop" (in process): the desktop holds one session and every request is of its account; "tokens" (over
   * HTTP): each request names its session by its bearer token, and each sign-in is a new device.
   */
  sessions?: "desktop" | "tokens";
  /** Where the service's lines go (sign-in codes "mailed"); default nowhere. */
  print?: (line: string) => void;
  /** Starts without the tests' default account signed in (the stand-in). */
  noDefaultAccount?: boolean;
}

const defaultHandlers: Partial<Record<ApiMethodName, Handler>> = {
  ...signInHandlers,
  ...accountHandlers,
  ...timelineHandlers,
  ...planHandlers,
  ...momentHandlers,
  ...catalogueHandlers,
  ...meetingHandlers,
  ...nudgeHandlers,
  ...eventHandlers,
  ...exportHandlers,
  ...timesheetHandlers,
  ...journalHandlers,
  ...rhythmHandlers,
  ...connectHandlers,
  ...youHandlers,
  ...voiceLogHandlers,
  ...insightHandlers,
  ...moneyHandlers,
  ...adminHandlers,
  ...pageHandlers,
  ...ruleHandlers,
  ...keptHandlers,
};

/** Hooks the HTTP server installs: messages for the account's live sockets. */
export type LivePush = (userId: string, message: unknown) => void;

/** The user and device of the desktop's example session. */
export const DEFAULT_USER_ID = "0190f3a4-5b6c-7d8e-9f01-23456789abcd";
export const DEFAULT_DEVICE_ID = "0190f3a4-5b6c-7d8e-af01-23456789abce";

function issuePaths(error: z.ZodError): string[] {
  return error.issues.map((issue) => (issue.path.length === 0 ? "(root)" : issue.path.map(String).join(".")));
}

/** Why a request does not fit a method: the failing places, and what is wrong at each. */
interface Misfit {
  misfit: true;
  paths: string[];
  details: string[];
}

function misfit(paths: string[], details: string[] = paths): Misfit {
  return { misfit: true, paths, details };
}

function zodMisfit(error: z.ZodError, prefix = ""): Misfit {
  const paths = issuePaths(error).map((path) => `${prefix}${path}`);
  return misfit(
    paths,
    error.issues.map((issue, index) => `${paths[index]}: ${issue.message}`),
  );
}

const isMisfit = (value: unknown): value is Misfit => typeof value === "object" && value !== null && "misfit" in value;

function firstStatus(spec: MethodSpec): number {
  if (spec.options.raw) return 200;
  return Number(Object.keys(spec.options.answers)[0] ?? 200);
}

export class FakeService {
  baseUrl: string;
  readonly requests: RecordedRequest[] = [];
  readonly refusals: Refusal[] = [];
  /** Answers of handlers that did not pass their method's answer schema. */
  readonly faults: string[] = [];
  readonly now: () => number;
  readonly config: ServiceConfig = { ...DEFAULT_CONFIG };
  readonly sessions: Sessions;
  readonly mode: "desktop" | "tokens";
  readonly print: (line: string) => void;
  /** Set by the HTTP server: pushes a message on an account's live sockets. */
  livePush: LivePush = () => {};
  private readonly sleep: (ms: number) => Promise<void>;
  private readonly accounts = new Map<string, AccountState>();
  private currentUserId: string | null = null;
  private readonly queues = new Map<string, ScriptedAnswer[]>();
  private readonly handlers = new Map<string, Handler>();
  private readonly holds = new Map<string, (() => void)[]>();
  /** How many ids of its own the service has given (a state file keeps it, so no id is given twice). */
  idCounter = 0;

  constructor(options: FakeServiceOptions = {}) {
    this.baseUrl = options.baseUrl ?? "https://api.quv.example";
    this.now = options.now ?? (() => Date.now());
    this.sleep = options.sleep ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
    this.mode = options.sessions ?? "desktop";
    this.print = options.print ?? (() => {});
    this.sessions = new Sessions(this.config, this.now);
    if (!options.noDefaultAccount) {
      this.addAccount(newAccount(DEFAULT_USER_ID, DEFAULT_DEVICE_ID, "ada@example.com"));
      this.currentUserId = DEFAULT_USER_ID.toLowerCase();
    }
  }

  /** The signed-in account, or the account of a user id. */
  account(userId?: string): AccountState {
    const key = (userId ?? this.currentUserId ?? "").toLowerCase();
    const account = this.accounts.get(key);
    if (!account) throw new Error(`the fake service has no account ${userId ?? "signed in"}`);
    return this.ready(account);
  }

  get signedIn(): AccountState | null {
    const account = this.currentUserId === null ? null : (this.accounts.get(this.currentUserId) ?? null);
    return account && this.ready(account);
  }

  /** Every account, in the order they were made. */
  allAccounts(): AccountState[] {
    return [...this.accounts.values()];
  }

  /** The account of an address, or undefined. */
  accountByEmail(email: string): AccountState | undefined {
    const lower = email.trim().toLowerCase();
    const found = [...this.accounts.values()].find((account) => account.user.email === lower);
    return found && this.ready(found);
  }

  /** Keeps an account (made by `newAccount`); its seed runs on its first use. */
  addAccount(account: AccountState): AccountState {
    this.accounts.set(account.user.id.toLowerCase(), account);
    return account;
  }

  /**
   * The account of an address, made when it is new. In process a new account takes the tests' code "123456";
   * over HTTP it has none and signs in with a code it is mailed.
   */
  accountFor(email: string, options: NewAccountOptions = {}): AccountState {
    const found = this.accountByEmail(email);
    if (found) return found;
    const now = this.now();
    const code = options.code !== undefined ? options.code : this.mode === "desktop" ? "123456" : null;
    return this.addAccount(newAccount(uuidV7(now), uuidV7(now), email.trim().toLowerCase(), { ...options, code }));
  }

  /** Forgets every account and session (the stand-in's reset). */
  forgetAccounts(): void {
    this.accounts.clear();
    this.sessions.clear();
    this.currentUserId = null;
  }

  /** Fills a seeded account on its first use. */
  ready(account: AccountState): AccountState {
    const seed = account.seed;
    if (seed) {
      account.seed = null;
      seed(account);
    }
    return account;
  }

  /** Signs an account in, as the desktop's stored session does. */
  signIn(account: AccountState): void {
    this.currentUserId = account.user.id.toLowerCase();
  }

  signOut(): void {
    this.currentUserId = null;
  }

  /**
   * A new session of an account: in process the desktop's one device signs in; over HTTP each sign-in is a new
   * device. Gives the service's sign-in answer.
   */
  startSession(account: AccountState, device: { platform: string; name: string; app_version?: string | null }) {
    const now = this.isoNow();
    let deviceId = account.deviceId;
    if (this.mode === "tokens") {
      deviceId = uuidV7(this.now());
      account.devices.push({
        id: deviceId,
        platform: device.platform,
        name: device.name,
        app_version: device.app_version ?? null,
        last_seen_at: now,
        created_at: now,
        revoked_at: null,
        current: false,
      });
    } else {
      this.signIn(account);
    }
    return { ...this.sessions.issueTokens(account.user.id, deviceId), user: account.user, device_id: deviceId };
  }

  /** The session of a bearer token: its account and device, or null. */
  authenticate(accessToken: string): Caller | null {
    const entry = this.sessions.access(accessToken);
    const account = entry ? this.accounts.get(entry.userId.toLowerCase()) : undefined;
    if (!entry || !account) return null;
    const device = account.devices.find((row) => String(row.id).toLowerCase() === entry.deviceId.toLowerCase());
    if (device?.revoked_at) return null;
    if (device) device.last_seen_at = this.isoNow();
    return { account: this.ready(account), deviceId: entry.deviceId };
  }

  /** The methods a verb and path may be. */
  route(verb: string, pathname: string): RouteMatch {
    return matchRoute(verb, pathname);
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

  /**
   * Holds the answers of a method's calls from now on: each is made when its request comes, as the service saw it
   * then, and sent only on `release`. `waiting` counts the calls held.
   */
  hold(name: ApiMethodName): { readonly waiting: number; release(): void } {
    this.spec(name);
    const waiting: (() => void)[] = [];
    this.holds.set(name, waiting);
    return {
      get waiting() {
        return waiting.length;
      },
      release: () => {
        if (this.holds.get(name) === waiting) this.holds.delete(name);
        for (const answer of waiting.splice(0)) answer();
      },
    };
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

  private refuse(request: IncomingRequest, reason: string, found: Misfit = misfit([])): ServiceResponse {
    this.refusals.push({ verb: request.method, url: request.url, reason, paths: found.paths });
    const message = `${reason}${found.details.length ? `: ${found.details.join("; ")}` : ""}`;
    return this.respond({ status: 400, json: { error: "invalid_request", message } });
  }

  /** Checks a request against one method (over HTTP the desktop's wire form first, then the schemas). */
  private check(route: Route, params: Record<string, string>, incoming: IncomingRequest, url: URL): ServiceRequest | Misfit {
    if (incoming.body?.kind === "json") {
      let raw: unknown;
      try {
        raw = JSON.parse(incoming.body.text);
      } catch {
        return misfit(["(not json)"]);
      }
      // The desktop's native requests come over HTTP; in process every request is the page's.
      const problem = this.mode === "tokens" ? wireProblem(route.name as ApiMethodName, raw) : null;
      if (problem !== null) return misfit([problem.slice(0, problem.indexOf(":"))], [problem]);
    }
    return this.checkShape(route, params, incoming, url);
  }

  private checkShape(route: Route, params: Record<string, string>, incoming: IncomingRequest, url: URL): ServiceRequest | Misfit {
    const { options } = route.spec;
    const rawQuery = Object.fromEntries(url.searchParams.entries());
    let query: unknown;
    if (options.query) {
      const parsed = options.query.safeParse(rawQuery);
      if (!parsed.success) return zodMisfit(parsed.error, "query.");
      query = parsed.data;
    }
    // Like the keys a query schema does not name, the query of a method that takes none is not read.
    let body: unknown;
    const files: ServiceRequest["files"] = [];
    const bodySchema = options.body ?? options.form;
    if (!bodySchema) {
      if (incoming.body) return misfit(["(body)"]);
    } else if (options.form) {
      if (incoming.body?.kind !== "multipart") return misfit(["(form)"]);
      const meta = incoming.body.parts.find((part) => part.name === "meta");
      let value: unknown;
      try {
        value = JSON.parse(meta?.text ?? "");
      } catch {
        return misfit(["meta"]);
      }
      const parsed = bodySchema.safeParse(value);
      if (!parsed.success) return zodMisfit(parsed.error, "meta.");
      body = parsed.data;
      for (const part of incoming.body.parts) {
        if (part.name === "meta") continue;
        files.push({ name: part.name, filename: part.filename ?? null, contentType: part.content_type ?? null, size: atob(part.base64 ?? "").length });
      }
      if (!files.some((file) => file.name === "audio")) return misfit(["audio"]);
    } else {
      if (incoming.body?.kind !== "json") return misfit(["(body)"]);
      const parsed = bodySchema.safeParse(JSON.parse(incoming.body.text));
      if (!parsed.success) return zodMisfit(parsed.error);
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
      deviceId: null,
    };
  }

  /**
   * Answers one request as the service would. In process the request is the desktop's signed-in account's; over
   * HTTP the server names the caller it authenticated.
   */
  async handle(incoming: IncomingRequest, caller?: Caller): Promise<ServiceResponse> {
    const url = new URL(incoming.url);
    const found = matchRoute(incoming.method, url.pathname);
    if (found.kind === "none") return this.refuse(incoming, "no method has this path");
    if (found.kind === "bad_param") {
      return this.refuse(incoming, `a bad :${found.param} for ${found.route.name}`, misfit([found.param], [`${found.param}: not a valid ${found.param}`]));
    }

    const checked = found.candidates.map((candidate) => this.check(candidate.route, candidate.params, incoming, url));
    const passing = checked.filter((result): result is ServiceRequest => !isMisfit(result));
    // Methods that share a path (a give and a withdraw) are told apart by their requests, then by their scripts.
    const request = passing.find((result) => this.queues.get(result.name)?.length || this.handlers.has(result.name)) ?? passing[0] ?? null;
    if (!request) {
      const failing = checked.find(isMisfit) ?? misfit([]);
      return this.refuse(incoming, `the request does not fit ${found.candidates.map((candidate) => candidate.route.name).join(" or ")}`, failing);
    }

    const spec = this.spec(request.name);
    const needsAccount = spec.options.auth !== false && !(spec.options.nudgeToken && request.headers["x-nudge-token"]);
    const account = caller ? caller.account : this.signedIn;
    request.deviceId = caller ? caller.deviceId : (account?.deviceId ?? null);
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
      const before = account?.seq ?? 0n;
      answer = await this.answerFor(request, spec, account);
      if (account) announceChanges(this, account, before);
    }
    const held = this.holds.get(request.name);
    if (held) await new Promise<void>((resolve) => held.push(resolve));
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
    const handler = this.handlers.get(request.name) ?? defaultHandlers[request.name] ?? firstRunHandler(spec);
    let made: ScriptedAnswer;
    try {
      made = await handler(request, account ?? this.nobody(), this);
    } catch (error) {
      // A fault in a handler is that call's failure, never the service's end.
      const message = error instanceof Error ? error.message : String(error);
      this.faults.push(`${request.name}: ${message}`);
      return { status: 500, json: { error: "fake_service_fault", message } };
    }
    const problem = this.answerProblem(spec, made);
    if (problem) {
      this.faults.push(`${request.name}: ${problem}`);
      return { status: 500, json: { error: "fake_service_fault", message: problem } };
    }
    return made;
  }

  /** The account a handler of a call without a session is given: one that is never anyone's. */
  private nobodyAccount: AccountState | null = null;
  private nobody(): AccountState {
    this.nobodyAccount ??= newAccount("00000000-0000-4000-8000-000000000000", "00000000-0000-4000-8000-000000000001", "nobody@quv.example", { code: null });
    return this.nobodyAccount;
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

/** The answer of a method that nothing has answered yet: its first status with the smallest value it accepts. */
function firstRunHandler(spec: MethodSpec): Handler {
  return (_request, _account, service) => {
    if (spec.options.raw) return { status: 404, json: { error: "not_found", message: "Nothing to download yet." } };
    const [status, schema] = Object.entries(spec.options.answers)[0] ?? ["204", null];
    if (schema === null || schema === undefined) return { status: Number(status) };
    const value = emptyValue(schema, service.now());
    if (value === undefined) throw new Error("no first-run answer fits its schema");
    return { status: Number(status), json: value };
  };
}
