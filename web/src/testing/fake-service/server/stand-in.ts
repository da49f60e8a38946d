// The stand-in service over HTTP: the service of this folder behind a loopback HTTP server, with the desktop's
// wire rules (client headers, bearer tokens, body limits), the routes outside the method table (session refresh,
// the Google start page, the update feed), the live socket and the control API under /__control/ through which
// tests script failures and read back what arrived. tools/stand-in/server.js runs it from the bundle the web build
// makes; tests may start it in process.
import http from "node:http";
import type { Duplex } from "node:stream";
import { FakeService, type Caller, type IncomingPart, type IncomingRequest, type ServiceResponse } from "../service.ts";
import { fillOnFirstUse, refillDemo, seedAccounts, DEMO_CODE, DEMO_EMAIL, FILLED_ON, NEW_EMAIL, type SeededAccounts } from "../seed/index.ts";
import { DEFAULT_CONFIG } from "../sessions.ts";
import { localZone } from "../seed/context.ts";
import { dayIn, zonedInstant } from "../zones.ts";
import { StandInClock } from "./clock.ts";
import { registerControl } from "./control.ts";
import { Live, type WebSocketServerSource } from "./live.ts";
import { Scripts, type Script } from "./scripts.ts";
import { keepState, loadStateFile, setAside, type StateFile } from "./state-file.ts";
import { signInRoutes } from "./sign-in-routes.ts";
import { Updates } from "./updates.ts";

export interface StandInOptions {
  /** Where the service's lines go; default standard output. */
  print?: (line: string) => void;
  now?: () => number;
  /**
   * "HH:MM": the service's clock starts at that time of the current day in the accounts' zone and runs on from there,
   * so that a test sees the same hour of the demo day whenever it runs. Ignored when `now` is given.
   */
  clockAt?: string;
  demoCode?: string;
  /** The seeded accounts' zone; default this machine's (as the runtime reads it). */
  zone?: string;
  verbose?: boolean;
  /** The WebSocket server class (the `ws` package's) or its loader; without it the live socket answers 503. */
  WebSocketServer?: WebSocketServerSource;
  /**
   * A file that keeps the accounts, sessions and edits between runs (read at the start, written after changes and
   * on `close()`); without it everything lives in memory.
   */
  stateFile?: string;
}

/** One request as the stand-in logged it. */
export interface LoggedRequest {
  seq: number;
  at_ms: number;
  method: string;
  path: string;
  query: string;
  headers: [string, string][];
  body: string;
  body_bytes: number;
  status: number | string | null;
  script?: number;
  user_id?: string;
}

/** An answer of a route outside the method table. */
export interface Answer {
  status: number;
  body?: unknown;
  headers?: Record<string, string>;
}

export const answer = (status: number, body?: unknown, headers: Record<string, string> = {}): Answer => ({ status, body, headers });
export const refusal = (status: number, error: string, message: string): Answer => answer(status, { error, message });

/** What a route handler sees of its request. */
export interface RouteContext {
  method: string;
  path: string;
  query: URLSearchParams;
  params: Record<string, string>;
  headers: [string, string][];
  header(name: string): string | undefined;
  body: Buffer;
  /** The body as JSON ({} when empty); a body that is not JSON is refused. */
  json(): unknown;
  caller: Caller | null;
  entry: LoggedRequest | null;
}

export type RouteHandler = (context: RouteContext) => Answer | Promise<Answer>;

/** "required": a valid bearer token; "none": no token at all; "optional"; "nudge": a token or x-nudge-token. */
export type AuthMode = "required" | "none" | "optional" | "nudge";

interface Route {
  method: string;
  regex: RegExp;
  handler: RouteHandler;
  auth: AuthMode;
  clientHeaders: boolean;
}

export class Router {
  private readonly routes: Route[] = [];

