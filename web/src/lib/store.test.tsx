// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createStore, useStore, type ReadableStore } from "./store.ts";

interface View {
  recorder: "idle" | "listening";
  level: number;
  highlight: { ids: string[] } | null;
}
const initial: View = { recorder: "idle", level: 0, highlight: null };

describe("a store", () => {
  it("merges a patch shallowly, replaces on request and keeps its initial state", () => {
    const store = createStore<View>(initial);
    store.setState({ level: 0.5 });
    expect(store.getState()).toEqual({ recorder: "idle", level: 0.5, highlight: null });
    store.setState((state) => ({ level: state.level + 0.25 }));
    expect(store.getState().level).toBe(0.75);
    store.setState({ recorder: "listening", level: 0, highlight: { ids: ["a"] } }, true);
    expect(store.getState()).toEqual({ recorder: "listening", level: 0, highlight: { ids: ["a"] } });
    expect(store.getInitialState()).toBe(initial);
  });

  it("tells listeners the new and the previous state until they unsubscribe", () => {
    const store = createStore<View>(initial);
    const listener = vi.fn();
    const stop = store.subscribe(listener);
    store.setState({ level: 1 });
    expect(listener).toHaveBeenCalledWith({ ...initial, level: 1 }, initial);
    stop();
    store.setState({ level: 0 });
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe("the selector hook", () => {
  let container: HTMLDivElement;
  afterEach(() => container?.remove());

  it("renders again only when the selected part changes", () => {
    const store = createStore<View>(initial);
    const renders: string[] = [];
    function Recorder({ source }: { source: ReadableStore<View> }) {
      const recorder = useStore(source, (state) => state.recorder);
      renders.push(recorder);
      return <p>{recorder}</p>;
    }
    container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    act(() => root.render(<Recorder source={store} />));
    act(() => store.setState({ level: 0.3 }));
    expect(renders).toEqual(["idle"]);
    act(() => store.setState({ recorder: "listening" }));
    expect(container.textContent).toBe("listening");
    expect(renders).toEqual(["idle", "listening"]);
    act(() => root.unmount());
  });
});
