import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost } from "../../testing/fake-host.ts";
import { BROWSER_SIGN_IN_MS, createBrowserSignIn } from "./browser-sign-in.ts";

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  FakeHost.uninstall();
});

const flush = () => vi.advanceTimersByTimeAsync(0);

describe("the browser sign-in flow", () => {
  it("waits for the browser and ends, answering whether the session is signed in", async () => {
    const flow = createBrowserSignIn();
    const started = flow.start();
    expect(flow.phase).toBe("waiting");
    await flush();
    flow.end(true);
    await expect(started).resolves.toBe(true);
    expect(flow.phase).toBeNull();
    expect(host.callsOf("sign_in_google")).toHaveLength(1);
  });

  it("times out after ten minutes; starting again restarts the ten minutes", async () => {
    const flow = createBrowserSignIn();
    void flow.start();
    await vi.advanceTimersByTimeAsync(BROWSER_SIGN_IN_MS - 60_000);
    void flow.start();
    await vi.advanceTimersByTimeAsync(BROWSER_SIGN_IN_MS - 1);
    expect(flow.phase).toBe("waiting");
    await vi.advanceTimersByTimeAsync(1);
    expect(flow.phase).toBe("expired");
    expect(host.callsOf("sign_in_google")).toHaveLength(2);
  });

  it("says when the link was refused, and refusals without a flow change nothing", async () => {
    const flow = createBrowserSignIn();
    flow.refused();
    expect(flow.phase).toBeNull();
    void flow.start();
    flow.refused();
    expect(flow.phase).toBe("refused");
    await vi.advanceTimersByTimeAsync(BROWSER_SIGN_IN_MS);
    expect(flow.phase).toBe("refused");
  });

  it("says the browser didn't open when the call fails, but only for the attempt that made it", async () => {
    host.fail("sign_in_google", { kind: "unavailable", message: "The browser couldn't be opened.", status: null, code: null });
    const flow = createBrowserSignIn();
    void flow.start();
    await flush();
    expect(flow.phase).toBe("failed");

    let failLater!: () => void;
    const late = createBrowserSignIn({ openBrowser: () => new Promise<void>((_resolve, reject) => (failLater = () => reject(new Error("no browser")))) });
    void late.start();
    late.end(true);
    failLater();
    await flush();
    expect(late.phase).toBeNull();
  });
});
