import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { ApiError } from "../client/errors.ts";
import type { EditEntry } from "../client/outbox.ts";
import type { VoiceLog } from "../client/schemas/logs.ts";
import type { Block, Moment, PlanItem } from "../client/schemas/timeline.ts";
import { at, block as blockFixture, moment as momentFixture, planItem as planFixture, voiceLog as logFixture } from "../testing/fixtures/records.ts";
import { blockRunningAt, watchContinueOffer } from "./continue-offer.ts";
import { comingPlans, dayFor, dayView } from "./day.ts";
import { createEditService } from "./edits.ts";
import { createIssuesStore } from "./issues.ts";
import { createDayNavigator } from "./navigator.ts";
import { createReadingsStore, readingOf } from "./readings.ts";
import { createTimelineStore } from "./timeline-rows.ts";
import { systemTimers } from "./timers.ts";
import { createToastStore } from "./toasts.ts";
import { createViewStore } from "./view.ts";

const id = (n: number) => `0190f3a4-5b6c-7001-8000-${n.toString(16).padStart(12, "0")}`;
const block = (overrides: Record<string, unknown> = {}) => blockFixture(overrides) as unknown as Block;
const plan = (overrides: Record<string, unknown> = {}) => planFixture(overrides) as unknown as PlanItem;
const moment = (overrides: Record<string, unknown> = {}) => momentFixture(overrides) as unknown as Moment;
const log = (overrides: Record<string, unknown> = {}) => logFixture(overrides) as unknown as VoiceLog;

describe("timeline rows", () => {
  it("a row replaces the kept one only with a later change sequence, compared as numbers in text", () => {
    const timeline = createTimelineStore();
    timeline.merge({ blocks: [block({ id: id(1).toUpperCase(), title: "nine", change_seq: "9" })] });
    timeline.merge({ blocks: [block({ id: id(1), title: "eight", change_seq: "8" })] });
    expect(timeline.getState().rows.blocks.get(id(1))?.title).toBe("nine");
    timeline.merge({ blocks: [block({ id: id(1), title: "ten", change_seq: "10" })] });
    expect(timeline.getState().rows.blocks.get(id(1))?.title).toBe("ten");
    timeline.merge({ blocks: [block({ id: id(1), title: "same", change_seq: "10" })] });
    expect(timeline.getState().rows.blocks.get(id(1))?.title).toBe("ten");
    timeline.merge({ blocks: [block({ id: id(1), title: "far", change_seq: "90071992547409930" })] });
    timeline.merge({ blocks: [block({ id: id(1), title: "near", change_seq: "90071992547409929" })] });
    expect(timeline.getState().rows.blocks.get(id(1))?.title).toBe("far");
  });

  it("a block that comes without call data keeps the kept block's; force replaces whatever is there", () => {
    const timeline = createTimelineStore();
    const call = { event_id: id(50), state: "answered" };
    timeline.merge({ blocks: [block({ id: id(1), call, change_seq: "1" })] });
    timeline.merge({ blocks: [block({ id: id(1), title: "renamed", change_seq: "2" })] });
    expect(timeline.getState().rows.blocks.get(id(1))).toMatchObject({ title: "renamed", call });
    timeline.force([block({ id: id(1), title: "local", change_seq: "1" })]);
    expect(timeline.getState().rows.blocks.get(id(1))).toMatchObject({ title: "local", change_seq: "1" });
  });

  it("merges every kind, drops by id of any kind, and leaves the state alone when nothing is newer", () => {
    const timeline = createTimelineStore();
    timeline.merge({ blocks: [block({ id: id(1) })], plan_items: [plan({ id: id(2) })], moments: [moment({ id: id(3) })] });
    const before = timeline.getState();
    timeline.merge({ blocks: [block({ id: id(1) })] });
    expect(timeline.getState()).toBe(before);
    timeline.drop([id(2).toUpperCase(), id(3)]);
    const { rows } = timeline.getState();
    expect([rows.blocks.size, rows.plans.size, rows.moments.size]).toEqual([1, 0, 0]);
  });
});

