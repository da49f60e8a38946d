import { describe, expect, it, vi } from "vitest";
import { block, v7 } from "../testing/fixtures/records.ts";
import { createApiClient, checkBaseUrl, type ApiClientOptions } from "./api-client.ts";
import {
  ApiError,
  NetworkError,
  RequestValidationError,
  ResponseValidationError,
  SignedOutError,
  isRetryableError,
} from "./errors.ts";
import { audioForm } from "./forms.ts";
import { queryString, retryAfterMs } from "./http.ts";
import { createTransport } from "./transport.ts";
import { globalTimers, type Session, type SessionFactory, type SessionState } from "./session.ts";

/** A session that renews by counting, as the desktop's does. */
function testSession(credentials: "platform" | "token" = "platform") {
  let counter = 0;
  let identity: { userId: string; deviceId: string } | null = { userId: "u", deviceId: "0190f3a4-5b6c-7d8e-af01-23456789abce" };
  const ended: string[] = [];
  const refresh = vi.fn(async (token: string) => {
    if (token === `t${counter}`) counter += 1;
  });
  const session: Session = {
    get state(): SessionState {
      return identity ? "signed_in" : "signed_out";
    },
    get identity() {
      return identity;
    },
    load: async () => (identity ? "signed_in" : "signed_out"),
    accessToken: async () => {
      if (!identity) throw new SignedOutError("no_session");
      return `t${counter}`;
    },
    refresh,
    adopt: vi.fn(),
    end: async (reason) => {
      identity = null;
      ended.push(reason);
    },
    subscribe: () => () => {},
  };
  const factory: SessionFactory = { credentials, create: () => session };
  return { factory, session, ended, refresh };
}

type Answer = { status: number; body?: string; headers?: Record<string, string> };

function scriptedFetch(...answers: (Answer | Error)[]) {
  const sent: { url: string; init: RequestInit }[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    sent.push({ url, init });
    const answer = answers.shift() ?? { status: 200, body: "{}" };
    if (answer instanceof Error) throw answer;
    return new Response([101, 204, 205, 304].includes(answer.status) ? null : (answer.body ?? ""), {
      status: answer.status,
      headers: answer.headers ?? {},
    });
  });
  return { fetch, sent };
}

function client(fetch: ApiClientOptions["fetch"], extra: Partial<ApiClientOptions> = {}) {
  const session = testSession();
  let now = 1_000;
  const api = createApiClient({
    baseUrl: "https://api.quv.example/",
    fetch,
    session: session.factory,
    clock: { now: () => now },
    ...extra,
  });
  return { api, session, tick: (ms: number) => (now += ms) };
}

/** A small answer of a real method: the export switches. */
const switchesBody = JSON.stringify({ medicines: { has: false, on: false }, body: { has: true, on: true } });
const switchesValue = JSON.parse(switchesBody) as unknown;
const headersOf = (init: RequestInit) => init.headers as Record<string, string>;

describe("making the client", () => {
  it.each([
    ["https://api.quv.example", "https://api.quv.example"],
    ["https://api.quv.example///", "https://api.quv.example"],
    ["http://localhost:8080/prefix/", "http://localhost:8080/prefix"],
  ])("takes %s as %s", (given, taken) => {
    expect(checkBaseUrl(given)).toBe(taken);
  });

  it.each(["ftp://api.quv.example", "https://api.quv.example?x=1", "https://api.quv.example/#top", "https://", "https://a b", "api.quv.example"])(
    "refuses %s",
    (given) => {
      expect(() => checkBaseUrl(given)).toThrow(new TypeError("baseUrl must be an http(s) origin with an optional path prefix"));
    },
  );

  it("needs a token store or a session", () => {
    expect(() => createApiClient({ baseUrl: "https://a.example", fetch: vi.fn() })).toThrow(
      new TypeError("createApiClient needs a tokenStore or a session"),
    );
  });
});

