// The service client: every screen reaches the service's HTTP API through the one object createApiClient makes.
// The API methods themselves are built on `call` (path, answer map, markers); this file holds what all share.
import { z } from "zod";
import { CLIENT_LIMITS } from "./constants.ts";
import { SignedOutError } from "./errors.ts";
import { checkRequest, readAnswer, withId, type AnswerMap, type ConflictRecords, type HttpMethod } from "./http.ts";
import type { Clock, Session, SessionFactory, Timers } from "./session.ts";
import { createTransport, type ApiRequest, type FetchLike, type Transport } from "./transport.ts";

export const signInAnswerSchema = z.object({
  access_token: z.string(),
  refresh_token: z.string(),
  access_expires_at: z.string(),
  refresh_expires_at: z.string(),
  user: z.object({
    id: z.string(),
    email: z.string(),
    name: z.string().nullable(),
    time_zone: z.string(),
    languages: z.array(z.string()),
  }),
  device_id: z.string(),
});

export const deviceSchema = z.object({ platform: z.string(), name: z.string(), app_version: z.string() });
export type Device = z.infer<typeof deviceSchema>;

const magicLinkSentSchema = z.object({ status: z.literal("sent") });

export interface ApiClientOptions {
  baseUrl: string;
  fetch: FetchLike;
  clock?: Clock;
  timers?: Timers;
  requestTimeoutMs?: number;
  appVersion?: string;
  onSignedOut?: (reason: SignedOutError["reason"]) => void;
  tokenStore?: unknown;
  session?: SessionFactory;
  /** Schemas of the records a conflict or deletion answer carries; loose objects until the records are known. */
  records?: Partial<ConflictRecords>;
}

/** What an API method asks of the client. */
export interface Call {
  method: HttpMethod;
  path: string;
  answers: AnswerMap;
  /** false for the sign-in methods and token-carrying nudge answers. */
  auth?: boolean;
  headers?: Record<string, string>;
  json?: unknown;
  form?: FormData;
  /** Uploads and downloads: the long time-out. */
  long?: boolean;
}

export interface ApiClient {
  readonly baseUrl: string;
  readonly session: Session;
  readonly transport: Transport;
  /** Sends a request and reads its answer through the answer map. */
  call(request: Call): Promise<unknown>;
  /** Sends a request and hands back the response itself when its status is 200 (downloads). */
  callRaw(request: Omit<Call, "answers">): Promise<Response>;
  liveUrl(token: string): string;
  requestMagicLink(email: string): Promise<{ status: "sent" }>;
  verifyCode(email: string, code: string, device: Device): Promise<z.infer<typeof signInAnswerSchema>>;
  verifyLinkToken(token: string, device: Device, codeVerifier?: string): Promise<z.infer<typeof signInAnswerSchema>>;
  signInWithGoogle(idToken: string, device: Device): Promise<z.infer<typeof signInAnswerSchema>>;
  signOut(): Promise<void>;
  revokeDevice(id: string): Promise<void>;
  confirmAccountDeletion(code: string): Promise<void>;
}

