// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, exampleAnswer } from "../../testing/fake-host.ts";
import { until } from "../../testing/until.ts";
import type { AppInfo } from "../contract/schemas.ts";
import { createDesktopAdapter } from "./adapter.ts";
import { createKeyValueStore } from "./kv.ts";
import { createLiveFeed, watchConnectionState } from "./live.ts";
import { SessionHolder } from "./session.ts";
import { createTrackingAdapter } from "./tracking.ts";
import { closingMs, fitSmallWindow, smallWindowHeight, smallWindowOperations } from "./windows.ts";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
let host: FakeHost;
beforeEach(() => {
  host = new FakeHost({ label: "tray", stores: { "ui-prefs.json": { theme: "dark", count: 3 } } }).install();
});
afterEach(() => FakeHost.uninstall());

describe("small windows", () => {
  it.each([
    [90, 120],
    [119.2, 120],
    [300.1, 301],
    [640, 640],
    [1000, 640],
  ])("content %s px tall gives a window %s px tall", (content, height) => {
    expect(smallWindowHeight(content)).toBe(height);
  });

  it.each([
    { kind: "quick_log", os: "windows", width: 608, then: [] },
    { kind: "tray", os: "windows", width: 388, then: [{ cmd: "plugin:positioner|move_window_constrained", args: { position: 13 } }] },
    { kind: "tray", os: "macos", width: 388, then: [{ cmd: "plugin:positioner|move_window_constrained", args: { position: 14 } }] },
    { kind: "capture", os: "windows", width: 388, then: [{ cmd: "capture_place", args: {} }] },
  ] as const)("fits the $kind window on $os and re-anchors it", async ({ kind, os, width, then }) => {
    await fitSmallWindow(kind, 200, os);
    expect(host.calls).toEqual([{ cmd: "plugin:window|set_size", args: { value: { width, height: 200 } } }, ...then]);
  });
});

describe("the key-value store", () => {
  it("reads texts only, and saves after every change", async () => {
    const store = createKeyValueStore();
    await expect(store.get("theme")).resolves.toBe("dark");
    await expect(store.get("count")).resolves.toBeNull();
    await expect(store.get("missing")).resolves.toBeNull();
    await store.set("theme", "light");
    await store.delete("count");
    expect(host.calls.map((call) => call.cmd).filter((cmd) => cmd.startsWith("plugin:store"))).toEqual([
      "plugin:store|load",
      "plugin:store|get",
      "plugin:store|get",
      "plugin:store|get",
      "plugin:store|set",
      "plugin:store|save",
      "plugin:store|delete",
      "plugin:store|save",
    ]);
    expect(host.stores.get("ui-prefs.json")).toEqual(new Map([["theme", "light"]]));
  });

  it("reports changes of its own file only, and stops when unsubscribed", async () => {
    const store = createKeyValueStore();
    const changed = vi.fn();
    const stop = store.changes(changed);
    await flush();
    await store.set("theme", "light");
    host.emit("store://change", { rid: 99, path: "other.json", key: "x", value: 1, exists: true });
    expect(changed.mock.calls).toEqual([["theme"]]);
    stop();
    await store.set("theme", "dark");
    expect(changed).toHaveBeenCalledTimes(1);
  });
});