describe("day", () => {
  const now = Date.parse("2026-03-02T10:00:00.000Z");
  it.each([
    ["2026-03-02", { kind: "today", title: "Today", previous: "2026-03-01", next: "2026-03-03", showsNow: true, planOnly: false }],
    ["2026-03-03", { kind: "tomorrow", title: "Tomorrow", next: null, planOnly: true }],
    ["2026-03-09", { day: "2026-03-03", kind: "tomorrow", title: "Tomorrow" }],
    ["2026-03-01", { kind: "past", title: "Yesterday", next: "2026-03-02" }],
    ["2026-02-20", { kind: "past", title: null, dateText: "Fri 20 Feb" }],
  ])("%s", (requested, expected) => {
    expect(dayFor(requested, now, "UTC")).toMatchObject(expected);
  });

  it("the day view keeps rows that are live and overlap the range, by start, end and id; moments inside it", () => {
    const timeline = createTimelineStore();
    timeline.merge({
      blocks: [
        block({ id: id(3), start_at: at("09:00"), end_at: at("10:00") }),
        block({ id: id(2), start_at: at("09:00"), end_at: at("10:00") }),
        block({ id: id(1), start_at: at("09:00"), end_at: at("09:30") }),
        block({ id: id(4), start_at: at("08:00"), end_at: at("09:00") }),
        block({ id: id(5), start_at: at("09:10"), end_at: at("09:20"), deleted_at: at("09:30") }),
      ],
      moments: [moment({ id: id(7), at: at("11:00") }), moment({ id: id(6), at: at("09:00") }), moment({ id: id(8), at: at("09:00") })],
    });
    const view = dayView(timeline.getState().rows, Date.parse(at("09:00")), Date.parse(at("11:00")));
    expect(view.blocks.map((entry) => entry.id)).toEqual([id(1), id(2), id(3)]);
    expect(view.moments.map((entry) => entry.id)).toEqual([id(6), id(8)]);
  });

  it("coming plans: planned and not ended, by day and start", () => {
    const items = [
      plan({ id: id(1), day: "2026-03-03", start_at: "2026-03-03T12:00:00.000Z", end_at: "2026-03-03T13:00:00.000Z" }),
      plan({ id: id(2), day: "2026-03-03", start_at: "2026-03-03T08:00:00.000Z", end_at: "2026-03-03T09:00:00.000Z" }),
      plan({ id: id(3), day: "2026-03-02", start_at: at("08:00"), end_at: at("09:00") }),
      plan({ id: id(4), day: "2026-03-02", start_at: at("11:00"), end_at: at("12:00"), status: "done" }),
      plan({ id: id(5), day: "2026-03-02", start_at: at("11:00"), end_at: at("12:00") }),
    ];
    const grouped = comingPlans(items, ["2026-03-02", "2026-03-03"], Date.parse(at("10:00")));
    expect([...grouped].map(([day, list]) => [day, list.map((item) => item.id)])).toEqual([
      ["2026-03-02", [id(5)]],
      ["2026-03-03", [id(2), id(1)]],
    ]);
  });
});

