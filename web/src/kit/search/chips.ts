// What the filters look like: the chips over the results, the options of an open slot, the line that says what was
// searched, and the words of an empty answer with its offers to widen the search.
import type { SearchAnswer, SearchBrowse, SearchFilter, SearchSlot } from "../../client/schemas/search.ts";
import { dayOf } from "../../lib/time.ts";
import { fixedTimeIds, readFromWord, samePick, type PickValue, type SearchState } from "./state.ts";
import { searchTexts } from "./texts.ts";
import { dateWords, isMonthId, pluralKind, rangeWords, runningTime, timeLabel } from "./words.ts";

export type SearchGlyphName = "words" | "journal" | "person" | "group" | "folder" | "clock";

export interface FilterChip {
  slot: SearchSlot;
  label: string;
  sub: string | null;
  set: boolean;
  pencil: boolean;
  glyph: SearchGlyphName | null;
  /** The name of the chip's ×; null for an unset chip, which opens its options. */
  removeLabel: string | null;
  /** The readAs explanation of a chip read from a word. */
  tooltip: string | null;
  /** The filter the service read for this slot, if any. */
  filter: SearchFilter | null;
}

const nameSlots = ["who", "project", "time"] as const;
type NameSlot = (typeof nameSlots)[number];

export function readFilter(filters: readonly SearchFilter[] | undefined, slot: SearchSlot): SearchFilter | null {
  return filters?.find((filter) => filter.slot === slot) ?? null;
}

/** The read range of a time filter, written; null for months and for filters without both ends. */
function readRange(filter: SearchFilter | null, id: string, today: string): string | null {
  if (isMonthId(id) || !filter?.from || !filter.to) return null;
  return rangeWords(filter.from, filter.to, today);
}

const whoGlyph = (type: string | null | undefined): SearchGlyphName => (type === "group" ? "group" : "person");
const slotGlyph = (slot: NameSlot, type?: string | null): SearchGlyphName => (slot === "who" ? whoGlyph(type) : slot === "project" ? "folder" : "clock");

function removeWords(label: string, filter: SearchFilter | null, picked: boolean, slot: NameSlot) {
  if (!picked && readFromWord(filter)) return { removeLabel: searchTexts.asWord(filter.word), tooltip: searchTexts.readAs(filter.word, slot) };
  return { removeLabel: searchTexts.remove(label), tooltip: null };
}

export function filterChips(state: SearchState, filters: readonly SearchFilter[] | undefined, today: string): FilterChip[] {
  const chips: FilterChip[] = [];
  const kindFilter = readFilter(filters, "kind");
  const kind = state.pick.kind ?? kindFilter?.id ?? null;
  if (kind) {
    const picked = state.pick.kind !== undefined;
    chips.push({
      slot: "kind",
      label: pluralKind(kind),
      sub: null,
      set: true,
      pencil: !picked && (kindFilter?.pencil ?? false),
      glyph: null,
      removeLabel: searchTexts.showEveryKind,
      tooltip: null,
      filter: kindFilter,
    });
  }
  for (const slot of nameSlots) {
    const filter = readFilter(filters, slot);
    const picked = state.pick[slot];
    if (picked !== undefined) {
      const label = slot === "time" ? timeLabel(picked as string, today) : (picked as { name: string }).name;
      const sub = slot === "time" ? readRange(filter, picked as string, today) : null;
      const glyph = slotGlyph(slot, slot === "who" ? (picked as { type: string }).type : null);
      chips.push({ slot, label, sub, set: true, pencil: false, glyph, filter, ...removeWords(label, filter, true, slot) });
    } else if (filter) {
      const label = slot === "time" && filter.id ? timeLabel(filter.id, today) : (filter.name ?? filter.word ?? filter.id ?? "");
      const sub = slot === "time" && filter.id ? readRange(filter, filter.id, today) : null;
      chips.push({ slot, label, sub, set: true, pencil: filter.pencil, glyph: slotGlyph(slot, filter.type), filter, ...removeWords(label, filter, false, slot) });
    } else {
      chips.push({ slot, label: searchTexts.unset[slot], sub: null, set: false, pencil: false, glyph: slotGlyph(slot), removeLabel: null, tooltip: null, filter: null });
    }
  }
  return chips;
}

export interface SlotOption<S extends SearchSlot = SearchSlot> {
  key: string;
  label: string;
  glyph: SearchGlyphName | null;
  value: PickValue<S>;
  pressed: boolean;
}

/** The value a read filter stands for, to compare with an option. */
function readValue(slot: SearchSlot, filter: SearchFilter | null): PickValue<SearchSlot> | undefined {
  if (!filter?.id) return undefined;
  if (slot === "who") return { type: filter.type === "group" ? "group" : "person", id: filter.id, name: filter.name ?? "" };
  if (slot === "project") return { id: filter.id, name: filter.name ?? "" };
  return filter.id;
}

/** The day a `since` stands for: a day as it is, an instant as its local day. */
export function sinceDay(since: string | null | undefined, zone: string): string | null {
  if (!since) return null;
  if (/^\d{4}-\d{2}-\d{2}$/.test(since)) return since;
  const ms = Date.parse(since);
  return Number.isNaN(ms) ? null : dayOf(ms, zone);
}

