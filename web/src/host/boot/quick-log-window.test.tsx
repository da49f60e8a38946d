// @vitest-environment jsdom
// The quick-log window's first opening as its root draws it: the box's first look while the core and then the
// screen load, and the screen in its place, going on from what the user did meanwhile.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { codeOnDemand } from "../../lib/code-on-demand.ts";
import { registerScreens, type ScreenModule } from "../../shell/screens.ts";
import { forgetEarly } from "../../screens/quick-log/early-input.ts";
import { forgetMicrophone } from "../../screens/quick-log/microphone.ts";
import { QuickLogFirstLook } from "../../screens/quick-log/first-look.tsx";
import { QuickLogScreen } from "../../screens/quick-log/index.tsx";
import { createLogsService } from "../../services/logs/logs-service.ts";
import { answerLogWithItsId, createCoreStack, type CoreStack, type CoreStackOptions } from "../../testing/core-stack.ts";
import { gate } from "../../testing/gate.ts";
import { typeInto } from "../../testing/mounted.tsx";
import { until } from "../../testing/until.ts";
import { SmallWindowApp } from "./small-window-app.tsx";
import { SmallWindowRoot, type WindowLive } from "./small-window-root.tsx";

let root: Root | null = null;
let stack: CoreStack | null = null;
/** Lets a screen's module that the test held arrive once its window is gone, so no load outlives the file. */
let release = () => {};
beforeEach(() => {
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  release();
  stack?.dispose();
  stack = null;
  document.body.innerHTML = "";
  forgetEarly();
  vi.unstubAllGlobals();
  forgetMicrophone();
});

interface Opening extends CoreStack {
  coreArrives(): Promise<void>;
  screenArrives(): Promise<void>;
}

/** The window opened for the first time: its core and its screen come when the test lets them. */
async function openFirstTime(options: CoreStackOptions): Promise<Opening> {
  const made = createCoreStack({ logs: createLogsService, host: { label: "quick-log", visible: true }, ...options });
  stack = made;
  made.service.on("createTypedLog", answerLogWithItsId({ input: "typed", transcript: null }));
  const core = gate<WindowLive>();
  const screen = gate<ScreenModule>();
  registerScreens({ "quick-log": screen.loads });
  release = () => screen.arrive({ QuickLogScreen });
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  const live = codeOnDemand(core.loads);
  await act(async () =>
    root!.render(<SmallWindowRoot kind="quick_log" platform={made.adapter} live={live} FirstLook={QuickLogFirstLook} container={container} />),
  );
  await until(() => expect(firstLook()).not.toBeNull());
  return {
    ...made,
    coreArrives: () => act(async () => core.arrive({ core: made.core, App: SmallWindowApp })),
    screenArrives: () => act(async () => screen.arrive({ QuickLogScreen })),
  };
}

const firstLook = () => document.querySelector('[data-first-look="true"]');
const screenShown = () => expect(document.querySelector('[data-screen="quick-log"]:not([data-first-look])')).not.toBeNull();
const field = () => document.querySelector<HTMLInputElement>('input[aria-label="Type a log"]');
const status = () => document.querySelector('[role="status"]')?.textContent;
const key = (name: string, target: EventTarget = document.activeElement ?? window) =>
  act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true })));

it.each<{ name: string; options?: CoreStackOptions; before: (opening: Opening) => Promise<void>; after: (opening: Opening) => Promise<void> }>([
  {
    name: "letters typed go on in the screen's field, which keeps the focus, and nothing records",
    before: async (opening) => {
      await key("l");
      await opening.coreArrives();
      expect(document.activeElement).toBe(field());
      await typeInto(field()!, "lu");
    },
    after: async ({ host }) => {
      expect(field()!.value).toBe("lu");
      expect(document.activeElement).toBe(field());
      await key("n", document.body);
      expect(field()!.value).toBe("lun");
      expect(host.callsOf("voice_start")).toHaveLength(0);
    },
  },
  {
    name: "Enter on typed text sends it once, when the screen is there",
    before: async (opening) => {
      await key("t");
      await typeInto(field()!, "tea");
      await opening.coreArrives();
      await key("Enter");
      await key("x");
      expect(field()!.value).toBe("tea");
    },
    after: async ({ service }) => {
      await until(() => expect(status()).toBe("Logged"));
      expect(service.requestsOf("createTypedLog").map((request) => (request.body as { text: string }).text)).toEqual(["tea"]);
    },
  },
  {
    name: "without a recorder, typed text goes on in the field",
    options: { platform: { recorder: undefined } },
    before: async (opening) => {
      await key("a", window);
      await opening.coreArrives();
      expect(field()!.value).toBe("a");
    },
    after: async () => expect(field()!.value).toBe("a"),
  },
  {
    name: "Tab to type and back to talk leaves the screen listening",
    before: async (opening) => {
      await key("Tab");
      expect(field()).not.toBeNull();
      await opening.coreArrives();
      await key("Tab");
      expect(field()).toBeNull();
    },
    after: async ({ core }) => await until(() => expect(core.view.getState().recorder).toBe("listening")),
  },
  {
    name: "after Esc the screen starts nothing, though the core came after it",
    before: async (opening) => {
      await key("Escape");
      await until(() => expect(opening.host.callsOf("plugin:window|hide")).toHaveLength(1));
      await opening.coreArrives();
    },
    after: async ({ host, core }) => {
      await until(() => expect(document.querySelector(".quick-log")!.getAttribute("data-leaving")).toBe("true"));
      expect(host.callsOf("voice_start")).toHaveLength(0);
      expect(core.view.getState().recorder).toBe("idle");
    },
  },
  {
    name: "an Esc of an earlier opening is done with once the window opens again",
    before: async ({ host, coreArrives }) => {
      await key("Escape");
      await act(async () => host.emitTo("quick-log", "quick-log://open"));
      await until(() => expect(firstLook()).not.toBeNull());
      await coreArrives();
    },
    after: async ({ core }) => await until(() => expect(core.view.getState().recorder).toBe("listening")),
  },
  {
    name: "what was typed before the window lost the focus is gone at the next opening",
    before: async ({ host, coreArrives }) => {
      await key("z");
      await act(async () => host.emitTo("quick-log", "window://blur"));
      await act(async () => host.emitTo("quick-log", "quick-log://open"));
      await until(() => expect(firstLook()).not.toBeNull());
      await coreArrives();
    },
    after: async ({ core }) => {
      await until(() => expect(core.view.getState().recorder).toBe("listening"));
      expect(field()).toBeNull();
    },
  },
])("$name", async ({ options = {}, before, after }) => {
  const opening = await openFirstTime(options);
  await before(opening);
  expect(firstLook()).not.toBeNull();
  await opening.screenArrives();
  await until(screenShown);
  await after(opening);
});
