import { describe, expect, it } from "vitest";
import { noteLineKey, readNoteTimes, stampNoteTime, type NoteTimes } from "./note-times.ts";

describe("note times", () => {
  it.each([
    ["", "0x811c9dc5"],
    ["a", "0xe40c292c"],
    ["foobar", "0xbf9cf968"],
  ])("keys %j by its FNV-1a hash", (line, hash) => {
    expect(noteLineKey(line)).toBe(Number(hash).toString(36));
  });

  it("keys a line by its trimmed text, over UTF-16 code units", () => {
    expect(noteLineKey("  Ship it \t")).toBe(noteLineKey("Ship it"));
    expect(noteLineKey("😀")).not.toBe(noteLineKey("\u{1F600}".slice(0, 1)));
  });

  it.each([
    ["not JSON", "{", {}],
    ["a list", "[1]", {}],
    ["inner values that are no finite numbers", '{"m":{"a":1,"b":"2","c":null},"n":[1],"o":{"d":1e400}}', { m: { a: 1 } }],
    [null, null, {}],
  ])("reads %s leniently", (_case, raw, record) => {
    expect(readNoteTimes(raw)).toEqual(record);
  });

  it("keeps the first time of a line", () => {
    const once = stampNoteTime({}, "M1", " Ship it", 100);
    expect(once).toEqual({ m1: { [noteLineKey("Ship it")]: 100 } });
    expect(stampNoteTime(once, "m1", "Ship it ", 200)).toBe(once);
  });

  it("of 51 meetings drops the one whose latest line is oldest", () => {
    let record: NoteTimes = {};
    for (let n = 0; n < 50; n += 1) record = stampNoteTime(record, `m${n}`, "line", 1_000 + n);
    // m0's first line is the oldest of all, but its later line makes it newer than m1.
    record = stampNoteTime(record, "m0", "later", 5_000);
    record = stampNoteTime(record, "m50", "line", 6_000);
    expect(Object.keys(record)).toHaveLength(50);
    expect(record.m1).toBeUndefined();
    expect(record.m0).toBeDefined();
    expect(record.m50).toBeDefined();
  });
});