describe("readings of logs just made", () => {
  const received = Date.parse(at("09:02"));
  const parse = (overrides: Record<string, unknown>) => ({
    action: "start",
    activity: "Writing",
    also: null,
    type: "focus",
    areas: { main: "work", linked: [] },
    project: null,
    people: [],
    start: null,
    end: null,
    relation_to_current: "replaces",
    confidence: 0.9,
    alternatives: [{ activity: "Reading", project: null }],
    ...overrides,
  });
  it.each([
    ["a start at 09:00", { parse: parse({ start: at("09:00") }) }, { kind: "running", activity: { since: Date.parse(at("09:00")), activity: "Writing", area: "work" } }],
    ["the second reading chosen", { choice: 0, parse: parse({}) }, { kind: "running", activity: { activity: "Reading", area: null, since: Date.parse(at("09:02")) } }],
    ["a start after the recording", { parse: parse({ start: at("09:10") }) }, null],
    ["an end already past", { parse: parse({ end: at("09:01") }) }, null],
    ["a stop", { parse: parse({ action: "stop", end: at("09:01") }) }, { kind: "stopped", at: Date.parse(at("09:01")) }],
    ["a note", { parse: parse({ action: "note" }) }, null],
    ["a log not yet applied", { status: "parsing", parse: parse({}) }, null],
  ])("%s", (_name, overrides, expected) => {
    const reading = readingOf(log({ recorded_at: at("09:02"), status: "applied", choice: null, ...overrides }), received);
    if (expected === null) expect(reading).toBeNull();
    else expect(reading).toMatchObject(expected);
  });

  it("a log older than five minutes gives none; its voice block settles the reading and older readings go", () => {
    expect(readingOf(log({ recorded_at: at("09:02"), status: "applied", parse: parse({}) }), received + 300_000)).toBeNull();
    const readings = createReadingsStore();
    readings.take(log({ id: id(1), recorded_at: at("08:58"), status: "applied", parse: parse({}) }), received);
    readings.take(log({ id: id(2), recorded_at: at("09:02"), status: "applied", parse: parse({ start: at("09:00") }) }), received);
    readings.settle([block({ origin: "manual", start_at: at("09:00") })]);
    expect([...readings.getState().readings.values()].map((reading) => reading.kind === "running" && reading.arrived)).toEqual([false, false]);
    readings.settle([block({ origin: "voice", start_at: at("09:00") })]);
    expect([...readings.getState().readings.keys()]).toEqual([id(2)]);
    expect(readings.getState().readings.get(id(2))).toMatchObject({ arrived: true });
  });
});

describe("offline settling", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  function setting() {
    const timeline = createTimelineStore();
    const toasts = createToastStore(systemTimers);
    const issues = createIssuesStore();
    const queryClient = new QueryClient();
    const opened: string[] = [];
    const created: unknown[] = [];
    const edits = createEditService({
      outbox: { addEdit: async () => {}, flush: async () => ({}) as never, clear: async () => {} } as never,
      persistent: false,
      timeline,
      toasts,
      issues,
      queryClient,
      clock: { now: () => Date.parse(at("10:00")) },
      api: {
        createBlock: async (body) => {
          created.push(body);
          return { block: block({ id: String(body.id), change_seq: "40" }), affected: [] };
        },
      },
      openBlock: (opened_) => opened.push(opened_.id),
    });
    return { timeline, toasts, issues, edits, opened, created };
  }
  const entry = (op: string) => ({ kind: "edit", id: id(99), edit: { op, id: id(1) }, madeAt: 0 }) as unknown as EditEntry;
  const texts = (toasts: ReturnType<typeof createToastStore>) => toasts.getState().toasts.map((toast) => [toast.text, toast.actions.map((action) => action.label)]);
  const deleted = (by: string) => Object.assign(new ApiError(404, "deleted", "It was deleted.", null), { block: block({ id: id(1), title: "Standup", deleted_at: at("09:30"), change_seq: "30" }), deletedBy: by });

  it("a block deleted by a person is recorded as gone and can be brought back", async () => {
    const { edits, toasts, issues, timeline, created } = setting();
    edits.settle(entry("block.patch"), { status: "refused", error: deleted("person") });
    expect(texts(toasts)).toEqual([["Standup was deleted, so a change made offline wasn’t kept.", ["Bring it back"]]]);
    expect(issues.getState().gone).toHaveLength(1);
    expect(timeline.getState().rows.blocks.get(id(1))?.deleted_at).toBe(at("09:30"));
    toasts.getState().toasts[0]!.actions[0]!.onSelect();
    await vi.waitFor(() => expect(issues.getState().gone).toHaveLength(0));
    expect(created).toMatchObject([{ type: "focus", title: "Standup", start_at: at("09:00"), end_at: at("10:00") }]);
    expect(texts(toasts).at(-1)).toEqual(["Standup is back.", []]);
  });

  it.each([
    ["deleted by QUV itself", deleted("quv"), ["Standup was deleted, so a change made offline wasn’t kept.", []]],
    ["changed elsewhere first", new ApiError(409, "version_conflict", "It changed.", null), ["A change made offline wasn’t kept: it changed on another device first", []]],
    ["refused otherwise", new ApiError(400, "invalid_request", "The end is before the start.", null), ["A change made offline wasn’t kept: The end is before the start.", []]],
  ])("a refusal %s", (_name, error, expected) => {
    const { edits, toasts } = setting();
    edits.settle(entry("block.patch"), { status: "refused", error });
    expect(texts(toasts)).toEqual([expected]);
  });

  it("an applied patch with clashes records them and offers to see both", () => {
    const { edits, toasts, issues, timeline, opened } = setting();
    const answer = { block: block({ id: id(1), title: "Design review", change_seq: "12" }), conflicts: [{ field: "title", kept: "Design review", yours: "Review" }], affected: [block({ id: id(2), change_seq: "13" })] };
    edits.settle(entry("block.patch"), { status: "applied", answer });
    expect(timeline.getState().rows.blocks.size).toBe(2);
    expect(issues.getState().clashes).toMatchObject([{ blockId: id(1), field: "title", kept: "Design review", yours: "Review" }]);
    expect(texts(toasts)).toEqual([["Another device changed Design review first.", ["See both"]]]);
    toasts.getState().toasts[0]!.actions[0]!.onSelect();
    expect(opened).toEqual([id(1)]);
  });
});

