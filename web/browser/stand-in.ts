// The stand-in service for the interface's Node tests: starts tools/stand-in/server.js on a free loopback port,
// reads its URL from its first line, and talks to its control API (tools/stand-in/README.md lists the routes).
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import type { BrowserContext } from "playwright-core";

const server = fileURLToPath(new URL("../../tools/stand-in/server.js", import.meta.url));
const LISTENING = "QUV_STANDIN_LISTENING ";

export interface StandIn {
  /** "http://127.0.0.1:PORT" */
  url: string;
  /** The service's clock (ahead of or behind this machine's when it was started at an hour of its own). */
  now(): number;
  /** The seeded accounts' zone. */
  zone: string;
  /** Lines the service printed after its first (sign-in codes and the like). */
  printed: string[];
  /** The first printed line that matches, once it has arrived. */
  line(pattern: RegExp, timeoutMs?: number): Promise<string>;
  /** One control request below /__control; the answer's status and JSON body (undefined when empty). */
  control(method: string, path: string, body?: unknown): Promise<{ status: number; body: unknown }>;
  stop(): Promise<void>;
}

/** `clockAt` ("HH:MM"): the service's clock runs from that time of today in the accounts' zone. */
export async function startStandIn(options: { clockAt?: string } = {}): Promise<StandIn> {
  const clockAt = options.clockAt ? ["--clock-at", options.clockAt] : [];
  const child = spawn(process.execPath, [server, "--stdin-lifeline", ...clockAt], { stdio: ["pipe", "pipe", "inherit"] });
  const printed: string[] = [];
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise<string>((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the stand-in ended before it listened (${code})`)));
    lines.once("line", (line) => {
      if (line.startsWith(LISTENING)) resolve(line.slice(LISTENING.length));
      else reject(new Error(`the stand-in's first line is not its URL: ${line}`));
    });
  });
  lines.on("line", (line) => printed.push(line));
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const [health, clock] = await Promise.all(["health", "clock"].map(async (path) => (await fetch(`${url}/__control/${path}`)).json()));
  const shift = (clock as { now_ms: number }).now_ms - Date.now();

  return {
    url,
    now: () => Date.now() + shift,
    zone: (health as { time_zone: string }).time_zone,
    printed,
    async line(pattern, timeoutMs = 5_000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const found = printed.find((line) => pattern.test(line));
        if (found !== undefined) return found;
        if (Date.now() > deadline) throw new Error(`the stand-in printed no line matching ${pattern}`);
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    },
    async control(method, path, body) {
      const response = await fetch(`${url}/__control${path}`, {
        method,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      return { status: response.status, body: text ? (JSON.parse(text) as unknown) : undefined };
    },
    async stop() {
      child.stdin.end();
      await exited;
    },
  };
}

/** A forwarded request as the page's proxy hands it on (the fake service's IncomingRequest). */
interface Forwarded {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: { kind: "json"; text: string } | { kind: "multipart"; parts: { name: string; filename?: string | null; content_type?: string | null; text?: string | null; base64?: string | null }[] } | null;
}

interface Tokens {
  access_token: string;
  refresh_token: string;
  user: { id: string };
  device_id: string;
}

export interface DeskSession {
  baseUrl: string;
  userId: string;
  deviceId: string;
  /** The session's current access token, as the desktop keeps it. */
  accessToken(): string;
  /** Reads the account as the desktop would (GET with its session): the answer's JSON. */
  read(path: string): Promise<unknown>;
  /** Resolves once no forwarded request has been in flight for a moment. */
  settled(timeoutMs?: number): Promise<void>;
}

/**
 * Plays the desktop for the pages of a browser context: signs the account in on the stand-in and binds
 * `__QUV_STAND_IN__`, through which the fake host's proxy sends what the page asks for, with the session's token
 * and the client's time, as the desktop does. A 401 renews the session once, so the proxy's resend goes out signed.
 */
export async function bindStandIn(context: BrowserContext, service: StandIn, email: string): Promise<DeskSession> {
  const signIn = async () => {
    const answer = await service.control("POST", "/sign-in", { email });
    if (answer.status !== 200) throw new Error(`the stand-in did not sign ${email} in: ${answer.status}`);
    return answer.body as Tokens;
  };
  const renew = async () => {
    const response = await fetch(`${service.url}/v1/auth/refresh`, {
      method: "POST",
      headers: { "content-type": "application/json", "x-client-time": String(service.now()) },
      body: JSON.stringify({ refresh_token: tokens.refresh_token }),
    });
    if (response.ok) tokens = (await response.json()) as Tokens;
  };
  let tokens = await signIn();
  let inFlight = 0;
  let lastDone = Date.now();
  const sent = (headers: Record<string, string>): Record<string, string> => ({ ...headers, "x-client-time": String(service.now()), authorization: `Bearer ${tokens.access_token}` });
  await context.exposeBinding("__QUV_STAND_IN__", async (_source, request: Forwarded) => {
    inFlight += 1;
    try {
      return await forward(request);
    } finally {
      inFlight -= 1;
      lastDone = Date.now();
    }
  });
  const forward = async (request: Forwarded) => {
    if (new URL(request.url).origin !== new URL(service.url).origin) throw new Error(`not the stand-in's: ${request.url}`);
    const headers = sent(request.headers);
    let body: string | FormData | undefined;
    if (request.body?.kind === "json") {
      headers["content-type"] = "application/json";
      body = request.body.text;
    } else if (request.body?.kind === "multipart") {
      const form = new FormData();
      for (const part of request.body.parts) {
        const content = part.base64 != null ? Buffer.from(part.base64, "base64") : (part.text ?? "");
        if (part.filename != null || part.content_type != null) form.append(part.name, new Blob([content], { type: part.content_type ?? "" }), part.filename ?? undefined);
        else form.append(part.name, String(content));
      }
      body = form;
    }
    const response = await fetch(request.url, { method: request.method, headers, body });
    if (response.status === 401) await renew();
    return { status: response.status, headers: answerHeaders(response), body: await response.text() };
  };
  return {
    baseUrl: service.url,
    userId: tokens.user.id,
    deviceId: tokens.device_id,
    accessToken: () => tokens.access_token,
    async read(path) {
      const response = await fetch(service.url + path, { headers: sent({}) });
      if (!response.ok) throw new Error(`GET ${path}: ${response.status}`);
      return response.json();
    },
    async settled(timeoutMs = 10_000) {
      const deadline = Date.now() + timeoutMs;
      // A screen asks in waves (a list, then each row's figures): quiet for a moment means its answers are in.
      while (inFlight > 0 || Date.now() - lastDone < 150) {
        if (Date.now() > deadline) throw new Error(`requests still in flight after ${timeoutMs} ms`);
        await new Promise((resolve) => setTimeout(resolve, 25));
      }
    },
  };
}

function answerHeaders(response: Response): Record<string, string> {
  const headers: Record<string, string> = {};
  response.headers.forEach((value, name) => {
    headers[name] = value;
  });
  return headers;
}

/** What the browser tests use of a WebSocket of the stand-in's own library (`ws`). */
interface LiveSocket {
  on(event: "message", listener: (data: Buffer) => void): void;
  once(event: "open" | "close", listener: () => void): void;
  once(event: "error", listener: (error: Error) => void): void;
  close(): void;
}
type LiveSocketClass = new (url: string, options: { perMessageDeflate: false }) => LiveSocket;

/** The types the desktop's live connection passes on to its windows; others stay with it. */
const PASSED_ON = new Set(["hello", "nudge", "voice_parsed", "nudge_cleared", "account_changed", "timeline_changed"]);

export interface LiveRelay {
  close(): Promise<void>;
}

/**
 * Plays the desktop's live connection for the pages of a browser context: opens the stand-in's live socket with the
 * session's token and hands each message the desktop passes on to every open page as "live://message", one message
 * after another, as the desktop does for its windows.
 */
export async function relayLive(context: BrowserContext, desk: DeskSession): Promise<LiveRelay> {
  // The stand-in's own client library: a dependency of tools/stand-in, beside the server this file starts.
  const WebSocket = createRequire(server)("ws") as LiveSocketClass;
  const socket = new WebSocket(`${desk.baseUrl.replace(/^http/, "ws")}/v1/live?token=${encodeURIComponent(desk.accessToken())}`, { perMessageDeflate: false });
  await new Promise<void>((resolve, reject) => {
    socket.once("open", resolve);
    socket.once("error", reject);
  });
  let delivered = Promise.resolve();
  socket.on("message", (data) => {
    let message: { type?: unknown } | null;
    try {
      message = JSON.parse(String(data)) as { type?: unknown } | null;
    } catch {
      return; // the desktop drops what is not JSON
    }
    if (typeof message?.type !== "string" || !PASSED_ON.has(message.type)) return;
    delivered = delivered.then(() =>
      Promise.all(
        context.pages().map((page) =>
          page
            .evaluate((payload) => (window as unknown as { __QUV_FAKE__?: { emit(event: string, payload: unknown): void } }).__QUV_FAKE__?.emit("live://message", payload), message)
            // A page between two loads has no window to hand it to; it pulls once its feed starts again.
            .catch(() => {}),
        ),
      ).then(() => {}),
    );
  });
  return {
    async close() {
      const closed = new Promise<void>((resolve) => socket.once("close", resolve));
      socket.close();
      await closed;
      await delivered;
    },
  };
}
