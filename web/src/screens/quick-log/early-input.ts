// What was typed into the quick-log box while its screen was still loading: the first look keeps the keys here, and
// the screen takes them over once, when it mounts, so a user who starts typing at once loses nothing.
import { createStore } from "../../lib/store.ts";

export type EntryMode = "voice" | "type";

export interface EarlyInput {
  mode: EntryMode;
  text: string;
  /** Enter was pressed on the text: the screen sends it as soon as it is there. */
  send: boolean;
}

export interface Early {
  /** Null until a key changed anything: the screen then opens as it would without a first look. */
  input: EarlyInput | null;
  /** Esc closed the window before the screen came: the screen, should it still mount, starts nothing. */
  closed: boolean;
}

const nothing: Early = { input: null, closed: false };

export const early = createStore<Early>(nothing);

export function forgetEarly(): void {
  early.setState(nothing);
}

/** Hands what happened before the screen to it and forgets it, so a later opening starts afresh. */
export function takeEarly(): Early {
  const taken = early.getState();
  forgetEarly();
  return taken;
}

/** What the first look holds now, left in place: a screen reads it to draw its first render as the first look was. */
export function peekEarly(): Early {
  return early.getState();
}
