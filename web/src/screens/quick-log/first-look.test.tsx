// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import type { CoreStack, CoreStackOptions } from "../../testing/core-stack.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { until, untilFound } from "../../testing/until.ts";
import { forgetEarly } from "./early-input.ts";
import { QuickLogFirstLook } from "./first-look.tsx";
import { QuickLogScreen } from "./index.tsx";
import { forgetMicrophone } from "./microphone.ts";

let lookRoot: Root | null = null;
afterEach(() => {
  act(() => lookRoot?.unmount());
  lookRoot = null;
  unmountWithCore();
  forgetEarly();
  forgetMicrophone();
});

/** The first look in a root of its own, over the platform of a core stack, as the window's root draws it. */
async function drawFirstLook(stack: CoreStack): Promise<HTMLElement> {
  const container = document.createElement("div");
  document.body.append(container);
  lookRoot = createRoot(container);
  await act(async () => lookRoot!.render(<QuickLogFirstLook platform={stack.adapter} />));
  return container.querySelector<HTMLElement>('[data-first-look="true"]')!;
}

/** What the box shows: its own attributes and, in order, each part that draws something. */
function look(box: Element) {
  return {
    attributes: [...box.attributes].filter((attribute) => attribute.name !== "data-first-look").map((attribute) => `${attribute.name}=${attribute.value}`),
    parts: [...box.children].filter((child) => child.childElementCount > 0 || child.textContent !== "").map((child) => child.outerHTML),
  };
}

const key = (name: string, target: EventTarget = window) => act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true })));

describe("the quick-log box's first look", () => {
  // The day's blocks never come: the screen knows nothing of what runs now, as on an opening that has to load it.
  const dayUnknown = ({ service }: CoreStack) => void service.on("timeline", () => new Promise(() => {}));
  it.each<{ name: string; options: CoreStackOptions; opened: (stack: CoreStack) => void; mic: string; status: string }>([
    {
      name: "with a recorder, the recorder starting",
      options: {},
      // The microphone is there, and the recording's start never answers: the screen stays in the instant its
      // recorder is starting, however many times the microphone is asked about before.
      opened: (stack) => {
        dayUnknown(stack);
        stack.host.answer("voice_permission", "granted");
        stack.host.on("voice_start", () => new Promise(() => {}));
      },
      mic: "busy",
      status: "Listening… stop talking, or press Enter",
    },
    { name: "without a recorder, the empty typed field", options: { platform: { recorder: undefined } }, opened: dayUnknown, mic: "idle", status: "Enter logs it" },
    {
      name: "where the recorder finds no microphone, the empty typed field",
      options: {},
      opened: (stack) => {
        dayUnknown(stack);
        stack.host.answer("voice_permission", "unavailable");
      },
      mic: "idle",
      status: "Enter logs it",
    },
  ])("draws what the screen draws as it opens: $name", async ({ options, opened, mic, status }) => {
    const stack = await mountWithCore(<QuickLogScreen />, { host: { label: "quick-log" }, ...options }, opened);
    const screen = document.querySelector('[data-screen="quick-log"]')!;
    if (mic === "busy") await until(() => expect(stack.core.view.getState().recorder).toBe("starting"));
    else await until(() => expect(screen.querySelector('input[aria-label="Type a log"]')).not.toBeNull());
    const first = await drawFirstLook(stack);

    expect(first.querySelector("button.mic")!.getAttribute("data-state")).toBe(mic);
    expect(first.querySelector('[role="status"]')!.textContent).toBe(status);
    expect(look(first)).toEqual(look(screen));
  });

  it("draws nothing, rather than a box listening, until the recorder says whether a microphone is there", async () => {
    let answer: (permission: string) => void = () => {};
    const stack = await mountWithCore(<div />, { host: { label: "quick-log" } }, ({ host }) => {
      host.on("voice_permission", () => new Promise((resolve) => (answer = resolve)));
    });
    expect(await drawFirstLook(stack)).toBeNull();
    await act(async () => answer("unavailable"));
    const first = await untilFound(() => document.querySelector<HTMLElement>('[data-first-look="true"]'));
    expect(first.querySelector(".quick-log__meter")).toBeNull();
    expect(first.querySelector("button.mic")!.hasAttribute("disabled")).toBe(true);
    expect(document.activeElement).toBe(first.querySelector('input[aria-label="Type a log"]'));
  });

  it("closes the window at once on Esc", async () => {
    const stack = await mountWithCore(<div />, { host: { label: "quick-log" } });
    const first = await drawFirstLook(stack);
    await key("Escape");
    await until(() => expect(stack.host.callsOf("plugin:window|hide")).toHaveLength(1));
    expect(first.dataset.leaving).toBe("true");
  });

  it("shows typed keys in the field, which has the focus", async () => {
    const stack = await mountWithCore(<div />, { host: { label: "quick-log" } });
    const first = await drawFirstLook(stack);
    await key("h");
    await key("i");
    const field = first.querySelector<HTMLInputElement>('input[aria-label="Type a log"]')!;
    expect(field.value).toBe("hi");
    expect(document.activeElement).toBe(field);
    expect(first.querySelector('[role="status"]')!.textContent).toBe("Enter logs it");
  });
});
