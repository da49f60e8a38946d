// Applies the chosen look and theme to the page and keeps applying it: the "Next" look reads the sky every half
// minute while the page is seen and repaints the page's custom properties when its colours changed; "Classic"
// leaves the stylesheet's own tokens in charge.
import { prefersReducedMotion } from "../lib/motion.ts";
import type { ReadableStore } from "../lib/store.ts";
import { resolvedZone } from "../lib/time.ts";
import { classicPalette, classicTokens, lookAttributes, lookOf, nextPalette, nextProperties, nextTokens, type Look } from "./looks.ts";
import { isWeatherKind, type WeatherKind } from "./sky-frames.ts";
import { classicTheme, fixedMinutes, isDaylight, nextTheme, skyAt, skyClock } from "./sky.ts";

/** The preferences the applier reads, as the preferences store holds them. */
export interface ThemePreferences {
  loaded: boolean;
  theme: string;
  look: string;
  weatherSky: boolean;
}

/** The weather store's state, as far as the sky reads it. */
export interface WeatherState {
  status: string;
  view: { condition?: string | null } | null;
}

export interface WeatherSource {
  get(): WeatherState;
  subscribe(listener: () => void): () => void;
}

/** What the applier reports after each application: the scheme, or "system" when the system's decides. */
export type AppliedScheme = "light" | "dark" | "system";

export interface ApplyThemeOptions {
  now?: () => number;
  timeZone?: string;
  setInterval?: (run: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
  weather?: WeatherSource;
  onApplied?: (scheme: AppliedScheme) => void;
}

/** How often a sky that follows the clock is painted again. */
export const SKY_REFRESH_MS = 30_000;

/** The weather the sky shows: only with the preference on and the weather read. */
export function skyWeather(weatherSky: boolean, weather: WeatherState | null | undefined): WeatherKind | null {
  if (!weatherSky || weather?.status !== "ready") return null;
  const condition = weather.view?.condition;
  return isWeatherKind(condition) ? condition : null;
}

type ViewTransitionDocument = Document & { startViewTransition?: (update: () => void) => unknown };

export function applyTheme(preferences: ReadableStore<ThemePreferences>, document: Document, options: ApplyThemeOptions = {}): () => void {
  const root = document.documentElement;
  const now = options.now ?? (() => Date.now());
  const zone = options.timeZone ?? resolvedZone();
  const startTimer = options.setInterval ?? ((run, ms) => setInterval(run, ms));
  const stopTimer = options.clearInterval ?? ((handle) => clearInterval(handle as ReturnType<typeof setInterval>));

  let lastKey: string | null = null;
  let lastClock: string | null = null;
  let lastChoice: { look: Look; theme: string } | null = null;
  let written = new Set<string>();
  let themeSet = false;
  let timer: unknown = null;

  // A hidden page needs no clock: it reads the sky again when it shows.
  const keepTimer = (wanted: boolean) => {
    const needed = wanted && document.visibilityState !== "hidden";
    if (needed && timer === null) timer = startTimer(() => apply(false), SKY_REFRESH_MS);
    if (!needed && timer !== null) {
      stopTimer(timer);
      timer = null;
    }
  };

  const writeProperties = (properties: Map<string, string>) => {
    for (const [name, value] of properties) root.style.setProperty(name, value);
    for (const name of written) if (!properties.has(name)) root.style.removeProperty(name);
    written = new Set(properties.keys());
  };

  /** The next look's paint of a sky, and what it writes, so that a minute that changes no colour writes nothing. */
  const nextPaint = (theme: string, weather: WeatherKind | null, instant: number) => {
    const reading = skyAt(instant, zone, theme, weather);
    const { dark } = reading.sky;
    const palette = nextPalette(reading.sky);
    const tokens = nextTokens(palette, dark);
    const properties = nextProperties(palette, tokens, dark);
    const marks = { ...lookAttributes(tokens), lookPhase: reading.phase, theme: dark ? "dark" : "light" };
    const scheme: AppliedScheme = dark ? "dark" : "light";
    const paint = () => {
      writeProperties(properties);
      Object.assign(root.dataset, marks);
      themeSet = true;
      return scheme;
    };
    return { written: JSON.stringify([[...properties], marks]), paint };
  };

  const paintClassic = (scheme: AppliedScheme): AppliedScheme => {
    writeProperties(new Map());
    const tokens = classicTokens(classicPalette(scheme === "dark" ? "dark" : "light"), scheme === "dark" ? "dark" : "light");
    Object.assign(root.dataset, lookAttributes(tokens));
    delete root.dataset.lookPhase;
    if (scheme !== "system") {
      root.dataset.theme = scheme;
      themeSet = true;
    } else if (themeSet) {
      delete root.dataset.theme;
      themeSet = false;
    }
    return scheme;
  };

  /** `changed`: a preference changed (not the clock or the weather). */
  function apply(changed: boolean) {
    const state = preferences.getState();
    if (!state.loaded) return;
    const look = lookOf(state.look);
    const instant = now();
    let key: string;
    let paint: () => AppliedScheme;
    if (look === "classic") {
      const choice = classicTheme(state.theme);
      const scheme: AppliedScheme = choice === "system" ? "system" : choice === "sky" ? (isDaylight(instant, zone) ? "light" : "dark") : choice;
      // "sky" follows the sun, so it needs the clock too.
      keepTimer(choice === "sky");
      key = `classic:${scheme}`;
      paint = () => paintClassic(scheme);
    } else {
      const theme = nextTheme(state.theme);
      const weather = skyWeather(state.weatherSky, options.weather?.get());
      keepTimer(theme === "sky");
      const minute = theme === "sky" ? skyClock(instant, zone).minute : fixedMinutes[theme];
      // The sky changes at most once a minute: the half minute between reads nothing more.
      const clock = `next:${theme}:${minute}:${weather ?? "clear"}`;
      if (clock === lastClock && !changed) return;
      lastClock = clock;
      const next = nextPaint(theme, weather, instant);
      key = `next:${next.written}`;
      paint = next.paint;
    }
    if (key === lastKey) return;
    const choiceChanged = lastChoice !== null && (lastChoice.look !== look || lastChoice.theme !== state.theme);
    lastKey = key;
    lastChoice = { look, theme: state.theme };
    const update = () => options.onApplied?.(paint());
    const transitions = (document as ViewTransitionDocument).startViewTransition;
    if (changed && choiceChanged && transitions && document.visibilityState === "visible" && !prefersReducedMotion(root)) {
      transitions.call(document, update);
    } else {
      update();
    }
  }

  const seen = () => apply(false);
  document.addEventListener("visibilitychange", seen);
  const stops = [
    preferences.subscribe(() => apply(true)),
    options.weather?.subscribe(() => apply(false)) ?? (() => {}),
    () => document.removeEventListener("visibilitychange", seen),
  ];
  apply(false);
  return () => {
    stops.forEach((stop) => stop());
    keepTimer(false);
  };
}
