// The desktop answers the page's code verification itself, with the service's answer whose tokens it keeps. The
// C++ tests read the same fixture: what the desktop sends must pass the page's sign-in answer schema.
import { afterEach, describe, expect, it } from "vitest";
import { signInAnswerSchema } from "../../client/schemas/account.ts";
import { createProxyFetch } from "../adapter/proxy.ts";
import { FakeHost } from "../../testing/fake-host.ts";
import fixture from "./fixtures/sign-in.json";

afterEach(() => FakeHost.uninstall());

describe("the sign-in answer the desktop gives the page", () => {
  it("passes the page's schema, holds no token, and keeps everything else of the service's answer", () => {
    const page = signInAnswerSchema.parse(fixture.page_answer);
    expect(page.access_token).toBe("held-by-desktop");
    expect(page.refresh_token).toBe("held-by-desktop");
    expect(JSON.stringify(fixture.page_answer)).not.toContain("secret");
    const { access_token: _a, refresh_token: _r, ...rest } = fixture.service_answer;
    expect(fixture.page_answer).toMatchObject(rest);
  });

  it("is what the fake desktop answers a right code with, after which it reports the session", async () => {
    const host = new FakeHost({ signedOut: "no_session" }).install();
    const fetch = createProxyFetch();
    const send = (code: string) =>
      fetch("https://api.quv.example/v1/auth/verify", { method: "POST", body: JSON.stringify({ ...fixture.verify_request, code }) });
    expect((await send("000000")).status).toBe(401);
    expect(host.session.state).toBe("signed_out");
    const right = await send(fixture.verify_request.code);
    expect(await right.json()).toEqual(fixture.page_answer);
    expect(host.session).toEqual({ state: "signed_in", user_id: fixture.page_answer.user.id, device_id: fixture.page_answer.device_id });
  });
});
