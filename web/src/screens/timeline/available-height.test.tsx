// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useAvailableHeight } from "./available-height.ts";

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

describe("the whole day's height", () => {
  it.each([
    ["at the page's top", 0],
    ["when the page is still scrolled from the last screen", 300],
  ])("is the window's height below the body's top in the page, %s", async (_case, scrolled) => {
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(720);
    vi.spyOn(window, "scrollY", "get").mockReturnValue(scrolled);
    // The body lies 112 px down the page, so the window shows it that much higher while the page is scrolled.
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 112 - scrolled, 600, 10));
    let seen: number | null = null;
    function Body() {
      const [ref, height] = useAvailableHeight<HTMLDivElement>();
      seen = height;
      return <div ref={ref} />;
    }
    const container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    await act(async () => root.render(<Body />));
    expect(seen).toBe(608);
    act(() => root.unmount());
  });
});
