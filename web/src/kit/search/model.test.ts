import { describe, expect, it } from "vitest";
import { searchQuerySchema, searchSchema, type SearchAnswer, type SearchFilter } from "../../client/schemas/search.ts";
import { filterChips, nothingFound, scopeLine, slotOptions } from "./chips.ts";
import { clearPick, emptySearch, isSearchable, pick, searchParams, setQuery, toggleOptions, unsetChip, withoutWord, type SearchState } from "./state.ts";
import { markTerms, metaLine, momentTime, rangeWords, sourceLine, timeLabel } from "./words.ts";

const today = "2026-03-12";
const zone = "Europe/London";
const ANA = "0190f3a4-5b6c-7d8e-9f01-000000000001";
const PITCH = "0190f3a4-5b6c-7d8e-9f01-000000000002";
const TEAM = "0190f3a4-5b6c-7d8e-9f01-000000000003";

const filter = (fields: Partial<SearchFilter> & Pick<SearchFilter, "slot">): SearchFilter => ({
  type: null,
  id: null,
  name: null,
  pencil: false,
  word: null,
  from: null,
  to: null,
  ...fields,
});
const readAna = filter({ slot: "who", type: "person", id: ANA, name: "Ana", pencil: true, word: "ana" });
const readLastWeek = filter({ slot: "time", type: "time", id: "last_week", pencil: true, word: "last week", from: "2026-03-02", to: "2026-03-08" });

const answer = (fields: Partial<SearchAnswer> = {}): SearchAnswer => searchSchema.parse({ results: [], total: 0, since: "2026-01-05", ...fields });

describe("search state", () => {
  it("takes a word the service read out of the text when its value is picked, and keeps the rest tidy", () => {
    const typed = setQuery(emptySearch, "lunch with Ana");
    const picked = pick(typed, "who", { type: "person", id: ANA, name: "Ana" }, readAna);
    expect(picked.q).toBe("lunch with");
    expect(picked.pick.who?.id).toBe(ANA);
    expect(searchParams(picked)).toEqual({ limit: 20, q: "lunch with", person: ANA });
  });

  it.each([
    ["a word in the middle leaves one space", "notes from last week about rent", "last week", "notes from about rent"],
    ["a word split over other separators still matches", "notes from last, week", "last week", "notes from"],
    ["only the first whole-word occurrence goes", "ana said ana", "Ana", "said ana"],
    ["a word inside another word stays", "banana with ana", "ana", "banana with"],
    ["a word that is not there changes nothing", "lunch  with  Bo", "ana", "lunch  with  Bo"],
  ])("removes a read word: %s", (_, text, word, expected) => {
    expect(withoutWord(text, word)).toBe(expected);
  });

  it("makes an unset pencil chip's word plain, and forgets it once the word leaves the text", () => {
    const typed = setQuery(emptySearch, "lunch with Ana");
    const plain = unsetChip(typed, "who", readAna);
    expect(plain.literal).toEqual(["ana"]);
    expect(searchParams(plain).literal).toBe("ana");
    expect(setQuery(plain, "lunch with Ana today").literal).toEqual(["ana"]);
    expect(setQuery(plain, "lunch with Anastasia").literal).toEqual([]);
  });

  it("unsets an explicit pick before anything else, and picking the same value again unpicks it", () => {
    const picked = pick(emptySearch, "project", { id: PITCH, name: "Pitch" }, null);
    expect(unsetChip(picked, "project", null).pick).toEqual({});
    expect(pick(picked, "project", { id: PITCH, name: "Pitch (renamed)" }, null).pick).toEqual({});
    const group = pick(emptySearch, "who", { type: "group", id: TEAM, name: "Team" }, null);
    expect(searchParams(group)).toEqual({ limit: 20, group: TEAM });
  });

  it("closes the open options with every change", () => {
    const open = toggleOptions(emptySearch, "time");
    expect(open.open).toBe("time");
    expect(toggleOptions(open, "time").open).toBeNull();
    for (const next of [setQuery(open, "x"), pick(open, "time", "today", null), clearPick(open, "time", null), unsetChip(open, "time", null)]) {
      expect(next.open).toBeNull();
    }
  });

  it("clears a pick read from a word together with the word", () => {
    const state: SearchState = { ...setQuery(emptySearch, "rent last week"), pick: { time: "last_week" } };
    expect(clearPick(state, "time", readLastWeek)).toMatchObject({ q: "rent", pick: {} });
  });

  it.each([
    ["empty", emptySearch, false],
    ["blanks only", setQuery(emptySearch, "   "), false],
    ["a pick without text", pick(emptySearch, "kind", "idea", null), true],
    ["text", setQuery(emptySearch, " rent "), true],
  ])("is searchable or not: %s", (_, state, searchable) => {
    expect(isSearchable(state)).toBe(searchable);
  });

  it("sends only the first 200 characters of a long query, trimmed, and the service's schema takes it", () => {
    const params = searchParams(setQuery(emptySearch, `  ${"a".repeat(250)}`));
    expect(params.q).toHaveLength(200);
    expect(searchQuerySchema.safeParse({ ...params, limit: "20", cursor: "40" }).success).toBe(true);
  });

  it.each([
    ["a cursor of six digits", { cursor: "123456" }],
    ["a limit over the maximum", { limit: "51" }],
    ["a person and a group", { person: ANA, group: TEAM }],
    ["an unknown time", { time: "next_week" }],
  ])("the request schema refuses %s", (_, query) => {
    expect(searchQuerySchema.safeParse(query).success).toBe(false);
  });
});

