// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSlide } from "./slide.ts";

/** Cards laid out one under the other, 100 px each, as jsdom lays out nothing. */
function Cards({ keys, nested = false }: { keys: string[]; nested?: boolean }) {
  const root = useRef<HTMLDivElement>(null);
  useSlide(root);
  return (
    <div ref={root} data-testid="root">
      {keys.map((key) => (
        <section key={key} data-movable={key}>
          {nested && <div data-movable={`${key}-inner`} />}
        </section>
      ))}
    </div>
  );
}

let animated: { key: string; frames: Keyframe[]; duration: number }[] = [];
beforeEach(() => {
  animated = [];
  document.documentElement.style.setProperty("--quv-duration-moderate", "260ms");
  document.documentElement.style.setProperty("--quv-duration-base", "0.2s");
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const section = this.closest("section");
    const index = section ? [...section.parentElement!.children].indexOf(section) : 0;
    const top = this.dataset.testid === "root" ? 0 : index * 100;
    return { top, left: 0, width: 300, height: 100, bottom: top + 100, right: 300, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
  });
  HTMLElement.prototype.animate = function (this: HTMLElement, frames: Keyframe[], options?: number | KeyframeAnimationOptions) {
    animated.push({ key: this.dataset.movable!, frames, duration: (options as KeyframeAnimationOptions).duration as number });
    return {} as Animation;
  };
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  delete (HTMLElement.prototype as Partial<HTMLElement>).animate;
  document.documentElement.removeAttribute("style");
  delete document.documentElement.dataset.motion;
});

describe("sliding cards", () => {
  it("takes the places on the first render, then slides moved cards and brings new ones in", () => {
    const { rerender } = render(<Cards keys={["a", "b"]} />);
    expect(animated).toEqual([]);
    rerender(<Cards keys={["c", "b", "a"]} />);
    expect(animated).toEqual([
      { key: "c", frames: [{ opacity: 0, transform: "translateY(8px)" }, { opacity: 1, transform: "none" }], duration: 200 },
      // b was second and stays second: it does not move.
      { key: "a", frames: [{ transform: "translate(0px, -200px)" }, { transform: "none" }], duration: 260 },
    ]);
  });

  it("moves a card with its section, sliding only the section", () => {
    const { rerender } = render(<Cards keys={["a", "b"]} nested />);
    rerender(<Cards keys={["b", "a"]} nested />);
    expect(animated.map((entry) => entry.key)).toEqual(["b", "a"]);
  });

  it("keeps still when motion is reduced", () => {
    document.documentElement.dataset.motion = "reduce";
    const { rerender } = render(<Cards keys={["a", "b"]} />);
    rerender(<Cards keys={["b", "a", "c"]} />);
    expect(animated).toEqual([]);
  });
});