describe("sending", () => {
  it("writes the client's headers over a method's own; platform credentials send no authorization", async () => {
    const { fetch, sent } = scriptedFetch({ status: 200, body: switchesBody }, { status: 204 });
    let now = 1_000;
    const transport = createTransport({ baseUrl: "https://api.quv.example", fetch, clock: { now: () => now }, timers: globalTimers, appVersion: "0.1.0" });
    await transport.send({ method: "GET", path: "/v1/me", headers: { "x-client-time": "spoofed", accept: "application/json" } });
    now += 5;
    await transport.send({ method: "POST", path: "/v1/rules/test", json: { text: "lunch" } });
    expect(sent[0]!.url).toBe("https://api.quv.example/v1/me");
    expect(headersOf(sent[0]!.init)).toEqual({ accept: "application/json", "x-client-time": "1000", "x-quv-app-version": "0.1.0" });
    expect(headersOf(sent[1]!.init)).toEqual({
      "content-type": "application/json",
      "x-client-time": "1005",
      "x-client-rtt-ms": "0",
      "x-quv-app-version": "0.1.0",
    });
    expect(sent[1]!.init.body).toBe('{"text":"lunch"}');

    const { api } = client(scriptedFetch({ status: 200, body: switchesBody }).fetch);
    await api.exportSwitches();
  });

  it("sends the bearer token when the session holds tokens", async () => {
    const { fetch, sent } = scriptedFetch({ status: 200, body: switchesBody }, { status: 200, body: switchesBody });
    const session = testSession("token");
    const api = createApiClient({ baseUrl: "https://a.example", fetch, session: session.factory });
    await api.exportSwitches();
    expect(headersOf(sent[0]!.init).authorization).toBe("Bearer t0");
    await client(fetch).api.exportSwitches();
    expect(headersOf(sent[1]!.init)).not.toHaveProperty("authorization");
  });

  it("measures the round trip of requests without a body only", async () => {
    let now = 0;
    const fetch = vi.fn(async () => {
      now += 40;
      return new Response(switchesBody, { status: 200 });
    });
    const api = createApiClient({ baseUrl: "https://a.example", fetch, session: testSession().factory, clock: { now: () => now } });
    await api.exportSwitches();
    expect(api.transport.lastRttMs()).toBe(40);
    await api.testRule({ match: { app: "Slack" }, effect: { relation: "distracting" } }).catch(() => {});
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(api.transport.lastRttMs()).toBe(40);
  });

  it.each([
    { now: -1, sent: false },
    { now: 1e15, sent: false },
    { now: 1e15 - 1, sent: true },
    { now: 12.7, sent: true },
  ])("sends x-client-time for a clock at $now only when it fits", async ({ now, sent: expected }) => {
    const { fetch, sent } = scriptedFetch({ status: 200, body: switchesBody });
    const api = createApiClient({ baseUrl: "https://a.example", fetch, session: testSession().factory, clock: { now: () => now } });
    await api.exportSwitches();
    expect("x-client-time" in headersOf(sent[0]!.init)).toBe(expected);
  });

  it("fails with a time-out, aborting the call, and with a failure when fetch rejects", async () => {
    let fire: () => void = () => {};
    const timers = { setTimeout: (callback: () => void) => ((fire = callback), 1), clearTimeout: vi.fn() };
    let signal: AbortSignal | undefined;
    const hanging = vi.fn((_url: string, init: RequestInit) => {
      signal = init.signal ?? undefined;
      return new Promise<Response>(() => {});
    });
    const api = createApiClient({ baseUrl: "https://a.example", fetch: hanging, session: testSession().factory, timers });
    const pending = api.exportSwitches();
    await vi.waitFor(() => expect(hanging).toHaveBeenCalled());
    fire();
    await expect(pending).rejects.toEqual(new NetworkError("timeout"));
    expect(signal?.aborted).toBe(true);
    expect(timers.clearTimeout).toHaveBeenCalled();

    const { fetch } = scriptedFetch(new TypeError("Failed to fetch"));
    const failing = client(fetch).api.exportSwitches();
    await expect(failing).rejects.toMatchObject({ name: "NetworkError", reason: "failed", message: "The request didn't reach the server." });
  });
});

