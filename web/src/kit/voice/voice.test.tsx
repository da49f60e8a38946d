// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createLevelChannel, MAX_FRAME_MS, STALE_MS } from "./level.ts";
import {
  BARS,
  createRingState,
  DEFAULT_RING_SIZE,
  DOT_LEN,
  REST_LEN,
  ringOpacity,
  ringPath,
  STILL_LEN,
  stepRing,
  TURN_LISTENING,
  TURN_UNDERSTANDING,
  type RingPhase,
  type RingState,
} from "./ring.ts";
import { LONG_PRESS_MS, MicButton, VoiceRing, type MicPhase } from "./voice-ring.tsx";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("levels", () => {
  it("keeps the latest level, clamped, with a sequence number", () => {
    const channel = createLevelChannel();
    expect(channel.read()).toEqual({ level: 0, seq: 0 });
    const pushed = [0.4, 1.7, -0.2, Number.NaN, 1].map((level) => {
      channel.push(level);
      return channel.read();
    });
    expect(pushed).toEqual([
      { level: 0.4, seq: 1 },
      { level: 1, seq: 2 },
      { level: 0, seq: 3 },
      { level: 0, seq: 4 },
      { level: 1, seq: 5 },
    ]);
  });
});

/** Runs frames of `dt` ms for `ms` ms; `fresh` pushes a new level every frame. */
function run(state: RingState, phase: RingPhase, ms: number, { dt = 16, level = 1, fresh = false, reducedMotion = false } = {}) {
  let seq = state.lastSeq;
  for (let time = 0; time < ms; time += dt) {
    if (fresh) seq += 1;
    stepRing(state, { dt, phase, reading: { level, seq }, reducedMotion });
  }
}
const segments = (path: string) => path.split("M").length - 1;

describe("the ring's frames", () => {
  it("follows a fresh level, then sinks to rest when no level has come for 300 ms", () => {
    const state = createRingState(0);
    run(state, "listening", 200, { fresh: true });
    expect(state.level).toBeGreaterThan(0.9);
    expect(Math.max(...state.bars)).toBeGreaterThan(REST_LEN + 10);
    run(state, "listening", STALE_MS - 20);
    expect(state.level).toBeGreaterThan(0.3);
    run(state, "listening", 3_000);
    expect(state.level).toBeLessThan(0.001);
    for (const bar of state.bars) expect(bar).toBeCloseTo(REST_LEN, 2);
  });

  it("starts quiet: a level already in the channel at activation is stale", () => {
    const state = createRingState(7);
    run(state, "listening", 500, { level: 1 });
    expect(state.level).toBe(0);
  });

  it.each([
    ["a long pause of a hidden window", 5_000, MAX_FRAME_MS],
    ["a normal frame", 16, 16],
    ["a step back in time", -40, 0],
    ["no time at all", Number.NaN, 0],
  ])("counts %s as %d ms", (_, dt, counted) => {
    const state = createRingState(0);
    stepRing(state, { dt, phase: "listening", reading: { level: 0.5, seq: 1 }, reducedMotion: false });
    expect(state.rotation).toBeCloseTo(counted * TURN_LISTENING, 9);
  });

  it("draws every other bar as a dot while understanding, turning slowly", () => {
    const state = createRingState(0);
    run(state, "understanding", 1_000, { dt: 10 });
    expect(state.rotation).toBeCloseTo(1_000 * TURN_UNDERSTANDING, 6);
    for (const bar of state.bars) expect(bar).toBeCloseTo(DOT_LEN, 3);
    expect(segments(ringPath(state, "understanding"))).toBe(BARS / 2);
    expect(segments(ringPath(state, "listening"))).toBe(BARS);
    expect(ringOpacity(state, "understanding", false)).toBe(0.55);
  });

  it("holds still with reduced motion: bars at once at their still length, opacity by level", () => {
    const state = createRingState(0);
    stepRing(state, { dt: 16, phase: "listening", reading: { level: 1, seq: 1 }, reducedMotion: true });
    expect(new Set(state.bars)).toEqual(new Set([STILL_LEN]));
    expect(state.rotation).toBe(0);
    expect(ringOpacity(state, "listening", true)).toBeCloseTo(0.25 + 0.65 * state.level, 9);
    expect(ringOpacity(state, "listening", false)).toBe(0.9);
    expect(ringOpacity(state, "idle", false)).toBe(0);
  });

  it("writes each bar as a line from the inner radius, to two decimals", () => {
    const path = ringPath(createRingState(0), "listening");
    expect(path.startsWith("M152.00 100.00L154.00 100.00M")).toBe(true);
  });
});

