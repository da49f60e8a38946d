// @vitest-environment jsdom
import { act, type ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createLogsService } from "../services/logs/logs-service.ts";
import { answerLogWithItsId, type CoreStack, type CoreStackOptions } from "../testing/core-stack.ts";
import { voiceLog } from "../testing/fixtures/records.ts";
import { mountWithCore, typeInto, unmountWithCore } from "../testing/mounted.tsx";
import { until } from "../testing/until.ts";
import { SayChangeButton, TalkPanel, TypePanel, TypedLogForm } from "./log-entry.tsx";

afterEach(unmountWithCore);

const render = (content: ReactNode, options: CoreStackOptions = {}, before: (stack: CoreStack) => void = () => {}) =>
  mountWithCore(content, { logs: createLogsService, ...options }, (stack) => {
    stack.service.on("createTypedLog", answerLogWithItsId({ input: "typed" }));
    before(stack);
  });

const field = () => document.querySelector<HTMLInputElement>('input[aria-label="Type a log"]')!;
const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent?.startsWith(label)) as HTMLButtonElement;
const text = () => document.body.textContent ?? "";

const type = (value: string) => typeInto(field(), value);
const press = (key: string) => act(async () => void field().dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true })));

describe("the typed-log form", () => {
  it("sends on Enter, then clears and closes; blank text only takes the focus back", async () => {
    const onDone = vi.fn();
    const { service } = await render(<TypedLogForm onDone={onDone} />);
    expect(document.activeElement).toBe(field());
    expect(field().placeholder).toBe("e.g. back from lunch, on abc");
    expect(field().maxLength).toBe(1_000);

    await type("   ");
    await press("Enter");
    expect(service.requestsOf("createTypedLog")).toEqual([]);

    await type(" back from lunch ");
    await press("Enter");
    await until(() => expect(onDone).toHaveBeenCalledTimes(1));
    expect((service.requestsOf("createTypedLog")[0]!.body as { text: string }).text).toBe("back from lunch");
    expect(field().value).toBe("");
  });

  it("keeps the text when the send fails, and Escape cancels only where Cancel is shown", async () => {
    const onCancel = vi.fn();
    const { service } = await render(<TypedLogForm onCancel={onCancel} />);
    service.answer("createTypedLog", { status: 400, json: { error: "bad_request", message: "no" } });
    await type("lunch");
    await press("Enter");
    await until(() => expect(service.requestsOf("createTypedLog")).toHaveLength(1));
    expect(field().value).toBe("lunch");
    await press("Escape");
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it("a second Enter while the first send is under way sends nothing more", async () => {
    const { service } = await render(<TypedLogForm />);
    service.answer("createTypedLog", { json: { voice_log: voiceLog({ input: "typed" }) }, delayMs: 50 });
    await type("lunch");
    await press("Enter");
    await press("Enter");
    await until(() => expect(field().value).toBe(""));
    expect(service.requestsOf("createTypedLog")).toHaveLength(1);
  });
});

describe("the type panel", () => {
  it("offers to continue what runs, and a quick phrase fills the field", async () => {
    await render(<TypePanel running="Quarterly report" />);
    expect([...document.querySelectorAll('[aria-label="Quick phrases"] button')].map((chip) => chip.textContent)).toEqual([
      "Continue: Quarterly report",
      "Break",
      "Meeting",
      "Done for today",
    ]);
    await act(async () => button("Continue:").click());
    expect(field().value).toBe("continuing Quarterly report");
    expect(button("Cancel")).toBeUndefined();
    expect(field().placeholder).toBe("Say it in your words");
  });
});

describe("talking", () => {
  it("opened by the microphone it listens at once and closes itself once the log is sent", async () => {
    const onClose = vi.fn();
    const { core } = await render(<TalkPanel openedByMic onType={() => {}} onClose={onClose} />);
    await until(() => expect(core.view.getState().recorder).toBe("listening"));
    expect(text()).toContain("Listening");
    expect(text()).toContain("Tap the square to finish, or just stop talking.");
    await act(async () => core.view.set({ recorder: "idle" }));
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    { case: "finds no microphone", failure: "no_microphone", toast: "No microphone here. Type instead.", microphone: "none" },
    { case: "fails", failure: "microphone_failed", toast: "Couldn't record. Type instead?", microphone: "unknown" },
  ])("opened by the microphone, a start that $case turns to typing instead of closing", async ({ failure, toast, microphone }) => {
    const onClose = vi.fn();
    const onType = vi.fn();
    const { core } = await mountWithCore(<TalkPanel openedByMic onType={onType} onClose={onClose} />, { logs: createLogsService }, ({ host }) =>
      void host.fail("voice_start", failure),
    );
    await until(() => expect(onType).toHaveBeenCalledTimes(1));
    expect(onClose).not.toHaveBeenCalled();
    expect(core.toasts.getState().toasts.map((entry) => entry.text)).toEqual([toast]);
    expect(core.view.getState()).toMatchObject({ recorder: "idle", microphone });
  });

  it("without a recorder the microphone is off and the panel says to type", async () => {
    await render(<TalkPanel onType={() => {}} onClose={() => {}} />, { platform: { recorder: undefined } });
    expect(text()).toContain("No microphone here. Type instead.");
    expect(document.querySelector<HTMLButtonElement>("button.mic")!.disabled).toBe(true);
  });

  it.each([
    ["idle", "Say a change", "“it was a call”", false],
    ["listening", "Listening…", "Tap to stop and send", false],
    ["sending", "Understanding…", "“it was a call”", true],
  ] as const)("Say a change while %s reads %s", async (phase, main, sub, disabled) => {
    const { core } = await render(<SayChangeButton example="it was a call" />);
    await act(async () => core.view.set({ recorder: phase, level: phase === "listening" ? 0.02 : 0 }));
    const change = document.querySelector<HTMLButtonElement>(".say-change__button")!;
    expect(change.querySelector(".say-change__main")!.textContent).toBe(main);
    expect(change.querySelector(".say-change__sub")!.textContent).toBe(sub);
    expect(change.disabled).toBe(disabled);
    if (phase === "idle") await until(() => expect(document.querySelector(".say-change__keys")).not.toBeNull());
    else expect(document.querySelector(".say-change__keys")).toBeNull();
    if (phase === "listening") expect(change.querySelector<HTMLElement>(".say-change__level")!.style.transform).toBe("scaleX(0.08)");
  });

  it.each([
    ["a registered shortcut", { accelerator: "Alt+Backquote", registered: true }, "or press Alt `"],
    ["a shortcut set but not registered", { accelerator: "Ctrl+Shift+KeyL", registered: false }, "or press Ctrl Shift L"],
  ])("Say a change names the keys of %s, as the desktop tells them", async (_case, shortcut, keys) => {
    await render(<SayChangeButton example="it was a call" />, {}, ({ host }) => host.answer("quick_log_shortcut_get", shortcut));
    const line = await until(() => {
      const found = document.querySelector(".say-change__keys");
      expect(found).not.toBeNull();
      return found!;
    });
    expect(line.querySelector(".sr-only")?.textContent).toBe(keys.slice("or press ".length));
    expect(line.textContent).toContain("or press");
  });

  it("Say a change names no keys where the platform has no quick-log shortcut", async () => {
    const { core } = await render(<SayChangeButton example="it was a call" />, { platform: { quickLogShortcut: undefined, desktop: undefined } });
    await act(async () => core.view.set({ recorder: "idle", level: 0 }));
    expect(document.querySelector(".say-change__main")?.textContent).toBe("Say a change");
    expect(document.querySelector(".say-change__keys")).toBeNull();
  });
});
