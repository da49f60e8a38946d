// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, expect, it, onTestFinished, vi } from "vitest";
import { FakeHost } from "../../testing/fake-host.ts";
import { createAppCore, type AppCore } from "../../core/app-core.ts";
import { createDesktopAdapter } from "../adapter/adapter.ts";
import { SessionHolder } from "../adapter/session.ts";
import { createTrackingAdapter } from "../adapter/tracking.ts";
import type { PlatformAdapter } from "../adapter/types.ts";
import type { AppInfo } from "../contract/schemas.ts";
import { exampleAnswer } from "../../testing/fake-host.ts";
import { registerBuildScreens } from "./screens.ts";
import { registerScreens } from "../../shell/screens.ts";
import { SmallWindowRoot, type FirstLookProps, type WindowLive } from "./small-window-root.tsx";
import { SmallWindowApp } from "./small-window-app.tsx";
import { codeOnDemand } from "../../lib/code-on-demand.ts";
import { CaptureRoot } from "./capture-root.tsx";
import { until } from "../../testing/until.ts";
import { forgetMicrophone } from "../../screens/quick-log/microphone.ts";

registerBuildScreens();

/** A window's core that has loaded already, as on every opening after the first. */
const loadedLive = (core: AppCore<PlatformAdapter>) => {
  const live: WindowLive = { core: core as AppCore, App: SmallWindowApp };
  return { loaded: () => live, load: async () => live };
};

function screenRoot(kind: "quick_log" | "tray", core: AppCore<PlatformAdapter>, container: HTMLElement) {
  return <SmallWindowRoot kind={kind} platform={core.platform} live={loadedLive(core)} FirstLook={null} container={container} />;
}

/** The window's root as the boot mounts it: the capture window's own, the others' shared one. */
function rootOf(kind: "quick_log" | "tray" | "capture", core: AppCore<PlatformAdapter>, container: HTMLElement) {
  return kind === "capture" ? (
    <CaptureRoot api={core.api} platform={core.platform} prefs={core.prefs} container={container} />
  ) : (
    screenRoot(kind, core, container)
  );
}

/** Cores the tests made: disposed after each test, so none of their timers or requests outlives the file. */
let cores: AppCore<PlatformAdapter>[] = [];

/** A core of a small window over the fake host, as the boot makes it. */
function smallCore(window: string): AppCore<PlatformAdapter> {
  const info = { ...(exampleAnswer("app_info") as AppInfo), window } as AppInfo;
  const core = createAppCore(createDesktopAdapter({ info, shortcut: null, sessions: new SessionHolder(), tracking: createTrackingAdapter() }), { page: null });
  cores.push(core);
  return core;
}

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

/** The observers the root made, so a test can report a new size of the content. */
let observers: (() => void)[] = [];

/** Roots the tests mounted: unmounted after each test, so no render of theirs runs once the file's document is gone. */
let roots: Root[] = [];
function mount(container: HTMLElement): Root {
  const root = createRoot(container);
  roots.push(root);
  return root;
}

beforeEach(() => {
  observers = [];
  vi.stubGlobal(
    "ResizeObserver",
    class {
      constructor(callback: () => void) {
        observers.push(callback);
      }
      observe() {}
      disconnect() {}
    },
  );
});
afterEach(async () => {
  await act(async () => roots.forEach((root) => root.unmount()));
  roots = [];
  cores.forEach((core) => core.dispose());
  cores = [];
  FakeHost.uninstall();
  vi.unstubAllGlobals();
  forgetMicrophone();
});

it("cancels a recording that is under way when the window loses focus", async () => {
  const host = new FakeHost({ label: "quick-log", visible: true }).install();
  const core = smallCore("quick_log");
  // The recording under way is the one the view says; the screen itself finds no microphone and starts none.
  const recorder = { permission: vi.fn(async () => "unavailable"), cancel: vi.fn(async () => {}) };
  Object.defineProperty(core.platform, "recorder", { value: recorder });
  core.view.set({ recorder: "listening" });
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => mount(container).render(screenRoot("quick_log", core, container)));
  await until(() => expect(container.querySelector('[data-screen="quick-log"]')).not.toBeNull(), 10_000);

  await act(async () => host.emitTo("quick-log", "window://blur"));
  expect(container.querySelector('[data-screen="quick-log"]')).toBeNull();
  await until(() => expect(recorder.cancel).toHaveBeenCalledTimes(1));
  await until(() => expect(core.view.getState().recorder).toBe("idle"));

  await act(async () => host.emitTo("quick-log", "quick-log://open"));
  await act(async () => host.emitTo("quick-log", "window://blur"));
  expect(recorder.cancel).toHaveBeenCalledTimes(1);
});