describe("navigator", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it("opens the log's block when it arrives within two minutes, and nothing after", () => {
    const timeline = createTimelineStore();
    const opened: string[] = [];
    const navigator = createDayNavigator({ timeline, timers: systemTimers, open: (found) => opened.push(found.id) });
    navigator.openBlockAt(Date.parse(at("09:00")), id(70));
    timeline.merge({ blocks: [block({ id: id(1), voice_log_id: id(71) })] });
    vi.advanceTimersByTime(60_000);
    timeline.merge({ blocks: [block({ id: id(2), voice_log_id: id(70).toUpperCase() })] });
    expect(opened).toEqual([id(2)]);
    navigator.openBlockAt(0, id(72));
    vi.advanceTimersByTime(120_000);
    timeline.merge({ blocks: [block({ id: id(3), voice_log_id: id(72) })] });
    expect(opened).toEqual([id(2)]);
  });

  it("without a log, opens the latest block covering the time", () => {
    const timeline = createTimelineStore();
    timeline.merge({ blocks: [block({ id: id(1), start_at: at("09:00"), end_at: at("11:00") }), block({ id: id(2), start_at: at("09:30"), end_at: at("10:00") })] });
    const opened: string[] = [];
    createDayNavigator({ timeline, timers: systemTimers, open: (found) => opened.push(found.id) }).openBlockAt(Date.parse(at("09:45")));
    expect(opened).toEqual([id(2)]);
  });
});

describe("continue offer", () => {
  const settingsAnswer = (paused: boolean, changed: string | null) => ({ settings: { tracking: { paused, changed_at: changed } } });

  it("offers to continue the voice block a pause cut into, and clears the offer while paused", () => {
    const queryClient = new QueryClient();
    const view = createViewStore();
    const timeline = createTimelineStore();
    const now = Date.parse(at("11:00"));
    timeline.merge({ blocks: [block({ id: id(1), origin: "voice", start_at: at("09:00"), end_at: at("10:30") })] });
    const stop = watchContinueOffer(queryClient, view, timeline, { now: () => now });
    queryClient.setQueryData(["settings"], settingsAnswer(true, at("10:31")));
    queryClient.setQueryData(["settings"], settingsAnswer(false, at("11:00")));
    expect(view.getState().continueOffer).toEqual({ blockId: id(1), until: now + 600_000 });
    queryClient.setQueryData(["settings"], settingsAnswer(true, at("11:05")));
    expect(view.getState().continueOffer).toBeNull();
    stop();
  });

  it.each([
    ["a block that ended 4 minutes before the pause", at("10:26"), null],
    ["a block that ended 2 minutes before", at("10:28"), id(1)],
  ])("%s", (_name, end, expected) => {
    const found = blockRunningAt([block({ id: id(1), start_at: at("09:00"), end_at: end })], Date.parse(at("10:30")));
    expect(found?.id ?? null).toBe(expected);
  });
});
