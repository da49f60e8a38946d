import { describe, expect, it } from "vitest";
import { comparisonWords, displaySpeaker, hasSentenceEnd, looksLikeName, phraseKey, possessivePresentation } from "./caption-text.ts";
import { classifyEntry } from "./classify.ts";

const known = (...names: string[]) => names.map(phraseKey);

describe("classifyEntry", () => {
  it.each([
    // Buttons and icon ligatures in the caption area.
    { text: "Turn on live captions!", expected: "ui_chrome" },
    { text: "more_vert", expected: "ui_chrome" },
    { text: "keyboard_arrow_down2", expected: "ui_chrome" },
    { text: "Jump to the most recent captions", expected: "ui_chrome" },
    // Labels of the user and of roles.
    { text: "(You)", expected: "self_label" },
    { text: "( you )", expected: "self_label" },
    { text: "Ilse Berg (you)", expected: "self_label" },
    { text: "Co-host", expected: "role_label" },
    { text: "You are presenting", expected: "role_label" },
    { text: "Ilse (Host)", expected: "role_label" },
    { text: "Ilse Berg · muted", expected: "role_label" },
    { text: "Ilse Berg | co-host", expected: "role_label" },
    { text: "Анна Петрова (Host)", expected: "role_label" },
    { text: "Anton's presentation", expected: "role_label" },
    { text: "Anton’s presentation", expected: "role_label" },
    // The comma switches the short-entry rules off: someone said it.
    { text: "Ilse Berg, muted", expected: null },
    // "host" must stand alone: a word that ends in it is no role.
    { text: "Ilse Ghost", expected: null },
    { text: "ghost", expected: null },
    // Join and leave notices, lower-cased names allowed.
    { text: "Tomas has joined the meeting", expected: "join_announce" },
    { text: "tomas left", expected: "join_announce" },
    { text: "Ilse Berg is in this call", expected: "join_announce" },
    { text: "Everyone has joined", expected: null },
    { text: "Tomas and Ilse joined", expected: null },
    // Speech, however short, once it has punctuation or reads as a sentence.
    { text: "Ok.", expected: null },
    { text: "Yes, right", expected: null },
    { text: "let's start with the numbers", expected: null },
    { text: "   ", expected: null },
  ])("$text is $expected", ({ text, expected }) => {
    expect(classifyEntry(null, text, [], "native")).toBe(expected);
  });

  it.each([
    { speaker: "Anton's presentation", text: "We grew by ten percent." },
    { speaker: "Presentation", text: "Slide two." },
    { speaker: "Ilse (Host)", text: "Welcome everyone." },
    { speaker: "Ilse Berg · pinned", text: "Welcome everyone." },
  ])("a speaker field $speaker is a video tile's, whatever its text", ({ speaker, text }) => {
    expect(classifyEntry(speaker, text, [], "native")).toBe("tile_speaker");
  });

  it("takes a speaker that is a button as chrome, and keeps speakers with a sentence as speech", () => {
    expect(classifyEntry("more_vert", "Hello there.", [], "native")).toBe("ui_chrome");
    expect(classifyEntry("Host, welcome to the show and all", "Hello there.", [], "native")).toBeNull();
    expect(classifyEntry("Ilse Berg", "Hello there.", [], "native")).toBeNull();
  });

  it.each([
    { names: ["Ilse Berg"], text: "Ilse Berg", expected: "participant_name" },
    { names: ["Ilse Berg"], text: "Berg", expected: "participant_name" },
    { names: ["Ilse Berg"], text: "ilse", expected: "participant_name" },
    { names: ["Bill Tomas"], text: "Tomas", expected: "participant_name" },
    // Stop-list words and short parts of names are speech.
    { names: ["Bill Tomas"], text: "Bill", expected: null },
    { names: ["Al Berg"], text: "Al", expected: null },
    { names: ["Ilse Berg"], text: "Berg said", expected: null },
    { names: [], text: "Berg", expected: null },
  ])("with known names $names, $text is $expected", ({ names, text, expected }) => {
    expect(classifyEntry(null, text, known(...names), "native")).toBe(expected);
  });

  it("counts short unpunctuated entries as stray only where the caption area was guessed", () => {
    expect(classifyEntry(null, "sounds good", [], "text-scan")).toBe("weak_region");
    expect(classifyEntry(null, "sounds good", [], "native")).toBeNull();
    expect(classifyEntry(null, "Sure.", [], "text-scan")).toBeNull();
    expect(classifyEntry(null, "that sounds good", [], "text-scan")).toBeNull();
  });
});

describe("the text rules", () => {
  it("reduce text to phrase keys and comparison words", () => {
    expect(phraseKey("  Turn on   captions! ")).toBe("turn on captions");
    expect(phraseKey("more_vert")).toBe("more_vert");
    expect(comparisonWords("Don't - stop, Ελένη!")).toEqual(["dont", "stop", "ελένη"]);
  });

  it.each([
    { text: "Ilse Berg", name: true },
    { text: "“Ilse”", name: true },
    { text: "अनन्या", name: true },
    { text: "山田 太郎", name: true },
    { text: "ilse", name: false },
    { text: "Bill May", name: false },
    { text: "One Two Three Four Five", name: false },
    { text: "R2D2", name: true },
    { text: "2Pac", name: false },
  ])("$text looks like a name: $name", ({ text, name }) => {
    expect(looksLikeName(text)).toBe(name);
  });

  it("find the sentence end behind closing quotes and brackets", () => {
    expect(hasSentenceEnd(`He said "stop."`)).toBe(true);
    expect(hasSentenceEnd("done।")).toBe(true);
    expect(hasSentenceEnd("done, and")).toBe(false);
  });

  it("take the shortest name part of a possessive presentation", () => {
    expect(possessivePresentation("Ilse's presentation")).toBe("Ilse");
    expect(possessivePresentation("'s presentation")).toBe("");
    expect(possessivePresentation("the presentation")).toBeNull();
  });

  it.each([
    { speaker: "Ilse (you)", shown: "Ilse" },
    { speaker: "Ilse ( You ) ", shown: "Ilse" },
    { speaker: "(You)", shown: "You" },
    { speaker: "You (Host)", shown: "You (Host)" },
  ])("show the speaker $speaker as $shown", ({ speaker, shown }) => {
    expect(displaySpeaker(speaker)).toBe(shown);
  });
});
