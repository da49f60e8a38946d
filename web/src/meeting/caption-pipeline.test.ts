import { describe, expect, it } from "vitest";
import type { CaptionEntry } from "./caption-diff.ts";
import { CaptionPipeline } from "./caption-pipeline.ts";
import { sameUtterance, stripPrefix, type CommittedLine } from "./line-assembler.ts";

type Shown = [speaker: string | null, text: string, slot?: string];

function pipeline() {
  const lines: CommittedLine[] = [];
  let next = 0;
  const made = new CaptionPipeline(() => `line-${next++}`, (line) => lines.push(line));
  const show = (at: number, ...shown: Shown[]) =>
    made.snapshot({
      at,
      region: "native",
      entries: shown.map(([speaker, text, slot]): CaptionEntry => ({ speaker, text, slot: slot ?? "s1" })),
    });
  const said = () => lines.map(({ speaker, text }) => `${speaker}: ${text}`);
  return { made, lines, show, said };
}

describe("one slot's growing text", () => {
  it("stays one line, committed once on the first tick 1.5 s after its last change", () => {
    const { made, lines, show } = pipeline();
    show(1_000, ["Ilse", "Hello"]);
    show(2_000, ["Ilse", "Hello every"]);
    show(3_000, ["Ilse", "Hello everyone"]);
    made.tick(4_499);
    expect(lines).toEqual([]);
    expect(made.activeLines().map(({ text }) => text)).toEqual(["Hello everyone"]);
    made.tick(4_500);
    made.tick(9_000);
    expect(lines).toEqual([{ id: "line-0", seq: 0, speaker: "Ilse", text: "Hello everyone", startedAt: 1_000, endedAt: 3_000 }]);
    expect(made.committedLines).toBe(1);
  });

  it("takes a revised last word as the same line", () => {
    const { made, show, said } = pipeline();
    show(1_000, ["Ilse", "Meet"]);
    show(2_000, ["Ilse", "Meeting"]);
    show(3_000, ["Ilse", "Meet"]);
    made.tick(5_000);
    expect(said()).toEqual(["Ilse: Meet"]);
  });

  it("commits the old line when the slot turns to another utterance of the same speaker", () => {
    const { made, show, said } = pipeline();
    show(1_000, ["Ilse", "first of all the budget"]);
    show(2_000, ["Ilse", "now the roadmap for spring"]);
    expect(said()).toEqual(["Ilse: first of all the budget"]);
    made.end(3_000);
    expect(said()).toEqual(["Ilse: first of all the budget", "Ilse: now the roadmap for spring"]);
  });
});

describe("a committed line continued on screen", () => {
  it("gives only the new words when its own slot goes on, and nothing for the same words again", () => {
    const { made, show, said } = pipeline();
    show(1_000, ["Ilse", "Hello everyone"]);
    made.tick(3_000);
    show(4_000, ["Ilse", "Hello, everyone."]);
    show(5_000, ["Ilse", "Hello everyone let's start"]);
    made.tick(7_000);
    expect(said()).toEqual(["Ilse: Hello everyone", "Ilse: let's start"]);
  });

  it.each([
    { slot: "s2", gap: 2_000, text: "Hello everyone let's start", expected: "let's start" },
    { slot: "s2", gap: 4_000, text: "Hello everyone let's start", expected: "Hello everyone let's start" },
    { slot: "s2", gap: 1_000, text: "Hello everyone", expected: "Hello everyone" },
    { slot: "s1", gap: 19_000, text: "Hello everyone let's start", expected: "let's start" },
    { slot: "s1", gap: 21_000, text: "Hello everyone let's start", expected: "Hello everyone let's start" },
  ])("in slot $slot $gap ms after the commit, $text gives $expected", ({ slot, gap, text, expected }) => {
    const { made, show, lines } = pipeline();
    show(1_000, ["Ilse", "Hello everyone", "s1"]);
    made.tick(3_000);
    const stillShown: Shown[] = slot === "s1" ? [] : [["Ilse", "Hello everyone", "s1"]];
    show(3_000 + gap, ...stillShown, ["Ilse", text, slot]);
    made.end(10_000 + gap);
    expect(lines.map(({ text: said }) => said)).toEqual(["Hello everyone", expected]);
  });

  it("grows the continuation without repeating the committed part", () => {
    const { made, show, said } = pipeline();
    show(1_000, ["Ilse", "Hello everyone"]);
    made.tick(3_000);
    show(4_000, ["Ilse", "Hello everyone let's"]);
    show(5_000, ["Ilse", "Hello everyone let's start now"]);
    show(5_500, ["Ilse", "Hello every"]);
    made.tick(7_000);
    expect(said()).toEqual(["Ilse: Hello everyone", "Ilse: let's start now"]);
  });
});

