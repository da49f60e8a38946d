// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { FakeHost } from "../../testing/fake-host.ts";
import { boot, unmountBooted } from "./boot.tsx";
import { outsideNotice } from "./outside.ts";
import { until } from "../../testing/until.ts";

const settle = () => act(async () => {
  for (let round = 0; round < 5; round += 1) await new Promise((resolve) => setTimeout(resolve, 0));
});

class StubResizeObserver {
  constructor(private readonly callback: () => void) {}
  observe() {}
  disconnect() {}
  trigger() {
    this.callback();
  }
}

beforeEach(() => {
  document.body.innerHTML = '<div id="root"></div>';
  delete document.documentElement.dataset.window;
  delete document.documentElement.dataset.os;
  vi.stubGlobal("ResizeObserver", StubResizeObserver);
});
afterEach(() => {
  act(() => unmountBooted());
  FakeHost.uninstall();
  vi.unstubAllGlobals();
});

async function bootWith(host: FakeHost) {
  host.install();
  await act(async () => boot(document));
  await settle();
  return host;
}

/** The placeholder screen a window shows, by its folder name. */
const screen = (name: string) => document.querySelector<HTMLElement>(`[data-placeholder="${name}"], [data-screen="${name}"]`);
const shows = (name: string) => until(() => expect(screen(name)).not.toBeNull(), 10_000);

