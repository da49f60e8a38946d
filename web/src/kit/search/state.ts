// The search state the screens keep: the typed text, the words the user chose to search as plain words, the explicit
// filters and the slot whose options are open; and the request parameters made from it.
import type { SearchFilter, SearchSlot } from "../../client/schemas/search.ts";

export const SEARCH = {
  PAGE: 20,
  PAGE_MAX: 50,
  QUERY_MAX_CHARS: 200,
  TERMS_MAX: 8,
  TERM_MAX_CHARS: 64,
  SNIPPET_CHARS: 240,
  PEOPLE_SEEN_DAYS: 28,
  NAMES_SHOWN: 12,
  OFFSET_MAX: 10_000,
} as const;

export const fixedTimeIds = ["today", "yesterday", "this_week", "last_week", "this_month", "last_month"] as const;
export type FixedTimeId = (typeof fixedTimeIds)[number];
/** A fixed time id, or a month as YYYY-MM. */
export type TimeId = FixedTimeId | `${number}-${number}`;

export const searchKinds = ["said", "stretch", "note", "idea", "learning", "decision", "promise", "journal"] as const;
export type SearchKind = (typeof searchKinds)[number];

export function isSearchKind(value: unknown): value is SearchKind {
  return (searchKinds as readonly unknown[]).includes(value);
}
/** The kept kinds, in browse order. */
export const keptKinds = ["idea", "decision", "learning", "note", "promise", "journal"] as const;

export interface WhoPick {
  type: "person" | "group";
  id: string;
  name: string;
}
export interface ProjectPick {
  id: string;
  name: string;
}

export interface SearchPicks {
  who?: WhoPick;
  project?: ProjectPick;
  time?: string;
  kind?: SearchKind;
}
export type PickValue<S extends SearchSlot> = NonNullable<SearchPicks[S]>;

export interface SearchState {
  q: string;
  literal: readonly string[];
  pick: SearchPicks;
  open: SearchSlot | null;
}

export const emptySearch: SearchState = { q: "", literal: [], pick: {}, open: null };

export function isSearchable(state: SearchState): boolean {
  return state.q.trim() !== "" || Object.values(state.pick).some((value) => value !== undefined);
}

const wordRun = /[\p{L}\p{M}\p{N}]+/gu;

/** The text's words: runs of letters, marks and digits, lower-cased, joined by single spaces. */
export function wordsOf(text: string): string {
  return (text.match(wordRun) ?? []).map((word) => word.toLowerCase()).join(" ");
}

function containsWords(text: string, words: string): boolean {
  const sought = wordsOf(words);
  return sought !== "" && ` ${wordsOf(text)} `.includes(` ${sought} `);
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The text without the first whole-word occurrence of the word's token sequence, spaces tidied. */
export function withoutWord(text: string, word: string): string {
  const tokens = word.match(wordRun);
  if (!tokens) return text;
  const pattern = new RegExp(
    `(?<![\\p{L}\\p{M}\\p{N}])${tokens.map(escapeRegExp).join("[^\\p{L}\\p{M}\\p{N}]+")}(?![\\p{L}\\p{M}\\p{N}])`,
    "iu",
  );
  if (!pattern.test(text)) return text;
  return text.replace(pattern, "").replace(/\s{2,}/g, " ").trim();
}

export function setQuery(state: SearchState, text: string): SearchState {
  return { ...state, q: text, literal: state.literal.filter((word) => containsWords(text, word)), open: null };
}

/** A filter the service read from a word of the text, which the user may take back as a plain word. */
export const readFromWord = (chip: SearchFilter | null | undefined): chip is SearchFilter & { word: string } =>
  chip !== null && chip !== undefined && chip.pencil && chip.word !== null && chip.word !== "";

function withoutPick(pick: SearchPicks, slot: SearchSlot): SearchPicks {
  const next = { ...pick };
  delete next[slot];
  return next;
}

/** Takes a chip off: an explicit pick goes; a filter the service read from a word makes that word a plain word. */
export function unsetChip(state: SearchState, slot: SearchSlot, chip: SearchFilter | null): SearchState {
  if (state.pick[slot] !== undefined) return { ...state, pick: withoutPick(state.pick, slot), open: null };
  if (readFromWord(chip) && !state.literal.includes(chip.word)) return { ...state, literal: [...state.literal, chip.word], open: null };
  return { ...state, open: null };
}

export function samePick<S extends SearchSlot>(slot: S, a: SearchPicks[S], b: SearchPicks[S]): boolean {
  if (a === undefined || b === undefined) return false;
  if (slot === "who") return (a as WhoPick).type === (b as WhoPick).type && (a as WhoPick).id === (b as WhoPick).id;
  if (slot === "project") return (a as ProjectPick).id === (b as ProjectPick).id;
  return a === b;
}

/** Picks a value; the one already picked is unpicked. A chip read from a word takes that word out of the text. */
export function pick<S extends SearchSlot>(state: SearchState, slot: S, value: PickValue<S>, chip: SearchFilter | null): SearchState {
  if (samePick(slot, state.pick[slot], value)) return { ...state, pick: withoutPick(state.pick, slot), open: null };
  const q = readFromWord(chip) ? withoutWord(state.q, chip.word) : state.q;
  return { ...setQuery(state, q), pick: { ...state.pick, [slot]: value } };
}

export function clearPick(state: SearchState, slot: SearchSlot, chip: SearchFilter | null): SearchState {
  const q = readFromWord(chip) ? withoutWord(state.q, chip.word) : state.q;
  return { ...setQuery(state, q), pick: withoutPick(state.pick, slot) };
}

export function toggleOptions(state: SearchState, slot: SearchSlot): SearchState {
  return { ...state, open: state.open === slot ? null : slot };
}

export interface SearchParams {
  limit: number;
  q?: string;
  literal?: string;
  person?: string;
  group?: string;
  project?: string;
  time?: string;
  kind?: SearchKind;
}

export function searchParams(state: SearchState): SearchParams {
  const q = state.q.trim().slice(0, SEARCH.QUERY_MAX_CHARS);
  const { who, project, time, kind } = state.pick;
  return {
    limit: SEARCH.PAGE,
    ...(q !== "" ? { q } : {}),
    ...(state.literal.length > 0 ? { literal: state.literal.join(",") } : {}),
    ...(who ? { [who.type]: who.id } : {}),
    ...(project ? { project: project.id } : {}),
    ...(time !== undefined ? { time } : {}),
    ...(kind !== undefined ? { kind } : {}),
  };
}