  add(method: string, pattern: string, handler: RouteHandler, options: { auth?: AuthMode; clientHeaders?: boolean } = {}): this {
    const source = pattern
      .split("/")
      .map((segment) => (segment.startsWith(":") ? `(?<${segment.slice(1)}>[^/]+)` : segment.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")))
      .join("/");
    this.routes.push({ method, regex: new RegExp(`^${source}$`), handler, auth: options.auth ?? "required", clientHeaders: options.clientHeaders ?? true });
    return this;
  }

  match(method: string, path: string): { route: Route; params: Record<string, string> } | "wrong_method" | null {
    let pathMatched = false;
    for (const route of this.routes) {
      const found = route.regex.exec(path);
      if (!found) continue;
      pathMatched = true;
      if (route.method === method) return { route, params: { ...found.groups } };
    }
    return pathMatched ? "wrong_method" : null;
  }
}

export class BadRequest extends Error {}

export interface StandIn {
  service: FakeService;
  /** The service's clock, which tests may move forward; what runs follows it. */
  clock: StandInClock;
  accounts: SeededAccounts;
  scripts: Scripts;
  live: Live;
  updates: Updates;
  /** Every request received (control requests aside), in order. */
  received: LoggedRequest[];
  server: http.Server;
  listen(port?: number, host?: string): Promise<string>;
  close(): Promise<void>;
  /** Forgets scripts, the request log and the settings; with `data`, also every account and token. */
  reset(data: boolean): void;
  /** What became of the state file at the start: for the person who runs the stand-in. */
  notices: string[];
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function headerPairs(req: http.IncomingMessage): [string, string][] {
  const pairs: [string, string][] = [];
  for (let i = 0; i < req.rawHeaders.length; i += 2) pairs.push([req.rawHeaders[i]!.toLowerCase(), req.rawHeaders[i + 1]!]);
  return pairs;
}

function readBody(req: http.IncomingMessage, limit: number): Promise<{ body: Buffer; size: number; over: boolean }> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    let over = false;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) over = true;
      if (!over) chunks.push(chunk);
    });
    req.on("end", () => resolve({ body: Buffer.concat(chunks), size, over }));
    req.on("error", reject);
  });
}

/** Writes an answer: objects as compact JSON, texts and bytes as given. */
export function writeAnswer(res: http.ServerResponse, result: Answer): void {
  const headers: Record<string, string> = { ...result.headers };
  let payload: Buffer | undefined;
  if (result.body === undefined) payload = undefined;
  else if (Buffer.isBuffer(result.body)) {
    payload = result.body;
    headers["content-type"] ??= "application/octet-stream";
  } else if (typeof result.body === "string") {
    payload = Buffer.from(result.body);
    headers["content-type"] ??= "text/plain; charset=utf-8";
  } else {
    payload = Buffer.from(JSON.stringify(result.body));
    headers["content-type"] ??= "application/json";
  }
  if (payload !== undefined) headers["content-length"] = String(payload.length);
  res.writeHead(result.status, headers);
  res.end(payload);
}

/** The parts of a multipart form, as the service reads them. */
function formParts(body: Buffer, boundary: string): IncomingPart[] {
  const delimiter = Buffer.from(`--${boundary}`);
  const parts: IncomingPart[] = [];
  let start = body.indexOf(delimiter);
  while (start >= 0) {
    const from = start + delimiter.length;
    if (body.subarray(from, from + 2).toString() === "--") break;
    const next = body.indexOf(delimiter, from);
    if (next < 0) throw new BadRequest("form: unterminated part");
    const part = body.subarray(from + 2, next - 2);
    const split = part.indexOf("\r\n\r\n");
    if (split < 0) throw new BadRequest("form: a part without headers");
    const head = part.subarray(0, split).toString("utf8");
    const data = part.subarray(split + 4);
    const disposition = /content-disposition:\s*form-data;([^\r\n]*)/i.exec(head)?.[1] ?? "";
    const name = /\bname="([^"]*)"/.exec(disposition)?.[1];
    if (name === undefined) throw new BadRequest("form: a part without a name");
    const filename = /\bfilename="([^"]*)"/.exec(disposition)?.[1] ?? null;
    const contentType = /content-type:\s*([^\r\n]+)/i.exec(head)?.[1]?.trim() ?? null;
    parts.push(
      filename === null && (contentType === null || /json|text/.test(contentType))
        ? { name, filename, content_type: contentType, text: data.toString("utf8") }
        : { name, filename, content_type: contentType, base64: data.toString("base64") },
    );
    start = next;
  }
  return parts;
}

