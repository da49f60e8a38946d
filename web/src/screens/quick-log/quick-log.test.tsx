// @vitest-environment jsdom
import { act } from "react";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { queryKeys } from "../../lib/query-keys.ts";
import { createLogsService } from "../../services/logs/logs-service.ts";
import { startRecording } from "../../services/logs/recording.ts";
import { answerLogWithItsId, type CoreStack, type CoreStackOptions } from "../../testing/core-stack.ts";
import { voiceLogSchema } from "../../client/schemas/logs.ts";
import { person, project, uuid, voiceLog } from "../../testing/fixtures/records.ts";
import { mountWithCore, typeInto, unmountWithCore } from "../../testing/mounted.tsx";
import { QuickLogScreen } from "./index.tsx";
import { forgetMicrophone } from "./microphone.ts";
import { closeDelay, meterFactors, normalise, previewOf } from "./quick-log.ts";
import { until } from "../../testing/until.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  unmountWithCore();
  stack = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
  forgetMicrophone();
});

async function open(options: CoreStackOptions = {}, answer: Record<string, unknown> = {}, before: (stack: CoreStack) => void = () => {}) {
  stack = await mountWithCore(<QuickLogScreen />, { logs: createLogsService, host: { label: "quick-log" }, ...options }, (made) => {
    before(made);
    const { service, core } = made;
    service.on("createTypedLog", answerLogWithItsId({ input: "typed", transcript: null, ...answer }));
    core.queryClient.setQueryData(queryKeys.people(), [person({ name: "Ilse Jansen", aliases: ["Ilse"] })]);
    core.queryClient.setQueryData(queryKeys.projects(), []);
    core.queryClient.setQueryData(queryKeys.areas(), []);
  });
  return stack;
}

const text = () => document.body.textContent ?? "";
const field = () => document.querySelector<HTMLInputElement>('input[aria-label="Type a log"]');
const mic = () => document.querySelector<HTMLButtonElement>("button.mic")!;
const status = () => document.querySelector('[role="status"][aria-live="polite"]')!.textContent;
const hides = () => stack!.host.callsOf("plugin:window|hide").length;
const key = (name: string, target: EventTarget = window) => act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true })));
const type = (value: string) => typeInto(field()!, value);

