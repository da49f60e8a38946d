// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setWindowTheme } from "../host/adapter/windows.ts";
import { tokenStylesheet } from "../host/styles/tokens.ts";
import { createStore, type Store } from "../lib/store.ts";
import { FakeHost } from "../testing/fake-host.ts";
import { applyTheme, SKY_REFRESH_MS, type AppliedScheme, type ThemePreferences, type WeatherState } from "./apply.ts";
import { nextPalette, nextProperties, nextTokens } from "./looks.ts";
import { skyAt } from "./sky.ts";

/** 14:00 in London, summer: a light sky. */
const AFTERNOON = Date.parse("2025-06-21T13:00:00Z");
const ZONE = "Europe/London";

let clock: number;
let prefs: Store<ThemePreferences>;
let timers: { run: () => void; ms: number }[];
let reports: AppliedScheme[];
let transitions: number;
let stop: () => void;
const root = () => document.documentElement;

function start(initial: Partial<ThemePreferences>, weather?: Store<WeatherState>) {
  prefs = createStore<ThemePreferences>({ loaded: true, theme: "system", look: "next", weatherSky: false, ...initial });
  stop = applyTheme(prefs, document, {
    now: () => clock,
    timeZone: ZONE,
    setInterval: (run, ms) => timers.push({ run, ms }) - 1,
    clearInterval: (handle) => timers.splice(handle as number, 1, { run: () => {}, ms: -1 }),
    weather: weather && { get: weather.getState, subscribe: (listener) => weather.subscribe(() => listener()) },
    onApplied: (scheme) => reports.push(scheme),
  });
}
const liveTimers = () => timers.filter((timer) => timer.ms >= 0);
const written = () => Array.from({ length: root().style.length }, (_, index) => root().style.item(index)).filter((name) => name.startsWith("--"));
const marks = () => ({ ...root().dataset });

beforeEach(() => {
  clock = AFTERNOON;
  timers = [];
  reports = [];
  transitions = 0;
  Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
  (document as unknown as { startViewTransition: (update: () => void) => void }).startViewTransition = (update) => {
    transitions += 1;
    update();
  };
});
afterEach(() => {
  stop?.();
  root().removeAttribute("style");
  for (const name of Object.keys(root().dataset)) delete root().dataset[name];
  delete (document as unknown as { startViewTransition?: unknown }).startViewTransition;
});

describe("the next look", () => {
  it("writes the sky's properties and marks the root", () => {
    start({ look: "next", theme: "sky" });
    const { sky, phase } = skyAt(AFTERNOON, ZONE, "sky");
    const palette = nextPalette(sky);
    const expected = nextProperties(palette, nextTokens(palette, sky.dark), sky.dark);
    expect(Object.fromEntries(written().map((name) => [name, root().style.getPropertyValue(name)]))).toEqual(Object.fromEntries(expected));
    expect(marks()).toEqual({
      look: "next",
      lookGround: "sky",
      lookHero: "words",
      lookDay: "arc",
      lookMic: "orb",
      lookBar: "floating",
      lookNowcard: "tint",
      lookRows: "plain",
      lookPhase: phase,
      theme: "light",
    });
    expect(root().style.getPropertyValue("--n-ink")).toBe("#111114");
    expect(root().style.getPropertyValue("--quv-color-bg")).toBe(sky.g2);
    expect(reports).toEqual(["light"]);
  });

  it.each([
    ["dark", "dark", "night"],
    ["night", "dark", "night"],
    ["light", "light", "afternoon"],
    ["evening", "dark", "evening"],
  ])("paints theme %s as a %s %s sky whatever the clock", (theme, scheme, phase) => {
    clock = Date.parse("2025-06-21T03:00:00Z");
    start({ look: "next", theme });
    expect([root().dataset.theme, root().dataset.lookPhase, reports]).toEqual([scheme, phase, [scheme]]);
    expect(liveTimers()).toEqual([]);
  });

  it("reads a following sky every half minute and repaints it only when its colours change", () => {
    start({ look: "next", theme: "sky" });
    expect(liveTimers().map((timer) => timer.ms)).toEqual([SKY_REFRESH_MS]);
    root().style.setProperty("--n-ink", "untouched");
    clock += 20_000;
    liveTimers()[0]!.run();
    // A new minute of the same afternoon colours: nothing is written or reported.
    clock += 45_000;
    liveTimers()[0]!.run();
    expect([reports, root().style.getPropertyValue("--n-ink")]).toEqual([["light"], "untouched"]);
    clock += 9 * 3_600_000;
    liveTimers()[0]!.run();
    expect(reports).toEqual(["light", "dark"]);
    expect(root().dataset.lookPhase).toBe(skyAt(clock, ZONE, "sky").phase);
    expect(transitions).toBe(0);
  });

  it("stops the sky's clock while the page is hidden and paints the sky of the moment it shows again", () => {
    const show = (state: "hidden" | "visible") => {
      Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    };
    start({ look: "next", theme: "sky" });
    show("hidden");
    expect(liveTimers()).toEqual([]);
    clock += 9 * 3_600_000;
    expect(reports).toEqual(["light"]);
    show("visible");
    expect(reports).toEqual(["light", "dark"]);
    expect(liveTimers().map((timer) => timer.ms)).toEqual([SKY_REFRESH_MS]);
    stop();
    show("hidden");
    show("visible");
    expect(liveTimers()).toEqual([]);
  });

  it("paints the weather only when the preference is on and the weather is read", () => {
    const weather = createStore<WeatherState>({ status: "loading", view: null });
    start({ look: "next", theme: "afternoon", weatherSky: true }, weather);
    const clear = root().style.getPropertyValue("--n-sky-top");
    weather.setState({ status: "ready", view: { condition: "rain" } });
    expect(root().style.getPropertyValue("--n-sky-top")).not.toBe(clear);
    expect(reports).toHaveLength(2);
    prefs.setState({ weatherSky: false });
    expect(root().style.getPropertyValue("--n-sky-top")).toBe(clear);
    expect(transitions).toBe(0);
  });
});