describe("search words", () => {
  it.each([
    ["one day", "2026-03-03", "2026-03-03", "3 Mar"],
    ["within a month of this year", "2026-03-03", "2026-03-09", "3–9 Mar"],
    ["within a month of another year", "2025-03-03", "2025-03-09", "3–9 Mar 2025"],
    ["across months of this year", "2026-02-23", "2026-03-01", "23 Feb–1 Mar"],
    ["across years", "2025-12-28", "2026-01-03", "28 Dec 2025–3 Jan"],
    ["across months of a past year", "2025-02-23", "2025-03-01", "23 Feb–1 Mar 2025"],
  ])("writes a range %s", (_, from, to, expected) => {
    expect(rangeWords(from, to, today)).toBe(expected);
  });

  it.each([
    ["last_week", "Last week"],
    ["2026-03", "In March"],
    ["2025-11", "In November 2025"],
  ])("labels the time %s", (id, label) => {
    expect(timeLabel(id, today)).toBe(label);
  });

  it.each([
    ["today", "2026-03-12T21:41:00Z", "Today, 9:41 PM"],
    ["yesterday", "2026-03-11T21:41:00Z", "Yesterday, 9:41 PM"],
    ["earlier this year", "2026-03-03T09:05:00Z", "Tue 3 Mar, 9:05 AM"],
    ["another year", "2025-03-03T09:05:00Z", "Mon 3 Mar 2025, 9:05 AM"],
  ])("writes a moment's time %s", (_, at, expected) => {
    expect(momentTime(Date.parse(at), Date.parse("2026-03-12T22:00:00Z"), zone)).toBe(expected);
  });

  const result = (fields: Record<string, unknown>) =>
    searchSchema.parse({ results: [{ id: "r1", source: "log", kind: "said", at: "2026-03-12T09:05:00Z", day: today, text: "x", ...fields }], total: 1 })
      .results[0]!;

  it.each([
    ["a said log during a block", { during: { id: ANA, title: "Standup", type: "meeting", start_at: "2026-03-12T09:00:00Z", end_at: "2026-03-12T09:30:00Z" } }, "Said · Today, 9:05 AM · Standup", "Your log at 9:05 AM"],
    ["a stretch never names its own block", { source: "stretch", kind: "stretch", during: { id: ANA, title: "Deep work", type: "focus", start_at: "2026-03-12T09:00:00Z", end_at: "2026-03-12T10:00:00Z" } }, "Stretch · Today, 9:05 AM", "A stretch you named"],
    ["a moment from a log", { source: "moment", kind: "learning", log_id: ANA }, "Learned · Today, 9:05 AM", "Your log"],
    ["a meeting", { source: "meeting", kind: "meeting" }, "Meeting · Today, 9:05 AM", null],
    ["an unknown kind as sent", { source: "capture", kind: "screen" }, "screen · Today, 9:05 AM", null],
  ])("writes the lines of %s", (_, fields, meta, source) => {
    const found = result(fields);
    expect(metaLine(found, Date.parse("2026-03-12T12:00:00Z"), zone)).toBe(meta);
    expect(sourceLine(found, zone)).toBe(source);
  });

  const marked = (text: string, terms: string[]) =>
    markTerms(text, terms)
      .map((piece) => (piece.marked ? `[${piece.text}]` : piece.text))
      .join("");

  it.each([
    ["a prefix marks to the end of its word, not inside another", "Running late, rerun it, run", ["run"], "[Running] late, rerun it, [run]"],
    ["case and composed forms do not matter", "Café at the CAFE\u0301", ["café"], "[Café] at the [CAFÉ]"],
    ["overlapping terms mark once", "pitch deck", ["pitch", "pit"], "[pitch] deck"],
    ["letters of other scripts count as word letters", "चायwala chai", ["chai"], "चायwala [chai]"],
    ["regular-expression characters are plain", "costs $5 (approx)", ["(approx"], "costs $5 [(approx])"],
    ["no terms leave the text plain", "plain words", [], "plain words"],
  ])("marks terms: %s", (_, text, terms, expected) => {
    expect(marked(text, terms)).toBe(expected);
  });
});

