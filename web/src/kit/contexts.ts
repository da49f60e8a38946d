// Contexts the shell provides to the screens below it, defined here so that kit pieces (the page scaffold) can read
// them: the now opener, the search opener and the answer slot.
import { createContext, useContext, type ReactNode } from "react";

export interface NowOpener {
  /** Opens the now panel. */
  openNow(): void;
  /** Opens the typing panel. */
  type(): void;
  /** Opens the talk sheet and starts listening (the typing panel without a microphone). */
  talk?(): void;
}

export const NowOpenerContext = createContext<NowOpener>({ openNow: () => {}, type: () => {} });

export function useNowOpener(): NowOpener {
  return useContext(NowOpenerContext);
}

export interface SearchOpener {
  /** Goes to /find. */
  open(): void;
  /** The modifier key's label: "Ctrl", or "⌘" on macOS. */
  mod: string;
}

/** Present only on wide windows when /find exists. */
export const SearchOpenerContext = createContext<SearchOpener | null>(null);

export function useSearchOpener(): SearchOpener | null {
  return useContext(SearchOpenerContext);
}

/** Renders the answer panel for a question, with its close action (the ask screen's view); nothing while it loads. */
export type AnswerRenderer = (question: string, onClose: () => void) => ReactNode;

/** Absent outside the app root: screens then show no answers. */
export const AnswerSlotContext = createContext<AnswerRenderer | null>(null);

export function useAnswerSlot(): AnswerRenderer | null {
  return useContext(AnswerSlotContext);
}