describe("reading answers", () => {
  it.each([
    { what: "a status the map lacks", answer: { status: 204 }, error: new ApiError(204, "http_204", "Request failed (204).", null) },
    { what: "an HTML error page", answer: { status: 502, body: "<html>Bad gateway</html>" }, error: new ApiError(502, "http_502", "Request failed (502).", null) },
    { what: "an empty body for an object", answer: { status: 200, body: "" }, error: new ResponseValidationError(200, ["(root)"]) },
    { what: "a body that is not JSON", answer: { status: 200, body: "{" }, error: new ResponseValidationError(200, ["(not json)"]) },
    {
      what: "a field of the wrong type",
      answer: { status: 200, body: '{"medicines":{"has":"yes","on":false},"body":{"has":true,"on":true}}' },
      error: new ResponseValidationError(200, ["medicines.has"]),
    },
  ])("fails on $what", async ({ answer, error }) => {
    const { fetch } = scriptedFetch(answer);
    const failure = await client(fetch).api.exportSwitches().catch((caught: unknown) => caught);
    expect(failure).toEqual(error);
    expect((failure as Error).name).toBe(error.name);
  });

  it("reads nothing for a null entry, and the service's error with its retry-after", async () => {
    const { fetch } = scriptedFetch(
      { status: 204 },
      { status: 429, body: '{"error":"rate_limited","message":"Slow down."}', headers: { "retry-after": " 120 " } },
    );
    const { api } = client(fetch);
    await expect(api.deleteRule(v7(1))).resolves.toBeUndefined();
    await expect(api.exportSwitches()).rejects.toMatchObject({
      name: "ApiError",
      status: 429,
      code: "rate_limited",
      message: "Slow down.",
      retryAfterMs: 120_000,
    });
  });

  it.each([
    ["120", 120_000],
    ["0", 0],
    ["Thu, 01 Jan 1970 00:00:00 GMT", 0],
    ["Thu, 01 Jan 1970 00:00:05 GMT", 4_000],
    ["soon", null],
    ["-5", null],
    ["2", 2_000],
    ["1970-01-01T00:00:03Z", 2_000],
    ["Thursday, 01-Jan-70 00:00:05 GMT", 4_000],
    ["", null],
  ] as const)("reads a retry-after of %j as %s ms", (header, expected) => {
    expect(retryAfterMs(header, 1_000)).toBe(expected);
  });

  it("carries the service's record on a version conflict and on a deletion", async () => {
    const current = block({ version: 4, title: "Changed elsewhere" });
    const { fetch } = scriptedFetch(
      { status: 409, body: JSON.stringify({ error: "version_conflict", message: "Changed.", block: current }) },
      { status: 404, body: JSON.stringify({ error: "deleted", message: "Gone.", block: current, by: "phone" }) },
      { status: 409, body: JSON.stringify({ error: "version_conflict", message: "Changed.", block: { id: "not a block" } }) },
    );
    const { api } = client(fetch);
    const patch = { base_version: 3, edited_at: "2026-03-02T10:00:00Z", changes: { title: "Mine" } };
    const conflict = (await api.patchBlock(v7(1), patch).catch((e: unknown) => e)) as ApiError;
    expect(conflict).toMatchObject({ status: 409, block: current, planItem: null, moment: null, deletedBy: null });
    const deleted = (await api.patchBlock(v7(1), patch).catch((e: unknown) => e)) as ApiError;
    expect(deleted).toMatchObject({ status: 404, code: "deleted", block: current, deletedBy: "phone" });
    const malformed = (await api.patchBlock(v7(1), patch).catch((e: unknown) => e)) as ApiError;
    expect(malformed).toMatchObject({ status: 409, code: "version_conflict", block: null });
  });
});

describe("renewing after a 401", () => {
  it("renews once and sends again", async () => {
    const { fetch, sent } = scriptedFetch({ status: 401 }, { status: 200, body: switchesBody });
    const { api, session } = client(fetch);
    await expect(api.exportSwitches()).resolves.toEqual(switchesValue);
    expect(session.refresh).toHaveBeenCalledWith("t0");
    expect(sent).toHaveLength(2);
  });

  it("ends the session when the second answer is a 401 too", async () => {
    const { fetch, sent } = scriptedFetch({ status: 401 }, { status: 401 });
    const { api, session } = client(fetch);
    await expect(api.exportSwitches()).rejects.toEqual(new SignedOutError("unauthorized"));
    expect(session.ended).toEqual(["unauthorized"]);
    expect(sent).toHaveLength(2);
  });

  it("sends sign-in calls without the session", async () => {
    const { fetch, sent } = scriptedFetch({ status: 202, body: '{"status":"sent"}' });
    const { api, session } = client(fetch);
    await session.session.end("signed_out");
    await expect(api.requestMagicLink("ada@example.com")).resolves.toEqual({ status: "sent" });
    expect(JSON.parse(String(sent[0]!.init.body))).toEqual({ email: "ada@example.com" });
  });
});

