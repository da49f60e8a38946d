// @vitest-environment jsdom
// Rendering under a full parallel run is slow in jsdom, hence the generous time limits, as for the shell's tests.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { captureHarness, meetingStatus, watchOn } from "../testing/capture-harness.ts";
import type { MeetingCaptureController as Controller } from "./controller.ts";
import { FakeHost } from "../testing/fake-host.ts";
import { MeetingHost, stageCards, type CardsOnDemand } from "./meeting-host.tsx";
import { codeOnDemand } from "../lib/code-on-demand.ts";
import { linesText } from "./words.ts";

let host: FakeHost;
/** The resize observers the page made: a test reports a new size of the content through them. */
let observers = new Set<() => void>();
const resized = () => act(() => observers.forEach((notify) => notify()));

// The cards' code loads when the window first shows anything; most cases start from a window that has it.
beforeAll(async () => void (await stageCards.load()));
beforeEach(() => {
  // The page's own 500 ms tick runs only where a test moves the timers on; the tests drive the controller's clock.
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
  host = new FakeHost({ label: "meeting" }).install();
  observers = new Set();
  vi.stubGlobal(
    "ResizeObserver",
    class {
      private readonly notify: () => void;
      constructor(callback: () => void) {
        this.notify = () => callback();
      }
      observe() {
        observers.add(this.notify);
      }
      disconnect() {
        observers.delete(this.notify);
      }
    },
  );
  // jsdom lays nothing out: the control's size follows what it holds, as it would on screen.
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const width = this.querySelector(".mc-card--panel") ? 412.2 : this.querySelector(".mc-card") ? 400.4 : 80;
    const height = 80 + this.querySelectorAll("*").length;
    return { width, height, x: 0, y: 0, top: 0, left: 0, right: width, bottom: height, toJSON: () => ({}) } as DOMRect;
  });
});
afterEach(() => {
  cleanup();
  FakeHost.uninstall();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const fits = () => host.callsOf("meeting_window_fit").map(({ args }) => (args as { fit: { width: number; height: number; visible: boolean } }).fit);

function mount(watch = watchOn, cards?: CardsOnDemand, liveCaptions = true) {
  const harness = captureHarness(watch, undefined, liveCaptions);
  render(<MeetingHost controller={harness.controller} cards={cards} />);
  return harness;
}

/** The cards' code as a window has it before it arrived: each load waits for the test, which answers it. */
function lateCards() {
  const loads: { arrive(): void; fail(): void }[] = [];
  const cards = codeOnDemand(
    () =>
      new Promise<Awaited<ReturnType<typeof stageCards.load>>>((resolve, reject) => {
        loads.push({ arrive: () => resolve(stageCards.loaded()!), fail: () => reject(new Error("chunk not found")) });
      }),
  );
  return { cards, loads };
}

const dot = () => screen.getByRole("button", { name: /^QUV meeting capture/ });

describe("the window's size", { timeout: 30_000 }, () => {
  it("is hidden while nothing shows, the dot's size with the dot, and larger at once with the panel", async () => {
    const { controller, say, advance, now } = mount();
    expect(fits()).toEqual([{ width: 1, height: 1, visible: false }]);

    act(() => controller.onStatus(meetingStatus({ captions: true })));
    const [, dotFit] = fits();
    expect(dotFit).toMatchObject({ width: 80, visible: true });

    act(() => controller.toggleTray());
    act(() => controller.openPanel());
    expect(fits().at(-1)).toMatchObject({ width: 413, visible: true });

    const before = fits().length;
    fireEvent.change(screen.getByRole("searchbox", { name: "Search this meeting" }), { target: { value: "budget" } });
    resized();
    expect(fits()).toHaveLength(before + 1);
    resized();
    expect(fits()).toHaveLength(before + 1);
    expect(screen.getByText("No match")).toBeTruthy();

    act(() => say(now(), "Ilse", "The budget is fine"));
    await act(() => advance(1_500));
    expect(screen.getByText("1 line")).toBeTruthy();
    const beforeMark = fits().length;
    act(() => controller.mark("highlight"));
    expect(screen.getByText("Marked as highlight")).toBeTruthy();
    expect(fits()).toHaveLength(beforeMark + 1);

    act(() => controller.onStatus(meetingStatus({ in_call: false })));
    expect(fits().at(-1)).toEqual({ width: 1, height: 1, visible: false });
    expect(fits().filter(({ visible }) => !visible)).toHaveLength(2);
  });
});

describe("an idle window", { timeout: 30_000 }, () => {
  it.each([
    { label: "without a call", follow: false },
    { label: "following a quiet call with the capture card open", follow: true },
  ])("renders nothing for 10 s $label", async ({ follow }) => {
    const harness = captureHarness(watchOn);
    let renders = 0;
    render(
      <Profiler id="meeting" onRender={() => (renders += 1)}>
        <MeetingHost controller={harness.controller} />
      </Profiler>,
    );
    if (follow) {
      act(() => harness.controller.onStatus(meetingStatus({ captions: true })));
      act(() => harness.controller.toggleTray());
      // The first seconds name the caption source; after them nothing moves.
      await act(() => harness.advance(5_000));
    }
    const before = renders;
    const fitsBefore = fits().length;
    await act(async () => {
      await harness.advance(10_000);
      vi.advanceTimersByTime(10_000);
    });
    expect(renders).toBe(before);
    expect(fits()).toHaveLength(fitsBefore);
  });
});

describe("the dot", { timeout: 30_000 }, () => {
  it.each([
    { count: 0, text: "0 lines" },
    { count: 1, text: "1 line" },
    { count: 2, text: "2 lines" },
  ])("counts $count as $text", ({ count, text }) => {
    expect(linesText(count)).toBe(text);
  });

  it("says what it captures and what a press does, and toggles the capture card", () => {
    const { controller } = mount();
    act(() => controller.onStatus(meetingStatus({ captions: true })));
    expect(dot().getAttribute("aria-label")).toBe("QUV meeting capture, capturing, 0 lines. Options");
    expect(dot().getAttribute("aria-expanded")).toBe("false");
    expect(dot().dataset.ring).toBe("live");
    fireEvent.click(dot());
    expect(screen.getByRole("region", { name: "QUV meeting capture" })).toBeTruthy();
    expect(dot().getAttribute("aria-label")).toBe("QUV meeting capture, capturing, 0 lines. Close");
    act(() => controller.pause());
    expect(dot().getAttribute("aria-label")).toBe("QUV meeting capture, paused. Close");
    expect(dot().dataset.ring).toBe("paused");
    expect(screen.getByRole("heading", { name: "Paused" })).toBeTruthy();
    expect(screen.getByText("0 lines so far · nothing new is captured")).toBeTruthy();
  });

  it("says in the card and the transcript when the store could not keep part of the call", () => {
    const { controller, lose } = mount();
    act(() => controller.onStatus(meetingStatus({ captions: true })));
    act(() => lose("signed_out"));
    expect(screen.getByRole("status").textContent).toBe("Signed out · lines aren’t kept");
    fireEvent.click(dot());
    const signedOut = "You’re signed out, so QUV can’t keep this meeting’s lines. Sign in again to keep what comes next.";
    expect(within(screen.getByRole("region", { name: "QUV meeting capture" })).getByRole("alert").textContent).toBe(signedOut);
    act(() => controller.openPanel());
    expect(within(screen.getByRole("region", { name: "Transcript" })).getByRole("alert").textContent).toBe(signedOut);
  });

  it("ticks the controller every 500 ms while a call is followed, and keeps no timer without one", () => {
    const { controller } = mount();
    const tick = vi.spyOn(controller, "tick");
    act(() => vi.advanceTimersByTime(1_600));
    expect([tick.mock.calls.length, vi.getTimerCount()]).toEqual([0, 0]);
    act(() => controller.onStatus(meetingStatus({ captions: true })));
    act(() => vi.advanceTimersByTime(1_600));
    expect(tick).toHaveBeenCalledTimes(3);
    act(() => controller.onStatus(meetingStatus({ in_call: false })));
    act(() => vi.advanceTimersByTime(1_600));
    expect([tick.mock.calls.length, vi.getTimerCount()]).toEqual([3, 0]);
  });
});

describe("the alert card", { timeout: 30_000 }, () => {
  it("takes the place of the capture card and stays when the dot goes back to the circle", async () => {
    const { controller, advance } = mount({ ...watchOn, live_captions: true });
    act(() => controller.onStatus(meetingStatus()));
    await act(() => advance(31_000));
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain(
      "Teams didn’t let QUV turn its captions on, and Windows Live Captions isn’t on. Nothing is being captured.",
    );
    expect(dot().getAttribute("aria-label")).toBe("QUV meeting capture, captions are off. Options");
    expect(dot().dataset.ring).toBe("none");
    fireEvent.click(dot());
    expect(screen.queryByRole("region", { name: "QUV meeting capture" })).toBeNull();
    expect(screen.getByRole("alert")).toBeTruthy();
    fireEvent.click(dot());
    expect(screen.getByRole("alert")).toBeTruthy();
  });

  it("is calm when the user turned captions off, and turns them on at a press", async () => {
    const { controller, switchOns } = mount();
    act(() => controller.onStatus(meetingStatus({ captions: true })));
    act(() => controller.onStatus(meetingStatus({ gone: "by_you" })));
    const card = screen.getByRole("status", { name: "" });
    expect(card.textContent).toContain("You turned off Teams captions, so QUV is leaving them off. Nothing is being captured.");
    await act(async () => fireEvent.click(within(card).getByRole("button", { name: "Turn on captions" })));
    expect(switchOns).toHaveLength(1);
  });
});

describe("the transcript panel", { timeout: 30_000 }, () => {
  it("highlights matches, counts matching lines, shows marks and saves the note on leaving it", async () => {
    const { controller, say, advance, ops, now } = mount();
    act(() => controller.onStatus(meetingStatus({ captions: true })));
    act(() => {
      controller.toggleTray();
      controller.openPanel();
    });
    expect(screen.getByText("Nothing yet. Lines appear here as people talk.")).toBeTruthy();
    act(() => say(now(), "Ilse", "Budget first, then the budget review"));
    await act(() => advance(2_000));
    act(() => say(now(), "Tomas", "Agreed"));
    await act(() => advance(500));
    act(() => controller.mark("decision"));

    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "  BUDGET " } });
    expect(screen.getByText("1 line")).toBeTruthy();
    expect([...document.querySelectorAll("mark")].map((mark) => mark.textContent)).toEqual(["Budget", "budget"]);
    expect(screen.getAllByText("Decision, marked by you")).toHaveLength(1);
    expect(screen.getByText("Agreed").closest(".mc-line--live")).toBeTruthy();

    const note = screen.getByRole("textbox", { name: "Your note" });
    fireEvent.change(note, { target: { value: "Ask about Q3" } });
    fireEvent.blur(note);
    expect(ops.at(-1)).toMatchObject({ kind: "note", body: JSON.stringify({ note: "Ask about Q3" }) });
    expect(screen.getByRole("button", { name: "Pause" }).getAttribute("aria-pressed")).toBe("false");
  });
});

