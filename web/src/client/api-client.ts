// The service client: every screen reaches the service's HTTP API through the one object createApiClient makes.
// Its methods are the API table's; this file holds what they share (the transport, the session with one renewal
// after a 401, the reading of answers) and the few calls that do more than send (sign-in, sign-out, revocations).
import { AREA_METHOD_NAMES, pageAreas } from "./api/areas.ts";
import { makeLazyMethods, type Call, type SharedPieces } from "./api/methods.ts";
import type { ApiMethods } from "./api/table.ts";
import { CLIENT_LIMITS } from "./constants.ts";
import { RequestValidationError, SignedOutError } from "./errors.ts";
import { readAnswer, queryString, type ConflictRecords } from "./http.ts";
import type { SignInAnswerRecord, SignInDevice } from "./schemas/account.ts";
import { globalTimers, type Clock, type Session, type SessionFactory, type Timers } from "./session.ts";
import { createTransport, type ApiRequest, type FetchLike, type Transport } from "./transport.ts";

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
}

/** The client: every method of the service's API, and what belongs to the client itself. */
export type ApiClient = ApiMethods & {
  readonly baseUrl: string;
  readonly session: Session;
  readonly transport: Transport;
  /** The live socket's address (the desktop does not open it: its live messages come from the native side). */
  liveUrl(token: string): string;
  /** The service's Google sign-in start page; "app" returns need a PKCE challenge, other returns none. */
  googleSignInStartUrl(returnKind: string, codeChallenge?: string): string;
  /** The token of a "google_login=" location fragment, or null. */
  googleLoginToken(fragment: string): string | null;
  /** Ends the session: tells the service when there is one (a failure is ignored), then always ends it here. */
  signOut(): Promise<void>;
  /** Revokes a device; revoking this one ends the session. */
  revokeDevice(id: string): Promise<void>;
  /** Confirms the account's deletion, which ends the session. */
  confirmAccountDeletion(code: string): Promise<void>;
  verifyCode(email: string, code: string, device: SignInDevice): Promise<SignInAnswerRecord>;
  verifyLinkToken(token: string, device: SignInDevice, codeVerifier?: string): Promise<SignInAnswerRecord>;
  signInWithGoogle(idToken: string, device: SignInDevice): Promise<SignInAnswerRecord>;
};

const baseUrlPattern = /^https?:\/\/[^/?#\s]+(\/[^?#\s]*)?$/;

export function checkBaseUrl(baseUrl: string): string {
  if (!baseUrlPattern.test(baseUrl)) throw new TypeError("baseUrl must be an http(s) origin with an optional path prefix");
  return baseUrl.replace(/\/+$/, "");
}

/** The records a version conflict or a deletion answer carries. */
const conflictRecords: ConflictRecords = async () => {
  const { blockSchema, momentSchema, planItemSchema } = await import("./schemas/timeline.ts");
  return { block: blockSchema, planItem: planItemSchema, moment: momentSchema };
};

const pkceChallenge = /^[A-Za-z0-9_-]{43}$/;
const googleLoginTokenPattern = /^[A-Za-z0-9_-]{32,128}$/;

export function createApiClient(options: ApiClientOptions): ApiClient {
  const baseUrl = checkBaseUrl(options.baseUrl);
  const clock = options.clock ?? { now: () => Date.now() };
  const timers: Timers = options.timers ?? globalTimers;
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

  const toRequest = (call: Omit<Call, "answers">, token: string | null): ApiRequest => {
    const headers: Record<string, string> = { ...call.headers };
    if (token !== null && !platform) headers.authorization = `Bearer ${token}`;
    const request: ApiRequest = { method: call.method, path: call.path, headers };
    if (call.json !== undefined) request.json = call.json;
    else if (call.form !== undefined) request.form = call.form;
    if (call.long) request.timeoutMs = CLIENT_LIMITS.UPLOAD_TIMEOUT_MS;
    return request;
  };

  const shared: SharedPieces = {
    // One renewal after a 401, then one more send; a second 401 ends the session.
    async send(call) {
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
    },
    read: (response, answers) => readAnswer(response, answers, clock.now(), conflictRecords),
  };

  const methods = makeLazyMethods(AREA_METHOD_NAMES, pageAreas, shared) as unknown as ApiMethods;

  /** A verified sign-in becomes the session, dated from when its request started. */
  const adopting =
    <A extends unknown[]>(verify: (...args: A) => Promise<SignInAnswerRecord>) =>
    async (...args: A) => {
      const startedAt = clock.now();
      const answer = await verify(...args);
      session.adopt(answer, startedAt);
      return answer;
    };

  return {
    ...methods,
    baseUrl,
    session,
    transport,
    liveUrl(token) {
      const url = `${baseUrl.replace(/^http/, "ws")}/v1/live`;
      return platform ? url : `${url}?token=${encodeURIComponent(token)}`;
    },
    googleSignInStartUrl(returnKind, codeChallenge) {
      const wanted = returnKind === "app";
      if (wanted ? codeChallenge === undefined || !pkceChallenge.test(codeChallenge) : codeChallenge !== undefined) {
        throw new RequestValidationError(["code_challenge"]);
      }
      return `${baseUrl}/v1/auth/google/start${queryString([["return", returnKind], ["code_challenge", codeChallenge]])}`;
    },
    googleLoginToken(fragment) {
      const text = fragment.startsWith("#") ? fragment.slice(1) : fragment;
      if (!text.startsWith("google_login=")) return null;
      const token = text.slice("google_login=".length);
      return googleLoginTokenPattern.test(token) ? token : null;
    },
    verifyCode: adopting(methods.verifyCode),
    verifyLinkToken: adopting(methods.verifyLinkToken),
    signInWithGoogle: adopting(methods.signInWithGoogle),
    async signOut() {
      await session.load().catch(() => {});
      if (session.identity) {
        // On the desktop the proxy refuses this path; the session's end is what signs out there.
        await methods.signOut().catch(() => {});
      }
      await session.end("signed_out");
    },
    async revokeDevice(id) {
      await methods.revokeDevice(id);
      if (session.identity && session.identity.deviceId.toLowerCase() === id.toLowerCase()) await session.end("device_revoked");
    },
    async confirmAccountDeletion(code) {
      await methods.confirmAccountDeletion(code);
      await session.end("account_deleted");
    },
  };
}

export { isRetryableError } from "./errors.ts";
