// The look as screens read it: which look, whether it is the sky's ("Aura"), and the sky of the current minute.
import { useEffect, useMemo, useRef, useState } from "react";
import { useStore, type ReadableStore } from "../lib/store.ts";
import { resolvedZone } from "../lib/time.ts";
import { usePageVisible } from "../lib/visibility.ts";
import { skyWeather, type ThemePreferences, type WeatherState } from "./apply.ts";
import { lookOf, type Look } from "./looks.ts";
import { skyAt, type SkyReading } from "./sky.ts";

/** How often the hook reads the clock; the sky is computed again only when the minute changed. */
export const LOOK_CLOCK_MS = 30_000;

export interface LookSource {
  prefs: ReadableStore<ThemePreferences>;
  weather?: ReadableStore<WeatherState>;
  now?: () => number;
  timers?: { setInterval(run: () => void, ms: number): unknown; clearInterval(handle: unknown): void };
}

export interface LookView {
  look: Look;
  /** The sky's own look ("Aura"). */
  aura: boolean;
  sky: SkyReading;
}

const noWeather: ReadableStore<WeatherState | null> = {
  getState: () => null,
  getInitialState: () => null,
  subscribe: () => () => {},
};

export function useLook(source: LookSource, timeZone: string = resolvedZone()): LookView {
  const now = source.now ?? Date.now;
  const look = useStore(source.prefs, (state) => lookOf(state.look));
  const theme = useStore(source.prefs, (state) => state.theme);
  const weatherSky = useStore(source.prefs, (state) => state.weatherSky);
  const weather = useStore(source.weather ?? noWeather, (state) => skyWeather(weatherSky, state));
  const [minute, setMinute] = useState(() => Math.floor(now() / 60_000));

  // The clock stands still while the page is hidden; a minute missed meanwhile shows as soon as it is seen again.
  const visible = usePageVisible();
  const clock = useRef(now);
  clock.current = now;
  useEffect(() => {
    if (!visible) return;
    const timers = source.timers ?? { setInterval: (run: () => void, ms: number) => setInterval(run, ms), clearInterval: (handle: unknown) => clearInterval(handle as number) };
    const read = () => setMinute(Math.floor(clock.current() / 60_000));
    read();
    const handle = timers.setInterval(read, LOOK_CLOCK_MS);
    return () => timers.clearInterval(handle);
  }, [source.timers, visible]);

  // The classic look reads the sky only for its phase, greeting and daylight: the system's choice.
  const choice = look === "next" ? theme : "system";
  const sky = useMemo(() => skyAt(minute * 60_000, timeZone, choice, weather), [minute, timeZone, choice, weather]);
  return { look, aura: look === "next", sky };
}
