import { describe, expect, it } from "vitest";
import type { Block } from "../client/schemas/timeline.ts";
import type { Reading } from "../core/readings.ts";
import { at, block as blockFixture, v7 } from "../testing/fixtures/records.ts";
import { countdownChange, countdownPayload, nextChangeAt, nowState, runsAt, spanText, stopAt, timerOf, timeUpOf } from "./now-model.ts";

const ms = (clock: string) => Date.parse(at(clock));
const block = (overrides: Record<string, unknown> = {}) => blockFixture(overrides) as unknown as Block;
const S = 1_000;
const M = 60_000;

const running = (since: string, overrides: Partial<Extract<Reading, { kind: "running" }>> = {}): Reading => ({
  kind: "running",
  logId: "log-1",
  recordedAt: ms(since) + 2 * M,
  takenAt: ms(since) + 2 * M,
  arrived: false,
  activity: { type: "focus", activity: "Pitch deck", project: null, area: null, since: ms(since), until: null },
  ...overrides,
});

describe("what runs", () => {
  it.each([
    ["unlocked end 2 minutes ago", { end_at: at("09:58") }, true],
    ["unlocked end 4 minutes ago", { end_at: at("09:56") }, false],
    ["locked end just passed", { end_at: at("09:59"), locked_fields: ["end_at"] }, false],
    ["locked end ahead", { end_at: at("10:30"), locked_fields: ["end_at"] }, true],
    ["not started yet", { start_at: at("10:01"), end_at: at("10:30") }, false],
    // While the page waits to take changes in, an unlocked end is judged where the rows were last known current.
    ["unlocked end 9 minutes ago, changes waiting since 2 minutes after it", { end_at: at("09:51") }, true, ms("09:53")],
    ["unlocked end 9 minutes ago, changes waiting since 4 minutes after it", { end_at: at("09:51") }, false, ms("09:55")],
    ["locked end passed, changes waiting", { end_at: at("09:59"), locked_fields: ["end_at"] }, false, ms("09:50")],
  ])("%s", (_name, fields, expected, knownTo?: number) => {
    expect(runsAt(block({ start_at: at("09:00"), ...fields }), ms("10:00"), knownTo)).toBe(expected);
  });

  it("takes the latest-starting running block, and the ended block with the latest end as last", () => {
    const early = block({ id: v7(1), start_at: at("08:00"), end_at: at("10:00") });
    const late = block({ id: v7(2), start_at: at("09:30"), end_at: at("10:00") });
    expect(nowState([late, early], [], ms("10:00"))).toMatchObject({ kind: "running", block: { id: v7(2) } });

    const done1 = block({ id: v7(3), start_at: at("07:00"), end_at: at("09:00") });
    const done2 = block({ id: v7(4), start_at: at("06:00"), end_at: at("09:30") });
    const away = block({ id: v7(5), type: "away", start_at: at("09:30"), end_at: at("11:00") });
    expect(nowState([done1, done2, away], [], ms("10:00"))).toEqual({ kind: "idle", last: done2, until: ms("09:30") });
  });

  it("shows a start log at once, and gives way to the voice block that settles it", () => {
    const reading = running("09:00");
    expect(nowState([], [reading], ms("09:02"))).toMatchObject({ kind: "logged", since: ms("09:00") });
    const arrived = block({ origin: "voice", start_at: at("09:00"), end_at: at("09:02") });
    expect(nowState([arrived], [reading], ms("09:02"))).toMatchObject({ kind: "running", block: { id: arrived.id } });
  });

  it.each([
    ["a calendar block still running does not hide what the user just said", block({ origin: "calendar", start_at: at("08:30"), end_at: at("10:00") }), "logged"],
    ["a hand-made block that started earlier does not either", block({ origin: "manual", start_at: at("08:30"), end_at: at("10:00") }), "logged"],
    ["a hand-made block from the reading's minute wins", block({ origin: "manual", start_at: at("09:00"), end_at: at("10:00") }), "running"],
  ])("%s", (_name, existing, kind) => {
    expect(nowState([existing], [running("09:00")], ms("09:02")).kind).toBe(kind);
  });

  it("forgets an arrived reading whose block has ended, and any reading after five minutes", () => {
    const ended = block({ origin: "voice", start_at: at("09:00"), end_at: at("09:01"), locked_fields: ["end_at"] });
    expect(nowState([ended], [running("09:00", { arrived: true })], ms("09:02"))).toMatchObject({ kind: "idle", last: ended });
    expect(nowState([], [running("09:00")], ms("09:07")).kind).toBe("idle");
  });

  it("a stop log ends a voice block at the said time before the service does", () => {
    const voice = block({ origin: "voice", start_at: at("09:00"), end_at: at("10:00") });
    const stop: Reading = { kind: "stopped", logId: "log-2", recordedAt: ms("09:59"), takenAt: ms("09:59"), at: ms("09:58") };
    expect(nowState([voice], [stop], ms("10:00"))).toEqual({ kind: "idle", last: voice, until: ms("09:58") });
    const calendar = block({ origin: "calendar", start_at: at("09:00"), end_at: at("10:00") });
    expect(nowState([calendar], [stop], ms("10:00")).kind).toBe("running");
  });
});

