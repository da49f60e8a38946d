import { describe, expect, it } from "vitest";
import { refusals } from "../../testing/refusals.ts";
import { block, changesAnswer, timelineAnswer, v7 } from "../../testing/fixtures/records.ts";
import {
  blockCreateSchema,
  blockPatchSchema,
  blockSchema,
  capturePutSchema,
  changesAnswerSchema,
  changesQuerySchema,
  momentCreateRefusal,
  momentCreateSchema,
  momentUpdateSchema,
  planSaveSchema,
  timelineAnswerSchema,
  timelineQuerySchema,
  versionedDeleteQuerySchema,
  type CountItem,
} from "./timeline.ts";


const create = (fields: Record<string, unknown> = {}) => ({
  id: v7(7),
  edited_at: "2026-03-02T09:00:10.000Z",
  start_at: "2026-03-02T09:00:00Z",
  end_at: "2026-03-02T10:00:00+05:30",
  type: "focus",
  ...fields,
});

describe("answers", () => {
  it("drops fields it does not name and keeps working", () => {
    const parsed = blockSchema.parse(block({ shiny_new_field: 1 }));
    expect(parsed).not.toHaveProperty("shiny_new_field");
    expect(parsed.title).toBe("Quarterly report");
  });

  it("fails on a listed field that is missing or of the wrong type, and on an unknown block type", () => {
    const { cursor: _cursor, ...withoutCursor } = changesAnswer();
    expect(changesAnswerSchema.safeParse(withoutCursor).success).toBe(false);
    expect(blockSchema.safeParse(block({ version: "1" })).success).toBe(false);
    expect(blockSchema.safeParse(block({ type: "nap" })).success).toBe(false);
    expect(blockSchema.safeParse(block({ start_at: "2026-03-02T09:00:00" })).success).toBe(false);
  });

  it("fills the lists a changes answer may leave out", () => {
    const { plan_items: _p, moments: _m, captures: _c, captured_meetings: _cm, meds: _meds, body: _body, ...bare } = changesAnswer();
    expect(changesAnswerSchema.parse(bare)).toMatchObject({ plan_items: [], moments: [], captures: [], captured_meetings: [], meds: {}, body: {} });
  });

  it.each([
    ["you", "you"],
    ["quv", "quv"],
    ["assistant", "quv"],
  ])("reads a log's type_by %j as %j", (given, read) => {
    const log = { type: "task", type_by: given, amount: null, tags: [{ id: v7(9), by: given }] };
    const parsed = blockSchema.parse(block({ log }));
    expect(parsed.log?.type_by).toBe(read);
    expect(parsed.log?.tags[0]?.by).toBe(read);
  });
});

describe("cursors", () => {
  it.each([
    ["0", true],
    ["9223372036854775807", true],
    ["9223372036854775808", false],
    ["12345678901234567890", false],
    ["-1", false],
    ["", false],
  ])("a timeline cursor %j passes: %s", (cursor, passes) => {
    const parsed = timelineAnswerSchema.safeParse(timelineAnswer({ cursor }));
    expect(parsed.success).toBe(passes);
    if (!passes) expect(parsed.error?.issues[0]?.message).toBe("beyond the bigint range");
  });
});

describe("queries", () => {
  const from = "2026-03-01T00:00:00.000Z";
  it.each([
    ["exactly 31 days", "2026-04-01T00:00:00.000Z", []],
    ["a millisecond more", "2026-04-01T00:00:00.001Z", ["range is at most 31 days"]],
    ["the same instant", from, ["`to` must be after `from`"]],
  ])("a timeline range of %s", (_name, to, expected) => {
    expect(refusals(timelineQuerySchema, { from, to })).toEqual(expected);
  });

  it("reads the changes query with its defaults, and numbers from query text", () => {
    expect(changesQuerySchema.parse({})).toEqual({ since: "0", limit: 500 });
    expect(changesQuerySchema.parse({ since: "42", limit: "1000" })).toEqual({ since: "42", limit: 1_000 });
    expect(refusals(changesQuerySchema, { limit: 1_001 })).toHaveLength(1);
    expect(versionedDeleteQuerySchema.parse({ base_version: "3", edited_at: from, extra: "dropped" })).toEqual({ base_version: 3, edited_at: from });
  });

  it.each([0, -1, 1.5, "1.5", "x"])("refuses a delete version of %j", (base_version) => {
    expect(versionedDeleteQuerySchema.safeParse({ base_version, edited_at: from }).success).toBe(false);
  });
});