describe("the cards' code", { timeout: 30_000 }, () => {
  const visible = () => fits().filter(({ visible }) => visible);

  it.each([
    { label: "the offer", watch: { ...watchOn, on: false, offered: false }, show: (c: Controller) => c.onStatus(meetingStatus({ offer: true })), sees: "Capture this Teams meeting?" },
    { label: "the settings", watch: watchOn, show: (c: Controller) => c.openSettings(), sees: "Meeting capture" },
    {
      label: "the dot with the card of captions turned off",
      watch: watchOn,
      show: (c: Controller) => (c.onStatus(meetingStatus({ captions: true })), c.onStatus(meetingStatus({ gone: "by_you" }))),
      sees: "Captions are off",
    },
  ])("keeps the window hidden until it has arrived when the first thing shown is $label, which then shows whole", async ({ watch, show, sees }) => {
    const late = lateCards();
    const { controller } = mount(watch, late.cards);
    act(() => show(controller));
    expect(late.loads).toHaveLength(1);
    expect(visible()).toEqual([]);
    expect(screen.queryByRole("heading", { name: sees })).toBeNull();
    await act(async () => late.loads[0]!.arrive());
    expect(screen.getByRole("heading", { name: sees })).toBeTruthy();
    expect(visible()).toEqual([expect.objectContaining({ width: 401 })]);
  });

  it("starts loading when the dot shows, and keeps the dot while the capture card opened from it arrives", async () => {
    const late = lateCards();
    const { controller } = mount(watchOn, late.cards);
    expect(late.loads).toHaveLength(0);
    act(() => controller.onStatus(meetingStatus({ captions: true })));
    expect(late.loads).toHaveLength(1);
    fireEvent.click(dot());
    expect(screen.queryByRole("region", { name: "QUV meeting capture" })).toBeNull();
    expect(visible()).toEqual([expect.objectContaining({ width: 80 })]);
    await act(async () => late.loads[0]!.arrive());
    expect(screen.getByRole("region", { name: "QUV meeting capture" })).toBeTruthy();
    expect(visible().at(-1)).toMatchObject({ width: 401 });
  });

  it("says so with Try again when the code could not load, and loads it afresh", async () => {
    const late = lateCards();
    const { controller } = mount(watchOn, late.cards);
    act(() => controller.onStatus(meetingStatus({ captions: true })));
    await act(async () => late.loads[0]!.fail());
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(dot());
    expect(screen.getByRole("alert").textContent).toContain("Something went wrong. Try again.");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(late.loads).toHaveLength(2);
    await act(async () => late.loads[1]!.arrive());
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByRole("region", { name: "QUV meeting capture" })).toBeTruthy();
  });
});