// Each window loads its screens on first use: the first loads of a busy run can take a few seconds.
describe("the boot", { timeout: 30_000 }, () => {
  it("refuses a page without a root element", async () => {
    document.body.innerHTML = "";
    await expect(boot(document)).rejects.toThrow("index.html has no #root element");
  });

  it("shows the notice outside the desktop and calls nothing", async () => {
    await boot(document);
    const notice = document.querySelector(".host-outside");
    expect(notice?.querySelector("h1")?.textContent).toBe(outsideNotice.heading);
    expect(notice?.querySelector("p")?.textContent).toBe(outsideNotice.text);
    expect(document.documentElement.dataset.window).toBeUndefined();
  });

  it("stops with the error and an empty page when app_info fails", async () => {
    const host = new FakeHost().fail("app_info", "Command app_info not found").install();
    await expect(boot(document)).rejects.toMatchObject({ name: "DesktopError" });
    expect(document.getElementById("root")?.childElementCount).toBe(0);
    expect(host.calls.map((call) => call.cmd)).toEqual(["app_info"]);
  });

  it("builds the main window at /today and follows navigation and sign-in reports", async () => {
    const host = await bootWith(new FakeHost({ label: "main" }));
    expect(document.documentElement.dataset.window).toBe("main");
    expect(document.documentElement.dataset.os).toBe("linux");
    await shows("today");
    expect(host.callsOf("plugin:window|set_theme").length).toBeGreaterThan(0);
    expect(document.querySelector(".host-status")).toBeNull();

    await act(async () => host.emitTo("main", "navigate", { path: "/settings/devices" }));
    await shows("settings");

    // the same identity changes nothing; another device is adopted and the window goes home
    await act(async () => host.emit("session://changed", exampleSignedIn));
    await settle();
    expect(screen("settings")).not.toBeNull();
    await act(async () => host.emit("session://changed", { ...exampleSignedIn, device_id: "another-device" }));
    await shows("today");
  });

  it("shows a refused browser sign-in in the main window", async () => {
    const host = await bootWith(new FakeHost({ label: "main" }));
    const overlay = () => document.querySelector<HTMLElement>(".host-browser");
    expect(overlay()).toBeNull();
    // a refusal with no sign-in under way shows nothing
    await act(async () => host.emitTo("main", "sign-in://refused", { kind: "http", message: "Expired.", status: 401, code: "invalid_token" }));
    expect(overlay()).toBeNull();
    host.answer("session_status", { state: "signed_out", reason: "signed_out" });
    await act(async () => host.emit("session://changed", { state: "signed_out", reason: "signed_out" }));
    await until(() => expect(document.body.textContent).toContain("Continue with Google"), 5_000);
    await act(async () => [...document.querySelectorAll("button")].find((button) => button.textContent === "Continue with Google")!.click());
    await until(() => expect(overlay()?.textContent).toContain("Finish in your browser"));
    await act(async () => host.emitTo("main", "sign-in://refused", { kind: "http", message: "Expired.", status: 401, code: "invalid_token" }));
    expect(overlay()?.textContent).toContain("That sign-in didn't go through");
  });

  it.each([
    { label: "quick-log", width: 608, anchor: [] as string[] },
    { label: "tray", width: 388, anchor: ["plugin:positioner|move_window_constrained"] },
  ])("mounts the $label window when visible, fits it, and unmounts it on blur", async ({ label, width, anchor }) => {
    const host = await bootWith(new FakeHost({ label, visible: true }));
    await shows(label);
    expect(host.size).toEqual({ width, height: 120 });
    const sizing = host.calls.map((call) => call.cmd).filter((cmd) => cmd === "plugin:window|set_size" || cmd.startsWith("plugin:positioner"));
    expect(sizing).toEqual(["plugin:window|set_size", ...anchor]);

    await act(async () => host.emitTo(label, "window://blur"));
    expect(screen(label)).toBeNull();
    await act(async () => host.emitTo(label, "navigate", { path: "/tray" }));
    await shows(label);
  });

  it("keeps a hidden small window empty until it is opened, and remounts it on every opening", async () => {
    const host = await bootWith(new FakeHost({ label: "quick-log", visible: false }));
    expect(screen("quick-log")).toBeNull();
    await act(async () => host.emitTo("quick-log", "quick-log://open"));
    await shows("quick-log");
    const first = screen("quick-log");
    await act(async () => host.emitTo("quick-log", "quick-log://open"));
    await until(() => expect(screen("quick-log")).not.toBe(first));
    await shows("quick-log");
  });

  it("mounts the capture window at once, places it, and keeps it on blur", async () => {
    const host = await bootWith(new FakeHost({ label: "capture", visible: false }));
    await shows("capture");
    expect(host.callsOf("capture_place").length).toBeGreaterThan(0);
    await act(async () => host.emitTo("capture", "window://blur"));
    expect(screen("capture")).not.toBeNull();
  });

  it.each([
    { label: "main", visible: true },
    { label: "quick-log", visible: true },
  ])("leaves no timer behind once the $label window is unmounted", async ({ label, visible }) => {
    // The sky look repaints the page every half minute and the core keeps its own clocks: closing stops all of them.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    onTestFinished(() => void vi.useRealTimers());
    await bootWith(new FakeHost({ label, visible }));
    await shows(label === "main" ? "today" : label);
    expect(vi.getTimerCount()).toBeGreaterThan(0);
    act(() => unmountBooted());
    expect(vi.getTimerCount()).toBe(0);
    expect(document.getElementById("root")?.childElementCount).toBe(0);
  });

  it("mounts the meeting companion in the meeting window", async () => {
    // The companion ticks for as long as it is mounted, which is past this file's document: its timer stays fake.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    onTestFinished(() => void vi.useRealTimers());
    const host = await bootWith(new FakeHost({ label: "meeting" }));
    expect(document.documentElement.dataset.window).toBe("meeting");
    // Without the app core, the window still paints with the look of the saved preferences.
    expect(document.documentElement.dataset.look).toBeTruthy();
    // The desktop's example state is a Teams call with captions on: the dot shows, and the window is fitted to it.
    await until(() => expect(document.querySelector('[aria-label="QUV meeting capture, capturing, 0 lines. Options"]')).not.toBeNull());
    expect(host.callsOf("meeting_window_fit").at(-1)?.args).toMatchObject({ fit: { visible: true } });
    expect(screen("today")).toBeNull();
  });
});

const exampleSignedIn = { state: "signed_in", user_id: "0190f3a4-5b6c-7d8e-9f01-23456789abcd", device_id: "0190f3a4-5b6c-7d8e-af01-23456789abce" };
