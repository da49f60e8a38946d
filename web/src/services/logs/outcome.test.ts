import { describe, expect, it } from "vitest";
import { voiceLogSchema, type VoiceLog } from "../../client/schemas/logs.ts";
import { at, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { journalEligible, outcomeOf, replyDurationMs } from "./outcome.ts";

const projectId = v7(901);
const context = { projectName: (id: string) => (id === projectId ? "Atlas" : undefined), zone: "UTC" };

type Shape = Record<string, unknown>;
const log = (overrides: Shape = {}, parse: Shape = {}): VoiceLog => {
  const base = voiceLog() as Shape & { parse: Shape };
  return voiceLogSchema.parse({ ...base, ...overrides, parse: overrides.parse === null ? null : { ...base.parse, ...parse } });
};
const change = (fields: Shape) => ({ kind: "edited", block_id: v7(801), title: "Standup", fields: [], from: at("09:00"), to: at("09:30"), ...fields });
const plan = (start: string | null) => ({
  kind: "plan",
  action: "start",
  activity: "Gym",
  also: null,
  type: "personal",
  start,
  end: null,
  duration_min: null,
  duration_estimated: false,
});
const emptyNote = { action: "note", activity: "" };

describe("applied text", () => {
  it.each([
    ["the reply, for the primary reading", {}, { reply: "Nice, report time." }, "Nice, report time."],
    ["the chosen alternative's action text, never the reply", { choice: 0 }, { reply: "Nice", alternatives: [{ activity: "Email", project: null }] }, "Started: Email"],
    ["a known project after a middle dot", {}, { action: "switch", project: projectId }, "Now: Quarterly report · Atlas"],
    ["a new project by its name", {}, { action: "backfill", project: "new:Orbit" }, "Added: Quarterly report · Orbit"],
    ["an unknown project id left out", {}, { action: "stop", project: v7(902) }, "Stopped: Quarterly report"],
    ["stop_all without a label", {}, { action: "stop_all", activity: "" }, "Stopped for now"],
    ["a note with an activity", {}, { action: "note", activity: "Call mum" }, "Noted: Call mum"],
    ["several changes counted", { changes: [change({}), change({ block_id: v7(802) })] }, emptyNote, "Changed 2 blocks"],
    ["one emptied change as its times", { changes: [change({ kind: "emptied" })] }, emptyNote, "Cleared 9:00 AM–9:30 AM"],
    ["one change without a title as its times", { changes: [change({ title: null })] }, emptyNote, "Cleared 9:00 AM–9:30 AM"],
    ["a skipped meeting", { changes: [change({ kind: "skipped" })] }, emptyNote, "Not attended: Standup"],
    ["an edited block by its title", { changes: [change({})] }, emptyNote, "Changed: Standup"],
    ["one timed plan part", { parts: [plan(at("18:00"))] }, emptyNote, "Added to your plan."],
    ["timed plan parts counted", { parts: [plan(at("18:00")), plan(at("19:00"))] }, emptyNote, "Added 2 things to your plan."],
    ["plan parts of which one lacks a start", { parts: [plan(at("18:00")), plan(null)] }, emptyNote, "Here's your plan. Check the times."],
    ["an empty note with nothing to tell", {}, emptyNote, "Got it. Understanding…"],
    ["a fallback before anything else", { fallback: true }, { reply: "Nice" }, "Added from your words. Check it."],
  ])("%s", (_how, overrides, parse, text) => {
    const outcome = outcomeOf(log(overrides, parse), context);
    expect(outcome.kind === "applied" && outcome.text).toBe(text);
  });

  it.each([
    [0.74, ["Quarterly report", "Sales call"]],
    [0.75, []],
  ])("with confidence %s the readings other than the chosen one offered are %j", (confidence, offered) => {
    const outcome = outcomeOf(
      log({ choice: 0 }, { confidence, alternatives: [{ activity: "Email", project: null }, { activity: "Sales call", project: null }] }),
      context,
    );
    expect(outcome.kind === "applied" && outcome.alternatives.map((reading) => reading.activity)).toEqual(offered);
  });

  it.each([
    [20, 5_000],
    [60, 5_000],
    [70, 5_500],
    [140, 9_000],
    [160, 9_000],
  ])("a reply of %s characters stays %s ms", (length, ms) => {
    expect(replyDurationMs("x".repeat(length))).toBe(ms);
  });
});

describe("other outcomes", () => {
  it.each([
    ["queued", {}, "pending"],
    ["parsing", {}, "pending"],
    ["needs_consent", {}, "needs_consent"],
    ["undone", {}, "undone"],
    ["dismissed", {}, "dismissed"],
  ])("%s is %s", (status, overrides, kind) => {
    expect(outcomeOf(log({ status, ...overrides }), context).kind).toBe(kind);
  });

  it.each([
    ["needs_retry", "transcription_failed", false, "QUV couldn't hear this log", true],
    ["failed", "empty_transcript", false, "No words in this log", false],
    ["failed", "too_long", false, "This recording couldn't be used", false],
    ["failed", "unreadable_audio", false, "This recording couldn't be used", false],
    ["needs_retry", "consent_missing", false, "This log waited for your OK", true],
    ["failed", "parse_failed", false, "QUV couldn't place this log", false],
    ["failed", null, false, "QUV couldn't place this log", false],
    ["needs_retry", "transcription_failed", true, "QUV couldn't read this photo", true],
  ])("%s with %s (photo %s) reads %j", (status, error, photo, heading, canRetry) => {
    const outcome = outcomeOf(log({ status, error, ...(photo ? { from_photo: true } : {}) }), context);
    expect(outcome).toMatchObject({ kind: "unplaced", heading, canRetry, said: "Starting the quarterly report" });
  });

  it("a question offers the primary reading then every alternative, and says when an answer was not taken", () => {
    const outcome = outcomeOf(
      log(
        { status: "needs_answer", question: "Which one?", choices: ["A", "B"], answer_not_taken: true },
        { alternatives: [{ activity: "Email", project: null }] },
      ),
      context,
    );
    expect(outcome).toMatchObject({ kind: "needs_answer", question: "Which one?", choices: ["A", "B"], notTaken: true });
    expect(outcome.kind === "needs_answer" && outcome.alternatives.map((reading) => reading.choice)).toEqual(["primary", 0]);
  });
});

describe("journal eligibility", () => {
  it.each([
    ["a started activity", {}, {}, true],
    ["a note with an activity", {}, { action: "note", activity: "Call mum" }, true],
    ["a note without one", {}, emptyNote, false],
    ["a stop", {}, { action: "stop" }, false],
    ["an asked log", { asked: true }, {}, false],
    ["a log without undo", { no_undo: true }, {}, false],
    ["a log without words", { transcript: " " }, {}, false],
    ["a journal log", { journal: { day: "2026-03-02", by: "user" } }, {}, false],
    ["a log not applied", { status: "needs_answer" }, {}, false],
  ])("%s: %s", (_how, overrides, parse, eligible) => {
    expect(journalEligible(log(overrides, parse))).toBe(eligible);
  });
});