describe("the ring", () => {
  it("marks its phase, reserves its square and hides its drawing", () => {
    const { container } = render(
      <VoiceRing phase="understanding" size={150}>
        <MicButton phase="sending" start={() => {}} stop={() => {}} />
      </VoiceRing>,
    );
    const ring = container.querySelector(".voice-ring") as HTMLElement;
    expect([ring.dataset.ring, ring.hasAttribute("data-reserve"), ring.style.getPropertyValue("--ring-size")]).toEqual(["understanding", true, "150px"]);
    expect(ring.querySelector("svg")!.getAttribute("aria-hidden")).toBe("true");
    // Inside a ring the button draws no pulse of its own.
    expect(container.querySelector(".mic__pulse")).toBeNull();
  });

  it("is 200 px by default and can leave its square to the content", () => {
    const { container } = render(<VoiceRing phase="idle" reserve={false} />);
    const ring = container.querySelector(".voice-ring") as HTMLElement;
    expect([DEFAULT_RING_SIZE, ring.style.getPropertyValue("--ring-size"), ring.hasAttribute("data-reserve")]).toEqual([200, "200px", false]);
  });

  it("animates while active and, with reduced motion, clears its bars when it stops", () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => frames.splice(0));
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: query.includes("reduce"), addEventListener() {}, removeEventListener() {} }));
    const channel = createLevelChannel();
    const { container, rerender } = render(<VoiceRing phase="listening" channel={channel} />);
    const path = container.querySelector("path")!;
    const frame = (time: number) => act(() => frames.shift()!(time));
    frame(0);
    channel.push(0.8);
    frame(16);
    expect(segments(path.getAttribute("d")!)).toBe(BARS);
    expect(path.getAttribute("opacity")).toMatch(/^0\.\d{3}$/);
    rerender(<VoiceRing phase="idle" channel={channel} />);
    expect([path.getAttribute("d"), frames.length]).toEqual(["", 0]);
  });
});

describe("the microphone button", () => {
  it.each([
    ["idle", "idle", "false", null, "Record a voice log"],
    ["starting", "busy", "false", "true", "Record a voice log"],
    ["listening", "listening", "true", null, "Stop and log"],
    ["sending", "busy", "false", "true", "Record a voice log"],
  ] as const)("in phase %s reads %s", (phase, state, pressed, busy, name) => {
    render(<MicButton phase={phase} size="tray" start={() => {}} stop={() => {}} />);
    const button = screen.getByRole("button", { name });
    expect([button.dataset.state, button.getAttribute("aria-pressed"), button.getAttribute("aria-busy"), button.dataset.size]).toEqual([
      state,
      pressed,
      busy,
      "tray",
    ]);
    expect(button.querySelector(".mic__pulse")).not.toBeNull();
    expect(button.querySelector("svg.icon")!.getAttribute("width")).toBe("20");
  });

  it.each([
    ["idle", "start"],
    ["listening", "stop"],
    ["starting", "nothing"],
    ["sending", "nothing"],
  ] as const)("a click while %s does %s", (phase, expected) => {
    const calls: string[] = [];
    render(<MicButton phase={phase as MicPhase} start={() => calls.push("start")} stop={() => calls.push("stop")} label="Mic" />);
    fireEvent.click(screen.getByRole("button", { name: "Mic" }));
    expect(calls).toEqual(expected === "nothing" ? [] : [expected]);
  });

  function pressFor(ms: number, { button = 0, phase = "idle" as MicPhase } = {}) {
    vi.useFakeTimers();
    const calls: string[] = [];
    render(<MicButton phase={phase} start={() => calls.push("start")} stop={() => calls.push("stop")} onLongPress={() => calls.push("long")} />);
    const mic = screen.getByRole("button");
    fireEvent.pointerDown(mic, { button });
    act(() => vi.advanceTimersByTime(ms));
    fireEvent.pointerUp(mic, { button });
    fireEvent.click(mic, { button });
    return calls;
  }

  it.each([
    [LONG_PRESS_MS, {}, ["long"]],
    [LONG_PRESS_MS - 1, {}, ["start"]],
    // A right-button press is no long press (and no click either).
    [LONG_PRESS_MS, { button: 2 }, []],
    [LONG_PRESS_MS, { phase: "listening" as MicPhase }, ["stop"]],
  ])("a press of %d ms (%j) gives %j", (ms, options, expected) => {
    expect(pressFor(ms, options)).toEqual(expected);
  });

  it("forgets a long press that ended outside it, and keeps the context menu away", () => {
    vi.useFakeTimers();
    const calls: string[] = [];
    render(<MicButton phase="idle" start={() => calls.push("start")} stop={() => {}} onLongPress={() => calls.push("long")} />);
    const mic = screen.getByRole("button");
    fireEvent.pointerDown(mic, { button: 0 });
    fireEvent.pointerLeave(mic);
    act(() => vi.advanceTimersByTime(LONG_PRESS_MS * 2));
    fireEvent.pointerDown(mic, { button: 0 });
    fireEvent.pointerUp(mic);
    fireEvent.click(mic);
    expect(calls).toEqual(["start"]);
    expect(fireEvent.contextMenu(mic)).toBe(false);
  });
});