describe("block requests", () => {
  it("fills the defaults of a create and trims the title", () => {
    expect(blockCreateSchema.parse(create({ title: "  Deep work  " }))).toMatchObject({ title: "Deep work", project_id: null, people_ids: [] });
  });

  it.each([
    ["a start with 30 seconds in it", { start_at: "2026-03-02T09:00:30Z" }, ["must be on a whole minute (A29)"]],
    ["a start with a fraction of a second", { start_at: "2026-03-02T09:00:00.001Z" }, ["must be on a whole minute (A29)"]],
    ["a title of 201 characters", { title: "x".repeat(201) }, ["Too big: expected string to have <=200 characters"]],
    ["51 people", { people_ids: Array.from({ length: 51 }, (_, n) => v7(n)) }, ["Too big: expected array to have <=50 items"]],
    ["a field it does not name", { color: "red" }, ['Unrecognized key: "color"']],
  ])("refuses %s", (_name, fields, messages) => {
    expect(refusals(blockCreateSchema, create(fields))).toEqual(messages);
  });

  it("refuses an id the device did not make as UUIDv7", () => {
    expect(refusals(blockCreateSchema, create({ id: "6f1c2a3b-4d5e-4f60-9a1b-000000000001" }))).toEqual(["not a UUIDv7"]);
  });

  it.each([
    ["no changes", {}, ["no changes"]],
    ["only undefined changes", { title: undefined }, ["no changes"]],
    ["a title of exactly 200", { title: `  ${"x".repeat(200)} ` }, []],
    ["two main areas", { areas: [{ area_id: v7(1), role: "main" }, { area_id: v7(2), role: "main" }] }, ["at most one main area"]],
    ["eleven areas", { areas: Array.from({ length: 11 }, (_, n) => ({ area_id: v7(n), role: "linked" })) }, ["Too big: expected array to have <=10 items"]],
    ["a target end on a whole minute", { target_end_at: "2026-03-02T11:15:00Z" }, []],
  ])("a patch with %s", (_name, changes, messages) => {
    expect(refusals(blockPatchSchema, { base_version: 2, edited_at: "2026-03-02T09:00:00Z", changes })).toEqual(messages);
  });
});

describe("plan saves", () => {
  const item = (n: number, start: string, end: string) => ({ id: v7(n), title: "Focus", type: "focus", start_at: start, end_at: end });
  const save = (...items: unknown[]) => ({ save_id: v7(100), items });

  it.each([
    ["720 minutes", [item(1, "2026-03-02T08:00:00Z", "2026-03-02T20:00:00Z")], []],
    ["721 minutes", [item(1, "2026-03-02T08:00:00Z", "2026-03-02T20:01:00Z")], ["an item is at most 720 minutes"]],
    ["an end before its start", [item(1, "2026-03-02T10:00:00Z", "2026-03-02T09:00:00Z")], ["end_at must be after start_at"]],
    [
      "one id twice in two cases",
      [item(10, "2026-03-02T08:00:00Z", "2026-03-02T09:00:00Z"), { ...item(10, "2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z"), id: v7(10).toUpperCase() }],
      ["each item id may appear once"],
    ],
    ["no items", [], ["Too small: expected array to have >=1 items"]],
  ])("%s", (_name, items, messages) => {
    expect(refusals(planSaveSchema, save(...items))).toEqual(messages);
  });
});