describe("the quick-log box", () => {
  it("opens listening, with the captured moment's note link, and a letter switches to typing with that letter", async () => {
    const { core, host } = await open();
    await until(() => expect(core.view.getState().recorder).toBe("listening"));
    expect(host.callsOf("capture_note_take")).toHaveLength(1);
    expect(mic().getAttribute("aria-label")).toBe("Stop and log");
    await key("l");
    await until(() => expect(field()?.value).toBe("l"));
    expect(host.callsOf("voice_cancel")).toHaveLength(1);
    expect(core.view.getState().recorder).toBe("idle");
  });

  const toasts = () => [...document.querySelectorAll(".toasts .toast:not(.toast--leaving)")].map((toast) => toast.textContent);
  const keyHints = () => document.querySelector(".quick-log__keys")!.textContent;

  it.each<{ name: string; options: CoreStackOptions; before: (stack: CoreStack) => void }>([
    { name: "no recorder", options: { platform: { recorder: undefined } }, before: () => {} },
    { name: "a recorder that finds no microphone", options: {}, before: ({ host }) => void host.answer("voice_permission", "unavailable") },
  ])("with $name it opens for typing at once, says nothing and never listens; Tab does not offer talking", async ({ options, before }) => {
    const { host, service } = await open(options, {}, before);
    await until(() => expect(field()).not.toBeNull());
    expect(document.activeElement).toBe(field());
    expect(document.querySelector(".quick-log__meter")).toBeNull();
    expect(mic().disabled).toBe(true);
    expect(status()).toBe("Enter logs it");
    expect(keyHints()).toBe("Esc cancel");
    await key("Tab");
    expect(field()).not.toBeNull();
    expect(host.callsOf("voice_start")).toHaveLength(0);
    expect(toasts()).toEqual([]);
    await type("reading the paper");
    await key("Enter", field()!);
    await until(() => expect(service.requestsOf("createTypedLog")).toHaveLength(1));
  });

  it("a microphone gone when the box starts listening turns it to typing, with one notice however often it is tried", async () => {
    const { core, host } = await open({}, {}, ({ host }) => void host.answer("voice_permission", "granted").fail("voice_start", "no_microphone"));
    await until(() => expect(field()).not.toBeNull());
    expect(host.callsOf("voice_start")).toHaveLength(1);
    expect(mic().disabled).toBe(true);
    expect(toasts()).toEqual(["No microphone here. Type instead."]);
    // Another start of the same window (a second opening, the main window's Log) says it again in the same place.
    const asked = host.callsOf("voice_permission").length;
    await act(async () => void (await startRecording(core)));
    expect(host.callsOf("voice_permission")).toHaveLength(asked + 1);
    expect(toasts()).toEqual(["No microphone here. Type instead."]);
  });

  it("a typed log joins the captured moment, shows Logged and closes 2.4 s after it was understood", async () => {
    const { host, service } = await open({ platform: { recorder: undefined } });
    await until(() => expect(field()).not.toBeNull());
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await type("  lunch with Ilse ");
    await key("Enter", field()!);
    await until(() => expect(service.requestsOf("createTypedLog")).toHaveLength(1));
    const sent = host.callsOf("api_fetch").map((call) => (call.args as { request: { url: string; headers: [string, string][] } }).request).find((request) => request.url.endsWith("/v1/logs"))!;
    expect(sent.headers).toContainEqual(["x-quv-log-capture", "0190f3a4-5b6c-7d8e-9f01-23456789ab03/0190f3a4-5b6c-7d8e-9f01-23456789ab04"]);
    await until(() => expect(status()).toBe("Logged"));
    expect(field()!.readOnly).toBe(true);
    expect(document.querySelector(".quick-log__words")!.textContent).toBe("lunch with Ilse");
    await act(async () => vi.advanceTimersByTimeAsync(2_300));
    expect(hides()).toBe(0);
    await act(async () => vi.advanceTimersByTimeAsync(100 + 140));
    expect(hides()).toBe(1);
  });

  it("a log that needs consent closes the box at once", async () => {
    await open({ platform: { recorder: undefined } }, { status: "needs_consent", parse: null, decision: null });
    await until(() => expect(field()).not.toBeNull());
    await type("lunch");
    await key("Enter", field()!);
    await until(() => expect(hides()).toBe(1));
  });

  it("a failed send keeps the box open with the text", async () => {
    const { service } = await open({ platform: { recorder: undefined } });
    service.answer("createTypedLog", { status: 400, json: { error: "bad_request", message: "no" } });
    await until(() => expect(field()).not.toBeNull());
    await type("lunch");
    await key("Enter", field()!);
    await until(() => expect(service.requestsOf("createTypedLog")).toHaveLength(1));
    expect(field()!.value).toBe("lunch");
    expect(field()!.readOnly).toBe(false);
    expect(hides()).toBe(0);
  });

  it.each([
    ["the service fails", { status: 503, json: { error: "unavailable", message: "Down for now." } }, "Something went wrong. Try again."],
    ["too many requests", { status: 429, json: { error: "rate_limited", message: "Slow down." }, headers: { "retry-after": "30" } }, "Too many tries. Wait a moment."],
    ["the computer is offline", { drop: true }, "You're offline. Try again when you're back."],
  ])("when %s, says so, keeps the text, and Try again sends it once more", async (_, failure, line) => {
    const { service } = await open({ platform: { recorder: undefined } });
    service.answer("createTypedLog", failure as never);
    await until(() => expect(field()).not.toBeNull());
    await type("lunch");
    await key("Enter", field()!);
    await until(() => expect(document.querySelector('.quick-log [role="alert"]')?.textContent).toBe(line));
    expect(field()!.value).toBe("lunch");
    expect(hides()).toBe(0);
    const retry = [...document.querySelectorAll(".quick-log__footer button")].find((button) => button.textContent?.startsWith("Try again")) as HTMLButtonElement;
    await act(async () => retry.click());
    await until(() => expect(status()).toBe("Logged"));
    expect(service.requestsOf("createTypedLog")).toHaveLength(2);
    expect(service.requestsOf("createTypedLog").map((request) => (request.body as { text: string }).text)).toEqual(["lunch", "lunch"]);
  });

  it("a quick phrase that fails waits in the field for Try again", async () => {
    const { service } = await open({ platform: { recorder: undefined } });
    service.answer("createTypedLog", { status: 503, json: { error: "unavailable", message: "Down for now." } });
    await until(() => expect(document.querySelector('[aria-label="Quick phrases"]')).not.toBeNull());
    const chip = [...document.querySelectorAll('[aria-label="Quick phrases"] button')].find((button) => button.textContent === "Break") as HTMLButtonElement;
    await act(async () => chip.click());
    await until(() => expect(field()?.value).toBe("taking a break"));
    expect(document.querySelector('.quick-log [role="alert"]')).not.toBeNull();
  });

  it("offers to continue what runs now, read from the now model: a log just sent counts before its block comes", async () => {
    const { core } = await open({ platform: { recorder: undefined } });
    await until(() => expect(document.querySelector('[aria-label="Quick phrases"]')).not.toBeNull());
    expect(text()).not.toContain("Now:");
    const recorded = new Date(Date.now() - 60_000).toISOString();
    const log = voiceLogSchema.parse(voiceLog({ recorded_at: recorded, parse: { ...voiceLog().parse, start: recorded } }));
    await act(async () => core.loggedNow.take(log, Date.now()));
    await until(() => expect(text()).toContain("Now: Quarterly report"));
    expect([...document.querySelectorAll('[aria-label="Quick phrases"] button')].map((chip) => chip.textContent)[0]).toBe("Continue: Quarterly report");
  });

  it("typing a known person's alias previews them before sending", async () => {
    await open({ platform: { recorder: undefined } });
    await until(() => expect(field()).not.toBeNull());
    await type("lunch with ilse");
    await until(() => expect(document.querySelector(".quick-log__preview")?.textContent).toBe("with Ilse Jansen"));
  });
});

