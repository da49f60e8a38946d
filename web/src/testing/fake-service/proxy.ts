// The desktop's request proxy in front of the fake service, as the fake host's `api_fetch` answers it: the same
// refusals in the same order with the same texts, only three request headers forwarded and three answer headers
// returned, one resend after a 401, the native time limits, answers carrying tokens withheld, and the sign-in
// verification answered by the desktop itself. The session commands follow the fake service's signed-in account.
import type { FakeHost } from "../fake-host.ts";
import { FakeService, type IncomingPart, type IncomingRequest, type ServiceResponse } from "./service.ts";

export interface ProxyAnswer {
  status: number;
  headers: [string, string][];
  body: string;
}

export interface IpcFailure {
  kind: "refused" | "bad_request" | "too_large" | "network" | "timeout" | "signed_out" | "http" | "unavailable";
  message: string;
  status: number | null;
  code: string | null;
}

const fail = (kind: IpcFailure["kind"], message: string, status: number | null = null, code: string | null = null): IpcFailure => ({
  kind,
  message,
  status,
  code,
});

const forwardedHeaders = new Set(["accept", "x-nudge-token", "x-quv-op-id"]);
const answerHeaders = new Set(["content-type", "content-disposition", "retry-after"]);
const methods = new Set(["GET", "POST", "PUT", "PATCH", "DELETE"]);
const bodyLimit = 4 * 1_024 * 1_024;
const timeLimitMs = 30_000;
const uploadTimeLimitMs = 120_000;
const encoder = new TextEncoder();
const bytes = (text: string) => encoder.encode(text).length;
const tokenName = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;

interface WireRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body?: { kind: "json"; text: string } | { kind: "multipart"; parts: IncomingPart[] } | null;
}

/** The refusal of a request the proxy does not forward, checked in the desktop's order; null when it goes out. */
export function proxyRefusal(request: WireRequest, baseUrl: string): IpcFailure | null {
  if (!methods.has(request.method)) return fail("bad_request", "This method isn't forwarded.");
  if (bytes(request.url) > 2_048) return fail("bad_request", "The URL is too long.");
  if (!URL.canParse(request.url)) return fail("bad_request", "Not a URL.");
  const url = new URL(request.url);
  if (url.origin !== new URL(baseUrl).origin) return fail("refused", "Only the QUV api is reachable.");
  if (url.username !== "" || url.password !== "" || request.url.includes("#")) return fail("bad_request", "The URL has parts the api never uses.");
  const path = url.pathname;
  if (!path.startsWith("/v1/") || path.includes("//") || /[\\;]/.test(path) || /%(2f|5c|2e)/i.test(path)) {
    return fail("bad_request", "Only /v1/ paths are reachable.");
  }
  if (path === "/v1/live" || path.startsWith("/v1/live/")) return fail("refused", "The live socket belongs to the desktop app.");
  const signIn = request.method === "POST" && (path === "/v1/auth/verify" || path === "/v1/auth/magic-link");
  if ((path === "/v1/auth" || path.startsWith("/v1/auth/")) && !signIn) return fail("refused", "Sign-in calls go through the desktop app.");
  for (const [name, value] of request.headers) {
    if (!tokenName.test(name)) return fail("bad_request", "A header name is invalid.");
    if ([...value].some((char) => char.charCodeAt(0) < 0x20 || char.charCodeAt(0) === 0x7f)) return fail("bad_request", "A header value is invalid.");
  }
  const body = request.body;
  if (body?.kind === "json" && bytes(body.text) > bodyLimit) return fail("too_large", "The request is too large.");
  if (body?.kind === "multipart") {
    if (body.parts.length < 1 || body.parts.length > 8) return fail("bad_request", "A form has one to eight parts.");
    let size = 0;
    for (const part of body.parts) {
      const nameBytes = bytes(part.name);
      const fileBytes = part.filename == null ? null : bytes(part.filename);
      if (nameBytes < 1 || nameBytes > 64 || (fileBytes !== null && (fileBytes < 1 || fileBytes > 128)) || bytes(part.content_type ?? "") > 100) {
        return fail("bad_request", "A form part is invalid.");
      }
      size += part.text != null ? bytes(part.text) : Math.floor(((part.base64 ?? "").length * 3) / 4);
    }
    if (size > bodyLimit) return fail("too_large", "The request is too large.");
  }
  return null;
}

function carriesToken(response: { status: number; headers: Record<string, string>; body: string }): boolean {
  if (response.status < 200 || response.status >= 300 || !response.headers["content-type"]?.includes("json")) return false;
  try {
    const value = JSON.parse(response.body) as unknown;
    return typeof value === "object" && value !== null && ("access_token" in value || "refresh_token" in value);
  } catch {
    return false;
  }
}

/** What the proxy forwards to: the fake service in process, or the stand-in over HTTP (the browser tests). */
export interface ProxiedService {
  readonly baseUrl: string;
  /** Whether the desktop holds a session (a 401 is then renewed and sent once more). */
  readonly signedIn: unknown;
  handle(incoming: IncomingRequest): Promise<ServiceResponse>;
}

export class FakeProxy {
  readonly service: ProxiedService;
  private readonly sessionChanged: () => void;

  constructor(service: ProxiedService, sessionChanged: () => void = () => {}) {
    this.service = service;
    this.sessionChanged = sessionChanged;
  }

