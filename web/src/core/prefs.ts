// The preferences store: the page's own settings, kept as texts in the platform's key-value store (on the desktop
// the file "ui-prefs.json", shared by every window). A late first read never overwrites what the user set meanwhile,
// and a change reported by another window is read again unless this page is writing that key itself.
import { createStore, type ReadableStore } from "../lib/store.ts";

export const themeNames = ["system", "sky", "light", "dark", "morning", "afternoon", "evening", "night"] as const;
export type ThemeName = (typeof themeNames)[number];
export type LookName = "classic" | "next";
export type TimerShows = "left" | "so_far";

export interface PreferenceFields {
  logSound: boolean;
  theme: ThemeName;
  timerShows: TimerShows;
  timerHintSeen: boolean;
  look: LookName;
  weatherSky: boolean;
  weatherTag: boolean;
}

export interface PreferencesState extends PreferenceFields {
  /** False until every key has been read once. */
  loaded: boolean;
}

export interface KeyValue {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  delete(key: string): Promise<void>;
}

export type KeyValueChanges = (listener: (key: string) => void) => () => void;

export interface PreferencesStore extends ReadableStore<PreferencesState> {
  /** Settles when `loaded` turns true, also after read failures. */
  ready: Promise<void>;
  setLogSound(on: boolean): Promise<void>;
  setTheme(theme: ThemeName): Promise<void>;
  /** Also marks the timer hint seen. */
  setTimerShows(shows: TimerShows): Promise<void>;
  setTimerHintSeen(): Promise<void>;
  /** Answers whether it was stored. */
  setLook(look: LookName): Promise<boolean>;
  setWeather(which: "sky" | "tag", on: boolean): Promise<boolean>;
  dispose(): void;
}

interface Rule<K extends keyof PreferenceFields> {
  key: string;
  read(text: string | null): PreferenceFields[K];
  write(value: PreferenceFields[K]): string;
}

const onOff = (value: boolean) => (value ? "on" : "off");

export const preferenceRules: { [K in keyof PreferenceFields]: Rule<K> } = {
  logSound: { key: "quv.prefs.log-sound", read: (text) => text !== "off", write: onOff },
  theme: {
    key: "quv.prefs.theme",
    read: (text) => (themeNames as readonly string[]).includes(text ?? "") ? (text as ThemeName) : "system",
    write: (theme) => theme,
  },
  timerShows: { key: "quv.prefs.timer-shows", read: (text) => (text === "so_far" ? "so_far" : "left"), write: (shows) => shows },
  timerHintSeen: { key: "quv.prefs.timer-hint", read: (text) => text === "seen", write: () => "seen" },
  look: { key: "quv.prefs.look", read: (text) => (text === "classic" ? "classic" : "next"), write: (look) => look },
  weatherSky: { key: "quv.prefs.weather-sky", read: (text) => text === "on", write: onOff },
  weatherTag: { key: "quv.prefs.weather-tag", read: (text) => text === "on", write: onOff },
};

const fields = Object.keys(preferenceRules) as (keyof PreferenceFields)[];

export const defaultPreferences: PreferenceFields = {
  logSound: true,
  theme: "system",
  timerShows: "left",
  timerHintSeen: false,
  look: "next",
  weatherSky: false,
  weatherTag: false,
};

export function createPreferencesStore(kv: KeyValue, changes?: KeyValueChanges): PreferencesStore {
  const store = createStore<PreferencesState>({ ...defaultPreferences, loaded: false });
  const written = new Set<keyof PreferenceFields>();
  const inFlight = new Map<string, number>();

  const readText = (key: string) => kv.get(key).catch(() => null);

  const ready = (async () => {
    const texts = await Promise.all(fields.map((field) => readText(preferenceRules[field].key)));
    const patch: Partial<PreferencesState> = { loaded: true };
    fields.forEach((field, index) => {
      if (!written.has(field)) Object.assign(patch, { [field]: preferenceRules[field].read(texts[index]!) });
    });
    store.setState(patch);
  })();

  const persist = async <K extends keyof PreferenceFields>(field: K, value: PreferenceFields[K]) => {
    const { key, write } = preferenceRules[field];
    inFlight.set(key, (inFlight.get(key) ?? 0) + 1);
    try {
      await kv.set(key, (write as (value: PreferenceFields[K]) => string)(value));
    } finally {
      const left = (inFlight.get(key) ?? 1) - 1;
      if (left > 0) inFlight.set(key, left);
      else inFlight.delete(key);
    }
  };

  const set = <K extends keyof PreferenceFields>(field: K, value: PreferenceFields[K]) => {
    written.add(field);
    store.setState({ [field]: value } as Partial<PreferencesState>);
    return persist(field, value);
  };

  const answered = (write: Promise<void>) => write.then(
    () => true,
    () => false,
  );

  const stopChanges =
    changes?.((key) => {
      const field = fields.find((candidate) => preferenceRules[candidate].key === key);
      if (!field || inFlight.has(key)) return;
      void readText(key).then((text) => {
        if (inFlight.has(key)) return;
        written.delete(field);
        store.setState({ [field]: preferenceRules[field].read(text) } as Partial<PreferencesState>);
      });
    }) ?? (() => {});

  return {
    getState: store.getState,
    getInitialState: store.getInitialState,
    subscribe: store.subscribe,
    ready,
    setLogSound: (on) => set("logSound", on),
    setTheme: (theme) => set("theme", theme),
    setTimerShows: async (shows) => {
      await Promise.all([set("timerShows", shows), set("timerHintSeen", true)]);
    },
    setTimerHintSeen: () => set("timerHintSeen", true),
    setLook: (look) => answered(set("look", look)),
    setWeather: (which, on) => answered(set(which === "sky" ? "weatherSky" : "weatherTag", on)),
    dispose: stopChanges,
  };
}
