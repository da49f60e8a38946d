// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createStore } from "../lib/store.ts";
import type { ThemePreferences, WeatherState } from "./apply.ts";
import { LOOK_CLOCK_MS, useLook, type LookSource, type LookView } from "./look.ts";
import { classicPalette, classicTokens, nextPalette } from "./looks.ts";
import { skyAt } from "./sky.ts";

describe("the look hook", () => {
  let root: Root | null = null;
  afterEach(() => {
    act(() => root?.unmount());
    root = null;
    vi.useRealTimers();
  });

  function render(source: LookSource) {
    const seen: LookView[] = [];
    function Probe() {
      seen.push(useLook(source, "Europe/London"));
      return null;
    }
    root = createRoot(document.createElement("div"));
    act(() => root!.render(<Probe />));
    return seen;
  }

  it("reads the clock every half minute and computes the sky again only for a new minute", () => {
    vi.useFakeTimers();
    let clock = Date.parse("2025-06-21T13:00:10Z");
    const prefs = createStore<ThemePreferences>({ loaded: true, theme: "sky", look: "next", weatherSky: false });
    const seen = render({ prefs, now: () => clock });
    expect(seen.at(-1)).toMatchObject({ look: "next", aura: true, sky: { minute: 840 } });
    clock += 30_000;
    act(() => vi.advanceTimersByTime(LOOK_CLOCK_MS));
    expect(seen).toHaveLength(1);
    clock += 30_000;
    act(() => vi.advanceTimersByTime(LOOK_CLOCK_MS));
    expect(seen.at(-1)!.sky.minute).toBe(841);
  });

  it("reads no clock while the page is hidden and shows the minute it missed once the page is seen", () => {
    vi.useFakeTimers();
    const show = (state: "hidden" | "visible") =>
      act(() => {
        Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      });
    let clock = Date.parse("2025-06-21T13:00:10Z");
    const prefs = createStore<ThemePreferences>({ loaded: true, theme: "sky", look: "next", weatherSky: false });
    try {
      const seen = render({ prefs, now: () => clock });
      show("hidden");
      const renders = seen.length;
      clock += 10 * 60_000;
      act(() => vi.advanceTimersByTime(10 * 60_000));
      expect(vi.getTimerCount()).toBe(0);
      expect(seen).toHaveLength(renders);
      show("visible");
      expect(seen.at(-1)!.sky.minute).toBe(850);
      expect(vi.getTimerCount()).toBe(1);
    } finally {
      Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    }
  });

  it("shows the system's sky in the classic look, and the weather only when asked for and ready", () => {
    const clock = Date.parse("2025-06-21T13:00:00Z");
    const prefs = createStore<ThemePreferences>({ loaded: true, theme: "dark", look: "classic", weatherSky: false });
    const weather = createStore<WeatherState>({ status: "ready", view: { condition: "fog" } });
    const seen = render({ prefs, weather, now: () => clock });
    expect(seen.at(-1)).toMatchObject({ look: "classic", aura: false, sky: { fixed: false, sky: { weather: { kind: "clear" } } } });
    act(() => prefs.setState({ look: "next", weatherSky: true }));
    expect(seen.at(-1)).toMatchObject({ aura: true, sky: { fixed: true, minute: 1360, sky: { weather: { kind: "fog" } } } });
    act(() => weather.setState({ status: "unavailable" }));
    expect(seen.at(-1)!.sky.sky.weather.kind).toBe("clear");
  });
});

describe("the looks' palettes", () => {
  it("takes the classic palette from the stylesheet's tokens, with its own area texts", () => {
    const dark = classicPalette("dark");
    expect([dark.ground, dark.ink, dark.soft, dark.onInk, dark.cardEdge]).toEqual(["#121110", "#eeeae2", "#9C958A", "#1E1C19", "transparent"]);
    expect(dark.areas.blue).toEqual({ graphic: "#8fadd8", text: "#A6C0E2", tint: "#1a2433", glow: "#1a2433" });
    expect(dark.areas.misc).toEqual({ ...dark.areas.slate });
    const tokens = classicTokens(classicPalette("light"), "light");
    expect([tokens.shadows.card, tokens.day.track, tokens.seg.on]).toEqual(["0 1px 2px #1e1c190a, 0 4px 12px #1e1c190a", "#ece8df", "#FFFFFF"]);
  });

  it("derives the dock and sheet of a dark sky from its ground, and the pill from its ink", () => {
    const { sky } = skyAt(0, "UTC", "night");
    const palette = nextPalette(sky);
    expect(palette.dock).toBe(palette.sheet);
    expect(palette.dock).not.toBe(sky.g2);
    expect(palette.pill).toBe("rgba(243,243,246,0.06)");
    expect(nextPalette(skyAt(0, "UTC", "afternoon").sky).dock).toBe("#FFFFFF");
  });
});