describe("the session's own calls", () => {
  const answer = {
    access_token: "held-by-desktop",
    refresh_token: "held-by-desktop",
    access_expires_at: "1970-01-01T00:00:00.000Z",
    refresh_expires_at: "1970-01-01T00:00:00.000Z",
    user: { id: "0190f3a4-5b6c-7d8e-af01-23456789abcd", email: "ada@example.com", name: null, time_zone: "UTC", languages: [] },
    device_id: "0190f3a4-5b6c-7d8e-af01-23456789abcf",
  };
  const device = { platform: "windows", name: "Windows PC", app_version: "0.1.0" } as const;

  it("adopts a verified sign-in with the time the request started", async () => {
    const { fetch, sent } = scriptedFetch({ status: 200, body: JSON.stringify(answer) });
    const { api, session } = client(fetch);
    await api.verifyCode("ada@example.com", "123456", device);
    expect(session.session.adopt).toHaveBeenCalledWith(answer, 1_000);
    expect(sent[0]!.url).toBe("https://api.quv.example/v1/auth/verify");
    expect(JSON.parse(String(sent[0]!.init.body))).toEqual({ email: "ada@example.com", code: "123456", device });
  });

  it("signs out even when the logout call fails", async () => {
    const { fetch } = scriptedFetch(new TypeError("Failed to fetch"));
    const { api, session } = client(fetch);
    await api.signOut();
    expect(session.ended).toEqual(["signed_out"]);
  });

  it("ends the session when this device is revoked, compared without case", async () => {
    const { fetch, sent } = scriptedFetch({ status: 204 }, { status: 204 });
    const { api, session } = client(fetch);
    await api.revokeDevice("0190F3A4-5B6C-7D8E-9F01-23456789ABCD");
    expect(session.ended).toEqual([]);
    await api.revokeDevice("0190F3A4-5B6C-7D8E-AF01-23456789ABCE");
    expect(session.ended).toEqual(["device_revoked"]);
    expect(sent[0]!.url).toBe("https://api.quv.example/v1/devices/0190F3A4-5B6C-7D8E-9F01-23456789ABCD/revoke");
  });

  it("refuses a path id that is not a UUID before sending", async () => {
    const { fetch } = scriptedFetch();
    await expect(client(fetch).api.revokeDevice("../me")).rejects.toBeInstanceOf(RequestValidationError);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("makes the live address without the token for platform credentials", () => {
    expect(client(vi.fn()).api.liveUrl("t0")).toBe("wss://api.quv.example/v1/live");
    const token = createApiClient({ baseUrl: "http://localhost:8080", fetch: vi.fn(), session: testSession("token").factory });
    expect(token.liveUrl("a b")).toBe("ws://localhost:8080/v1/live?token=a%20b");
  });
});

describe("helpers", () => {
  it.each([
    { error: new NetworkError("failed"), retry: true },
    { error: new NetworkError("timeout"), retry: true },
    { error: new ApiError(429, "rate_limited", "", null), retry: true },
    { error: new ApiError(500, "http_500", "", null), retry: true },
    { error: new ApiError(409, "version_conflict", "", null), retry: false },
    { error: new SignedOutError("unauthorized"), retry: false },
    { error: new RequestValidationError([]), retry: false },
    { error: new TypeError("Failed to fetch"), retry: false },
  ])("$error.name $error.status is retryable: $retry", ({ error, retry }) => {
    expect(isRetryableError(error)).toBe(retry);
  });

  it("writes query strings in order, leaving out undefined values", () => {
    expect(queryString([["from", "2026-03-01"], ["skip", undefined], ["q", "a&b c"], ["n", 5]])).toBe("?from=2026-03-01&q=a%26b%20c&n=5");
    expect(queryString({ skip: undefined })).toBe("");
  });

  it.each([
    { mime: "audio/wav", type: "audio/wav", name: "id-1.wav" },
    { mime: "audio/x-m4a", type: "audio/mp4", name: "id-1.m4a" },
  ])("makes the audio form of a $mime recording", async ({ mime, type, name }) => {
    const form = audioForm("id-1", { id: "id-1" }, { blob: new Blob([new Uint8Array([1])], { type }), mime });
    expect(form.get("meta")).toBe('{"id":"id-1"}');
    const audio = form.get("audio") as File;
    expect(audio.name).toBe(name);
    expect(audio.type).toBe(mime);
    expect(() => audioForm("id-1", {}, { blob: new Blob([]), mime: "audio/ogg" })).toThrow(RequestValidationError);
  });
});
