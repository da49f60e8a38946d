import { describe, expect, it } from "vitest";
import type { JournalLink, JournalPromise } from "../../client/schemas/journal.ts";
import { dayQuestion, daySummary, nameRuns, possessive, promiseRows, promiseSentences, whenLine, wordCount, paragraphs } from "./words.ts";

const zone = "Asia/Kolkata";
const today = "2026-03-05";

const link = (text: string, id = "0190f3a4-5b6c-7d8e-9f01-000000000001", status = "confirmed"): JournalLink => ({
  moment: { id, status, text, journal_entry_id: null },
  kind: "person",
  target_id: null,
  name: text,
});

describe("day words", () => {
  it.each([
    ["2026-03-05", 14, "How's today going?"],
    ["2026-03-05", 15, "How was today?"],
    ["2026-03-04", 9, "How was yesterday?"],
    ["2026-03-02", 9, "How was Mon 2 Mar?"],
  ])("asks about %s at hour %i: %s", (day, hour, question) => {
    expect(dayQuestion(day, today, hour)).toBe(question);
  });

  it("names the place only when the page was written on another day", () => {
    // 9:41 PM in Kolkata on 5 March is 16:11 UTC.
    expect(whenLine({ how: "said", day: "2026-03-05", written_at: "2026-03-05T16:11:00.000Z" }, today, zone)).toBe("said at 9:41 PM");
    expect(whenLine({ how: "typed", day: "2026-03-04", written_at: "2026-03-05T02:32:00.000Z" }, today, zone)).toBe("written today at 8:02 AM");
    expect(whenLine({ how: "typed", day: "2026-03-01", written_at: "2026-03-02T02:32:00.000Z" }, today, zone)).toBe("written on Mon 2 Mar at 8:02 AM");
    expect(possessive("2026-03-02", today)).toBe("Mon 2 Mar's");
  });

  it("splits paragraphs at blank lines holding spaces and counts words", () => {
    expect(paragraphs("  one\n \t\n\ntwo  \nstill two\n\n\n")).toEqual(["one", "two  \nstill two"]);
    expect(wordCount("  ")).toBe(0);
    expect(wordCount(" a  b\nc ")).toBe(3);
  });
});

describe("names on a page", () => {
  const marked = (paragraph: string, links: JournalLink[]) =>
    nameRuns(paragraph, links).map((run) => (run.link ? `[${run.text}]` : run.text)).join("");

  it.each([
    ["a name twice", "Asha met asha.", [link("Asha")], "[Asha] met [asha]."],
    ["not inside a longer word", "Ashaben and Asha_x but Asha", [link("Asha")], "Ashaben and Asha_x but [Asha]"],
    ["any white space between words", "with Ravi\n  Kumar today", [link(" ravi   kumar ")], "with [Ravi\n  Kumar] today"],
    ["overlap keeps the first", "Ravi Kumar came", [link("Kumar came", "0190f3a4-5b6c-7d8e-9f01-000000000002"), link("Ravi Kumar")], "[Ravi Kumar] came"],
    ["names of one character are ignored", "I saw J today", [link("J")], "I saw J today"],
    ["letters of other scripts bound a word", "राम ने रामायण पढ़ी", [link("राम")], "[राम] ने रामायण पढ़ी"],
    ["special characters are literal", "Notes on C++ (v2)", [link("C++ (v2)")], "Notes on [C++ (v2)]"],
  ])("%s", (_name, paragraph, links, expected) => {
    expect(marked(paragraph, links)).toBe(expected);
  });
});

describe("promises", () => {
  it.each([
    ["I'll call mom tomorrow.", true],
    ["I’m going to fix the tap.", true],
    ["Need to book the tickets", true],
    ["“Gotta finish the deck", true],
    ["Don't forget to water plants", true],
    ["Kal main report bhejunga", true],
    ["Mujhe doctor ko milna hai", true],
    ["Yaad se dawai lena", true],
    ["It was a lovely quiet day.", false],
    ["Iwill is not a word here", false],
    ["Ill be fine, says the doctor", false],
  ])("%s → %s", (sentence, found) => {
    expect(promiseSentences(sentence)).toEqual(found ? [sentence] : []);
  });

  it("keeps sentences of 8 to 200 characters, at most three in text order, then stored ones edited away", () => {
    const long = `I will ${"x".repeat(194)}.`; // 202 characters
    expect(promiseSentences("I will.")).toEqual([]); // 7 characters
    expect(promiseSentences(long)).toEqual([]);
    const text = "I will run. I must eat. Need to sleep! I should read.";
    expect(promiseSentences(text)).toEqual(["I will run.", "I must eat.", "Need to sleep!"]);
    const stored = (id: string, sentence: string): JournalPromise => ({
      moment: { id, text: sentence, deleted_at: null },
      plan: null,
    });
    const kept = stored("0190f3a4-5b6c-7d8e-9f01-000000000003", "I must eat.");
    const gone = stored("0190f3a4-5b6c-7d8e-9f01-000000000004", "I will swim.");
    expect(promiseRows(text, [gone, kept]).map((row) => [row.text, row.promise?.moment.id ?? null])).toEqual([
      ["I will run.", null],
      ["I must eat.", kept.moment.id],
      ["Need to sleep!", null],
      ["I will swim.", gone.moment.id],
    ]);
  });
});

describe("the day's summary", () => {
  it("takes the two largest kinds, says so far for today, and is empty with nothing", () => {
    const row = {
      day: today,
      minutes: { focus: 125, meeting: 45, phone: 50, away: 900 },
      people: [{ id: "0190f3a4-5b6c-7d8e-9f01-000000000005", name: "Asha", minutes: 30 }],
      projects: [],
    };
    expect(daySummary(row, true)).toEqual({ time: "Focus 2 h 05 m · Phone 50 m, so far", with: "Asha", on: "" });
    expect(daySummary({ ...row, minutes: {}, people: [] }, false)).toBeNull();
  });
});
