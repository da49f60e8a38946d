import { describe, expect, it } from "vitest";
import { refusals } from "../../testing/refusals.ts";
import { nudge, v7, voiceLog } from "../../testing/fixtures/records.ts";
import {
  fallbackLogType,
  LOG_TYPES,
  logFlagHeaders,
  logPartsPatchSchema,
  logPartsPutSchema,
  logsQuerySchema,
  typedLogSchema,
  voiceLogMetaSchema,
  voiceLogSchema,
  withoutFlagHeaders,
} from "./logs.ts";
import { meetingActionAnswerRequestSchema, meetingLinesSchema, meetingPutSchema } from "./meetings.ts";
import { nudgeSchema } from "./nudges.ts";


describe("log answers", () => {
  it("fails a whole answer whose reading carries a field it does not know, but drops one elsewhere", () => {
    expect(voiceLogSchema.safeParse(voiceLog({ parse: { ...voiceLog().parse, mood: "happy" } })).success).toBe(false);
    expect(voiceLogSchema.parse(voiceLog({ mood: "happy" }))).not.toHaveProperty("mood");
  });

  it("fails a nudge of a rule it does not know", () => {
    expect(nudgeSchema.safeParse(nudge({ rule_key: "N-lunch" })).success).toBe(false);
  });
});

describe("making logs", () => {
  const typed = { id: v7(1), logged_at: "2026-03-02T09:00:00Z", tz: "Asia/Calcutta" };

  it.each([
    ["1,000 characters after trimming", ` ${"x".repeat(1_000)} `, []],
    ["1,001 characters after trimming", "x".repeat(1_001), ["Too big: expected string to have <=1000 characters"]],
    ["only spaces", "    ", ["Too small: expected string to have >=1 characters"]],
  ])("a typed log of %s", (_name, text, messages) => {
    expect(refusals(typedLogSchema, { ...typed, text })).toEqual(messages);
  });

  it("sends the zone's current name", () => {
    expect(typedLogSchema.parse({ ...typed, text: "lunch" }).tz).toBe("Asia/Kolkata");
  });

  it.each([
    [60_000, []],
    [60_001, ["Too big: expected number to be <=60000"]],
    [0, ["Too small: expected number to be >=1"]],
  ])("a voice log of %i ms", (duration_ms, messages) => {
    expect(refusals(voiceLogMetaSchema, { id: v7(2), recorded_at: "2026-03-02T09:00:00Z", tz: "UTC", duration_ms })).toEqual(messages);
  });

  it.each([
    [{}, {}],
    [{ notify_outcome: true, shared: true }, { "x-quv-notify-outcome": "1", "x-quv-log-shared": "1" }],
    [{ capture: { capture_id: v7(3), item_id: null } }, { "x-quv-log-capture": v7(3) }],
    [{ capture: { capture_id: v7(3), item_id: v7(4) } }, { "x-quv-log-capture": `${v7(3)}/${v7(4)}` }],
  ] as const)("sends the flags %j as headers", (flags, headers) => {
    expect(logFlagHeaders(flags)).toEqual(headers);
    expect(withoutFlagHeaders({ text: "x", ...flags })).toEqual({ text: "x" });
  });
});

