import { describe, expect, it } from "vitest";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import type { Block, Layer } from "../../client/schemas/timeline.ts";
import { at, block as blockFixture, layer as layerFixture, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { buildQueue, checkinName, checkinOf, countOf, recentTitles, shownCards, stepSleep, timeSteps, type QueueInputs } from "./queue.ts";

const ms = (clock: string) => Date.parse(at(clock));
const block = (n: number, fields: Record<string, unknown>) => blockFixture({ id: v7(n), ...fields }) as unknown as Block;
const layer = (n: number, fields: Record<string, unknown>) => layerFixture({ id: v7(500 + n), ...fields }) as unknown as Layer;
const log = (n: number, fields: Record<string, unknown>) => voiceLog({ id: v7(600 + n), ...fields }) as unknown as VoiceLog;
const gap = (n: number, from: string, to: string, fields: Record<string, unknown> = {}) =>
  block(n, { type: "untracked", title: null, start_at: at(from), end_at: at(to), locked_fields: ["end_at"], ...fields });

function inputs(fields: Partial<QueueInputs>): QueueInputs {
  return {
    blocks: [],
    layers: [],
    logs: [],
    now: ms("12:00"),
    zone: "UTC",
    projectName: (id) => (id === v7(900) ? "Launch" : undefined),
    timeUp: null,
    noRetry: new Set(),
    permission: null,
    ...fields,
  };
}
const keys = (cards: { key: string }[]) => cards.map((card) => card.key);
const titles = (cards: { title: { text: string }[] }[]) => cards.map((card) => card.title.map((piece) => piece.text).join(""));

describe("the queue", () => {
  it("orders stretches by start, then questions and unplaced logs by when they were said, then the permission", () => {
    const queue = buildQueue(
      inputs({
        blocks: [
          gap(2, "10:00", "10:30"),
          block(1, { type: "sleep", status: "suggested", start_at: at("01:00"), end_at: at("07:00"), locked_fields: ["end_at"] }),
        ],
        logs: [
          log(2, { status: "failed", recorded_at: at("08:00"), error: "transcription_failed" }),
          log(1, { status: "needs_answer", recorded_at: at("11:00"), question: "Which one?", choices: ["A", "B"] }),
          log(3, { status: "needs_answer", recorded_at: at("09:30"), question: "Which one?", choices: ["A", "B"] }),
        ],
        permission: "launch_at_login",
      }),
    );
    expect(keys(queue)).toEqual([
      `sleep:${v7(1)}`,
      `gap:${v7(2)}`,
      `log:${v7(603)}`,
      `log:${v7(601)}`,
      `log:${v7(602)}`,
      "permission:launch_at_login",
    ]);
  });

  it.each([
    ["with a project", { project_id: v7(900), title: "Code + Slack" }, "Was 10:00 – 10:30 AM Launch?", "Code, Slack were open.", "Yes, Launch"],
    ["with one app", { title: "Figma" }, "What was 10:00 – 10:30 AM?", "Figma was open.", "Keep as focus"],
    ["with nothing known", {}, "What was 10:00 – 10:30 AM?", "Your devices were active.", "Keep as focus"],
  ])("asks about a gap %s", (_name, fields, title, context, likely) => {
    const [card] = buildQueue(inputs({ blocks: [gap(1, "10:00", "10:30", fields)] }));
    expect(titles([card!])).toEqual([title]);
    expect(card!.context[0]!.text).toBe(context);
    expect(card!.answers.map((answer) => answer.label)).toEqual([likely, "Something else"]);
  });

  it("asks nothing about a gap still running, nor a sleep already confirmed", () => {
    const queue = buildQueue(
      inputs({
        blocks: [
          gap(1, "11:50", "12:00", { locked_fields: [] }),
          block(2, { type: "sleep", status: "confirmed", start_at: at("01:00"), end_at: at("07:00") }),
        ],
      }),
    );
    expect(queue).toEqual([]);
  });

  it("asks once per block about the longest app that did not fit it", () => {
    const focus = block(1, { title: "Report", start_at: at("09:00"), end_at: at("11:00") });
    const queue = buildQueue(
      inputs({
        blocks: [focus],
        layers: [
          layer(1, { block_id: v7(1), reason: "mismatch", app: "YouTube", start_at: at("09:10"), end_at: at("09:20") }),
          layer(2, { block_id: v7(1), reason: "mismatch", app: "YouTube", start_at: at("09:40"), end_at: at("09:50") }),
          layer(3, { block_id: v7(1), reason: "mismatch", app: "Slack", start_at: at("10:00"), end_at: at("10:20") }),
          layer(4, { block_id: v7(1), reason: null, app: "Netflix", start_at: at("10:00"), end_at: at("11:00") }),
        ],
      }),
    );
    expect(keys(queue)).toEqual([`mismatch:${v7(1)}|YouTube`]);
    expect(titles(queue)).toEqual(["Was 9:10 – 9:50 AM YouTube?"]);
    expect(queue[0]!.context[0]!.text).toBe("Laptop showed YouTube during Report.");
  });

  it("drops Try again for a log the service will not retry", () => {
    const failed = log(1, { status: "needs_retry", error: "transcription_failed" });
    const labels = (noRetry: Set<string>) => buildQueue(inputs({ logs: [failed], noRetry }))[0]!.answers.map((answer) => answer.label);
    expect(labels(new Set())).toEqual(["Try again", "Type it", "Leave it out"]);
    expect(labels(new Set([v7(601)]))).toEqual(["Type it", "Leave it out"]);
  });

  it("offers a time for a log that asks for one, and quotes what was said", () => {
    const [card] = buildQueue(inputs({ logs: [log(1, { status: "needs_answer", question: "When did the run start?", asks_time: true, transcript: "went running" })] }));
    expect(card!.answers.map((answer) => answer.label)).toEqual(["Add a time", "Leave it out", "Say or type it"]);
    expect(card!.label).toBe("When did the run start? You said “went running” at 9:00 AM.");
  });

  it("leaves out the 15 more answer of a late countdown", () => {
    const running = block(1, { title: "Deck", start_at: at("10:00"), end_at: at("12:00") });
    const question = { key: "k", blockId: v7(1), since: ms("10:00"), target: ms("11:00"), spanMs: 3_600_000, late: true };
    const [card] = buildQueue(inputs({ blocks: [running], timeUp: { question, block: running, title: "Deck" } }));
    expect(card!.answers.map((answer) => answer.label)).toEqual(["Done", "Keep going"]);
    expect(titles([card!])).toEqual(["Your 1 hour on Deck ended at 11:00 AM"]);
  });
});

describe("check-ins", () => {
  const few = { mode: "few" as const, times: ["09:00", "13:00"] };
  const gaps = (count: number) => Array.from({ length: count }, (_, index) => gap(index + 1, `10:0${index}`, `10:${10 + index}`));

  it("holds a gap until the check-in after it ended, then shows at most four", () => {
    const atNoon = ms("12:00");
    const queue = buildQueue(inputs({ blocks: gaps(6), now: atNoon }));
    const noon = shownCards(queue, few, checkinOf(few, atNoon, "UTC"), { firstDay: false, closed: false });
    expect(noon.cards).toEqual([]);
    expect(noon.held).toHaveLength(6);
    const later = shownCards(queue, few, checkinOf(few, ms("13:05"), "UTC"), { firstDay: false, closed: false });
    expect(later.cards).toHaveLength(4);
  });

  it("shows live questions at once, none of the held kinds on the first day or once the day is closed", () => {
    const queue = buildQueue(inputs({ blocks: gaps(1), logs: [log(1, { status: "needs_answer", question: "Q?", choices: ["A"] })] }));
    const checkin = checkinOf(few, ms("13:05"), "UTC");
    expect(shownCards(queue, { ...few, mode: "live" }, checkin, { firstDay: false, closed: false }).cards).toHaveLength(2);
    expect(keys(shownCards(queue, few, checkin, { firstDay: true, closed: false }).cards)).toEqual([`log:${v7(601)}`]);
    expect(keys(shownCards(queue, { ...few, mode: "live" }, checkin, { firstDay: false, closed: true }).cards)).toEqual([`log:${v7(601)}`]);
  });

  it("closes after the last check-in time", () => {
    expect(checkinOf(few, ms("12:59"), "UTC")).toEqual({ latest: { time: "09:00", at: ms("09:00") }, closing: false });
    expect(checkinOf(few, ms("13:00"), "UTC").closing).toBe(true);
    expect(checkinOf(few, ms("08:00"), "UTC").latest).toBeNull();
  });

  it.each([
    ["13:00", "The 1 PM check-in"],
    ["09:30", "The 9:30 AM check-in"],
    ["00:00", "The 12 AM check-in"],
    ["12:05", "The 12:05 PM check-in"],
  ])("names %s as %s", (time, name) => expect(checkinName(time)).toBe(name));

  it.each([
    ["two seen, the first answered", ["a", "b"], ["b"], { n: 2, of: 2 }],
    ["two seen, none answered", ["a", "b"], ["a", "b"], { n: 1, of: 2 }],
    ["one seen, one more waiting", ["a"], ["a", "c"], { n: 1, of: 1 }],
    ["one seen, alone", ["a"], ["a"], null],
  ])("counts %s", (_name, seen, queue, count) => expect(countOf(new Set(seen), queue)).toEqual(count));
});

describe("the answer sheets", () => {
  it("offers recent titles by latest end, once per title and project, never QUV's own guess or the block asked about", () => {
    const asked = block(9, { title: "Asked", start_at: at("11:00"), end_at: at("11:30") });
    const recent = recentTitles(
      [
        block(1, { title: "Report", start_at: at("08:00"), end_at: at("09:00") }),
        block(2, { title: "report ", start_at: at("09:00"), end_at: at("10:00") }),
        block(3, { title: "Guess", status: "suggested", locked_fields: [], start_at: at("10:00"), end_at: at("10:30") }),
        block(4, { title: "Lunch", type: "break", start_at: at("10:30"), end_at: at("10:45") }),
        block(5, { title: "Scrolling", type: "phone", start_at: at("10:45"), end_at: at("10:50") }),
        block(6, { title: "Report", project_id: v7(900), start_at: at("07:00"), end_at: at("07:30") }),
        block(7, { title: "Old", start_at: at("06:00"), end_at: at("06:30") }),
        asked,
      ],
      asked,
    );
    expect(recent.map((entry) => entry.title)).toEqual(["Lunch", "report", "Report"]);
    expect(recent[2]!.projectId).toBe(v7(900));
  });

  it.each([
    ["woke later, before now", "to", 1, { from: ms("01:00"), to: ms("07:15") }],
    ["woke later than now", "to", 1, null, ms("07:10")],
    ["fell asleep later, leaving 15 minutes", "from", 1, null, ms("12:00"), { from: ms("06:45"), to: ms("07:00") }],
    ["fell asleep earlier", "from", -1, { from: ms("00:45"), to: ms("07:00") }],
  ] as const)("steps sleep: %s", (_name, edge, direction, expected, now = ms("12:00"), span = { from: ms("01:00"), to: ms("07:00") }) => {
    expect(stepSleep(span, edge, direction, now)).toEqual(expected);
  });

  it("offers times in 15-minute steps up to the recorded time", () => {
    const steps = timeSteps(ms("00:00"), ms("00:50"), ms("12:00"));
    expect(steps).toEqual([ms("00:00"), ms("00:15"), ms("00:30"), ms("00:45")]);
    expect(timeSteps(ms("00:00"), ms("12:00"), ms("00:20")).at(-1)).toBe(ms("00:15"));
  });
});
