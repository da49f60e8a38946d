// The service client on the desktop: its fetch is the request proxy and its session the platform session.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createApiClient } from "../../client/api-client.ts";
import { isRetryableError } from "../../client/errors.ts";
import { FakeHost } from "../../testing/fake-host.ts";
import { createProxyFetch } from "./proxy.ts";
import { SessionHolder } from "./session.ts";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => FakeHost.uninstall());

const switchesBody = JSON.stringify({ medicines: { has: false, on: false }, body: { has: false, on: false } });

const make = () => {
  const sessions = new SessionHolder();
  const api = createApiClient({ baseUrl: "https://api.quv.example", fetch: createProxyFetch(), session: sessions.factory() });
  return { api, sessions };
};

describe("the service client over the desktop", () => {
  it("sends no authorization and only what the proxy reads", async () => {
    host.answer("api_fetch", { status: 200, headers: [["content-type", "application/json"]], body: switchesBody });
    const { api } = make();
    await expect(api.exportSwitches()).resolves.toEqual(JSON.parse(switchesBody));
    const request = (host.callsOf("api_fetch")[0]!.args as { request: { url: string; headers: [string, string][] } }).request;
    expect(request.url).toBe("https://api.quv.example/v1/me/export/switches");
    expect(request.headers.map(([name]) => name)).not.toContain("authorization");
  });

  it.each([
    { kind: "refused", message: "Sign-in calls go through the desktop app." },
    { kind: "too_large", message: "The request is too large." },
    { kind: "bad_request", message: "A header value is invalid." },
  ])("gets a $kind refusal of the proxy as a network failure that is not worth retrying", async ({ kind, message }) => {
    host.fail("api_fetch", { kind, message, status: null, code: null });
    const { api } = make();
    const failure = await api.exportSwitches().catch((error: unknown) => error);
    expect(failure).toMatchObject({ name: "NetworkError", reason: "failed", refusal: kind });
    expect((failure as Error).cause).toMatchObject({ message: "Failed to fetch", cause: { name: "DesktopError", kind, message } });
    expect(isRetryableError(failure)).toBe(false);
  });

  it.each(["network", "timeout", "signed_out"])("keeps a %s failure of the proxy worth retrying", async (kind) => {
    host.fail("api_fetch", { kind, message: "The api can't be reached.", status: null, code: null });
    const failure = await make().api.exportSwitches().catch((error: unknown) => error);
    expect(failure).toMatchObject({ name: "NetworkError", refusal: null });
    expect(isRetryableError(failure)).toBe(true);
  });

  it("shares one renewal between requests that meet a 401 together", async () => {
    const statuses = [401, 401, 200, 200];
    host.on("api_fetch", () => ({ status: statuses.shift(), headers: [], body: switchesBody }));
    const { api } = make();
    const request = () => api.exportSwitches();
    await Promise.all([request(), request()]);
    // one look at load, one renewal
    expect(host.callsOf("session_status")).toHaveLength(2);
    expect(host.callsOf("api_fetch")).toHaveLength(4);
  });

  it("signs out through the native sign-out even though the proxy refuses the logout path", async () => {
    host.fail("api_fetch", { kind: "refused", message: "Sign-in calls go through the desktop app.", status: null, code: null });
    const { api } = make();
    await api.signOut();
    expect(api.session.state).toBe("signed_out");
    expect(host.callsOf("sign_out")).toHaveLength(1);
  });
});