  /** Answers one `api_fetch` request: a proxy answer, or an IpcError failure thrown. */
  async fetch(request: WireRequest): Promise<ProxyAnswer> {
    const refusal = proxyRefusal(request, this.service.baseUrl);
    if (refusal) throw refusal;
    const url = new URL(request.url);
    if (request.method === "POST" && url.pathname === "/v1/auth/verify") return this.verify(request);
    const incoming: IncomingRequest = {
      method: request.method,
      url: request.url,
      headers: Object.fromEntries(
        request.headers.map(([name, value]) => [name.toLowerCase(), value] as const).filter(([name]) => forwardedHeaders.has(name)),
      ),
      body: request.body ?? null,
    };
    const limit = request.body ? uploadTimeLimitMs : timeLimitMs;
    let response = await this.send(incoming, limit);
    // The desktop renews once after a 401 and, when still signed in, sends once more.
    if (response.status === 401 && this.service.signedIn) response = await this.send(incoming, limit);
    if (carriesToken(response)) {
      return this.answer({
        status: response.status,
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ error: "desktop_blocked", message: "This answer carries a session token, which the desktop app keeps to itself." }),
      });
    }
    return this.answer(response);
  }

  /** Verifies a code with the service for this computer; a success signs the account in. */
  async verifyCode(email: string, code: string) {
    const device = { platform: "windows", name: "Windows PC", app_version: null };
    const response = await this.send(
      {
        method: "POST",
        url: `${this.service.baseUrl}/v1/auth/verify`,
        headers: {},
        body: { kind: "json", text: JSON.stringify({ email, code, device }) },
      },
      timeLimitMs,
    );
    if (response.status === 200) this.sessionChanged();
    return response;
  }

  private async send(incoming: IncomingRequest, limitMs: number) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<"late">((resolve) => {
      timer = setTimeout(() => resolve("late"), limitMs);
    });
    const response: ServiceResponse | "late" = await Promise.race([this.service.handle(incoming), late]);
    clearTimeout(timer);
    if (response === "late") throw fail("timeout", "The api didn't answer in time.");
    if ("dropped" in response) throw fail("network", "The api can't be reached.");
    return response;
  }

  private answer(response: { status: number; headers: Record<string, string>; body: string }): ProxyAnswer {
    const headers = Object.entries(response.headers)
      .map(([name, value]) => [name.toLowerCase(), value] as [string, string])
      .filter(([name]) => answerHeaders.has(name));
    return { status: response.status, headers, body: response.body };
  }

  /** The desktop answers the verification itself: it signs in and hands the page placeholder tokens. */
  private async verify(request: WireRequest): Promise<ProxyAnswer> {
    let body: Record<string, unknown> | null = null;
    try {
      body = request.body?.kind === "json" ? (JSON.parse(request.body.text) as Record<string, unknown>) : null;
    } catch {
      body = null;
    }
    if (!body || typeof body.email !== "string" || typeof body.code !== "string") {
      throw fail("bad_request", "Sign in with an email and code, or a link.");
    }
    const response = await this.verifyCode(body.email, body.code);
    if (response.status !== 200) return this.answer(response);
    const answer = JSON.parse(response.body) as Record<string, unknown>;
    return this.answer({
      status: 200,
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ ...answer, access_token: "held-by-desktop", refresh_token: "held-by-desktop" }),
    });
  }
}

/** Puts the fake service behind the fake host: `api_fetch` and the session commands follow its accounts. */
export function installFakeService(host: FakeHost, service = new FakeService()): { service: FakeService; proxy: FakeProxy } {
  const status = () =>
    service.signedIn
      ? { state: "signed_in", user_id: service.signedIn.user.id, device_id: service.signedIn.deviceId }
      : { state: "signed_out", reason: "signed_out" };
  const proxy = new FakeProxy(service, () => host.emit("session://changed", status()));
  host.on("api_fetch", (args) => proxy.fetch((args as { request: WireRequest }).request));
  host.on("session_status", () => status());
  host.on("sign_in_code", async (args) => {
    const { email, code } = args as { email: string; code: string };
    const address = email.trim();
    if (address === "" || !address.includes("@") || bytes(address) > 254) throw fail("bad_request", "Enter your email address.");
    if (!/^[0-9]{6}$/.test(code)) throw fail("bad_request", "The code is 6 digits.");
    const response = await proxy.verifyCode(address, code);
    if (response.status !== 200) {
      const refusal = JSON.parse(response.body || "{}") as { error?: string; message?: string };
      throw fail("http", refusal.message ?? "The sign-in didn't work.", response.status, refusal.error ?? null);
    }
    return status();
  });
  host.on("sign_out", () => {
    service.signOut();
    const signedOut = status();
    host.emit("session://changed", signedOut);
    return signedOut;
  });
  return { service, proxy };
}

/** A service signed in on the desktop's side that the page reaches only through the proxy (the stand-in over HTTP). */
export interface RemoteService {
  baseUrl: string;
  userId: string;
  deviceId: string;
  /** Sends one forwarded request with the desktop's session; the answer as the service gave it. */
  send(incoming: IncomingRequest): Promise<ServiceResponse>;
}

/** Puts a remote service behind the fake host: `api_fetch` goes through the proxy's rules, the session is its own. */
export function installRemoteService(host: FakeHost, remote: RemoteService): FakeProxy {
  let signedIn = true;
  const status = () => (signedIn ? { state: "signed_in", user_id: remote.userId, device_id: remote.deviceId } : { state: "signed_out", reason: "signed_out" });
  const proxy = new FakeProxy({
    baseUrl: remote.baseUrl,
    get signedIn() {
      return signedIn;
    },
    handle: (incoming) => remote.send(incoming),
  });
  host.on("api_fetch", (args) => proxy.fetch((args as { request: WireRequest }).request));
  host.on("session_status", () => status());
  host.on("sign_out", () => {
    signedIn = false;
    host.emit("session://changed", status());
    return status();
  });
  return proxy;
}