describe("filter chips and options", () => {
  it("shows the kind first, then a picked, a read and an unset chip in slot order", () => {
    const state: SearchState = { ...emptySearch, pick: { project: { id: PITCH, name: "Pitch" } } };
    const chips = filterChips(state, [readAna, filter({ slot: "kind", id: "idea" }), readLastWeek], today);
    expect(chips.map((chip) => [chip.slot, chip.label, chip.sub, chip.pencil, chip.removeLabel])).toEqual([
      ["kind", "Ideas", null, false, "Show every kind"],
      ["who", "Ana", null, true, "Search the word “ana” instead"],
      ["project", "Pitch", null, false, "Remove Pitch"],
      ["time", "Last week", "2–8 Mar", true, "Search the word “last week” instead"],
    ]);
    expect(chips[1]!.tooltip).toBe("QUV read “ana” as a name. × searches the word instead.");
    expect(filterChips(emptySearch, [], today).map((chip) => [chip.label, chip.set, chip.glyph])).toEqual([
      ["Anyone", false, "person"],
      ["Any project", false, "folder"],
      ["Any time", false, "clock"],
    ]);
  });

  it("a picked month has no range under it; a picked week shows the range the service read", () => {
    const month = filterChips({ ...emptySearch, pick: { time: "2026-02" } }, [filter({ slot: "time", id: "2026-02", from: "2026-02-01", to: "2026-02-28" })], today);
    expect(month.find((chip) => chip.slot === "time")).toMatchObject({ label: "In February", sub: null, removeLabel: "Remove In February" });
  });

  it("presses the picked option, or without a pick the one the service read", () => {
    const browse = { groups: [{ id: TEAM, name: "Team" }], people: [{ id: ANA, name: "Ana" }], projects: [], months: ["2026-01"], since: "2025-11-20", journal: false, kept: [], today, time_zone: zone };
    const who = slotOptions("who", browse, emptySearch, [readAna], today, zone);
    expect(who.options.map((option) => [option.label, option.glyph, option.pressed])).toEqual([
      ["Team", "group", false],
      ["Ana", "person", true],
    ]);
    const picked = slotOptions("who", browse, { ...emptySearch, pick: { who: { type: "group", id: TEAM, name: "Team" } } }, [readAna], today, zone);
    expect(picked.options.map((option) => option.pressed)).toEqual([true, false]);
    const time = slotOptions("time", browse, emptySearch, [], today, zone);
    expect(time.options.map((option) => option.label)).toEqual(["Today", "Yesterday", "This week", "Last week", "This month", "In January"]);
    expect(time.caption).toBe("Any age, back to 20 Nov 2025, when you started. Or type one, like “in March”.");
    expect(slotOptions("project", browse, emptySearch, [], today, zone).caption).toBe("No names yet: they come from your logs.");
  });
});

describe("what was searched", () => {
  it.each([
    ["a read week", emptySearch, answer({ filters: [readLastWeek] }), "Searched everything you’ve said and kept from last week (2–8 Mar)."],
    ["a picked month", { ...emptySearch, pick: { time: "2026-02" } }, answer(), "Searched everything you’ve said and kept from February."],
    ["no time, started earlier", emptySearch, answer({ since: "2025-11-20T08:00:00Z" }), "Searched everything you’ve said and kept since you started on 20 Nov 2025."],
    ["no time, started today", emptySearch, answer({ since: `${today}T07:00:00Z` }), "Searched everything you’ve said and kept since you started this morning."],
  ])("scope line: %s", (_, state, found, expected) => {
    expect(scopeLine(state, found, today, zone)).toBe(expected);
  });

  it.each([
    [
      "terms with a read time and person",
      emptySearch,
      answer({ terms: ["rent", "deposit"], filters: [readLastWeek, readAna], widen: { time: 4, who: 0, project: null, kind: 2 } }),
      ["I couldn’t find “rent deposit” in your logs from last week.", "Searched 2–8 Mar, with Ana.", ["Any time · 4", "Every kind · 2"]],
    ],
    [
      "a kind and a project, no time",
      { ...emptySearch, pick: { kind: "decision" as const, project: { id: PITCH, name: "Pitch" } } },
      answer({ since: "2026-01-05" }),
      ["I couldn’t find any decisions in your logs since 5 Jan.", "Searched everything on Pitch.", []],
    ],
    ["nothing at all", emptySearch, answer({ since: `${today}T06:00:00Z` }), ["I couldn’t find anything in your logs since you started this morning.", null, []]],
  ])("nothing found: %s", (_, state, found, [title, searched, widen]) => {
    const none = nothingFound(state, found, today, zone);
    expect([none.title, none.searched, none.widen.map((offer) => offer.label)]).toEqual([title, searched, widen]);
  });

  it("reads an answer leniently: an odd result or filter is dropped, not the page", () => {
    const parsed = searchSchema.parse({
      results: [{ id: "a", source: "log", kind: "said", at: "2026-03-12T09:00:00Z", day: today, text: "ok" }, { id: "b" }],
      total: 2,
      filters: [{ slot: "time", id: "today" }, { slot: "weather" }],
      widen: { time: -1 },
    });
    expect(parsed.results.map((result) => result.id)).toEqual(["a"]);
    expect(parsed.filters.map((entry) => entry.slot)).toEqual(["time"]);
    expect(parsed.widen).toEqual({ time: null, who: null, project: null, kind: null });
  });
});
