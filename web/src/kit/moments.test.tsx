// @vitest-environment jsdom
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Moment } from "../client/schemas/timeline.ts";
import { marginMarks } from "../services/moments/marks.ts";
import { mountWithCore, unmountWithCore } from "../testing/mounted.tsx";
import { at, moment, v7 } from "../testing/fixtures/records.ts";
import { MomentMargin, MomentSheet } from "./moments.tsx";
import { SheetFooter } from "./sheet.tsx";
import { until } from "../testing/until.ts";

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  unmountWithCore();
});

/** Renders a piece that needs no core. */
async function render(content: ReactNode) {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(content));
}

const button = (label: string) =>
  [...document.querySelectorAll("button")].find((entry) => entry.textContent?.startsWith(label) || entry.getAttribute("aria-label") === label) as HTMLButtonElement;
const click = (label: string) => act(async () => button(label).click());

describe("the sheet footer's more menu", () => {
  it("an item that asks first does nothing until confirmed, and cancelling returns to it", async () => {
    const onPress = vi.fn();
    const confirm = { question: "Delete this plan?", detail: "It goes from every day.", confirmLabel: "Delete", cancelLabel: "Keep it" };
    await render(<SheetFooter more={[{ label: "Delete", danger: true, onPress, confirm }, { label: "Copy", onPress: vi.fn() }]} />);
    await click("More");
    const items = [...document.querySelectorAll("[role=menuitem]")].map((item) => item.textContent);
    expect(items).toEqual(["Copy", "Delete"]);
    await click("Delete");
    expect(onPress).not.toHaveBeenCalled();
    expect(document.body.textContent).toContain("Delete this plan?");
    await click("Keep it");
    expect(onPress).not.toHaveBeenCalled();
    expect(document.activeElement?.textContent).toBe("Delete");
    await click("Delete");
    await click("Delete");
    expect(onPress).toHaveBeenCalledTimes(1);
  });
});

describe("the moment margin", () => {
  const moments = [
    moment({ id: v7(1), kind: "note", at: at("09:00") }),
    moment({ id: v7(2), kind: "idea", at: at("09:01") }),
    moment({ id: v7(3), kind: "decision", at: at("20:00") }),
  ] as Moment[];

  it("shows the marks in range as buttons, the open one pressed", async () => {
    const onOpen = vi.fn();
    const marks = marginMarks(moments, undefined, "UTC");
    await render(<MomentMargin marks={marks} from={Date.parse(at("08:00"))} to={Date.parse(at("12:00"))} laneHeight={240} selectedId={v7(2)} onOpen={onOpen} />);
    const buttons = [...document.querySelectorAll("[aria-label=Moments] button")];
    expect(buttons.map((entry) => [entry.getAttribute("aria-label"), entry.getAttribute("aria-pressed")])).toEqual([
      ["A note, 9:00 AM", "false"],
      ["An idea, 9:01 AM", "true"],
    ]);
    const tops = [...document.querySelectorAll<HTMLElement>(".moment-margin__item")].map((item) => Number.parseFloat(item.style.top));
    expect(tops[1]! - tops[0]!).toBeGreaterThanOrEqual(26);
    await click("A note, 9:00 AM");
    expect(onOpen).toHaveBeenCalledWith(marks[0]);
  });
});

describe("the moment sheet", () => {
  it("confirms a pencil note, and closes once the mark is deleted", async () => {
    const note = moment({ id: v7(1), kind: "note", status: "suggested", text: "ship on friday", at: at("11:00") }) as Moment;
    const onClose = vi.fn();
    const stack = await mountWithCore(<MomentSheet momentId={note.id} day="2026-03-02" zone="UTC" onClose={onClose} />, {}, ({ service, core }) => {
      service.account().moments.set(note.id.toLowerCase(), note);
      core.timeline.merge({ moments: [note] });
    });
    expect(document.querySelector("[role=dialog]")?.textContent).toContain("“ship on friday”");
    expect(document.body.textContent).toContain("In pencil · 11:00 AM");
    await click("Looks right");
    await until(() => expect(stack.service.requestsOf("updateMoment")).toHaveLength(1));
    await click("More");
    await click("Delete this mark");
    await until(() => expect(onClose).toHaveBeenCalled());
  });
});