describe("the offer and the settings", { timeout: 30_000 }, () => {
  it("hides the window on Escape in the offer", () => {
    const { controller } = mount({ ...watchOn, on: false, offered: false });
    act(() => controller.onStatus(meetingStatus({ offer: true, app: "zoom" })));
    expect(screen.getByRole("heading", { name: "Capture this Zoom meeting?" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(controller.view.stage).toBe("hidden");
    expect(fits().at(-1)).toMatchObject({ visible: false });
  });

  it("returns to the dot on Escape in the settings while a call is followed, and switches sources", () => {
    const { controller, saved } = mount();
    act(() => controller.onStatus(meetingStatus({ captions: true })));
    act(() => controller.openSettings());
    expect(screen.getByText("On for your account")).toBeTruthy();
    fireEvent.click(screen.getByRole("switch", { name: /Zoom/ }));
    expect(saved.at(-1)).toEqual({ ...watchOn, zoom: false });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(controller.view.stage).toBe("circle");
  });

  it.each([
    { system: "with Windows Live Captions", liveCaptions: true, sources: ["Teams", "Zoom", "Windows Live Captions"] },
    { system: "without them", liveCaptions: false, sources: ["Teams", "Zoom"] },
  ])("offers the sources of this computer, $system, and the facts and the alert name only those", async ({ liveCaptions, sources }) => {
    const { controller, advance } = mount({ ...watchOn, live_captions: true }, undefined, liveCaptions);
    act(() => controller.openSettings());
    expect(screen.getAllByRole("switch").map((source) => source.closest("label")!.querySelector("span span")!.textContent)).toEqual(sources);
    act(() => controller.close());
    act(() => controller.onStatus(meetingStatus()));
    await act(() => advance(31_000));
    expect(screen.getByRole("alert").textContent!.includes("Live Captions")).toBe(liveCaptions);
    cleanup();
    const offering = mount({ ...watchOn, on: false, offered: false }, undefined, liveCaptions).controller;
    act(() => offering.onStatus(meetingStatus({ offer: true })));
    expect(screen.getByRole("region", { name: "Meeting capture offer" }).textContent!.includes("Live Captions")).toBe(liveCaptions);
  });

  it("shows the problem when capture could not be turned on", async () => {
    const { controller, script } = mount({ ...watchOn, on: false });
    script.setServerOn = false;
    act(() => controller.openSettings());
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Agree and turn on" })));
    expect(screen.getByRole("alert").textContent).toBe("Couldn’t reach QUV. Check your connection and try again.");
  });
});
