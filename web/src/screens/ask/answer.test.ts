import { describe, expect, it } from "vitest";
import { askAnswerSchema, askBodySchema } from "../../client/schemas/ask.ts";
import { v7 } from "../../testing/fixtures/records.ts";
import { valueText } from "../../lib/value-text.ts";
import { answerArea, barShares, boldPart, groupedResults, refDestination, sparkGeometry, stripGeometry } from "./answer.ts";

const bold = (sentence: string) => boldPart(sentence)?.bold ?? null;

describe("the answer sentence", () => {
  it.each([
    ["a leading Yes wins over a later amount", "Yes, ₹1,240 this month.", "Yes"],
    ["a leading No", "No — he paid on Sunday.", "No"],
    ["a word that only starts with No is not it", "Nobody owes you ₹500.", "₹500"],
    ["a symbol with a space and decimals", "About £ 12.50 on lunch.", "£ 12.50"],
    ["a currency code", "You spent USD 1,200 abroad.", "USD 1,200"],
    ["a measure", "You weighed 72.4kg on Monday.", "72.4kg"],
    ["pages", "You read 30 pages.", "30 pages"],
    ["hours and minutes", "You spent 3 h 20 m on the pitch.", "3 h 20 m"],
    ["minutes alone", "Only 45 m of focus today.", "45 m"],
    ["a number inside a word stays plain", "Room B12 was booked 2 times.", null],
    ["a unit glued to more letters is no measure", "You drove 12 kmh.", null],
  ])("bolds %s", (_, sentence, expected) => {
    expect(bold(sentence)).toBe(expected);
  });

  it("keeps the words around the bold part", () => {
    expect(boldPart("Spent ₹1,240 on coffee.")).toEqual({ before: "Spent ", bold: "₹1,240", after: " on coffee." });
  });
});

describe("pictures", () => {
  it("draws a single point in the middle, and an even line on a scale of value ± 1 widened by 12 %", () => {
    const one = sparkGeometry({ points: [{ at: "2026-03-01", value: 5 }], band: null });
    expect(one.dots).toEqual([{ x: 113, y: 33, r: 4.5 }]);
    expect([one.low, one.high].map((value) => Math.round(value * 100) / 100)).toEqual([3.76, 6.24]);
    const flat = sparkGeometry({ points: [1, 1, 1].map((value) => ({ at: "x", value })), band: null });
    expect(flat.path).toBe("M0 33 L113 33 L226 33");
    expect(flat.dots.map((dot) => dot.r)).toEqual([2.5, 2.5, 4.5]);
  });

  it("counts the band in the scale and keeps it at least one high", () => {
    const shape = sparkGeometry({ points: [{ at: "a", value: 10 }, { at: "b", value: 20 }], band: { low: 0, high: 30 } });
    expect([shape.low, shape.high].map((value) => Math.round(value * 10) / 10)).toEqual([-3.6, 33.6]);
    expect(shape.band!.height).toBeGreaterThan(1);
    const thin = sparkGeometry({ points: [{ at: "a", value: 0 }, { at: "b", value: 1000 }], band: { low: 500, high: 500 } });
    expect(thin.band!.height).toBe(1);
  });

  it.each([
    ["the largest row sets the scale", [{ label: "Mon", value: 50, now: false }, { label: "Tue", value: 100, now: true }], { label: "usual", value: 75 }, [50, 100], 75],
    ["a mark above every row sets it", [{ label: "Mon", value: 30, now: false }], { label: "goal", value: 90 }, [33.3], 100],
    ["all zero draws nothing", [{ label: "Mon", value: 0, now: false }], null, [0], null],
  ])("shares bars: %s", (_, rows, mark, shares, markShare) => {
    expect(barShares({ rows, mark })).toEqual({ rows: shares, mark: markShare });
  });

  it("draws an open strip dashed to its end", () => {
    expect(stripGeometry({ open: true })).toEqual({ line: { x1: 12, x2: 196 }, dashed: { x1: 196, x2: 284 } });
    expect(stripGeometry({ open: false })).toEqual({ line: { x1: 12, x2: 284 }, dashed: null });
  });

  it.each([
    [1240000.46, "inr", "₹12,40,000.5"],
    [12, "usd", "$12"],
    [3.25, "chf", "CHF 3.3"],
    [95, "min", "1 h 35 m"],
    [72.44, "kg", "72.4 kg"],
    [7, null, "7"],
  ])("writes %s %s as %s", (value, unit, text) => {
    expect(valueText(value, unit)).toBe(text);
  });

  it("reads an unreadable picture as none and drops odd links, keeping the sentence", () => {
    const { ask } = askAnswerSchema.parse({
      ask: {
        id: v7(1),
        sentence: "About ₹900.",
        kind: "spent",
        picture: { type: "bars", rows: [], label: "Spend" },
        refs: [{ kind: "block", id: v7(2), at: "2026-03-01T20:30:00Z", label: "Dinner" }, { kind: "block" }],
        found: [],
      },
    });
    expect([ask.picture, ask.refs.length, ask.can_tell, answerArea(ask.kind)]).toEqual([null, 1, true, "finance"]);
    expect(askBodySchema.safeParse({ id: v7(1), q: "x".repeat(301), tz: "UTC" }).success).toBe(false);
  });
});

describe("where answers lead", () => {
  const ref = (fields: Record<string, unknown>) =>
    askAnswerSchema.parse({ ask: { id: v7(1), refs: [{ kind: "block", id: v7(2), at: "2026-03-01T20:30:00Z", label: "x", ...fields }] } }).ask.refs[0]!;

  it.each([
    ["a block on its local day", ref({}), "Asia/Kolkata", { to: "/day/$date/blocks/$blockId", params: { date: "2026-03-02", blockId: v7(2) } }],
    ["a meeting at its line", ref({ kind: "meeting", line_id: "l-4" }), "UTC", { to: "/meetings/$meetingId", params: { meetingId: v7(2) }, search: { line: "l-4" } }],
    ["anything else to its day", ref({ kind: "moment" }), "UTC", { to: "/day/$date", params: { date: "2026-03-01" } }],
  ])("%s", (_, link, zone, expected) => {
    expect(refDestination(link, zone)).toEqual(expected);
  });

  it("orders results by group, keeping the service's order within one", () => {
    const results = ["journal:j1", "log:l1", "capture:c1", "moment:m1", "meeting:x1", "stretch:s1"].map((entry) => ({ source: entry.split(":")[0]!, id: entry.split(":")[1]! }));
    expect(groupedResults(results, "all").map((result) => result.id)).toEqual(["c1", "l1", "m1", "s1", "x1", "j1"]);
    expect(groupedResults(results, "meeting").map((result) => result.id)).toEqual(["x1"]);
  });
});
