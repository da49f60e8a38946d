import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeHost } from "../../testing/fake-host.ts";
import { createBrowserSignIn } from "./browser-sign-in.ts";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => FakeHost.uninstall());

describe("the browser sign-in flow", () => {
  it("opens the browser once and waits until the desktop reports the sign-in", async () => {
    const flow = createBrowserSignIn();
    const first = flow.start();
    expect(flow.start()).toBe(first);
    expect(flow.state).toBe("waiting");
    await Promise.resolve();
    flow.end(true);
    await expect(first).resolves.toBe(true);
    expect(flow.state).toBe("idle");
    expect(host.callsOf("sign_in_google")).toHaveLength(1);
  });

  it("answers false when the link was refused, and fails when the browser cannot be opened", async () => {
    const flow = createBrowserSignIn();
    const refused = flow.start();
    flow.refused();
    await expect(refused).resolves.toBe(false);
    expect(flow.state).toBe("refused");

    host.fail("sign_in_google", { kind: "unavailable", message: "The browser couldn't be opened.", status: null, code: null });
    await expect(flow.start()).rejects.toMatchObject({ kind: "unavailable" });
    expect(flow.state).toBe("idle");
  });
});
