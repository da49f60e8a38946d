import { describe, expect, it } from "vitest";
import { searchSchema } from "../../client/schemas/search.ts";
import { blockSchema, momentSchema } from "../../client/schemas/timeline.ts";
import { at, block, moment, uuid, v7 } from "../../testing/fixtures/records.ts";
import { foundDay, freshResult, momentAsResult } from "./found-day.ts";

const day = "2026-03-02";
const zone = "UTC";
const result = (fields: Record<string, unknown> = {}) =>
  searchSchema.parse({ results: [{ id: v7(900), source: "log", kind: "said", at: at("09:20"), day, text: "ship it", ...fields }], total: 1 }).results[0]!;
const blocks = (...list: Record<string, unknown>[]) => list.map((fields) => blockSchema.parse(block(fields)));
const moments = (...list: Record<string, unknown>[]) => list.map((fields) => momentSchema.parse(moment(fields)));
const clock = (ms: number) => new Date(ms).toISOString().slice(11, 16);

describe("the found day", () => {
  it.each([
    ["a result alone reaches 80 minutes past it, in whole hours with a margin", result(), [], [], ["09:00", "11:00"]],
    ["a result at 23:50 ends the window at the day's end", result({ at: at("23:50") }), [], [], ["23:00", "24:00"]],
    ["a result just after midnight starts it at the day's start", result({ at: at("00:05") }), [], [], ["00:00", "02:00"]],
    [
      "blocks and moments widen it, clipped to the day",
      result(),
      blocks({ start_at: "2026-03-01T22:00:00.000Z", end_at: at("06:10") }),
      moments({ at: at("13:40") }),
      ["00:00", "14:00"],
    ],
  ])("%s", (_, found, dayBlocks, dayMoments, [from, to]) => {
    const laid = foundDay(found, { blocks: dayBlocks, moments: dayMoments }, day, zone);
    const end = laid.to === Date.parse("2026-03-03T00:00:00Z") ? "24:00" : clock(laid.to);
    expect([clock(laid.from), end]).toEqual([from, to]);
    expect(laid.ticks[0]!.at).toBe(laid.from);
  });

  it("keeps live, tracked blocks and kept moments with text, other than the result, and ties the block it was said in", () => {
    const laid = foundDay(
      result({ during: { id: v7(1), title: "Pitch prep", type: "focus", start_at: at("09:00"), end_at: at("10:00") } }),
      {
        blocks: blocks(
          { id: v7(2), start_at: at("10:00"), end_at: at("10:30"), title: null, project_id: uuid(7), people_ids: [uuid(8)] },
          { id: v7(1), title: "Pitch prep with Ana", people_ids: [uuid(8)], project_id: uuid(7) },
          { id: v7(3), type: "untracked" },
          { id: v7(4), deleted_at: at("10:00") },
        ),
        moments: moments(
          { id: v7(301), at: at("09:40"), status: "suggested", kind: "idea", text: "Open with the chart" },
          { id: v7(302), kind: "count", text: "coffee" },
          { id: v7(303), text: null },
          { id: v7(900), text: "the result itself" },
        ),
      },
      day,
      zone,
      { projectName: (id) => (id === uuid(7) ? "Pitch" : null), personName: (id) => (id === uuid(8) ? "Ana" : null) },
    );
    expect(laid.blocks.map((entry) => [entry.id, entry.title, entry.sub, entry.top, entry.height, entry.tied])).toEqual([
      [v7(1), "Pitch prep with Ana", "Pitch", 60, 60, true],
      [v7(2), "Pitch", "Ana", 120, 30, false],
    ]);
    expect(laid.marks.map((mark) => [mark.label, mark.pencil, mark.found, mark.glyph])).toEqual([
      ["Said, 9:20 AM: ship it", false, true, "words"],
      ["Idea, 9:40 AM: Open with the chart", true, false, null],
    ]);
    expect(laid.ticks.map((tick) => tick.label)).toEqual(["8 AM", "9 AM", "10 AM", "11 AM"]);
  });

  it("draws no mark for a found stretch but ties its own block", () => {
    const laid = foundDay(result({ id: v7(1), source: "stretch", kind: "stretch" }), { blocks: blocks({}), moments: [] }, day, zone);
    expect(laid.marks).toEqual([]);
    expect(laid.blocks[0]!.tied).toBe(true);
  });

  it("lays hours on the local clock of a half-hour zone", () => {
    const laid = foundDay(result({ at: "2026-03-02T04:20:00.000Z" }), { blocks: [], moments: [] }, day, "Asia/Kolkata");
    expect(laid.ticks.map((tick) => tick.label)).toEqual(["9 AM", "10 AM", "11 AM", "12 PM"]);
  });

  it("turns a moment into a result in the latest-starting block holding it, and refreshes a result from the loaded day", () => {
    const dayBlocks = blocks({ id: v7(1), start_at: at("09:00"), end_at: at("12:00") }, { id: v7(2), start_at: at("10:30"), end_at: at("11:30"), title: "Call" });
    const [kept] = moments({ at: at("11:00"), version: 3 });
    const asResult = momentAsResult(kept!, dayBlocks, zone);
    expect([asResult.source, asResult.during?.title, asResult.version]).toEqual(["moment", "Call", 3]);
    expect(freshResult({ ...asResult, status: "suggested", version: 2 }, [kept!])).toMatchObject({ status: "confirmed", version: 3 });
    expect(freshResult(asResult, [])).toBe(asResult);
  });
});
