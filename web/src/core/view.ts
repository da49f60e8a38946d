// The view store: what the page shows that belongs to no screen (the recorder's phase and level, the typing panel,
// the consent the user put off, why the account was signed out, the continue offer, highlighted blocks).
import type { SignedOutReason } from "../client/errors.ts";
import { createStore, type Store } from "../lib/store.ts";

export type RecorderPhase = "idle" | "starting" | "listening" | "sending";

/** Whether this computer has a microphone to record from, as the recorder last told: "unknown" until asked. */
export type MicrophoneState = "unknown" | "available" | "none";

export interface ViewState {
  recorder: RecorderPhase;
  /** Microphone level, 0..1. */
  level: number;
  typing: boolean;
  /** The user chose "Not now" on the consent step. */
  consentDeferred: boolean;
  /** The reason of the last sign-out. */
  signedOut: SignedOutReason | null;
  continueOffer: { blockId: string; until: number } | null;
  highlight: { ids: string[]; until: number } | null;
  /** The id of the question being answered by voice. */
  answering: string | null;
  microphone: MicrophoneState;
}

export interface ViewStore extends Store<ViewState> {
  set(patch: Partial<ViewState>): void;
}

export function createViewStore(): ViewStore {
  const store = createStore<ViewState>({
    recorder: "idle",
    level: 0,
    typing: false,
    consentDeferred: false,
    signedOut: null,
    continueOffer: null,
    highlight: null,
    answering: null,
    microphone: "unknown",
  });
  return Object.assign(store, { set: (patch: Partial<ViewState>) => store.setState(patch) });
}
