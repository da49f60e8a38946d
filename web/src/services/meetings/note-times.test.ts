import { describe, expect, it } from "vitest";
import { NOTE_TIMES_MEETINGS, noteLineKey, noteLines, readNoteTimes, stampNoteLine, type NoteTimes } from "./note-times.ts";

describe("the note times kept on this computer", () => {
  // The published FNV-1a vectors for ASCII, and text beyond it hashed by its UTF-16 code units (a surrogate pair is two
  // units), never by UTF-8 bytes or code points.
  it.each([
    ["", "ztntfp"],
    ["a", "1r9wi7g"],
    ["foobar", "1h5yxyg"],
    ["  Call Ana \n", noteLineKey("Call Ana")],
    ["चाय", "gwp9qq"],
    ["ship 🚀", "1hjo4hc"],
  ])("the line %j has the key %s", (line, key) => {
    expect(noteLineKey(line)).toBe(key);
  });

  it.each([
    ["nothing stored", null, {}],
    ["text that is not JSON", "{oops", {}],
    ["a list", "[1,2]", {}],
    ["a number", "42", {}],
    ["a meeting that is not a map", '{"m1": 5, "m2": {"k": 1}}', { m2: { k: 1 } }],
    ["times that are not finite numbers", '{"m1": {"a": "5", "b": null, "c": 1e999, "d": 7}}', { m1: { d: 7 } }],
    ["a meeting with no time left", '{"m1": {"a": "x"}}', {}],
  ])("reading %s keeps only what it can use", (_case, text, times) => {
    expect(readNoteTimes(text)).toEqual(times);
  });

  it("stamps a line once, under the meeting's id in lower case", () => {
    const once = stampNoteLine({}, "MEET-1", " Call Ana ", 1_000);
    expect(once).toEqual({ "meet-1": { [noteLineKey("Call Ana")]: 1_000 } });
    expect(stampNoteLine(once, "meet-1", "Call Ana", 2_000)).toBe(once);
  });

  it("keeps the meetings written to most recently when one more would be too many", () => {
    // Meeting m0's latest line is the oldest latest line, though m1 holds the oldest line of all.
    const full: NoteTimes = { m0: { first: -100, last: 5 }, m1: { first: -200, last: 10 } };
    for (let n = 2; n < NOTE_TIMES_MEETINGS; n += 1) full[`m${n}`] = { last: n * 10 };
    const after = stampNoteLine(full, "new", "A line", 10_000);
    expect(Object.keys(after)).toHaveLength(NOTE_TIMES_MEETINGS);
    expect(after.m0).toBeUndefined();
    expect(after.m1).toEqual({ first: -200, last: 10 });
    expect(after.new).toEqual({ [noteLineKey("A line")]: 10_000 });
  });

  it("splits a note into its trimmed, non-empty lines", () => {
    expect(noteLines(" Agenda \r\n\n  \nCall Ana\rShip it ")).toEqual(["Agenda", "Call Ana", "Ship it"]);
    expect(noteLines(null)).toEqual([]);
  });
});