describe("moment creates", () => {
  const base = { id: v7(50), at: "2026-03-02T11:00:00Z" };
  const count = { ...base, kind: "count", item: "caffeine", amount: 1 };

  it("fills the defaults", () => {
    expect(momentCreateSchema.parse(count)).toMatchObject({ source: "tap", status: "confirmed", text: null, people_ids: [], done_at: null });
  });

  it.each([
    ["an item and a measure", { ...count, measure: "spend" }, "an item or a measure, not both"],
    ["a count without an amount", { ...count, amount: null }, "a count needs an item and an amount"],
    ["a count without an item", { ...count, item: null }, "a count needs an item and an amount"],
    ["a count with text", { ...count, text: "two" }, "a count keeps no text"],
    ["an upper amount below the amount", { ...count, amount: 2, amount_max: 1 }, "amount_max must be at least amount"],
    ["a weight in pounds", { ...base, kind: "count", measure: "weight", amount: 70, unit: "lb" }, "a measure is kept in its own unit"],
    ["a note with an amount", { ...base, kind: "note", text: "hi", amount: 1 }, "only a count has an item, amount or unit"],
    ["an idea without text", { ...base, kind: "idea" }, "this kind needs text"],
    ["a done note", { ...base, kind: "note", text: "hi", done_at: base.at }, "only a promise is done"],
    ["a payment notice in ink", { ...base, kind: "count", measure: "spend", amount: 5, source: "notification" }, "a payment notice is a spend in pencil"],
    ["a meeting moment that is a note", { ...base, kind: "note", text: "hi", source: "meeting" }, "a meeting's moment is a count of its drink"],
    ["steps", { ...base, kind: "count", measure: "steps", amount: 9_000, unit: "steps" }, "steps come from Health Connect"],
    ["an amount above the service's limit", { ...count, amount: 100_000_001 }, "Too big: expected number to be <=100000000"],
  ])("refuses %s", (_name, value, message) => {
    expect(refusals(momentCreateSchema, value)).toEqual([message]);
  });

  it("shows only the first refusal that applies, in the listed order", () => {
    // both an item and a measure, with text: the first check wins
    expect(refusals(momentCreateSchema, { ...count, measure: "spend", text: "x" })).toEqual(["an item or a measure, not both"]);
  });

  it.each([
    ["a spend in pencil from a payment notice", { ...base, kind: "count", measure: "spend", amount: 250, unit: "inr", status: "suggested", source: "notification" }],
    ["an own item", { ...count, item: `own:${v7(3)}` }],
    ["a kept promise", { ...base, kind: "promise", text: "Call mum", done_at: base.at }],
    ["a drink at a meeting", { ...count, source: "meeting" }],
  ])("accepts %s", (_name, value) => {
    expect(refusals(momentCreateSchema, value)).toEqual([]);
  });

  it("checks a known item's sizes and its largest amount", () => {
    const catalogue: Record<string, CountItem> = {
      chai: { kinds: ["caffeine"], sizes: ["cup", "cutting"], max: 20 },
      gutka: { kinds: ["chew"], sizes: [], max: 10 },
    };
    const moment = momentCreateSchema.parse({ ...count, item: "chai", amount: 2 });
    expect(momentCreateRefusal({ ...moment, amount: 21 }, catalogue)?.message).toBe("amount is too large for this item");
    expect(momentCreateRefusal({ ...moment, unit: "glass" }, catalogue)?.message).toBe("this item has no such size");
    expect(momentCreateRefusal({ ...moment, unit: "cup" }, catalogue)).toBeNull();
    expect(momentCreateRefusal({ ...moment, item: "gutka", unit: "pinch" }, catalogue)?.message).toBe("this item has no sizes");
  });

  it("keeps going back to pencil a change of its own", () => {
    const update = (changes: object) => ({ base_version: 1, edited_at: base.at, changes });
    expect(refusals(momentUpdateSchema, update({ status: "suggested", text: "x" }))).toEqual(["back to pencil is a change of its own"]);
    expect(refusals(momentUpdateSchema, update({ status: "suggested" }))).toEqual([]);
    expect(refusals(momentUpdateSchema, update({ status: "confirmed", text: "x" }))).toEqual([]);
  });
});

describe("capture puts", () => {
  const item = { id: v7(61), kind: "link", title: "Docs", at: "2026-03-02T12:00:00Z" };
  const put = (fields: object) => ({ app: "Firefox", label: "Reading", source: "desktop", started_at: "2026-03-02T12:00:00Z", ...fields });

  it.each([
    ["an empty app on a share", { app: " ", source: "share" }, []],
    ["an empty app on the desktop", { app: "" }, ["app is needed but for a share"]],
    ["an end before the start", { ended_at: "2026-03-02T11:59:00Z" }, ["ended_at must not be before started_at"]],
    ["one item twice", { items: [item, { ...item, id: item.id.toUpperCase() }] }, ["each item once"]],
    ["a link that is not http", { items: [{ ...item, url: "javascript:alert(1)" }] }, ["must be an http or https link"]],
    ["a media position backwards", { items: [{ ...item, from_ms: 5_000, to_ms: 4_999 }] }, ["to_ms must not be before from_ms"]],
    ["a position past a week", { items: [{ ...item, to_ms: 604_800_001 }] }, ["Too big: expected number to be <=604800000"]],
  ])("%s", (_name, fields, messages) => {
    expect(refusals(capturePutSchema, put(fields))).toEqual(messages);
  });
});
