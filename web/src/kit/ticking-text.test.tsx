// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { act, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { clockedTimers } from "../testing/clocked-timers.ts";
import { mountWithCore, unmountWithCore } from "../testing/mounted.tsx";
import { countRenders } from "../testing/render-count.ts";
import { SecondsText, TickingText } from "./ticking-text.tsx";

describe("TickingText", () => {
  afterEach(cleanup);

  it.each([
    ["0:05", "0:00"],
    ["59:59", "00:00"],
    ["1:23:45", "0:00:00"],
    ["12 m left", "00 m left"],
  ])("shows %s once, sized by the shape %s that no reader sees", (text, shape) => {
    const { container } = render(
      <p>
        <TickingText text={text} />
      </p>,
    );
    expect(screen.getAllByText(text)).toHaveLength(1);
    expect(container.textContent).toBe(text);
    expect(container.querySelector(".ticking")?.getAttribute("data-shape")).toBe(shape);
  });
});

describe("SecondsText", () => {
  let hidden = false;
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
  afterEach(() => {
    unmountWithCore();
    hidden = false;
    vi.useRealTimers();
  });

  // Two seconds before ten minutes have run, on a whole second.
  const start = Date.parse("2026-03-02T09:00:00Z");
  const since = start - 598_000;
  const minutes = (now: number) => {
    const seconds = Math.floor((now - since) / 1_000);
    return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
  };
  let setLabel: (label: string) => void = () => {};
  function Labelled({ floor }: { floor?: number }) {
    const [label, set] = useState("");
    setLabel = set;
    return <SecondsText floor={floor} text={(now) => label + minutes(now)} />;
  }
  const mount = async (floor?: number) => {
    const clock = clockedTimers(start);
    await mountWithCore(<Labelled floor={floor} />, { now: clock.clock.now, platform: { timers: clock.timers, clock: clock.clock } });
    const box = document.querySelector<HTMLElement>(".ticking")!;
    return { clock, box, read: () => [box.textContent, box.dataset.shape] };
  };

  it("writes each second into its text without a render, its box growing with the text's shape", async () => {
    const { clock, box, read } = await mount();
    const text = box.querySelector(".ticking__text")!.firstChild;
    expect(read()).toEqual(["9:58", "0:00"]);
    const tally = countRenders();
    const seen: (string | null | undefined)[][] = [];
    for (let second = 0; second < 3; second++) {
      await clock.advance(1_000);
      seen.push(read());
    }
    tally.stop();
    expect(seen).toEqual([
      ["9:59", "0:00"],
      ["10:00", "00:00"],
      ["10:01", "00:00"],
    ]);
    expect(tally.names).toEqual([]);
    // The same text node all along, as React made it.
    expect(box.querySelector(".ticking__text")!.firstChild).toBe(text);
  });

  it("draws a render's new text at its own instant, and the seconds follow the new text", async () => {
    const { clock, read } = await mount();
    await clock.advance(1_500);
    await act(async () => setLabel("Deck "));
    expect(read()).toEqual(["Deck 9:59", "Deck 0:00"]);
    await clock.advance(500);
    expect(read()).toEqual(["Deck 10:00", "Deck 00:00"]);
  });

  it("never reads earlier than its floor", async () => {
    const { clock, read } = await mount(start + 5_000);
    expect(read()[0]).toBe("10:03");
    await clock.advance(1_000);
    expect(read()[0]).toBe("10:03");
    await clock.advance(5_000);
    expect(read()[0]).toBe("10:04");
  });

  it("runs no timer while the page is hidden and catches up as soon as it shows", async () => {
    const { clock, read } = await mount();
    await act(async () => {
      hidden = true;
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await clock.advance(5_000);
    expect(read()[0]).toBe("9:58");
    await act(async () => {
      hidden = false;
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(read()[0]).toBe("10:03");
  });
});
