// What the methods send: paths with checked placeholders, queries in their order, versioned deletes without a body,
// the operation id, the long time-out, downloads, creations and the log flags that travel as headers.
import { describe, expect, it, vi } from "vitest";
import { block, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { createApiClient } from "../api-client.ts";
import { ApiError, RequestValidationError, SignedOutError } from "../errors.ts";
import type { Session } from "../session.ts";
import { paramSegment } from "./params.ts";

type Reply = { status: number; body?: string };

function recorder(...replies: Reply[]) {
  const sent: { url: string; method: string; headers: Record<string, string>; body: RequestInit["body"] }[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    sent.push({ url, method: String(init.method), headers: init.headers as Record<string, string>, body: init.body });
    const reply = replies.shift() ?? { status: 204 };
    return new Response(reply.status === 204 ? null : (reply.body ?? ""), { status: reply.status });
  });
  const timeouts: number[] = [];
  const timers = {
    setTimeout: (_callback: () => void, ms: number) => (timeouts.push(ms), timeouts.length),
    clearTimeout: () => {},
  };
  let signedIn = true;
  const session: Session = {
    get state() {
      return signedIn ? ("signed_in" as const) : ("signed_out" as const);
    },
    get identity() {
      return signedIn ? { userId: "u", deviceId: "d" } : null;
    },
    load: async () => (signedIn ? "signed_in" : "signed_out"),
    accessToken: async () => {
      if (!signedIn) throw new SignedOutError("no_session");
      return "t";
    },
    refresh: async () => {},
    adopt: () => {},
    end: async () => {
      signedIn = false;
    },
    subscribe: () => () => {},
  };
  const api = createApiClient({
    baseUrl: "https://api.quv.example",
    fetch,
    timers,
    clock: { now: () => 0 },
    session: { credentials: "platform", create: () => session },
  });
  const path = (index = 0) => sent[index]!.url.slice("https://api.quv.example".length);
  return { api, sent, fetch, timeouts, path, signOut: () => session.end("signed_out") };
}

const editedAt = "2026-03-02T10:00:00.000Z";

