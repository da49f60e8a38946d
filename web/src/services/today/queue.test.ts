import { describe, expect, it } from "vitest";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import type { Block, Layer } from "../../client/schemas/timeline.ts";
import { at, block as blockFixture, layer as layerFixture, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { buildQueue, callView, checkinName, checkinOf, countOf, readLikelyPeople, shownCards, withSecondGuess, type QueueInputs } from "./queue.ts";
import { recentTitles, stepSleep, timeSteps } from "./sheet-choices.ts";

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

const call = (n: number, from: string, to: string, fields: Record<string, unknown> = {}, state = "open") =>
  block(n, { type: "meeting", title: "Call", start_at: at(from), end_at: at(to), call: { event_id: v7(950 + n), state }, ...fields });
const suggestion = { suggestion: { key: `${v7(1)},${v7(2)}`, person_ids: [v7(1), v7(2)], weeks: 5, of: 6, title: "", name: "Family" }, names: "Asha and Ravi" };
const check = { item: "caffeine" as const, day: "2026-03-02", usual: 5, of: 7, likely: 2, thing: null };

describe("the queue's other cards", () => {
  it("asks about calls first, by start, then the stretches, and ends with the group and the evening count", () => {
    const queue = buildQueue(
      inputs({
        blocks: [gap(1, "08:00", "08:30"), call(3, "10:00", "10:05"), call(2, "09:00", "09:20")],
        permission: "launch_at_login",
        suggestion,
        check,
      }),
    );
    expect(keys(queue)).toEqual([`call:${v7(952)}`, `call:${v7(953)}`, `gap:${v7(1)}`, "permission:launch_at_login", `group_suggestion:${v7(1)},${v7(2)}`, "count_check:caffeine:2026-03-02"]);
    expect(titles(queue.slice(-2))).toEqual(["Asha and Ravi meet most weeks. Call them a group?", "Any chai or coffee today?"]);
    expect(queue.at(-2)!.answers.map((answer) => answer.label)).toEqual(["Call them Family", "No, thanks"]);
    // The likely number leads; the others follow in order.
    expect(queue.at(-1)!.answers.map((answer) => answer.label)).toEqual(["2", "None", "1", "3 or more"]);
  });

  it.each([
    ["still going", call(1, "11:30", "12:30"), null],
    ["already answered", call(1, "10:00", "10:05", {}, "answered"), null],
    ["on a block that is not a meeting", call(1, "10:00", "10:05", { type: "focus" }), null],
    ["half a minute long", call(1, "10:00", "10:00", { end_at: "2026-03-02T10:00:30.000Z" }), "1-minute call"],
    ["an hour and five minutes long", call(1, "10:00", "11:05"), "1 h 05 m call"],
    ["timed by the call rather than its block", call(1, "10:00", "11:00", { call: { event_id: v7(951), state: "open", start_at: at("10:10"), end_at: at("10:22") } }), "12-minute call"],
  ])("asks about a call %s", (_name, entry, title) => {
    expect(titles(buildQueue(inputs({ blocks: [entry] })))).toEqual(title ? [title] : []);
  });

  describe("a call card's people", () => {
    const names: Record<string, string> = { [v7(1)]: "Asha", [v7(2)]: "Ravi", [v7(3)]: "Meera", [v7(4)]: "Dev" };
    const personName = (id: string) => names[id];
    const [card] = buildQueue(inputs({ blocks: [call(9, "10:00", "10:05")] }));
    const likely = (...entries: [number, string | null, string | null][]) => entries.map(([n, reason, title]) => ({ personId: v7(n), reason, title })) as never;
    it.each([
      ["still loading", undefined, null, "5-minute call", "10:00 – 10:05 AM.", []],
      ["known to be nobody", [], null, "Who was it with, and what about?", "10:00 – 10:05 AM.", []],
      [
        "guessed from the calendar, unknown and repeated people left out, three at most",
        likely([1, "calendar", "Standup"], [9, "habit", null], [1, "logs", null], [2, "habit", null], [3, null, null], [4, null, null]),
        null,
        "5-minute call",
        "10:00 – 10:05 AM. On your calendar: Standup.",
        ["Asha, QUV's guess", "Ravi", "Meera"],
      ],
      ["guessed from habit", likely([2, "habit", null]), null, "5-minute call", "10:00 – 10:05 AM. You often call Ravi around this time.", ["Ravi, QUV's guess"]],
      ["guessed from today's logs", likely([3, "logs", null]), null, "5-minute call", "10:00 – 10:05 AM. In today's logs.", ["Meera, QUV's guess"]],
      ["led by the person already picked", likely([1, "calendar", null]), v7(4), "5-minute call", "10:00 – 10:05 AM.", ["Dev", "Asha"]],
      ["with the picked person among the likely ones", [], v7(4), "5-minute call", "10:00 – 10:05 AM.", ["Dev"]],
    ] as const)("%s", (_name, people, picked, title, context, chips) => {
      const view = callView(card!, people, personName, picked);
      expect(view.title.map((piece) => piece.text).join("")).toBe(title);
      expect(view.context.map((piece) => piece.text).join("")).toBe(context);
      expect(view.chips.map((chip) => (chip.guess ? `${chip.name}, QUV's guess` : chip.name))).toEqual(chips);
    });

    it("reads the likely people however the service lists them", () => {
      expect(readLikelyPeople({ people: [{ person_id: v7(1), reason: "calendar", title: "Standup" }, { id: v7(2), why: "often_calls" }, { reason: "x" }] })).toEqual([
        { personId: v7(1), reason: "calendar", title: "Standup" },
        { personId: v7(2), reason: "habit", title: null },
      ]);
      expect(readLikelyPeople([{ id: v7(3), source: "todays_logs" }])).toEqual([{ personId: v7(3), reason: "logs", title: null }]);
      expect(readLikelyPeople(null)).toEqual([]);
    });
  });

  it.each([
    ["skips project and task for the first other kind", "gap", ["project", "task", "meeting", "youtube"], ["Keep as focus", "Meeting"]],
    ["skips a kind the likely answer already names", "mismatch", ["youtube", "reading"], ["Yes, YouTube", "Reading"]],
    ["keeps Something else when no kind fits", "gap", ["project", "weight", "mood"], ["Keep as focus", "Something else"]],
  ])("a second guess %s", (_name, kind, types, labels) => {
    const focus = block(1, { title: "Report", start_at: at("09:00"), end_at: at("11:00") });
    const mismatch = layer(1, { block_id: v7(1), reason: "mismatch", app: "YouTube", start_at: at("09:10"), end_at: at("09:20") });
    const [card] = buildQueue(kind === "gap" ? inputs({ blocks: [gap(2, "08:00", "08:30")] }) : inputs({ blocks: [focus], layers: [mismatch] }));
    expect(withSecondGuess(card!, types).answers.map((answer) => answer.label)).toEqual(labels);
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

  it("holds the group and the evening count for a check-in like the other questions", () => {
    const queue = buildQueue(inputs({ suggestion, check }));
    expect(shownCards(queue, few, checkinOf(few, ms("08:00"), "UTC"), { firstDay: false, closed: false }).cards).toEqual([]);
    expect(shownCards(queue, few, checkinOf(few, ms("13:05"), "UTC"), { firstDay: false, closed: false }).cards).toHaveLength(2);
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