/** A clock that runs from a time of today in a zone, as far ahead of (or behind) the real one as that is. */
function clockFrom(clock: string, zone: string): () => number {
  if (!/^([01]\d|2[0-3]):[0-5]\d$/.test(clock)) throw new Error(`the clock's time is HH:MM, not ${clock}`);
  const real = Date.now();
  const shift = zonedInstant(dayIn(zone, real), clock, zone) - real;
  return () => Date.now() + shift;
}

export function createStandIn(options: StandInOptions = {}): StandIn {
  const print = options.print ?? ((line: string) => void process.stdout.write(`${line}\n`));
  const zone = options.zone ?? localZone();
  const clock = new StandInClock(options.now ?? (options.clockAt !== undefined ? clockFrom(options.clockAt, zone) : () => Date.now()));
  const service = new FakeService({ sessions: "tokens", noDefaultAccount: true, print, now: clock.now });
  const seedOptions = { demoCode: options.demoCode ?? DEMO_CODE, zone };
  const scripts = new Scripts();
  const updates = new Updates();
  const received: LoggedRequest[] = [];
  let nextSeq = 1;
  const live = new Live(service, scripts, options.WebSocketServer);
  service.livePush = (userId, message) => void live.push({ userId, message });
  if (options.verbose) service.config.verbose = true;

  const notices: string[] = [];
  const stateFile = options.stateFile;
  const keeper: StateFile | null = stateFile ? keepState(stateFile, service, print) : null;
  const standIn = {
    service,
    clock,
    accounts: stateFile ? startFrom(stateFile) : seedAccounts(service, seedOptions),
    scripts,
    live,
    updates,
    received,
    server: undefined as unknown as http.Server,
    listen,
    close,
    reset,
    notices,
  } satisfies StandIn;

  // The accounts as the state file left them, or new ones when there is none or it cannot be read.
  function startFrom(path: string): SeededAccounts {
    let outcome = loadStateFile(path, service, (account) => fillOnFirstUse(service, account));
    if (outcome.kind === "restored") {
      const demo = service.allAccounts().find((account) => account.user.email === DEMO_EMAIL);
      const fresh = service.allAccounts().find((account) => account.user.email === NEW_EMAIL);
      if (demo && fresh) {
        demo.code = seedOptions.demoCode;
        const filledOn = demo.areas.get(FILLED_ON);
        // A week that ended on an earlier day leaves today empty: the demo account lives on up to today instead.
        if (typeof filledOn === "string" && filledOn < dayIn(demo.user.time_zone, service.now())) {
          refillDemo(service, demo);
          notices.push(`quv-stand-in: the demo account's week kept in ${path} ended on ${filledOn}; its days are filled again up to now (its sign-ins and devices are kept)`);
        }
        return { demo, fresh };
      }
      service.forgetAccounts();
      outcome = setAside(path, service, "it holds no demo or new account");
    }
    if (outcome.kind === "set_aside") {
      notices.push(`quv-stand-in: ${path} could not be read back (${outcome.reason}); it was moved to ${outcome.aside}, and the accounts start afresh`);
    }
    return seedAccounts(service, seedOptions);
  }

  const routes = new Router();
  signInRoutes(routes, standIn);
  updates.register(routes, () => service.baseUrl);
  const control = new Router();
  registerControl(control, standIn);

  function record(entry: Omit<LoggedRequest, "seq" | "at_ms" | "status">): LoggedRequest {
    const logged: LoggedRequest = { seq: nextSeq++, at_ms: service.now(), status: null, ...entry };
    received.push(logged);
    return logged;
  }
  live.record = record;

  function reset(data: boolean): void {
    scripts.clear();
    received.length = 0;
    // The command line's --verbose outlives a reset.
    Object.assign(service.config, { ...DEFAULT_CONFIG, verbose: service.config.verbose });
    if (data) {
      live.closeAll();
      service.forgetAccounts();
      updates.withdraw();
      standIn.accounts = seedAccounts(service, seedOptions);
    }
  }

  function context(req: http.IncomingMessage, url: URL, body: Buffer, entry: LoggedRequest | null): RouteContext {
    const headers = headerPairs(req);
    const header = (name: string) => headers.find(([key]) => key === name)?.[1];
    return {
      method: req.method ?? "GET",
      path: url.pathname,
      query: url.searchParams,
      params: {},
      headers,
      header,
      body,
      json() {
        if (body.length === 0) return {};
        try {
          return JSON.parse(body.toString("utf8")) as unknown;
        } catch (error) {
          throw new BadRequest(`body: not JSON (${(error as Error).message})`);
        }
      },
      caller: null,
      entry,
    };
  }

  async function handle(req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
    const url = new URL(req.url ?? "/", "http://stand-in");
    // Any request may change the data (a first use fills the demo account, a session refreshes, a device is seen).
    if (keeper) res.once("close", () => keeper.changed());
    const path = url.pathname;
    const method = req.method ?? "GET";

    if (path.startsWith("/__control/")) {
      const { body } = await readBody(req, 256 * 1024 * 1024);
      const found = control.match(method, path);
      if (!found || found === "wrong_method") return writeAnswer(res, refusal(404, "not_found", "No such control route."));
      const ctx = { ...context(req, url, body, null), params: found.params };
      return writeAnswer(res, await run(found.route.handler, ctx));
    }

    const { body, size, over } = await readBody(req, service.config.max_body_bytes);
    const entry = record({ method, path, query: url.search, headers: headerPairs(req), body: over ? "" : body.toString("utf8"), body_bytes: size });
    if (service.config.verbose) print(`QUV_STANDIN_REQUEST ${entry.seq} ${method} ${path}${url.search}`);
    const send = (result: Answer) => {
      entry.status = result.status;
      writeAnswer(res, result);
    };

    const script = scripts.take(method, path);
    if (script && (await applyScript(script, req, res, entry))) return;
    if (over) return send(refusal(413, "too_large", "The request is too large."));

    const ctx = context(req, url, body, entry);
    try {
      const own = routes.match(method, path);
      if (own === "wrong_method") return send(refusal(405, "method_not_allowed", "Not allowed."));
      if (own) {
        if (path.startsWith("/v1/") && own.route.clientHeaders) checkClientHeaders(ctx);
        ctx.params = own.params;
        ctx.caller = authorize(ctx, own.route.auth);
        return send(await run(own.route.handler, ctx));
      }
      if (!path.startsWith("/v1/")) return send(refusal(404, "not_found", "Not found."));
      checkClientHeaders(ctx);
      const found = service.route(method, path);
      if (found.kind === "none") return send(refusal(404, "not_found", "Not found."));
      const spec = (found.kind === "found" ? found.candidates[0]!.route : found.route).spec;
      const mode: AuthMode = spec.options.auth === false ? "none" : spec.options.nudgeToken ? "nudge" : "required";
      const caller = authorize(ctx, mode) ?? { account: null, deviceId: null };
      const incoming: IncomingRequest = {
        method,
        url: `${service.baseUrl}${path}${url.search}`,
        headers: Object.fromEntries(ctx.headers.map(([name, value]) => [name, value])),
        body: incomingBody(ctx),
      };
      const made: ServiceResponse = await service.handle(incoming, caller);
      if ("dropped" in made) {
        entry.status = "dropped";
        req.socket.destroy();
        return;
      }
      send({ status: made.status, headers: made.headers, body: made.body === "" ? undefined : made.body });
    } catch (error) {
      send(errorAnswer(error));
    }
  }

  // The desktop's client headers on every /v1/ request, unless the test turned them off.
  function checkClientHeaders(ctx: RouteContext): void {
    if (!service.config.strict_headers) return;
    const time = ctx.header("x-client-time");
    if (time === undefined) throw new BadRequest("x-client-time: missing");
    if (!/^\d+$/.test(time)) throw new BadRequest("x-client-time: not a decimal number of milliseconds");
    const rtt = ctx.header("x-client-rtt-ms");
    if (rtt !== undefined && !/^\d+$/.test(rtt)) throw new BadRequest("x-client-rtt-ms: not a decimal number");
  }

  function authorize(ctx: RouteContext, mode: AuthMode): Caller | null {
    const header = ctx.header("authorization");
    if (header !== undefined && !/^Bearer [^\s]+$/.test(header)) throw new BadRequest('authorization: not "Bearer <token>"');
    const token = header?.slice("Bearer ".length);
    if (mode === "none") {
      if (token !== undefined) throw new BadRequest("authorization: this request carries no token");
      return null;
    }
    if (token === undefined) {
      if (mode === "optional" || (mode === "nudge" && ctx.header("x-nudge-token") !== undefined)) return null;
      throw new Unauthorized("This request needs a session.");
    }
    const caller = service.authenticate(token);
    if (!caller) throw new Unauthorized("The session has expired.");
    if (ctx.entry && caller.account) ctx.entry.user_id = caller.account.user.id;
    return caller;
  }

  function incomingBody(ctx: RouteContext): IncomingRequest["body"] {
    if (ctx.body.length === 0) return null;
    const type = ctx.header("content-type") ?? "";
    const boundary = /^multipart\/form-data;\s*boundary=("?)([^";]+)\1/i.exec(type)?.[2];
    if (boundary) return { kind: "multipart", parts: formParts(ctx.body, boundary) };
    if (!/^application\/json\b/i.test(type)) throw new BadRequest(`content-type: expected application/json, got ${type || "none"}`);
    return { kind: "json", text: ctx.body.toString("utf8") };
  }

  const server = http.createServer((req, res) => {
    handle(req, res).catch((error: unknown) => {
      if (!res.headersSent) writeAnswer(res, errorAnswer(error));
      else res.destroy();
    });
  });
  server.keepAliveTimeout = 30_000;
  server.on("upgrade", (req: http.IncomingMessage, socket: Duplex, head: Buffer) => live.upgrade(req, socket, head));
  standIn.server = server;

  function listen(port = 0, host = "127.0.0.1"): Promise<string> {
    return new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(port, host, () => {
        const address = server.address() as { port: number };
        service.baseUrl = `http://${host}:${address.port}`;
        clock.start(service);
        resolve(service.baseUrl);
      });
    });
  }

  function close(): Promise<void> {
    keeper?.save();
    clock.stop();
    return new Promise((resolve) => {
      live.closeAll();
      server.closeAllConnections();
      server.close(() => resolve());
    });
  }

  return standIn;
}

