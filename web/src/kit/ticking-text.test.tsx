// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { TickingText } from "./ticking-text.tsx";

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