describe("log parts", () => {
  it.each([
    ["600 kg", { amount: { value: 600, unit: "kg" } }, ["amount out of range"]],
    ["500 kg", { amount: { value: 500, unit: "kg" } }, []],
    ["600 pages", { amount: { value: 600, unit: "pages" } }, []],
    ["100,000,001 rupees", { amount: { value: 100_000_001, unit: "inr" } }, ["amount out of range"]],
    ["an unknown unit", { amount: { value: 1, unit: "furlongs" } }, ["Invalid option: expected one of \"kcal\"|\"km\"|\"kg\"|\"cm\"|\"pages\"|\"steps\"|\"inr\"|\"usd\"|\"eur\"|\"gbp\"|\"aed\"|\"sgd\"|\"aud\"|\"cad\"|\"jpy\""]],
    ["an estimate upside down", { estimate: { lo: 5, hi: 4 } }, ["lo must be at most hi"]],
    ["eleven tags", { tag_ids: Array.from({ length: 11 }, (_, n) => v7(n)) }, ["Too big: expected array to have <=10 items"]],
    ["nothing", {}, ["no changes"]],
  ])("a patch with %s", (_name, patch, messages) => {
    expect(refusals(logPartsPatchSchema, patch)).toEqual(messages);
  });

  const put = { type: "workout", type_by: "you", amount: null, tags: [] };
  it.each([
    ["600 of a unit with no maximum", { amount: { value: 600, unit: "reps", by: "you", flow: null, person_id: null } }, []],
    ["600 kg", { amount: { value: 600, unit: "kg", by: "you", flow: null, person_id: null } }, ["amount out of range"]],
    ["5,000 kcal", { estimate: { kind: "calories", lo: 100, hi: 5_000, by: "quv" } }, []],
    ["5,001 kcal", { estimate: { kind: "calories", lo: 100, hi: 5_001, by: "quv" } }, ["estimate out of range"]],
    ["101 mg of nicotine", { estimate: { kind: "nicotine", lo: 1, hi: 101, by: "quv" } }, ["estimate out of range"]],
  ])("a put with %s", (_name, fields, messages) => {
    expect(refusals(logPartsPutSchema, { ...put, ...fields })).toEqual(messages);
  });

  it.each([
    ["92 days", "2026-06-01T00:00:00Z", []],
    ["92 days and a minute", "2026-06-01T00:01:00Z", ["at most 92 days"]],
    ["an end before the start", "2026-03-01T00:00:00Z", ["from must be before to"]],
  ])("a logs list over %s", (_name, to, messages) => {
    expect(refusals(logsQuerySchema, { from: "2026-03-01T00:00:00Z", to })).toEqual(messages);
  });
});

describe("log types", () => {
  it("knows each type once, the money types in rupees", () => {
    expect(new Set(LOG_TYPES.map((type) => type.id)).size).toBe(LOG_TYPES.length);
    expect(LOG_TYPES.filter((type) => type.money).map((type) => type.id)).toEqual(["daily-spend", "monthly-spend", "savings", "monthly-payment", "lending"]);
  });

  it.each([
    [{ type: "meeting", project_id: null, title: null, call: { event_id: v7(1), state: "ended" } }, "call"],
    [{ type: "personal", project_id: null, title: "Run", source_key: "health:run-1" }, "running"],
    [{ type: "personal", project_id: null, title: "Yoga", source_key: "health:yoga-1" }, "workout"],
    [{ type: "focus", project_id: v7(2), title: null }, "project"],
    [{ type: "focus", project_id: null, title: null }, "task"],
    [{ type: "sleep", project_id: null, title: null }, "sleep"],
    [{ type: "phone", project_id: null, title: null }, null],
  ] as const)("a record %j falls back to %j", (record, expected) => {
    expect(fallbackLogType(record)).toBe(expected);
  });
});

describe("meeting requests", () => {
  const put = { source: "desktop", platform: "teams", language: "en", started_at: "2026-03-02T09:00:00Z" };
  it.each([
    ["12 hours", { ended_at: "2026-03-02T21:00:00Z" }, []],
    ["12 hours and a second", { ended_at: "2026-03-02T21:00:01Z" }, ["a meeting is at most 12 hours"]],
    ["an end before the start", { ended_at: "2026-03-02T08:59:59Z" }, ["ended_at must not be before started_at"]],
    ["an address with a query", { url: "https://teams.example.com/meet?id=1" }, ["an https address without a query"]],
    ["a plain http address", { url: "http://teams.example.com/meet" }, ["an https address without a query"]],
  ])("a put lasting %s", (_name, fields, messages) => {
    expect(refusals(meetingPutSchema, { ...put, ...fields })).toEqual(messages);
  });

  const line = (id: string, text = "Hello") => ({
    id,
    seq: 1,
    speaker: "Priya",
    text,
    started_at: "2026-03-02T09:00:00Z",
    ended_at: "2026-03-02T09:00:05Z",
  });
  it.each([
    ["the same id in two cases", [line(v7(1)), line(v7(1).toUpperCase())], ["each line once"]],
    ["a blank line", [line(v7(1), "   ")], ["empty"]],
    ["no lines", [], ["Too small: expected array to have >=1 items"]],
  ])("lines with %s", (_name, lines, messages) => {
    expect(refusals(meetingLinesSchema, { lines })).toEqual(messages);
  });

  it.each([
    [{ status: "accepted" }, ["accept needs plan_id"]],
    [{ status: "accepted", plan_id: v7(9) }, []],
    [{ status: "reassigned" }, ["reassign needs someone"]],
    [{ status: "reassigned", assignee_name: "Priya" }, []],
  ])("an action answer %j", (answer, messages) => {
    expect(refusals(meetingActionAnswerRequestSchema, answer)).toEqual(messages);
  });
});
