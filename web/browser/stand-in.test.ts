// The stand-in service as the interface's end-to-end tests start it.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startStandIn, type StandIn } from "./stand-in.ts";

let service: StandIn;
beforeAll(async () => {
  service = await startStandIn();
});
afterAll(() => service.stop());

it("signs in the code it prints and answers the account with the client headers", async () => {
  const headers = { "x-client-time": String(Date.now()), "content-type": "application/json" };
  const sent = await fetch(`${service.url}/v1/auth/magic-link`, { method: "POST", headers, body: JSON.stringify({ email: "e2e@quv.example" }) });
  expect(sent.status).toBe(202);
  const code = /code=(\d{6})/.exec(await service.line(/email=e2e@quv\.example /))?.[1];
  expect(code).toMatch(/^\d{6}$/);

  const device = { platform: "windows", name: "Windows PC", app_version: "1.1.1" };
  const verified = await fetch(`${service.url}/v1/auth/verify`, { method: "POST", headers, body: JSON.stringify({ email: "e2e@quv.example", code, device }) });
  const tokens = (await verified.json()) as { access_token: string };
  const me = await fetch(`${service.url}/v1/me`, { headers: { ...headers, authorization: `Bearer ${tokens.access_token}` } });
  expect(((await me.json()) as { user: { email: string } }).user.email).toBe("e2e@quv.example");

  const log = (await service.control("GET", "/requests")).body as { requests: { path: string }[] };
  expect(log.requests.map((r) => r.path)).toEqual(["/v1/auth/magic-link", "/v1/auth/verify", "/v1/me"]);
});
