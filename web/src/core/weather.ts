// The weather store: the weather where the user is, for the sky and the logs' weather tag. Only a platform with a
// location source reads it; the desktop has none, so there it stays "off".
import { ApiError } from "../client/errors.ts";
import type { Weather } from "../client/schemas/sources.ts";
import type { SessionState } from "../client/session.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";
import type { PreferencesStore } from "./prefs.ts";
import type { Timers } from "./timers.ts";

/** How long a reading of the weather is used before it is read again. */
export const WEATHER_CACHE_MS = 1_800_000;

export type WeatherStatus = "off" | "loading" | "ready" | "needs_location" | "unavailable" | "not_configured";

export interface WeatherStoreState {
  status: WeatherStatus;
  view: Weather | null;
}

/** A location source; a refusal by the user rejects with an error whose `denied` is true. */
export interface PositionSource {
  current(): Promise<{ lat: number; lon: number }>;
}

export interface WeatherStore extends ReadableStore<WeatherStoreState> {
  /** Whether the platform can read a location at all. */
  available: boolean;
  /** Stores the preference; switching on with a location source reads the location first. */
  setOn(which: "sky" | "tag", on: boolean): Promise<boolean>;
  dispose(): void;
}

export interface WeatherInputs {
  prefs: PreferencesStore;
  api: { weatherNow(query: { lat: number; lon: number }): Promise<{ weather: Weather }> };
  session: { readonly state: SessionState; subscribe(listener: (state: SessionState) => void): () => void };
  position: PositionSource | null;
  timers: Timers;
}

export function createWeatherStore({ prefs, api, session, position, timers }: WeatherInputs): WeatherStore {
  const store = createStore<WeatherStoreState>({ status: "off", view: null });
  if (!position) {
    return {
      getState: store.getState,
      getInitialState: store.getInitialState,
      subscribe: store.subscribe,
      available: false,
      setOn: (which, on) => prefs.setWeather(which, on),
      dispose: () => {},
    };
  }

  let timer: unknown = null;
  let run = 0;
  const stopTimer = () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  };
  const wanted = () => {
    const state = prefs.getState();
    return state.loaded && (state.weatherSky || state.weatherTag) && session.state === "signed_in";
  };

  const read = async () => {
    stopTimer();
    const mine = ++run;
    if (!wanted()) {
      store.setState({ status: "off", view: null });
      return;
    }
    if (store.getState().status !== "ready") store.setState({ status: "loading" });
    let place: { lat: number; lon: number };
    try {
      place = await position.current();
    } catch (error) {
      if (mine === run) store.setState({ status: (error as { denied?: boolean })?.denied ? "needs_location" : "unavailable", view: null });
      return;
    }
    try {
      const { weather } = await api.weatherNow(place);
      if (mine !== run) return;
      store.setState({ status: "ready", view: weather });
    } catch (error) {
      if (mine !== run) return;
      const notConfigured = error instanceof ApiError && error.code === "weather_not_configured";
      store.setState({ status: notConfigured ? "not_configured" : "unavailable", view: null });
    }
    if (mine === run) timer = timers.setTimeout(() => void read(), WEATHER_CACHE_MS);
  };

  const stops = [
    prefs.subscribe((next, previous) => {
      if (next.loaded && (next.weatherSky !== previous.weatherSky || next.weatherTag !== previous.weatherTag || !previous.loaded)) {
        void read();
      }
    }),
    session.subscribe(() => void read()),
  ];

  return {
    getState: store.getState,
    getInitialState: store.getInitialState,
    subscribe: store.subscribe,
    available: true,
    async setOn(which, on) {
      if (on) await position.current().catch(() => null);
      return prefs.setWeather(which, on);
    },
    dispose() {
      run += 1;
      stopTimer();
      stops.forEach((stop) => stop());
    },
  };
}