describe("a voice log the service could not take", () => {
  // jsdom's blobs cannot give their bytes, which the request proxy reads to send a clip; the webview's can.
  const arrayBuffer = Object.getOwnPropertyDescriptor(Blob.prototype, "arrayBuffer");
  beforeAll(() => {
    Blob.prototype.arrayBuffer = function (this: Blob) {
      return new Promise<ArrayBuffer>((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result as ArrayBuffer);
        reader.onerror = () => reject(reader.error);
        reader.readAsArrayBuffer(this);
      });
    };
  });
  afterAll(() => {
    if (arrayBuffer) Object.defineProperty(Blob.prototype, "arrayBuffer", arrayBuffer);
    else delete (Blob.prototype as Partial<Blob>).arrayBuffer;
  });
  /** Drops uploads while offline; counts the clips it accepted, by log id. */
  function flaky(service: CoreStack["service"]) {
    const state = { offline: true, accepted: new Map<string, number>() };
    service.on("uploadVoice", (request) => {
      if (state.offline) return { drop: true };
      const id = (request.body as { id: string }).id;
      state.accepted.set(id, (state.accepted.get(id) ?? 0) + 1);
      expect(request.files.map((file) => [file.name, file.size > 0])).toEqual([["audio", true]]);
      return answerLogWithItsId({ input: "voice", transcript: "back from lunch" })(request);
    });
    return state;
  }
  const button = (label: string) => [...document.querySelectorAll<HTMLButtonElement>(".toasts button")].find((entry) => entry.textContent === label);
  const toastText = () => document.querySelector(".toasts .toast:not(.toast--leaving) .toast__text")?.textContent;

  async function recordOffline() {
    const stack = await open();
    const state = flaky(stack.service);
    await until(() => expect(stack.core.view.getState().recorder).toBe("listening"));
    await key("Enter");
    await until(() => expect(button("Try again")).toBeDefined());
    expect(toastText()).toBe("You're offline. Your recording is kept here until you try again.");
    expect(stack.service.requestsOf("uploadVoice").length).toBeGreaterThan(0);
    expect(status()).toBe("Not sent yet");
    expect(hides()).toBe(0);
    return { ...stack, state };
  }

  it("is kept in the box, and Try again once back sends it exactly once with its clip", async () => {
    const { service, state, core } = await recordOffline();
    const tries = service.requestsOf("uploadVoice").length;
    await act(async () => button("Try again")!.click());
    await until(() => expect(service.requestsOf("uploadVoice").length).toBeGreaterThan(tries));
    await until(() => expect(core.logs.kept.getState().logs[0]?.sending).toBe(false));
    await until(() => expect(button("Try again")).toBeDefined());
    expect(state.accepted.size).toBe(0);

    state.offline = false;
    await act(async () => button("Try again")!.click());
    await until(() => expect(status()).toBe("Logged"));
    expect([...state.accepted.values()]).toEqual([1]);
    const ids = new Set(service.requestsOf("uploadVoice").map((request) => (request.body as { id: string }).id));
    expect(ids.size).toBe(1);
    expect(button("Try again")).toBeUndefined();
  });

  it("Discard lets the recording go and sends nothing", async () => {
    const { service, state } = await recordOffline();
    const tries = service.requestsOf("uploadVoice").length;
    state.offline = false;
    await act(async () => button("Discard")!.click());
    await until(() => expect(toastText()).toBe("Discarded. That recording is gone."));
    expect(service.requestsOf("uploadVoice")).toHaveLength(tries);
    expect(state.accepted.size).toBe(0);
  });
});

