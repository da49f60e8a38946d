// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { logGlyphs } from "../../lib/log-glyphs.ts";
import { LogGlyph, LogRow, Tile } from "./log-row.tsx";
import { areaGlyph, areaTint, rowData, typeGlyph, type RowBlock, type RowItem, type RowLookups } from "./rows.ts";

afterEach(cleanup);

const block = (fields: Partial<RowBlock> = {}): RowItem => ({
  kind: "block",
  block: { id: "b1", start_at: "2026-01-05T09:00:00Z", end_at: "2026-01-05T10:05:00Z", status: "confirmed", ...fields },
});
const types: Record<string, string> = { workout: "Workout", "daily-spend": "Spend", chai: "Chai" };
const lookups: RowLookups = {
  typeName: (type) => types[type],
  placeName: (id) => ({ "0190a0b0-aaaa-7bbb-8ccc-000000000001": "Office" })[id],
  area: (id) => ({ a1: { key: "relationships", color: null }, a2: { key: null, color: "#2f716b" } })[id],
  amountText: ({ value, unit }) => `₹${value} ${unit}`,
};

describe("row data", () => {
  it.each([
    ["a block without title or type", block(), "A stretch", null, "", "1 h 05 m"],
    ["a titled block of a type at a place", block({ title: " Leg day ", log: { type: "workout" }, place_id: "0190A0B0-AAAA-7BBB-8CCC-000000000001" }), "Leg day", "workout", "Workout · Office", "1 h 05 m"],
    ["an untitled block takes its type's name", block({ title: "  ", log: { type: "workout" } }), "Workout", "workout", "Workout", "1 h 05 m"],
    ["a block of 59 seconds", block({ end_at: "2026-01-05T09:00:59Z" }), "A stretch", null, "", null],
    ["a block of exactly a minute", block({ end_at: "2026-01-05T09:01:00Z" }), "A stretch", null, "", "1 m"],
    ["a block with an amount", block({ log: { type: "daily-spend", amount: { value: 250, unit: "INR" } } }), "Spend", "daily-spend", "Spend", "₹250 INR"],
  ])("%s", (_, item, title, typeId, sub, end) => {
    expect(rowData(item, lookups)).toMatchObject({ key: "b:b1", start: Date.parse("2026-01-05T09:00:00Z"), title, typeId, sub, end, pencil: false });
  });

  it("reads a moment, and nothing else", () => {
    const moment: RowItem = { kind: "moment", moment: { id: "m1", at: "2026-01-05T11:00:00Z", text: null, log: { type: "chai", amount: { value: 2, unit: "cup" } } } };
    expect(rowData(moment, lookups)).toEqual({
      key: "m:m1",
      start: Date.parse("2026-01-05T11:00:00Z"),
      title: "Chai",
      typeId: "chai",
      sub: "Chai",
      end: "₹2 cup",
      pencil: false,
      area: null,
    });
    expect(rowData({ kind: "moment", moment: { id: "m2", at: "2026-01-05T11:00:00Z" } })).toMatchObject({ title: "A moment", sub: "", end: null });
    // A count or a note without words reads as what it is, a count with how much.
    const at = "2026-01-05T11:00:00Z";
    expect(rowData({ kind: "moment", moment: { id: "m3", at, kind: "count", item: "caffeine", amount: 2, amount_max: null, unit: "cup" } })).toMatchObject({ title: "Chai or coffee", end: "2 cups" });
    expect(rowData({ kind: "moment", moment: { id: "m4", at, kind: "idea", text: " " } })).toMatchObject({ title: "An idea", end: null });
    expect(rowData({ kind: "plan" })).toBeNull();
  });

  it("draws a suggested block in pencil and takes its main area", () => {
    const row = rowData(block({ status: "suggested", areas: [{ area_id: "a2", role: "linked" }, { area_id: "a1", role: "main" }] }), lookups)!;
    expect([row.pencil, row.area]).toEqual([true, { key: "relationships", color: null }]);
    expect(rowData(block({ status: "suggested" }), { ...lookups, pencil: () => false })!.pencil).toBe(false);
  });
});

