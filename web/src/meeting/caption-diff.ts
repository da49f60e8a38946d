// Compares one caption snapshot with the previous one, slot by slot: a slot whose text changed (or that is new) is
// a caption event, a slot that went away is a removal.
import { collapse } from "./caption-text.ts";

export interface CaptionEntry {
  speaker: string | null;
  text: string;
  slot: string;
}

export type CaptionEvent =
  | { type: "caption"; at: number; speaker: string; text: string; slotId: string }
  | { type: "slot_removed"; at: number; slotId: string }
  | { type: "tick"; at: number }
  | { type: "end"; at: number };

export interface SlotDiffState {
  /** Each slot's collapsed text in the previous snapshot, in the order the slots came. */
  lastText: Map<string, string>;
  /** The last speaker named in this call: captions without one are theirs. */
  lastSpeaker: string | null;
}

export function newSlotDiffState(): SlotDiffState {
  return { lastText: new Map(), lastSpeaker: null };
}

export function diffSnapshot(entries: readonly CaptionEntry[], state: SlotDiffState, at: number): CaptionEvent[] {
  const events: CaptionEvent[] = [];
  const shown = new Map<string, string>();
  for (const entry of entries) {
    const text = collapse(entry.text);
    if (text === "") continue;
    const named = entry.speaker?.trim() ?? "";
    if (named !== "") state.lastSpeaker = named;
    const speaker = named !== "" ? named : (state.lastSpeaker ?? "Speaker");
    shown.set(entry.slot, text);
    if (state.lastText.get(entry.slot) !== text) events.push({ type: "caption", at, speaker, text, slotId: entry.slot });
  }
  for (const slotId of state.lastText.keys()) {
    if (!shown.has(slotId)) events.push({ type: "slot_removed", at, slotId });
  }
  state.lastText = shown;
  return events;
}
