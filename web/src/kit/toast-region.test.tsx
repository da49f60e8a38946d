// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createToastStore, type ToastStore } from "../core/toasts.ts";
import { systemTimers } from "../core/timers.ts";
import { until } from "../testing/until.ts";
import { ToastList } from "./toast-list.tsx";
import { LEAVING_MS, ToastRegion } from "./toast-region.tsx";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const leavingCopies = () => document.querySelectorAll(".toast--leaving").length;
const shownTexts = () => [...document.querySelectorAll(".toast:not(.toast--leaving) .toast__text")].map((node) => node.textContent);

type Step = ["push", string] | ["dismiss", string] | ["wait", number];

function run(store: ToastStore, steps: Step[]) {
  const ids = new Map<string, string>();
  for (const step of steps) {
    act(() => {
      if (step[0] === "push") ids.set(step[1], store.push({ tone: "info", text: step[1], durationMs: null }));
      else if (step[0] === "dismiss") store.dismiss(ids.get(step[1]) ?? step[1]);
      else vi.advanceTimersByTime(step[1]);
    });
  }
}

describe("the toast region", () => {
  it("is there before any toast, so the first is announced, and draws it once the toasts' code has come", async () => {
    const store = createToastStore(systemTimers);
    render(<ToastRegion toasts={store} />);
    const region = document.querySelector("section.toasts");
    expect(region?.getAttribute("aria-live")).toBe("polite");
    expect(region?.childElementCount).toBe(0);
    run(store, [["push", "Saved"]]);
    await until(() => expect(shownTexts()).toEqual(["Saved"]));
    expect(document.querySelector("section.toasts")).toBe(region);
  });
});

describe("the toasts", () => {
  it.each<[string, Step[]]>([
    ["a dismissal, then a push 100 ms later", [["push", "a"], ["dismiss", "a"], ["wait", 100], ["push", "b"]]],
    ["two dismissals within one exit", [["push", "a"], ["push", "b"], ["dismiss", "a"], ["wait", 60], ["dismiss", "b"]]],
    ["a quick undo: the undo toast goes, Undone. comes and goes", [["push", "Deleted"], ["dismiss", "Deleted"], ["push", "Undone."], ["wait", 30], ["dismiss", "Undone."]]],
    ["a fourth push drops the oldest while another leaves", [["push", "a"], ["push", "b"], ["push", "c"], ["dismiss", "b"], ["wait", 10], ["push", "d"], ["push", "e"]]],
  ])("keeps no leaving copy past its exit after %s", (_, steps) => {
    const store = createToastStore(systemTimers);
    render(<ToastList toasts={store} />);
    run(store, steps);
    expect(leavingCopies()).toBeGreaterThan(0);
    act(() => vi.advanceTimersByTime(LEAVING_MS));
    expect(leavingCopies()).toBe(0);
  });

  it("ends every exit on time through any run of pushes and dismissals", () => {
    const store = createToastStore(systemTimers);
    render(<ToastList toasts={store} />);
    // A fixed pseudo-random walk, so a failure repeats.
    let seed = 7;
    const next = (n: number) => ((seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648), seed % n);
    const steps: Step[] = [];
    for (let i = 0; i < 200; i += 1) {
      const choice = next(3);
      const name = `t${next(5)}`;
      steps.push(choice === 0 ? ["push", name] : choice === 1 ? ["dismiss", name] : ["wait", next(LEAVING_MS)]);
    }
    run(store, steps);
    act(() => vi.advanceTimersByTime(LEAVING_MS));
    expect(leavingCopies()).toBe(0);
    expect(shownTexts()).toEqual(store.getState().toasts.map((toast) => toast.text));
  });

  it("draws no leaving copy when motion is reduced", () => {
    vi.stubGlobal("matchMedia", (query: string) => ({
      matches: query.includes("reduce"),
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
    const store = createToastStore(systemTimers);
    render(<ToastList toasts={store} />);
    run(store, [["push", "a"], ["dismiss", "a"]]);
    expect(leavingCopies()).toBe(0);
    vi.unstubAllGlobals();
  });

  describe("held by the pointer", () => {
    // An undo toast as a log's "Started: …" is: five seconds, then it goes by itself.
    const pushStarted = (store: ToastStore) => {
      let id = "";
      act(() => void (id = store.push({ tone: "success", text: "Started: Deck", durationMs: 5_000, actions: [{ label: "Undo", onSelect: () => {} }] })));
      return id;
    };
    const setVisibility = (state: "hidden" | "visible") => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
      act(() => void document.dispatchEvent(new Event("visibilitychange")));
    };
    afterEach(() => void Reflect.deleteProperty(document, "visibilityState"));

    it.each<[string, (view: { unmount(): void }) => void]>([
      ["the list is gone with the window's screen", (view) => view.unmount()],
      ["the page is hidden", () => setVisibility("hidden")],
    ])("waits while the pointer rests on it, and goes on its time once %s", (_case, letGo) => {
      const store = createToastStore(systemTimers);
      const view = render(<ToastList toasts={store} />);
      pushStarted(store);
      const toast = document.querySelector<HTMLElement>(".toast:not(.toast--leaving)")!;
      act(() => void toast.dispatchEvent(new PointerEvent("pointerover", { bubbles: true })));
      act(() => void toast.dispatchEvent(new PointerEvent("pointerenter")));
      act(() => vi.advanceTimersByTime(60_000));
      expect(store.getState().toasts.map((entry) => entry.text)).toEqual(["Started: Deck"]);
      letGo(view);
      act(() => vi.advanceTimersByTime(4_999));
      expect(store.getState().toasts).toHaveLength(1);
      act(() => vi.advanceTimersByTime(1));
      expect(store.getState().toasts).toEqual([]);
    });

    it("a list that goes while nothing held its toast leaves the toast's time as it was", () => {
      const store = createToastStore(systemTimers);
      const view = render(<ToastList toasts={store} />);
      pushStarted(store);
      act(() => vi.advanceTimersByTime(4_000));
      view.unmount();
      act(() => vi.advanceTimersByTime(1_000));
      expect(store.getState().toasts).toEqual([]);
    });
  });
});
