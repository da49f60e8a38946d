// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FakeHost } from "../../testing/fake-host.ts";
import type { AppCore } from "./placeholders.tsx";
import { SmallWindowRoot } from "./small-window-root.tsx";

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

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
  FakeHost.uninstall();
  vi.unstubAllGlobals();
});

it("cancels a recording that is under way when the window loses focus", async () => {
  const host = new FakeHost({ label: "quick-log", visible: true }).install();
  const recorder = { active: true, cancel: vi.fn(async () => {}) };
  const core = { adapter: { recorder, desktop: { info: { os: "windows", window: "quick_log" } } } } as unknown as AppCore;
  const container = document.createElement("div");
  document.body.append(container);
  await act(async () => createRoot(container).render(<SmallWindowRoot kind="quick_log" core={core} container={container} />));
  await settle();
  expect(container.querySelector('[data-placeholder="app"]')).not.toBeNull();

  await act(async () => host.emitTo("quick-log", "window://blur"));
  expect(container.querySelector('[data-placeholder="app"]')).toBeNull();
  expect(recorder.cancel).toHaveBeenCalledTimes(1);

  recorder.active = false;
  await act(async () => host.emitTo("quick-log", "quick-log://open"));
  await act(async () => host.emitTo("quick-log", "window://blur"));
  expect(recorder.cancel).toHaveBeenCalledTimes(1);
});