const baseUrlPattern = /^https?:\/\/[^/?#\s]+(\/[^?#\s]*)?$/;

export function checkBaseUrl(baseUrl: string): string {
  if (!baseUrlPattern.test(baseUrl)) throw new TypeError("baseUrl must be an http(s) origin with an optional path prefix");
  return baseUrl.replace(/\/+$/, "");
}

const looseRecord = z.looseObject({ id: z.string() });

export function createApiClient(options: ApiClientOptions): ApiClient {
  const baseUrl = checkBaseUrl(options.baseUrl);
  const clock = options.clock ?? { now: () => Date.now() };
  const timers: Timers = options.timers ?? {
    setTimeout: (callback, ms) => setTimeout(callback, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
  const transport = createTransport({
    baseUrl,
    fetch: options.fetch,
    clock,
    timers,
    ...(options.requestTimeoutMs !== undefined ? { requestTimeoutMs: options.requestTimeoutMs } : {}),
    ...(options.appVersion !== undefined ? { appVersion: options.appVersion } : {}),
  });
  if (!options.session) {
    if (options.tokenStore === undefined) throw new TypeError("createApiClient needs a tokenStore or a session");
    // The web and phone builds bring their own token session; the desktop build gives its platform session.
    throw new TypeError("this build has no token session: pass a session");
  }
  const platform = options.session.credentials === "platform";
  const session = options.session.create({ transport, clock, timers, onSignedOut: options.onSignedOut });
  const records: ConflictRecords = {
    block: options.records?.block ?? looseRecord,
    planItem: options.records?.planItem ?? looseRecord,
    moment: options.records?.moment ?? looseRecord,
  };

  const toRequest = (call: Omit<Call, "answers">, token: string | null): ApiRequest => {
    const headers: Record<string, string> = { ...call.headers };
    if (token !== null && !platform) headers.authorization = `Bearer ${token}`;
    const request: ApiRequest = { method: call.method, path: call.path, headers };
    if (call.json !== undefined) request.json = call.json;
    else if (call.form !== undefined) request.form = call.form;
    if (call.long) request.timeoutMs = CLIENT_LIMITS.UPLOAD_TIMEOUT_MS;
    return request;
  };

  // One renewal after a 401, then one more send; a second 401 ends the session.
  const send = async (call: Omit<Call, "answers">): Promise<Response> => {
    if (call.auth === false) return transport.send(toRequest(call, null));
    const token = await session.accessToken(CLIENT_LIMITS.ACCESS_REFRESH_EARLY_MS);
    const first = await transport.send(toRequest(call, token));
    if (first.status !== 401) return first;
    await session.refresh(token);
    const second = await transport.send(toRequest(call, await session.accessToken(CLIENT_LIMITS.ACCESS_REFRESH_EARLY_MS)));
    if (second.status === 401) {
      await session.end("unauthorized");
      throw new SignedOutError("unauthorized");
    }
    return second;
  };

  const call = async (request: Call) => readAnswer(await send(request), request.answers, clock.now(), records);

  const callRaw = async (request: Omit<Call, "answers">) => {
    const response = await send(request);
    if (response.status === 200) return response;
    return Promise.reject(await readAnswer(response, {}, clock.now(), records).catch((error: unknown) => error));
  };

  const verify = async (path: string, body: Record<string, unknown>) => {
    const startedAt = clock.now();
    const answer = (await call({ method: "POST", path, auth: false, json: body, answers: { 200: signInAnswerSchema } })) as z.infer<
      typeof signInAnswerSchema
    >;
    session.adopt(answer, startedAt);
    return answer;
  };

  return {
    baseUrl,
    session,
    transport,
    call,
    callRaw,
    liveUrl(token) {
      const url = `${baseUrl.replace(/^http/, "ws")}/v1/live`;
      return platform ? url : `${url}?token=${encodeURIComponent(token)}`;
    },
    async requestMagicLink(email) {
      const body = checkRequest(z.object({ email: z.string().min(1) }), { email });
      return (await call({ method: "POST", path: "/v1/auth/magic-link", auth: false, json: body, answers: { 202: magicLinkSentSchema } })) as {
        status: "sent";
      };
    },
    verifyCode(email, code, device) {
      const body = checkRequest(z.object({ email: z.string().min(1), code: z.string().min(1), device: deviceSchema }), { email, code, device });
      return verify("/v1/auth/verify", body);
    },
    verifyLinkToken(token, device, codeVerifier) {
      const body = checkRequest(
        z.object({ token: z.string().min(1), device: deviceSchema, code_verifier: z.string().optional() }),
        { token, device, ...(codeVerifier !== undefined ? { code_verifier: codeVerifier } : {}) },
      );
      return verify("/v1/auth/verify", body);
    },
    signInWithGoogle(idToken, device) {
      const body = checkRequest(z.object({ id_token: z.string().min(1), device: deviceSchema }), { id_token: idToken, device });
      return verify("/v1/auth/google", body);
    },
    async signOut() {
      await session.load().catch(() => {});
      if (session.identity) {
        // On the desktop the proxy refuses this path; the session's end is what signs out there.
        await call({ method: "POST", path: "/v1/auth/logout", answers: { 204: null } }).catch(() => {});
      }
      await session.end("signed_out");
    },
    async revokeDevice(id) {
      await call({ method: "POST", path: withId("/v1/devices/:id/revoke", id), answers: { 204: null } });
      if (session.identity && session.identity.deviceId.toLowerCase() === id.toLowerCase()) await session.end("device_revoked");
    },
    async confirmAccountDeletion(code) {
      const body = checkRequest(z.object({ code: z.string().min(1) }), { code });
      await call({ method: "POST", path: "/v1/me/delete/confirm", json: body, answers: { 204: null } });
      await session.end("account_deleted");
    },
  };
}

export { isRetryableError } from "./errors.ts";
