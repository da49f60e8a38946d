import { describe, expect, it, vi } from "vitest";
import { SignedOutError } from "../../client/errors.ts";
import { PlatformSession, SessionHolder, desktopSignInAnswer, type SessionBackend } from "./session.ts";

const alice = { userId: "user-a", deviceId: "device-a" };

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

function backend(overrides: Partial<SessionBackend> = {}): SessionBackend & { [K in keyof SessionBackend]: ReturnType<typeof vi.fn> } {
  return {
    load: vi.fn(async () => alice),
    refresh: vi.fn(async () => "renewed" as const),
    clear: vi.fn(async () => {}),
    ...overrides,
  } as never;
}

describe("the platform session", () => {
  it("loads once and hands out the placeholder token", async () => {
    const source = backend();
    const session = new PlatformSession(source);
    expect(session.state).toBe("unknown");
    const states = await Promise.all([session.load(), session.load()]);
    expect(states).toEqual(["signed_in", "signed_in"]);
    expect(source.load).toHaveBeenCalledTimes(1);
    expect(session.identity).toEqual(alice);
    await expect(session.accessToken()).resolves.toBe("platform:0");
  });

  it("looks again after a failed load instead of staying unknown for the page's life", async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error("no answer")).mockResolvedValue(alice);
    const session = new PlatformSession(backend({ load }));
    await expect(session.load()).rejects.toThrow("no answer");
    expect(session.state).toBe("unknown");
    await expect(session.load()).resolves.toBe("signed_in");
    await expect(session.load()).resolves.toBe("signed_in");
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("fails with no_session when signed out", async () => {
    const session = new PlatformSession(backend({ load: async () => null }));
    await expect(session.accessToken()).rejects.toMatchObject({ name: "SignedOutError", reason: "no_session" });
    await expect(session.refresh("platform:0")).rejects.toBeInstanceOf(SignedOutError);
    expect(session.state).toBe("signed_out");
  });

  it("shares one refresh between callers of the same token, and answers an older token at once", async () => {
    const answer = deferred<"renewed">();
    const source = backend({ refresh: vi.fn(() => answer.promise) });
    const session = new PlatformSession(source);
    const token = await session.accessToken();
    const first = session.refresh(token);
    const second = session.refresh(token);
    await Promise.resolve();
    answer.resolve("renewed");
    await Promise.all([first, second]);
    expect(source.refresh).toHaveBeenCalledTimes(1);
    await expect(session.accessToken()).resolves.toBe("platform:1");

    await session.refresh(token); // an older placeholder: someone renewed already
    expect(source.refresh).toHaveBeenCalledTimes(1);
  });

  it("ends the session when the refresh is rejected", async () => {
    const onSignedOut = vi.fn();
    const source = backend({ refresh: async () => "rejected" });
    const session = new PlatformSession(source, onSignedOut);
    const token = await session.accessToken();
    await expect(session.refresh(token)).rejects.toMatchObject({ reason: "refresh_rejected" });
    expect(session.state).toBe("signed_out");
    expect(session.identity).toBeNull();
    expect(onSignedOut).toHaveBeenCalledWith("refresh_rejected");
    expect(source.clear).toHaveBeenCalledTimes(1);
  });

  it("drops a load or refresh answer that arrives after a sign-out", async () => {
    const loaded = deferred<typeof alice>();
    const session = new PlatformSession(backend({ load: () => loaded.promise }));
    const loading = session.load();
    await session.end("signed_out");
    loaded.resolve(alice);
    await expect(loading).resolves.toBe("signed_out");
    expect(session.identity).toBeNull();

    const renewed = deferred<"renewed">();
    const other = new PlatformSession(backend({ refresh: () => renewed.promise }));
    const token = await other.accessToken();
    const refreshing = other.refresh(token);
    await Promise.resolve();
    await other.end("signed_out");
    renewed.resolve("renewed");
    await expect(refreshing).rejects.toMatchObject({ reason: "signed_out" });
  });

  it("tells the sign-out handler once, and ignores a failing native sign-out", async () => {
    const onSignedOut = vi.fn();
    const session = new PlatformSession(backend({ clear: async () => Promise.reject(new Error("gone")) }), onSignedOut);
    await session.load();
    const states: string[] = [];
    session.subscribe((state) => states.push(state));
    await session.end("signed_out");
    await session.end("unauthorized");
    expect(onSignedOut).toHaveBeenCalledTimes(1);
    expect(states).toEqual(["signed_out"]);
  });

  it("adopts a new identity with a new placeholder", async () => {
    const session = new PlatformSession(backend({ load: async () => null }));
    await session.load();
    session.adopt(desktopSignInAnswer("user-b", "device-b"), 0);
    expect(session.state).toBe("signed_in");
    expect(session.identity).toEqual({ userId: "user-b", deviceId: "device-b" });
    await expect(session.accessToken()).resolves.toBe("platform:1");
  });
});

describe("following the desktop's session reports", () => {
  async function holderWith(load: SessionBackend["load"]) {
    const holder = new SessionHolder(backend({ load }));
    const onSignedOut = vi.fn();
    const session = holder.factory().create({ transport: null, clock: { now: () => 0 }, timers: globalThis, onSignedOut } as never);
    await session.load();
    return { holder, session, onSignedOut };
  }

  it("changes nothing for the same user and device, adopts another device", async () => {
    const { holder, session } = await holderWith(async () => alice);
    expect(holder.follow({ state: "signed_in", user_id: "user-a", device_id: "device-a" }, 0)).toBe(false);
    await expect(session.accessToken()).resolves.toBe("platform:0");
    // Ids are compared without regard to case: the same identity written in capitals is no change either.
    expect(holder.follow({ state: "signed_in", user_id: "USER-A", device_id: "Device-A" }, 0)).toBe(false);
    expect(holder.follow({ state: "signed_in", user_id: "user-a", device_id: "device-b" }, 0)).toBe(true);
    expect(session.identity).toEqual({ userId: "user-a", deviceId: "device-b" });
  });

  it.each([
    { reason: "refresh_rejected", expected: "refresh_rejected" },
    { reason: "keychain_unavailable", expected: "no_session" },
    { reason: null, expected: "no_session" },
  ])("ends the session on a sign-out with reason $reason", async ({ reason, expected }) => {
    const { holder, session, onSignedOut } = await holderWith(async () => alice);
    holder.follow({ state: "signed_out", reason: reason as never }, 0);
    expect(session.state).toBe("signed_out");
    expect(onSignedOut).toHaveBeenCalledWith(expected);
  });

  it("ignores a sign-out when already signed out, and reports before any session exists", async () => {
    const { holder, onSignedOut } = await holderWith(async () => null);
    holder.follow({ state: "signed_out", reason: "signed_out" }, 0);
    expect(onSignedOut).not.toHaveBeenCalled();
    expect(new SessionHolder().follow({ state: "signed_in", user_id: "u", device_id: "d" }, 0)).toBe(false);
  });
});