describe("the classic look", () => {
  it.each([
    ["system", undefined, "system"],
    ["light", "light", "light"],
    ["dark", "dark", "dark"],
    ["morning", undefined, "system"],
    ["sky", "light", "light"],
  ])("theme %s sets data-theme %s and reports %s", (theme, mark, scheme) => {
    start({ look: "classic", theme });
    expect(written()).toEqual([]);
    expect(marks()).toEqual({
      look: "classic",
      lookGround: "plain",
      lookHero: "nowcard",
      lookDay: "strip",
      lookMic: "square",
      lookBar: "docked",
      lookNowcard: "edge",
      lookRows: "grouped",
      ...(mark ? { theme: mark } : {}),
    });
    expect(reports).toEqual([scheme]);
  });

  it("follows the sun for the sky theme", () => {
    clock = Date.parse("2025-06-21T21:00:00Z");
    start({ look: "classic", theme: "sky" });
    expect(root().dataset.theme).toBe("dark");
    clock = Date.parse("2025-06-22T05:00:00Z");
    liveTimers()[0]!.run();
    expect([root().dataset.theme, reports]).toEqual(["light", ["dark", "light"]]);
  });

  it("leaves an attribute set by someone else alone under the system theme", () => {
    root().dataset.theme = "dark";
    start({ look: "classic", theme: "system" });
    expect(root().dataset.theme).toBe("dark");
  });
});

describe("switching", () => {
  it("removes every property the next look wrote, and the theme mark it set, when classic takes over", () => {
    start({ look: "next", theme: "system" });
    expect(written().length).toBeGreaterThan(100);
    prefs.setState({ look: "classic" });
    expect(written()).toEqual([]);
    expect(root().dataset.lookPhase).toBeUndefined();
    expect(root().dataset.theme).toBeUndefined();
    expect(reports).toEqual(["light", "system"]);
  });

  it("does nothing while the key stays the same", () => {
    start({ look: "next", theme: "dark" });
    root().style.setProperty("--n-ink", "tampered");
    prefs.setState({ theme: "night" });
    prefs.setState({ logSound: false } as Partial<ThemePreferences>);
    expect(root().style.getPropertyValue("--n-ink")).toBe("tampered");
    expect(reports).toEqual(["dark"]);
  });

  it("waits for the preferences to load, and applies the first time without a transition", () => {
    start({ loaded: false, look: "classic", theme: "dark" });
    expect(reports).toEqual([]);
    prefs.setState({ loaded: true });
    expect([reports, transitions]).toEqual([["dark"], 0]);
  });

  it("runs a change of theme or look in a view transition, and nothing else", () => {
    start({ look: "next", theme: "sky" });
    prefs.setState({ theme: "dark" });
    prefs.setState({ look: "classic" });
    expect(transitions).toBe(2);
    prefs.setState({ look: "next", theme: "sky" });
    clock += 60_000;
    liveTimers()[0]!.run();
    expect(transitions).toBe(3);
  });

  it.each([
    ["the page is hidden", () => Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true })],
    ["motion is reduced", () => (root().dataset.motion = "reduce")],
    ["the engine has no view transitions", () => delete (document as unknown as { startViewTransition?: unknown }).startViewTransition],
  ])("switches without a transition when %s", (_, arrange) => {
    start({ look: "next", theme: "sky" });
    arrange();
    prefs.setState({ look: "classic" });
    expect([transitions, root().dataset.look]).toEqual([0, "classic"]);
  });

  it("stops following after it is stopped", () => {
    start({ look: "next", theme: "sky" });
    stop();
    expect(liveTimers()).toEqual([]);
    prefs.setState({ look: "classic" });
    expect(root().dataset.look).toBe("next");
  });
});

describe("on the desktop", () => {
  afterEach(() => FakeHost.uninstall());

  it("sets the window's theme from each report: none for the system's", async () => {
    const host = new FakeHost().install();
    prefs = createStore<ThemePreferences>({ loaded: true, theme: "dark", look: "classic", weatherSky: false });
    stop = applyTheme(prefs, document, { now: () => clock, timeZone: ZONE, onApplied: (scheme) => void setWindowTheme(scheme) });
    await vi.waitFor(() => expect(host.theme).toBe("dark"));
    prefs.setState({ theme: "system" });
    await vi.waitFor(() => expect(host.callsOf("plugin:window|set_theme").map((call) => call.args)).toEqual([{ value: "dark" }, { value: null }]));
    expect(host.theme).toBeNull();
  });
});

describe("the stylesheet", () => {
  it("has a default for every property the next look writes, so classic never leaves a hole", () => {
    const sheet = tokenStylesheet();
    const { sky } = skyAt(AFTERNOON, ZONE, "sky");
    const palette = nextPalette(sky);
    const missing = [...nextProperties(palette, nextTokens(palette, false), false).keys()].filter((name) => !sheet.includes(`${name}:`));
    expect(missing).toEqual([]);
  });
});