describe("glyphs and tints", () => {
  it.each([
    ["daily-spend", "spend"],
    ["monthly-spend", "receipt"],
    ["monthly-payment", "payment"],
    ["bad-habit", "badhabit"],
    ["phone-away", "phoneaway"],
    ["workout", "workout"],
    ["gardening", "task"],
    [null, "task"],
  ])("type %s draws %s", (type, glyph) => {
    expect(typeGlyph(type)).toBe(glyph);
  });

  it("draws an unknown type as a task even when its id names a glyph", () => {
    expect(typeGlyph("clock", (type) => type in types)).toBe("task");
  });

  it.each([
    ["relationships", "relationship"],
    ["private", "private"],
    ["garden", "misc"],
    [null, "misc"],
  ])("area %s draws %s", (key, glyph) => {
    expect(areaGlyph(key)).toBe(glyph);
  });

  it("tints by the area's palette, misc without an area", () => {
    expect(areaTint({ key: "relationships" })).toEqual({
      "--a": "var(--n-area-rose-graphic)",
      "--a-text": "var(--n-area-rose-text)",
      "--a-tint": "var(--n-area-rose-tint)",
      "--a-glow": "var(--n-area-rose-glow)",
    });
    expect(areaTint(null)["--a"]).toBe("var(--n-area-misc-graphic)");
  });

  it("has the 62 glyphs, drawn as line shapes with dots filled", () => {
    expect(Object.keys(logGlyphs)).toHaveLength(62);
    const { container } = render(<LogGlyph name="more" />);
    const svg = container.querySelector("svg")!;
    expect([svg.getAttribute("class"), svg.getAttribute("stroke-width"), svg.getAttribute("aria-hidden"), svg.getAttribute("width")]).toEqual(["lg-glyph", "1.6", "true", "20"]);
    expect([...svg.querySelectorAll("path")].map((path) => path.getAttribute("fill"))).toEqual(["currentColor", "currentColor", "currentColor"]);
  });

  it.each([
    ["sm", "16"],
    ["md", "18"],
    ["lg", "40"],
  ] as const)("a %s tile holds its glyph at %s px", (size, glyph) => {
    const { container } = render(<Tile glyph="clock" tint={areaTint(null)} size={size} pencil />);
    const tile = container.querySelector("span")!;
    expect([tile.className, tile.style.getPropertyValue("--a-tint"), tile.querySelector("svg")!.getAttribute("width")]).toEqual([
      `lg-tile lg-tile--${size} lg-tile--pencil`,
      "var(--n-area-misc-tint)",
      glyph,
    ]);
  });
});

describe("the log row", () => {
  it("is a button in a list item, named by its parts, that opens its item", () => {
    const open = vi.fn();
    const item = block({ title: "Leg day", log: { type: "workout" }, status: "suggested" });
    const { container } = render(
      <ul>
        <LogRow item={item} lookups={lookups} timeZone="Asia/Kolkata" open={open} />
      </ul>,
    );
    const button = screen.getByRole("button", { name: /^Leg day, Workout, 2:30\sPM, 1 h 05 m, QUV's guess$/ });
    expect([button.className, button.parentElement!.tagName, container.querySelector(".lg-tile--pencil") !== null]).toEqual(["lg-row press", "LI", true]);
    fireEvent.click(button);
    expect(open).toHaveBeenCalledWith(item);
  });

  it("shows a day label in place of the time when given one", () => {
    render(<LogRow item={block()} timeZone="UTC" dayLabel={() => "Mon 5 Jan"} open={() => {}} />);
    expect(screen.getByRole("button").getAttribute("aria-label")).toBe("A stretch, Mon 5 Jan, 1 h 05 m");
    expect(screen.getByText("Mon 5 Jan").className).toBe("lg-row__time");
  });

  it("shows nothing for an item that is neither a block nor a moment", () => {
    const { container } = render(<LogRow item={{ kind: "plan" }} timeZone="UTC" open={() => {}} />);
    expect(container.innerHTML).toBe("");
  });
});