describe("the preview", () => {
  const projects = [
    project({ id: uuid(1), name: "Atlas" }),
    project({ id: uuid(2), name: "Atlas Mobile", aliases: ["am"] }),
    project({ id: uuid(3), name: "X", aliases: [] }),
    project({ id: uuid(4), name: "Café Noir", archived: false }),
  ] as never[];
  const people = [person({ name: "Ilse", aliases: ["Il"] }), person({ id: uuid(9), name: "Ravi", aliases: ["R"] })] as never[];

  it.each([
    ["the longest project name that occurs", "fixing atlas mobile login", "Atlas Mobile", []],
    ["an alias, as a whole word", "am release", "Atlas Mobile", []],
    ["no part of a word", "atlases", null, []],
    ["accents and punctuation ignored", "at the cafe-noir, with il!", "Café Noir", ["Ilse"]],
    ["names under 2 characters never match", "x and r", null, []],
  ])("finds %s", (_how, text, projectName, names) => {
    const preview = previewOf(text, projects, people);
    expect(preview?.project?.name ?? null).toBe(projectName);
    expect(preview?.people.map((entry) => entry.name) ?? []).toEqual(names);
  });

  it("normalises to spaced words", () => {
    expect(normalise("  Über—Café  #3 ")).toBe(" uber cafe 3 ");
  });
});

/**
 * The page's hover state as the web engine keeps it: the element the pointer moved onto and those around it are
 * hovered, as long as they are in the page (when that element goes, the hover falls to those left around it). The
 * engine tells the page of a move by pointer events on the element the pointer was over, even one that has gone from
 * the page since, so then nothing of them reaches the elements that were around it.
 */
function pointerModel() {
  let over: Element[] = [];
  const matches = Element.prototype.matches;
  vi.spyOn(Element.prototype, "matches").mockImplementation(function (this: Element, selector: string) {
    return selector === ":hover" ? this.isConnected && over.includes(this) : matches.call(this, selector);
  });
  return {
    moveTo: (element: Element | null) =>
      act(async () => {
        const from = over[0] ?? null;
        over = [];
        for (let at = element; at; at = at.parentElement) over.push(at);
        from?.dispatchEvent(new PointerEvent("pointerout", { bubbles: true, relatedTarget: element }));
        element?.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, relatedTarget: from }));
      }),
  };
}

describe("closing after a log", () => {
  it("waits while the pointer is over the box, and goes once it leaves, also when the row it rested on gave way to the log", async () => {
    const pointer = pointerModel();
    await open({ platform: { recorder: undefined } });
    await until(() => expect(document.querySelector('[aria-label="Quick phrases"]')).not.toBeNull());
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const chip = [...document.querySelectorAll('[aria-label="Quick phrases"] button')].find((button) => button.textContent === "Break")!;
    await pointer.moveTo(chip);
    await act(async () => (chip as HTMLButtonElement).click());
    await until(() => expect(status()).toBe("Logged"));
    expect(chip.isConnected).toBe(false);
    // The box's own leaving: a hide an earlier test's box asked for may still reach this test's host.
    const leaving = () => document.querySelector('[data-screen="quick-log"]')!.getAttribute("data-leaving");
    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect(leaving()).toBeNull();
    // Out of the window: the engine tells only the chip that went.
    await pointer.moveTo(null);
    await act(async () => vi.advanceTimersByTimeAsync(1_000));
    expect(leaving()).toBe("true");
    await until(() => expect(hides()).toBeGreaterThan(0), 1_000);
  });

  it.each([
    ["applied", true, 2_400],
    ["needs_answer", true, 2_400],
    ["needs_answer", false, 8_000],
    ["parsing", false, 8_000],
    ["needs_consent", false, 0],
    ["failed", false, 0],
    ["undone", false, 0],
  ])("%s (with a reading %s) closes after %s ms", (status, parse, ms) => {
    expect(closeDelay({ status: status as never, parse: parse ? ({} as never) : null })).toBe(ms);
  });

  it("the meter has 44 bars between 0.35 and 1 of the level", () => {
    expect(meterFactors).toHaveLength(44);
    expect(meterFactors[0]).toBeCloseTo(0.35);
    expect(Math.min(...meterFactors)).toBeGreaterThanOrEqual(0.35);
    expect(Math.max(...meterFactors)).toBeLessThanOrEqual(1);
  });
});