describe("the live feed", () => {
  it("says hello at once and on every resync, forwards messages that fit, and stops on unsubscribe", async () => {
    const received: unknown[] = [];
    const stop = createLiveFeed(() => 0).subscribe((message) => received.push(message));
    const hello = { type: "hello", server_time: "1970-01-01T00:00:00.000Z" };
    await flush();
    expect(received).toEqual([hello]);
    host.emit("live://message", { type: "account_changed", what: "settings" });
    host.emit("live://message", { type: "account_changed", what: "everything" });
    host.emit("live://message", { type: "party" });
    host.emit("live://state", { state: "live", resync: false });
    host.emit("live://state", { state: "live", resync: true });
    host.emit("live://message", { type: "people_changed" });
    // The messages wait for their check to load; the resync's hello keeps its place among them.
    await until(() => expect(received).toEqual([hello, { type: "account_changed", what: "settings" }, hello, { type: "people_changed" }]));
    stop();
    host.emit("live://state", { state: "live", resync: true });
    host.emit("live://message", { type: "people_changed" });
    await flush();
    expect(received).toHaveLength(4);
  });

  it("drops the messages that came while their check could not load, and says hello before the next one it checks", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { liveMessageSchema } = await import("../../client/live-messages.ts");
    const load = vi.fn(async () => liveMessageSchema);
    load.mockRejectedValueOnce(new TypeError("Failed to fetch dynamically imported module"));
    const received: unknown[] = [];
    createLiveFeed(() => 0, load).subscribe((message) => received.push(message));
    const hello = { type: "hello", server_time: "1970-01-01T00:00:00.000Z" };
    await flush();
    host.emit("live://message", { type: "people_changed" });
    await until(() => expect(warn).toHaveBeenCalledTimes(1));
    expect(received).toEqual([hello]);
    host.emit("live://message", { type: "account_changed", what: "catalog" });
    await until(() => expect(received).toEqual([hello, hello, { type: "account_changed", what: "catalog" }]));
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("reports each change of the connection state once", async () => {
    let now = 10;
    const states: unknown[] = [];
    watchConnectionState((state) => states.push(state), () => now++);
    await flush();
    for (const state of ["connecting", "connecting", "live", "live", "offline"]) host.emit("live://state", { state, resync: false });
    expect(states).toEqual([
      { state: "connecting", since: 10 },
      { state: "live", since: 11 },
      { state: "offline", since: 12 },
    ]);
  });
});

describe("the tracking adapter", () => {
  it("maps the tracker's status and answers null when the tracker is away", async () => {
    const tracking = createTrackingAdapter();
    host.answer("tracker_status", { tracker: { state: "paused", paused_until_ms: 99, extra: 1 }, upload: null });
    await expect(tracking.status()).resolves.toEqual({ paused: true, until_ms: 99 });
    host.fail("tracker_status", "tracker_unavailable");
    await expect(tracking.status()).resolves.toBeNull();
    host.fail("privacy_get", "tracker_unavailable");
    await expect(tracking.privacy()).resolves.toBeNull();
  });

  it("checks privacy lists before sending them", async () => {
    const tracking = createTrackingAdapter();
    await expect(tracking.setPrivacy({ excluded: [1], private: [] } as never)).rejects.toThrow();
    expect(host.callsOf("privacy_set")).toHaveLength(0);
  });
});

describe("the desktop adapter", () => {
  const make = (info: Partial<AppInfo> = {}, extra: Partial<Parameters<typeof createDesktopAdapter>[0]> = {}) =>
    createDesktopAdapter({
      info: { ...(exampleAnswer("app_info") as AppInfo), window: "tray", ...info },
      shortcut: { accelerator: "Alt+Backquote", registered: true },
      sessions: new SessionHolder(),
      tracking: createTrackingAdapter(),
      ...extra,
    });

  it("carries what app_info reported", () => {
    const adapter = make();
    expect(adapter.kind).toBe("desktop");
    expect(adapter.baseUrl).toBe("https://api.quv.example");
    expect(adapter.build).toEqual({ version: "0.1.0" });
    expect(adapter.capabilities).toEqual({ tracking: true, tray: true, hotkey: true });
    expect(adapter.session.factory.credentials).toBe("platform");
    expect(adapter.signIn).toBeUndefined();
    expect(adapter.capture).toBeDefined();
    expect(make({ os: "windows" }).capture).toBeDefined();
    expect(make({ os: "macos" }).capture).toBeUndefined();
  });

  it("offers the browser sign-in only in the main window, and only when the desktop has it", () => {
    const browserSignIn = { start: async () => true };
    expect(make({ window: "main" }, { browserSignIn, navigate: () => {} }).signIn).toBeDefined();
    expect(make({ window: "main", google_sign_in: false }, { browserSignIn, navigate: () => {} }).signIn).toBeUndefined();
  });

  it("swallows the failures that do not matter and hands on those that do", async () => {
    const adapter = make();
    host.fail("countdown_set", "countdown_unavailable");
    host.fail("places_set", "tracker_unavailable");
    await expect(adapter.countdown.set(null)).resolves.toBeUndefined();
    await expect(adapter.wifi.setPlaces([{ id: "p", wifi_names: ["Home"] }], true)).resolves.toBeUndefined();
    host.fail("wifi_status", "wifi_unavailable");
    await expect(adapter.wifi.read()).rejects.toMatchObject({ name: "DesktopError", message: "wifi_unavailable" });
    await expect(adapter.notifier.notify()).resolves.toBe(false);
  });

  it("sends a countdown with exactly the keys the desktop reads, and maps its answers", async () => {
    const adapter = make();
    const countdown = {
      key: "k", block_id: "b", since: 1, target: 2, shows: "left", title: "t", body: "b", late_title: "lt",
      late_body: "lb", done: "d", more: "m", keep_going: "k",
    };
    await adapter.countdown.set({ ...countdown, extra: true } as never);
    expect(host.callsOf("countdown_set")[0]!.args).toEqual({ countdown });
    const answers: unknown[] = [];
    adapter.countdown.onAnswer((answer) => answers.push(answer));
    await flush();
    host.emit("countdown://answer", { key: "k", answer: "more", late: false, shown_at: 5, at: 6 });
    expect(answers).toEqual([{ key: "k", answer: "more", late: false, shownAt: 5, at: 6 }]);
  });

  it("closes a small window under the closing mark for the fast motion, none with reduced motion", async () => {
    const marks: (string | undefined)[] = [];
    host.on("plugin:window|hide", () => {
      marks.push(document.documentElement.dataset.closing);
      return null;
    });
    const waits: number[] = [];
    const operations = smallWindowOperations(async (ms) => {
      waits.push(ms);
    });
    await operations.closeSelf();
    document.documentElement.dataset.motion = "reduce";
    await operations.closeSelf();
    delete document.documentElement.dataset.motion;
    expect(waits).toEqual([closingMs]);
    expect(marks).toEqual(["true", "true"]);
    expect(document.documentElement.dataset.closing).toBeUndefined();
  });

  it("opens the main window at a path from a small window, then closes", async () => {
    document.documentElement.dataset.motion = "reduce";
    const adapter = make();
    await adapter.windows.openMain("/settings");
    delete document.documentElement.dataset.motion;
    expect(host.calls.map(({ cmd, args }) => [cmd, args])).toEqual([
      ["window_show", { window: "main", path: "/settings" }],
      ["plugin:window|hide", {}],
    ]);
  });

  it("navigates the main window's own history", async () => {
    const navigate = vi.fn();
    const adapter = make({ window: "main" }, { navigate });
    await adapter.windows.openMain("/settings");
    expect(navigate).toHaveBeenCalledWith("/settings");
    expect(host.callsOf("window_show")).toHaveLength(0);
  });
});