export function slotOptions(
  slot: Exclude<SearchSlot, "kind">,
  browse: SearchBrowse | null | undefined,
  state: SearchState,
  filters: readonly SearchFilter[] | undefined,
  today: string,
  zone: string,
): { options: SlotOption[]; caption: string } {
  const chosen = state.pick[slot] ?? readValue(slot, readFilter(filters, slot));
  const option = (key: string, label: string, glyph: SearchGlyphName | null, value: PickValue<SearchSlot>): SlotOption => ({
    key,
    label,
    glyph,
    value,
    pressed: samePick(slot, chosen as never, value as never),
  });
  let options: SlotOption[];
  if (slot === "who") {
    options = [
      ...(browse?.groups ?? []).map((group) => option(`group:${group.id}`, group.name, "group", { type: "group", id: group.id, name: group.name })),
      ...(browse?.people ?? []).map((person) => option(`person:${person.id}`, person.name, "person", { type: "person", id: person.id, name: person.name })),
    ];
  } else if (slot === "project") {
    options = (browse?.projects ?? []).map((project) => option(project.id, project.name, "folder", { id: project.id, name: project.name }));
  } else {
    const ids = [...fixedTimeIds.filter((id) => id !== "last_month"), ...(browse?.months ?? [])];
    options = ids.map((id) => option(id, timeLabel(id, today), "clock", id));
  }
  let caption: string;
  if (slot === "time") {
    const since = sinceDay(browse?.since, zone);
    caption = searchTexts.options.time(since ? dateWords(since, today) : "your first log");
  } else if (options.length === 0) caption = searchTexts.options.noNames;
  else caption = searchTexts.options[slot];
  return { options, caption };
}

/** The time filter in force: the picked one, else the one the service read. */
function timeInForce(state: SearchState, filters: readonly SearchFilter[] | undefined) {
  const filter = readFilter(filters, "time");
  const id = state.pick.time ?? filter?.id ?? null;
  return id ? { id, filter } : null;
}

function sinceSpan(answer: Pick<SearchAnswer, "since">, today: string, zone: string): string {
  const since = sinceDay(answer.since, zone);
  if (since === today) return "since you started this morning";
  return `since you started on ${since ? dateWords(since, today) : "your first log"}`;
}

/** "Searched everything you’ve said and kept from last week (3–9 Mar)." */
export function scopeLine(state: SearchState, answer: Pick<SearchAnswer, "filters" | "since">, today: string, zone: string): string {
  const time = timeInForce(state, answer.filters);
  if (!time) return searchTexts.scope(sinceSpan(answer, today, zone));
  const range = readRange(time.filter, time.id, today);
  return searchTexts.scope(`from ${runningTime(time.id, today)}${range ? ` (${range})` : ""}`);
}

export function journalLine(answer: Pick<SearchAnswer, "journal">): string {
  return answer.journal ? searchTexts.journalIn : searchTexts.journalOut;
}

export interface NothingFound {
  title: string;
  searched: string | null;
  hint: string;
  widen: { slot: SearchSlot; label: string }[];
}

const whoName = (state: SearchState, filters: readonly SearchFilter[] | undefined) => state.pick.who?.name ?? readFilter(filters, "who")?.name ?? null;
const projectName = (state: SearchState, filters: readonly SearchFilter[] | undefined) =>
  state.pick.project?.name ?? readFilter(filters, "project")?.name ?? null;

export function nothingFound(state: SearchState, answer: SearchAnswer, today: string, zone: string): NothingFound {
  const kind = state.pick.kind ?? readFilter(answer.filters, "kind")?.id ?? null;
  const what = answer.terms.length > 0 ? `“${answer.terms.join(" ")}”` : kind ? `any ${pluralKind(kind).toLowerCase()}` : "anything";
  const time = timeInForce(state, answer.filters);
  const when = time ? `from ${runningTime(time.id, today)}` : sinceSpan(answer, today, zone).replace("since you started on ", "since ");
  const who = whoName(state, answer.filters);
  const project = projectName(state, answer.filters);
  const named = [who ? searchTexts.none.with(who) : null, project ? searchTexts.none.on(project) : null].filter((part): part is string => part !== null);
  let searched: string | null = null;
  if (time) {
    const range = time.filter?.from && time.filter.to ? rangeWords(time.filter.from, time.filter.to, today) : null;
    const list = [range, ...named].filter((part): part is string => part !== null);
    searched = list.length > 0 ? searchTexts.none.searched(list.join(", ")) : null;
  } else if (named.length > 0) {
    searched = searchTexts.none.searched(`${searchTexts.none.everything} ${named.join(", ")}`);
  }
  const widen = (["time", "who", "project", "kind"] as const)
    .map((slot) => ({ slot, count: answer.widen[slot] }))
    .filter((entry): entry is { slot: SearchSlot; count: number } => entry.count !== null && entry.count > 0)
    .map(({ slot, count }) => ({ slot, label: `${searchTexts.widen[slot]} · ${count}` }));
  return { title: searchTexts.none.title(what, when), searched, hint: searchTexts.none.hint, widen };
}