describe("the timer", () => {
  const since = ms("10:00");
  it.each([
    ["no target counts up", null, since + 65 * M + 9 * S, "left", "up", "1:05:09", "1 hour 5 minutes so far"],
    ["seconds left are counted up", since + 30 * M, since + 25 * M + 0.5 * S, "left", "left", "5:00 left", "5 minutes left"],
    ["long waits show hours", since + 2 * 60 * M, since + 30 * M, "left", "left", "1:30:00 left", "1 hour 30 minutes left"],
    ["over the target", since + 30 * M, since + 32 * M, "left", "over", "+2:00 over", "2 minutes over"],
    ["so far while counting down", since + 30 * M, since + 12 * M, "so_far", "so_far", "12:00 so far", "12 minutes so far"],
  ] as const)("%s", (_name, target, now, shows, kind, bar, spoken) => {
    expect(timerOf(since, target, now, shows)).toMatchObject({ kind, bar, spoken });
  });

  it("keeps the time left or over as the big figure when showing the time so far", () => {
    expect(timerOf(since, since + 30 * M, since + 40 * M, "so_far")).toMatchObject({ big: "10:00", unit: "over", isOver: true, countdown: true });
  });
});

describe("the time-up question", () => {
  const b = block({ id: v7(7), start_at: at("10:00"), end_at: at("10:45"), target_end_at: at("10:30") });
  const since = ms("10:00");
  const target = ms("10:30");
  it.each([
    ["seen at the target, answered later", target, target + 20 * M, false],
    ["first seen six minutes late (the app was closed)", target + 6 * M, target + 6 * M, true],
    ["unseen but only four minutes over", undefined, target + 4 * M, false],
  ])("%s", (_name, seen, now, late) => {
    expect(timeUpOf(b, since, target, now, seen)?.late).toBe(late);
  });

  it("asks nothing before the target, and keys the question by block and target", () => {
    expect(timeUpOf(b, since, target, target - S, undefined)).toBeNull();
    expect(timeUpOf(b, since, target, target, undefined)).toMatchObject({ key: `${v7(7)}|${target}`, spanMs: 30 * M });
  });

  it.each([
    [25 * M, "25 min"],
    [90 * M, "1 h 30 min"],
    [60 * M, "1 hour"],
    [180 * M, "3 hours"],
  ])("prints a span of %i ms as %s", (span, text) => expect(spanText(span)).toBe(text));

  it("gives the notification both the on-time and the late texts", () => {
    expect(countdownPayload(b, "Pitch deck", since, target, "left", "UTC")).toMatchObject({
      title: "30 min on Pitch deck is up",
      body: "10:00 – 10:30 AM, as you said.",
      lateTitle: "Your 30 min on Pitch deck ended at 10:30 AM",
      lateBody: "Done ends it at 10:30 AM.",
      done: "Done",
      more: "15 more",
      keepGoing: "Keep going",
    });
  });
});

