// @vitest-environment jsdom
import { act, Component, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, expect, it, vi } from "vitest";
import { until } from "../testing/until.ts";
import { onDemand, onFirstOpen } from "./on-demand.tsx";

class Boundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? <p role="alert">failed</p> : this.props.children;
  }
}

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

it("loads a piece when first drawn, and loads it afresh after a load that failed", async () => {
  // React reports the error the boundary caught; what the page shows is what this test checks.
  vi.spyOn(console, "error").mockImplementation(() => {});
  const load = vi.fn(async () => ({ name }: { name: string }) => <p>hello {name}</p>);
  load.mockRejectedValueOnce(new TypeError("Failed to fetch dynamically imported module"));
  const Piece = onDemand(load);
  expect(load).not.toHaveBeenCalled();

  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<Boundary key="first"><Piece name="one" /></Boundary>));
  await until(() => expect(container.textContent).toBe("failed"));

  await act(async () => root!.render(<Boundary key="second"><Piece name="two" /></Boundary>));
  await until(() => expect(container.textContent).toBe("hello two"));
  await act(async () => root!.render(<Boundary key="second"><Piece name="three" /></Boundary>));
  expect(container.textContent).toBe("hello three");
  expect(load).toHaveBeenCalledTimes(2);
});

it("loads an openable piece when it first opens, says so with Try again when that fails, and keeps it drawn once closed", async () => {
  const load = vi.fn(async () => ({ open, label }: { open: boolean; onOpenChange(open: boolean): void; label: string }) => (
    <p>
      {label} {open ? "open" : "closed"}
    </p>
  ));
  load.mockRejectedValueOnce(new TypeError("Failed to fetch dynamically imported module"));
  const Piece = onFirstOpen(load);
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  const closed: boolean[] = [];
  const draw = (open: boolean) => act(async () => root!.render(<Piece open={open} onOpenChange={(next) => closed.push(next)} label="notes" />));

  await draw(false);
  expect(container.textContent).toBe("");
  expect(load).not.toHaveBeenCalled();

  await draw(true);
  await until(() => expect(container.querySelector('[role="alert"]')?.textContent).toContain("Something went wrong"));
  const button = (name: string) => [...container.querySelectorAll("button")].find((found) => found.textContent === name)!;
  await act(async () => button("Close").click());
  expect(closed).toEqual([false]);
  await act(async () => button("Try again").click());
  await until(() => expect(container.textContent).toBe("notes open"));

  await draw(false);
  expect(container.textContent).toBe("notes closed");
  expect(load).toHaveBeenCalledTimes(2);

  // Loaded once, it draws at once wherever it opens next.
  await act(async () => root!.render(<Piece key="fresh" open onOpenChange={() => {}} label="other" />));
  expect(container.textContent).toBe("other open");
});