describe("paths", () => {
  it("writes versioned deletes' values in the query, with no body, and the operation id as a header", async () => {
    const { api, sent, path } = recorder({ status: 200, body: JSON.stringify({ block: block() }) }, { status: 204 });
    await api.deleteBlock(v7(1), { base_version: 3, edited_at: editedAt }, { opId: v7(99) });
    await api.deleteMoment(v7(2), { edited_at: editedAt, base_version: 7 });
    expect(path(0)).toBe(`/v1/blocks/${v7(1)}?base_version=3&edited_at=2026-03-02T10%3A00%3A00.000Z`);
    expect(path(1)).toBe(`/v1/moments/${v7(2)}?base_version=7&edited_at=2026-03-02T10%3A00%3A00.000Z`);
    expect(sent.map((request) => request.body)).toEqual([undefined, undefined]);
    expect(sent[0]!.headers["x-quv-op-id"]).toBe(v7(99));
    expect(sent[1]!.headers).not.toHaveProperty("x-quv-op-id");
  });

  it("writes the query keys in their order, whatever the order given, and leaves out the absent", async () => {
    const { api, path } = recorder({ status: 200, body: JSON.stringify({ logs: [], ms: 0, next_to: null }) });
    await api.logs({ limit: 20, project_id: v7(5), to: "2026-03-02T00:00:00Z", from: "2026-03-01T00:00:00Z" });
    expect(path()).toBe(`/v1/logs/all?from=2026-03-01T00%3A00%3A00Z&to=2026-03-02T00%3A00%3A00Z&project_id=${v7(5)}&limit=20`);
  });

  it.each([
    ["a block id that is not a UUID", (api: Api) => api.patchBlock("../me", { base_version: 1, edited_at: editedAt, changes: { title: "x" } }), ["id"]],
    ["a meeting id that is not a UUIDv7", (api: Api) => api.putMeetingMark(uuidV4, v7(1), { kind: "task", line_id: null, at: editedAt }), ["id"]],
    ["a capture id that is not a UUIDv7", (api: Api) => api.deleteCapture(uuidV4), ["id"]],
    ["a mark id that is no UUID", (api: Api) => api.removeMeetingMark(v7(1), "mark-1"), ["markId"]],
    ["an item id that is not a UUIDv7", (api: Api) => api.findCaptureLink(v7(1), uuidV4), ["item_id"]],
    ["a day that is no calendar day", (api: Api) => api.undoAway("2026-02-30"), ["from"]],
    ["an issue number of 0", (api: Api) => api.unlinkTesterIssue(uuidV4, 0), ["number"]],
    ["a page kind it does not know", (api: Api) => api.page("planet", uuidV4), ["kind"]],
    ["a log kind it does not know", (api: Api) => api.putLogParts("plan", uuidV4, { type: null, type_by: "you", amount: null, tags: [] }), ["kind"]],
    ["a provider outside the connections", (api: Api) => api.startIntegration("google" as never), ["provider"]],
    ["an admin section with a slash", (api: Api) => api.adminSection("ops/../me"), ["id"]],
    ["a body field it does not name", (api: Api) => api.updateMe({ time_zone: "UTC", city: "Pune" } as never), ["(root)"]],
  ])("refuses %s before sending", async (_name, call, paths) => {
    const { api, fetch } = recorder();
    const failure = await call(api).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(RequestValidationError);
    expect((failure as RequestValidationError).paths).toEqual(paths);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ["spotify", "/v1/integrations/spotify/start"],
    ["atlassian", "/v1/integrations/atlassian/start"],
  ] as const)("starts the integration %s", async (provider, expected) => {
    const { api, path } = recorder({ status: 200, body: '{"url":"https://accounts.example.com/x"}' });
    await api.startIntegration(provider);
    expect(path()).toBe(expected);
  });

  it("builds one path for a page of kind type and for the type page", async () => {
    const page = { status: 404, body: "" };
    const { api, path } = recorder(page, page);
    await api.page("type", uuidV4).catch(() => {});
    await api.typePage(uuidV4).catch(() => {});
    expect(path(0)).toBe(`/v1/pages/type/${uuidV4}`);
    expect(path(1)).toBe(path(0));
  });

  it("percent-encodes the free-text kind of a connection", async () => {
    const { api, path } = recorder({ status: 202 });
    await api.purgeConnection("google calendar/x");
    expect(path()).toBe("/v1/connections/google%20calendar%2Fx/data");
  });

  it.each([
    ["code", "5-Ab_9", "5-Ab_9"],
    ["code", "5 9", null],
    ["code", "", null],
    ["frame", "a/b?c", "a%2Fb%3Fc"],
    ["number", "42", "42"],
    ["number", 1_000_001, null],
    ["number", 1.5, null],
    ["uuid", uuidV4.toUpperCase(), uuidV4.toUpperCase()],
    ["v7", uuidV4, null],
    ["slug", "ops-2", "ops-2"],
    ["slug", "Ops", null],
  ] as const)("a %s placeholder of %j is written %j", (rule, value, segment) => {
    expect(paramSegment(rule, value)).toBe(segment);
  });
});

type Api = ReturnType<typeof recorder>["api"];
const uuidV4 = "6f1c2a3b-4d5e-4f60-9a1b-000000000001";