describe("answering a countdown", () => {
  const b = block({ start_at: at("10:00"), end_at: at("10:10"), target_end_at: at("10:05") });
  const question = (late: boolean) => ({ key: "k", blockId: b.id, since: ms("10:00"), target: ms("10:05"), spanMs: 5 * M, late });
  const now = ms("10:07") + 40 * S;
  it.each([
    ["more adds 15 minutes to the current minute", "more", false, { target_end_at: at("10:22") }, "15 more, till 10:22 AM."],
    ["done on time ends at the current minute", "done", false, { end_at: at("10:07") }, "Pitch deck ended at 10:07 AM."],
    ["done when late ends at the target", "done", true, { end_at: at("10:05") }, "Pitch deck ended at 10:05 AM."],
    ["keep going drops the target", "keep", false, { target_end_at: null }, "Still on Pitch deck, counting up."],
  ] as const)("%s", (_name, answer, late, changes, text) => {
    expect(countdownChange(answer, question(late), b, "Pitch deck", now, "UTC")).toMatchObject({ changes, text });
  });

  it("never ends a block less than a minute after its start", () => {
    const fresh = block({ start_at: at("10:07") });
    expect(countdownChange("done", question(false), fresh, "x", now, "UTC").changes).toEqual({ end_at: at("10:08") });
    expect(stopAt(fresh, now)).toBe(ms("10:08"));
    expect(stopAt(b, now)).toBe(ms("10:07"));
    // A start between minutes still ends on a whole minute, the first one a minute after it.
    expect(stopAt({ start_at: new Date(ms("10:07") + 30_000).toISOString() }, now)).toBe(ms("10:09"));
  });
});

describe("the next instant what runs changes by itself", () => {
  const t = ms("10:00");
  it.each([
    ["nothing at all", [], [], null],
    ["a block starting later", [block({ start_at: at("10:20"), end_at: at("11:00"), locked_fields: ["end_at"] })], [], ms("10:20")],
    ["a locked end ahead", [block({ start_at: at("09:00"), end_at: at("10:30"), locked_fields: ["end_at"] })], [], ms("10:30")],
    ["an unlocked end: the millisecond after its grace", [block({ start_at: at("09:00"), end_at: at("09:59") })], [], ms("10:02") + 1],
    ["a target before the end", [block({ start_at: at("09:00"), end_at: at("11:00"), target_end_at: at("10:10"), locked_fields: ["end_at"] })], [], ms("10:10")],
    ["a passed target turning late", [block({ start_at: at("09:00"), end_at: at("11:00"), target_end_at: at("09:58"), locked_fields: ["end_at"] })], [], ms("10:03")],
    ["a deleted block changes nothing", [block({ start_at: at("10:20"), end_at: at("11:00"), deleted_at: at("09:00") })], [], null],
    ["away time changes nothing", [block({ type: "away", start_at: at("10:20"), end_at: at("11:00") })], [], null],
    ["a reading growing too old", [], [running("09:57")], ms("09:59") + 5 * M],
    ["a logged activity's end", [], [running("09:57", { activity: { type: "focus", activity: "Deck", project: null, area: null, since: ms("09:57"), until: ms("10:01") } })], ms("10:01")],
    ["an unlocked end while changes wait: nothing until they are taken in", [block({ start_at: at("09:00"), end_at: at("09:59") })], [], null, ms("09:59")],
    ["a locked end ahead while changes wait", [block({ start_at: at("09:00"), end_at: at("10:30"), locked_fields: ["end_at"] })], [], ms("10:30"), ms("09:59")],
  ])("%s", (_name, blocks, readings, expected, knownTo?: number) => {
    expect(nextChangeAt(blocks as Block[], readings as Reading[], t, knownTo)).toBe(expected);
  });

  it("is where the state really changes: just before it the state is the same, at it not", () => {
    const blocks = [block({ id: v7(1), start_at: at("09:00"), end_at: at("09:59") }), block({ id: v7(2), start_at: at("10:20"), end_at: at("11:00") })];
    let time = t;
    const seen: string[] = [];
    for (let step = 0; step < 4; step += 1) {
      const next = nextChangeAt(blocks, [], time);
      if (next === null) break;
      expect(nowState(blocks, [], next - 1)).toEqual(nowState(blocks, [], time));
      const state = nowState(blocks, [], next);
      seen.push(state.kind === "running" ? `running ${state.block.id}` : state.kind);
      time = next;
    }
    expect(seen).toEqual(["idle", `running ${v7(2)}`, "idle"]);
  });
});
