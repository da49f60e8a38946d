// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { at, block, v7 } from "../../testing/fixtures/records.ts";
import { until } from "../../testing/until.ts";
import { TrayFirstLook } from "./first-look.tsx";
import { TrayScreen } from "./index.tsx";

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  unmountWithCore();
  vi.useRealTimers();
});

/** A desktop whose calls are recorded; the ones that answer fail, which the popup must take without a word. */
function desktop(withCapture: boolean) {
  const calls = {
    openMain: vi.fn(async (_path: string) => Promise.reject(new Error("the window is gone"))),
    openQuickLog: vi.fn(),
    quit: vi.fn(async () => Promise.reject(new Error("already quitting"))),
    captureThis: vi.fn(),
  };
  const platform = {
    windows: { openMain: calls.openMain },
    tray: { openQuickLog: calls.openQuickLog, quit: calls.quit },
    ...(withCapture ? { capture: { captureThis: calls.captureThis } } : {}),
  } as unknown as PlatformAdapter;
  return { platform, calls };
}

function show(platform: PlatformAdapter): HTMLElement {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() => root!.render(<TrayFirstLook platform={platform} />));
  return container;
}

const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent === label) as HTMLButtonElement;
const menu = () => [...document.querySelectorAll(".tray__item")].map((item) => item.textContent);

describe("the tray's first look", () => {
  it.each([
    { capture: true, items: ["Open QUV", "Capture this", "Quit QUV"] },
    { capture: false, items: ["Open QUV", "Quit QUV"] },
  ])("draws the popup's frame with placeholders where the service's answers come, and says nothing it does not know (capture: $capture)", ({ capture, items }) => {
    const shown = show(desktop(capture).platform);
    const popup = shown.querySelector<HTMLElement>('.tray[data-screen="tray"]')!;
    expect([...popup.children].map((part) => part.className)).toEqual(["sr-only", "tray__now", "tray__actions", "small tray__day", "tray__menu"]);
    expect(popup.querySelector<HTMLElement>(".tray__now")!.dataset.tint).toBe("neutral");
    expect(popup.querySelector(".tray__glyph")!.childElementCount).toBe(0);
    expect(popup.querySelectorAll(".tray__now-text p .tray__placeholder, .tray__day .tray__placeholder")).toHaveLength(3);
    expect(menu()).toEqual(items);
    // Every word it shows: no "Nothing running", no total, no meeting capture setting, no key caps it has not read.
    expect(popup.textContent).toBe(`QUVLoading…PauseStopLog${items.join("")}`);
    expect(popup.querySelector('[role="status"]')!.textContent).toBe("Loading…");
  });

  it.each([
    { label: "Log", called: "openQuickLog", args: [] },
    { label: "Open QUV", called: "openMain", args: ["/today"] },
    { label: "Capture this", called: "captureThis", args: [] },
    { label: "Quit QUV", called: "quit", args: [] },
  ] as const)("$label calls the desktop at once", async ({ label, called, args }) => {
    const { platform, calls } = desktop(true);
    show(platform);
    act(() => button(label).click());
    expect(calls[called]).toHaveBeenCalledExactlyOnceWith(...args);
    const others = Object.entries(calls).filter(([name]) => name !== called);
    for (const [, call] of others) expect(call).not.toHaveBeenCalled();
    // A refusal from the desktop is the popup's to take: it leaves nothing unhandled and the popup drawn.
    await act(async () => {});
    expect(menu()).toHaveLength(3);
  });

  it("shows Pause and Stop but lets neither act before what runs is known", () => {
    const { platform, calls } = desktop(true);
    show(platform);
    for (const label of ["Pause", "Stop"]) {
      expect(button(label).disabled).toBe(true);
      act(() => button(label).click());
    }
    for (const call of Object.values(calls)) expect(call).not.toHaveBeenCalled();
  });
});

describe("the tray screen in the first look's place", () => {
  /** What the eye takes in: the parts in their order, the now row and day line as drawn, the buttons and items. */
  const frame = () => {
    const popup = document.querySelector(".tray")!;
    return {
      parts: [...popup.children].filter((part) => !part.matches(".toasts")).map((part) => part.className),
      now: popup.querySelector(".tray__now")!.outerHTML,
      day: popup.querySelector(".tray__day")!.outerHTML,
      actions: [...popup.querySelectorAll(".tray__actions button")].map((entry) => `${entry.className} ${entry.textContent}`),
      // Each item's own words: the capture shortcut's key caps come with the screen.
      menu: [...popup.querySelectorAll(".tray__item")].map((item) => item.firstChild!.textContent),
    };
  };

  it("draws the first look's frame until the day comes, then fills it in place", async () => {
    const { platform } = desktop(true);
    const container = show(platform);
    const first = frame();
    act(() => root!.unmount());
    root = null;
    container.remove();

    vi.useFakeTimers({ toFake: ["Date"], now: Date.parse(at("10:30")) });
    let held: { release(): void }[] = [];
    await mountWithCore(<TrayScreen />, { host: { label: "tray" }, now: () => Date.now() }, ({ service }) => {
      service.account().blocks.set(v7(1), block({ id: v7(1), start_at: at("09:00"), end_at: at("10:30"), title: "Quarterly report" }) as Block);
      held = [service.hold("timeline"), service.hold("meetingSettings")];
    });
    expect(frame()).toEqual(first);

    await act(async () => held.forEach((answers) => answers.release()));
    await until(() => expect(document.querySelector(".tray__title")?.textContent).toBe("Quarterly report"));
    await until(() => expect(document.querySelector(".tray__day")?.textContent).toBe("Today so far 1 h 30 m"));
    await until(() => expect(frame().menu).toContain("Meeting capture: "));
    expect(frame().parts).toEqual(first.parts);
    expect(document.querySelector(".tray__placeholder")).toBeNull();
  });
});