it.each([
  { kind: "quick_log", label: "quick-log", width: 608, anchor: [] as string[] },
  { kind: "tray", label: "tray", width: 388, anchor: ["plugin:positioner|move_window_constrained"] },
  { kind: "capture", label: "capture", width: 388, anchor: ["capture_place"] },
] as const)("fits the $label window to its content only when the clamped height changes", async ({ kind, label, width, anchor }) => {
  const host = new FakeHost({ label, visible: true }).install();
  const core = smallCore(kind);
  const container = document.createElement("div");
  document.body.append(container);
  let contentHeight = 90;
  container.getBoundingClientRect = () => ({ height: contentHeight }) as DOMRect;
  await act(async () => mount(container).render(rootOf(kind, core, container)));
  // The screen loads on first use; waiting for it inside act keeps its arrival from rendering outside of it.
  await until(() => expect(container.querySelector("[data-screen]")).not.toBeNull(), 10_000);
  await settle();

  const steps: { height: number; size: { width: number; height: number } | null }[] = [];
  for (const height of [100, 1000, 1200, 300.2]) {
    host.calls.length = 0;
    contentHeight = height;
    await act(async () => observers.at(-1)!());
    await settle();
    const sized = host.callsOf("plugin:window|set_size").map((call) => (call.args as { value: { width: number; height: number } }).value);
    steps.push({ height, size: sized.length === 0 ? null : sized[0]! });
    // The screens' own calls (the service, the recorder) may come at any time; only the window's calls are ordered.
    const order = host.calls.map((call) => call.cmd).filter((cmd) => cmd === "plugin:window|set_size" || (anchor as readonly string[]).includes(cmd));
    expect(order).toEqual(sized.length === 0 ? [] : ["plugin:window|set_size", ...anchor]);
  }
  expect(steps).toEqual([
    { height: 100, size: null },
    { height: 1000, size: { width, height: 640 } },
    { height: 1200, size: null },
    { height: 300.2, size: { width, height: 301 } },
  ]);
});

it.each([
  { kind: "tray", label: "tray", screen: "tray" },
  { kind: "capture", label: "capture", screen: "capture" },
] as const)("shows the sign-in once the session of the $label window ends", async ({ kind, label, screen }) => {
  new FakeHost({ label, visible: true }).install();
  const core = smallCore(kind);
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => mount(container).render(rootOf(kind, core, container)));
  await until(() => expect(container.querySelector(`[data-screen="${screen}"]`)).not.toBeNull(), 10_000);

  await act(async () => core.api.session.end("signed_out"));
  await until(() => expect(container.textContent).toContain("Send code"), 10_000);
  expect(container.querySelector(`[data-screen="${screen}"]`)).toBeNull();
});

it("says a screen failed to load, with Try again that loads it afresh", async () => {
  const host = new FakeHost({ label: "quick-log", visible: true }).install();
  let failing = true;
  registerScreens({
    "quick-log": async () => {
      if (failing) throw new TypeError("Failed to fetch dynamically imported module");
      return import("../../screens/quick-log/index.tsx");
    },
  });
  onTestFinished(registerBuildScreens);
  // React reports the error it caught; the failure shown in the window is what this test checks.
  vi.spyOn(console, "error").mockImplementation(() => {});
  const core = smallCore("quick_log");
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => mount(container).render(screenRoot("quick_log", core, container)));
  const retry = () => [...container.querySelectorAll("button")].find((button) => button.textContent === "Try again");
  await until(() => expect(retry()).toBeDefined(), 10_000);
  expect(container.querySelector('[role="alert"]')?.textContent).toContain("Something went wrong.");

  failing = false;
  await act(async () => retry()!.click());
  await until(() => expect(container.querySelector('[data-screen="quick-log"]')).not.toBeNull(), 10_000);
  expect(retry()).toBeUndefined();
  // the next opening of the window mounts the screen fresh, without another load failing
  await act(async () => host.emitTo("quick-log", "quick-log://open"));
  await until(() => expect(container.querySelector('[data-screen="quick-log"]')).not.toBeNull(), 10_000);
});

it("draws the screen's first look until the core and the screen are there, and says when the core cannot load", async () => {
  const host = new FakeHost({ label: "tray", visible: true }).install();
  const core = smallCore("tray");
  let arrive: (() => void) | null = null;
  let failing = true;
  const live = codeOnDemand<WindowLive>(async () => {
    if (failing) throw new TypeError("Failed to fetch dynamically imported module");
    await new Promise<void>((resolve) => (arrive = resolve));
    return { core: core as AppCore, App: SmallWindowApp };
  });
  const FirstLook = ({ platform }: FirstLookProps) => <p data-first-look={platform.desktop.info.os}>QUV</p>;
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () =>
    mount(container).render(<SmallWindowRoot kind="tray" platform={core.platform} live={live} FirstLook={FirstLook} container={container} />),
  );
  const retry = () => [...container.querySelectorAll("button")].find((button) => button.textContent === "Try again");
  await until(() => expect(retry()).toBeDefined());
  expect(container.querySelector("[data-first-look]")).toBeNull();

  failing = false;
  await act(async () => retry()!.click());
  await until(() => expect(container.querySelector("[data-first-look]")).not.toBeNull());
  expect(retry()).toBeUndefined();
  expect(container.querySelector("[data-screen]")).toBeNull();

  await act(async () => arrive!());
  await until(() => expect(container.querySelector('[data-screen="tray"]')).not.toBeNull(), 10_000);
  expect(container.querySelector("[data-first-look]")).toBeNull();
  // a later opening has the core at once
  await act(async () => host.emitTo("tray", "window://blur"));
  await act(async () => host.emitTo("tray", "navigate", { path: "/tray" }));
  await until(() => expect(container.querySelector('[data-screen="tray"]')).not.toBeNull(), 10_000);
  expect(container.querySelector("[data-first-look]")).toBeNull();
});
