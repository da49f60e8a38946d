// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Block, ChangesAnswer } from "../client/schemas/timeline.ts";
import { createCoreStack, type CoreStack } from "../testing/core-stack.ts";
import { at, block, changesAnswer, layer, v7 } from "../testing/fixtures/records.ts";
import { loadDay } from "./day-data.ts";
import { joinSpans } from "../lib/spans.ts";
import { broughtBy, type TimelineChange } from "./timeline-changes.ts";
import { createTimelineStore } from "./timeline-rows.ts";

const answer = (records: Record<string, unknown>) => changesAnswer(records) as unknown as ChangesAnswer;

// The kept block ends at 10:00; the service carries it on to 10:01 with its next version.
const kept = block({ id: v7(1), end_at: at("10:00"), version: 3, change_seq: "5" }) as Block;
const movedOn = (changes: Record<string, unknown> = {}) =>
  block({ ...kept, end_at: at("10:01"), version: 4, change_seq: "6", updated_at: at("10:01"), ...changes }) as Block;
const minute = [{ from: Date.parse(at("10:00")), to: Date.parse(at("10:01")) }];

describe("what a page of the changes feed brings", () => {
  it.each([
    ["a running block's end moved on", kept, answer({ blocks: [movedOn()] }), "10:01", { moved: minute, other: false }],
    ["its end moved on without its call data, which the rows keep", { ...kept, call: { app: "zoom", mic: true, camera: false } }, answer({ blocks: [movedOn({ call: null })] }), "10:01", { moved: minute, other: false }],
    ["its end moved on and its title changed", kept, answer({ blocks: [movedOn({ title: "Other" })] }), "10:01", { moved: [], other: true }],
    ["its end moved back", kept, answer({ blocks: [movedOn({ end_at: at("09:59") })] }), "10:01", { moved: [], other: true }],
    ["an end the user set, moved on", { ...kept, locked_fields: ["end_at"] }, answer({ blocks: [movedOn({ locked_fields: ["end_at"] })] }), "10:01", { moved: [], other: true }],
    ["a block that ended long ago carried on", kept, answer({ blocks: [movedOn()] }), "11:00", { moved: [], other: true }],
    ["a record the rows already hold", kept, answer({ blocks: [kept] }), "10:01", { moved: [], other: true }],
    ["a new block", kept, answer({ blocks: [block({ id: v7(2), change_seq: "6" }) as Block] }), "10:01", { moved: [], other: true }],
    ["a running end beside a new layer", kept, answer({ blocks: [movedOn()], layers: [layer({ change_seq: "7" }) as never] }), "10:01", { moved: minute, other: true }],
  ])("%s", (_what, stored, page, clock, brought) => {
    const timeline = createTimelineStore();
    timeline.merge({ blocks: [stored as Block] });
    expect(broughtBy(timeline.getState().rows, page, Date.parse(at(clock)))).toEqual(brought);
  });

  it("joins spans where they meet or overlap", () => {
    expect(joinSpans([{ from: 5, to: 6 }, { from: 1, to: 3 }, { from: 3, to: 4 }, { from: 2, to: 2 }])).toEqual([
      { from: 1, to: 4 },
      { from: 5, to: 6 },
    ]);
  });
});

describe("a hidden page that still follows the changes", () => {
  let stack: CoreStack | null = null;
  let hidden = false;
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
  afterEach(() => {
    stack?.dispose();
    stack = null;
    hidden = false;
  });

  it("pulls each change as it comes, and tells them all once when shown", async () => {
    stack = createCoreStack();
    const { core, host, service } = stack;
    await loadDay(core, "2026-03-02", "UTC");
    await vi.waitFor(() => expect(service.requestsOf("changes")).toHaveLength(1));
    const told: TimelineChange[] = [];
    core.onTimelineChange((change) => told.push(change));
    hidden = true;
    document.dispatchEvent(new Event("visibilitychange"));
    const release = core.followChanges();
    const account = service.account();
    for (const [clock, pulls] of [["09:00", 2], ["11:00", 3]] as const) {
      account.seq += 1n;
      host.emit("live://message", { type: "timeline_changed", from: at(clock), to: at(clock.replace(":00", ":30")), cursor: account.seq.toString() });
      await vi.waitFor(() => expect(service.requestsOf("changes")).toHaveLength(pulls));
    }
    expect(told).toEqual([]);
    expect(core.changesWaiting.getState().since).toBeNull();

    // Let go of, the page pulls no more until it is shown.
    release();
    account.seq += 1n;
    host.emit("live://message", { type: "timeline_changed", from: at("13:00"), to: at("13:30"), cursor: account.seq.toString() });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(service.requestsOf("changes")).toHaveLength(3);

    // What runs is judged as of the change it has not taken in.
    expect(core.changesWaiting.getState().since).not.toBeNull();

    hidden = false;
    document.dispatchEvent(new Event("visibilitychange"));
    await vi.waitFor(() => expect(service.requestsOf("changes")).toHaveLength(4));
    await vi.waitFor(() => expect(core.changesWaiting.getState().since).toBeNull());
    await vi.waitFor(() => expect(told).toHaveLength(1));
    const span = (from: string, to: string) => ({ from: Date.parse(at(from)), to: Date.parse(at(to)) });
    expect(told[0]).toEqual({ runningEnd: false, spans: [span("09:00", "09:30"), span("11:00", "11:30"), span("13:00", "13:30")] });
  });
});