class Unauthorized extends Error {}

async function run(handler: RouteHandler, ctx: RouteContext): Promise<Answer> {
  try {
    return await handler(ctx);
  } catch (error) {
    return errorAnswer(error);
  }
}

export function errorAnswer(error: unknown): Answer {
  if (error instanceof BadRequest) return refusal(400, "bad_request", error.message);
  if (error instanceof Unauthorized) return refusal(401, "unauthorized", error.message);
  return refusal(500, "stand_in_fault", String((error as Error)?.stack ?? error));
}

/** Carries out a script on a request; false when the request goes on to be answered as usual (a delay). */
async function applyScript(script: Script, req: http.IncomingMessage, res: http.ServerResponse, entry: LoggedRequest): Promise<boolean> {
  entry.script = script.id;
  if (script.delay_ms > 0) await sleep(script.delay_ms);
  switch (script.action) {
    case "delay":
      return false;
    case "drop":
      entry.status = "dropped";
      req.socket.destroy();
      return true;
    case "drop_after_head":
      entry.status = "dropped_after_head";
      res.writeHead(script.status, { "content-type": "application/json", "content-length": "1024" });
      res.flushHeaders();
      setImmediate(() => req.socket.destroy());
      return true;
    default:
      entry.status = script.status;
      writeAnswer(res, { status: script.status, headers: script.headers, body: script.body });
      return true;
  }
}