describe("markers", () => {
  it("gives uploads and downloads the long time-out, other calls the usual one", async () => {
    const { api, timeouts } = recorder({ status: 200, body: "x" }, { status: 200, body: JSON.stringify({ blocks: [] }) });
    await api.downloadExport();
    await api.splitBlock(v7(1), { base_version: 1, edited_at: editedAt, at: "2026-03-02T10:30:00Z" }).catch(() => {});
    expect(timeouts).toEqual([120_000, 30_000]);
  });

  it("hands a download's response over at 200 and fails otherwise", async () => {
    const { api } = recorder({ status: 200, body: "day,minutes\n" }, { status: 503, body: '{"error":"busy","message":"Try later."}' });
    const response = await api.downloadTimesheetCsv({ start: "2026-03-02" });
    expect(await response.text()).toBe("day,minutes\n");
    await expect(api.downloadBlocksCsv()).rejects.toMatchObject({ name: "ApiError", status: 503, code: "busy" });
  });

  it("marks a creation by its status", async () => {
    const answer = JSON.stringify({ block: block(), affected: [] });
    const { api } = recorder({ status: 201, body: answer }, { status: 200, body: answer }, { status: 202, body: answer });
    const create = { id: v7(1), edited_at: editedAt, start_at: "2026-03-02T09:00:00Z", end_at: "2026-03-02T10:00:00Z", type: "focus" as const };
    await expect(api.createBlock(create)).resolves.toMatchObject({ created: true });
    await expect(api.createBlock(create)).resolves.toMatchObject({ created: false });
    await expect(api.createBlock(create)).rejects.toBeInstanceOf(ApiError);
  });

  it("sends a nudge answer with its token and without the session", async () => {
    const { api, sent, signOut } = recorder({ status: 401 });
    await signOut();
    const failure = await api.answerNudge(uuidV4, { action: "done", tapped_at: editedAt }, { nudgeToken: "nt-1" }).catch((error: unknown) => error);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.headers["x-nudge-token"]).toBe("nt-1");
    // a 401 here is the service's answer, not a reason to renew a session the call never used
    expect(failure).toMatchObject({ name: "ApiError", status: 401 });
  });

  it("sends a typed log's flags as headers and keeps them out of its body", async () => {
    const { api, sent } = recorder({ status: 202, body: JSON.stringify({ voice_log: voiceLog() }) });
    await api.createTypedLog({
      id: v7(3),
      text: " lunch with Priya ",
      logged_at: editedAt,
      tz: "Asia/Calcutta",
      notify_outcome: true,
      shared: true,
      capture: { capture_id: v7(4), item_id: null },
    });
    expect(sent[0]!.headers).toMatchObject({ "x-quv-notify-outcome": "1", "x-quv-log-shared": "1", "x-quv-log-capture": v7(4) });
    expect(JSON.parse(String(sent[0]!.body))).toEqual({ id: v7(3), text: "lunch with Priya", logged_at: editedAt, tz: "Asia/Kolkata" });
  });

  it("uploads a voice log as a form of its checked metadata and the audio", async () => {
    const { api, sent } = recorder({ status: 202, body: JSON.stringify({ voice_log: voiceLog() }) });
    const meta = { id: v7(5), recorded_at: editedAt, tz: "UTC", duration_ms: 1_500, capture: { capture_id: v7(6), item_id: v7(7) } };
    await api.uploadVoice(meta, { blob: new Blob([new Uint8Array([1, 2])], { type: "audio/wav" }), mime: "audio/wav" });
    const form = sent[0]!.body as FormData;
    expect(JSON.parse(String(form.get("meta")))).toEqual({ id: v7(5), recorded_at: editedAt, tz: "Etc/UTC", duration_ms: 1_500 });
    expect((form.get("audio") as File).name).toBe(`${v7(5)}.wav`);
    expect(sent[0]!.headers["x-quv-log-capture"]).toBe(`${v7(6)}/${v7(7)}`);
  });

  it("makes consent bodies of the version, and reads an invite link's token", async () => {
    const token = "A".repeat(43);
    const consent = { status: 400 };
    const { api, sent, fetch } = recorder(consent, consent, consent);
    await api.giveAiConsent(2).catch(() => {});
    await api.withdrawAiConsent().catch(() => {});
    await api.redeemInvite(`https://quv.example/connect#invite=${token}`).catch(() => {});
    expect(sent.map((request) => JSON.parse(String(request.body)))).toEqual([{ consent: true, version: 2 }, { consent: false }, { token }]);
    await expect(api.redeemInvite("https://quv.example/connect#invite=short")).rejects.toMatchObject({ paths: ["token"] });
    expect(fetch).toHaveBeenCalledTimes(3);
  });
});

describe("sign-in addresses", () => {
  const challenge = "c".repeat(43);
  it("makes the Google start address, with a challenge only for the app", () => {
    const { api } = recorder();
    expect(api.googleSignInStartUrl("app", challenge)).toBe(`https://api.quv.example/v1/auth/google/start?return=app&code_challenge=${challenge}`);
    expect(api.googleSignInStartUrl("web")).toBe("https://api.quv.example/v1/auth/google/start?return=web");
    expect(() => api.googleSignInStartUrl("app")).toThrow(RequestValidationError);
    expect(() => api.googleSignInStartUrl("app", "short")).toThrow(RequestValidationError);
    expect(() => api.googleSignInStartUrl("web", challenge)).toThrow(RequestValidationError);
  });

  it.each([
    [`#google_login=${"t".repeat(32)}`, "t".repeat(32)],
    [`google_login=${"t".repeat(128)}`, "t".repeat(128)],
    [`#google_login=${"t".repeat(31)}`, null],
    [`#google_login=${"t".repeat(31)}!`, null],
    [`#other=${"t".repeat(40)}`, null],
  ])("reads the fragment %s", (fragment, token) => {
    expect(recorder().api.googleLoginToken(fragment)).toBe(token);
  });
});