describe("slots and speakers", () => {
  it("commits a line at once when its slot goes away, and when another speaker takes its slot", () => {
    const { show, lines, said } = pipeline();
    show(1_000, ["Ilse", "Can everyone hear me"]);
    show(2_000);
    expect(lines).toMatchObject([{ text: "Can everyone hear me", startedAt: 1_000, endedAt: 1_000 }]);
    show(3_000, ["Ilse", "Shall we", "s2"]);
    show(4_000, ["Tomas", "Yes we can", "s2"]);
    expect(said()).toEqual(["Ilse: Can everyone hear me", "Ilse: Shall we"]);
  });

  it("gives captions without a speaker to the last one named, or to Speaker", () => {
    const { made, show, said } = pipeline();
    show(1_000, [null, "Good morning", "s1"]);
    show(2_000, [null, "Good morning", "s1"], ["Tomas", "Morning all", "s2"], [null, "Let us begin then", "s3"]);
    made.end(3_000);
    expect(said()).toEqual(["Tomas: Morning all", "Speaker: Good morning", "Tomas: Let us begin then"]);
  });

  it("keeps one open line per speaker, shown in the order they began, and ends them earliest first", () => {
    const { made, show, said } = pipeline();
    show(1_000, ["Tomas", "I think", "s2"]);
    show(1_500, ["Tomas", "I think", "s2"], ["Ilse (you)", "Right so", "s1"]);
    expect(made.activeLines().map(({ speaker }) => speaker)).toEqual(["Tomas", "Ilse (you)"]);
    made.end(2_000);
    expect(said()).toEqual(["Tomas: I think", "Ilse: Right so"]);
    expect(made.activeLines()).toEqual([]);
  });
});

describe("filtering", () => {
  it("drops furniture and counts it once per snapshot it is shown in", () => {
    const { made, show, lines } = pipeline();
    for (const at of [1_000, 2_000]) show(at, [null, "Turn on live captions", "a"], [null, "more_vert", "b"], [null, "(You)", "c"]);
    made.end(3_000);
    expect(lines).toEqual([]);
    expect(made.rejections()).toEqual({ ui_chrome: 4, self_label: 2 });
  });

  it("learns speakers as names at once, for the later entries of the same snapshot", () => {
    const { made, show, said } = pipeline();
    show(1_000, ["Ilse Berg", "Welcome to the review", "s1"], [null, "Berg", "s2"], [null, "Ilse Berg", "s3"]);
    made.end(2_000);
    expect(said()).toEqual(["Ilse Berg: Welcome to the review"]);
    expect(made.rejections()).toEqual({ participant_name: 2 });
  });
});

describe("pause and resume", () => {
  it("commits on pause, ignores what is said meanwhile and never commits what was on screen again", () => {
    const { made, show, said } = pipeline();
    show(1_000, ["Ilse", "Before the break"]);
    made.pause(1_500);
    expect(made.paused).toBe(true);
    show(2_000, ["Ilse", "Before the break"], ["Tomas", "Secret stuff", "s2"]);
    made.tick(9_000);
    made.resume();
    show(30_000, ["Ilse", "Before the break"], ["Tomas", "Secret stuff and more", "s2"]);
    show(31_000, ["Ilse", "Before the break"], ["Tomas", "Secret stuff and more", "s2"], ["Tomas", "After it", "s3"]);
    made.end(40_000);
    expect(said()).toEqual(["Ilse: Before the break", "Tomas: After it"]);
  });
});

describe("stripPrefix", () => {
  it.each([
    { prefix: "Hello everyone", text: "Hello - everyone, let's go", rest: "let's go" },
    { prefix: "Hello everyone", text: "hello everyone", rest: "" },
    { prefix: "Hello everyone", text: "Hello every", rest: "" },
    { prefix: "Hello everyone", text: "Hello", rest: "" },
    { prefix: "Hello everyone", text: "Hello all of you", rest: null },
    { prefix: "Hello everyone", text: "Goodbye", rest: null },
    { prefix: "...", text: "Hello", rest: null },
  ])("takes $prefix off $text: $rest", ({ prefix, text, rest }) => {
    expect(stripPrefix(prefix, text)).toBe(rest);
  });
});

describe("sameUtterance", () => {
  it.each([
    { older: "we should", newer: "we should meet", sameSlot: false, same: true },
    { older: "meet", newer: "meeting", sameSlot: true, same: true },
    { older: "so we", newer: "so week ends", sameSlot: true, same: true },
    { older: "meet", newer: "meeting", sameSlot: false, same: false },
    { older: "meet.", newer: "meeting", sameSlot: true, same: false },
    { older: "meet", newer: "meeting!", sameSlot: true, same: false },
    { older: "so we meet", newer: "so you meeting", sameSlot: true, same: false },
    { older: "one two three four", newer: "one two tree four five", sameSlot: false, same: true },
    { older: "one two three four", newer: "five six seven three", sameSlot: false, same: false },
    { older: "...", newer: "anything at all", sameSlot: false, same: true },
  ])("$older then $newer (same slot: $sameSlot): $same", ({ older, newer, sameSlot, same }) => {
    expect(sameUtterance(older, newer, sameSlot)).toBe(same);
  });
});
