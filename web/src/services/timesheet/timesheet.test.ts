import { afterEach, describe, expect, it, vi } from "vitest";
import { timesheetSchema, type Timesheet } from "../../client/schemas/money.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { block, project, uuid } from "../../testing/fixtures/records.ts";
import {
  aiText,
  cellHours,
  deskCell,
  fixItems,
  footRange,
  longWeekRange,
  notCountedLine,
  spokenHours,
  suggestionReason,
  TIMESHEET_AI_MAX_CHARS,
  weekRange,
} from "./timesheet.ts";
import { stepWeek, timesheetActions } from "./week.ts";

// Wednesday 5 March 2026, noon in UTC.
const NOW = Date.parse("2026-03-05T12:00:00Z");
const DAYS = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"];

const sheet = (fields: Record<string, unknown> = {}): Timesheet =>
  timesheetSchema.parse({
    time_zone: "UTC",
    week_start: "2026-03-02",
    days: DAYS,
    from: "2026-03-02T00:00:00Z",
    to: "2026-03-09T00:00:00Z",
    projects: [],
    days_ms: [0, 0, 0, 0, 0, 0, 0],
    ms: 0,
    not_counted: [],
    ...fields,
  });

describe("timesheet numbers", () => {
  it.each([
    [20_000, "", "none", "–"],
    [40_000, "0.0", "0.0 hours", "1 m"],
    [3_600_000, "1.0", "1.0 hour", "1 h 00 m"],
    [26_310_000, "7.3", "7.3 hours", "7 h 19 m"],
  ])("shows %i ms as %j in the section, %j read out, %j on the desk", (ms, cell, spoken, desk) => {
    expect([cellHours(ms), spokenHours(ms), deskCell(ms)]).toEqual([cell, spoken, desk]);
  });

  it.each([
    ["2026-03-02", "2–8 Mar", "2 to 8 March"],
    ["2026-02-23", "23 Feb – 1 Mar", "23 February to 1 March"],
    ["2025-12-29", "29 Dec 2025 – 4 Jan 2026", "29 December 2025 to 4 January 2026"],
  ])("words the week of %s", (start, short, long) => {
    expect([weekRange(start), longWeekRange(start)]).toEqual([short, long]);
  });

  it("writes the foot range without the first month when both days share it", () => {
    expect(footRange("2026-03-02", "2026-03-04")).toBe("Mon 2 to Wed 4 Mar");
    expect(footRange("2026-02-23", "2026-03-01")).toBe("Mon 23 Feb to Sun 1 Mar");
  });

  it("steps weeks, and a step into the current week or past it is the current week", () => {
    expect(stepWeek("2026-02-23", "2026-03-02", 1)).toBeNull();
    expect(stepWeek("2026-03-02", "2026-03-02", -1)).toBe("2026-02-23");
  });
});

describe("what is not counted yet", () => {
  const entry = (kind: "gap" | "unconfirmed", start: string, end: string, type = "focus") => ({
    block_id: null,
    start_at: start,
    end_at: end,
    type,
    project_id: null,
    ms: Date.parse(end) - Date.parse(start),
    kind,
  });
  it.each([
    ["nothing", [], null],
    [
      "a gap of today that ended two minutes ago is not answerable yet",
      [entry("gap", "2026-03-05T10:00:00Z", "2026-03-05T11:58:00Z")],
      "Not counted yet: 1 h 58 m today, 10:00 AM – 11:58 AM, until you say what it was on Today.",
    ],
    [
      "a gap of today that ended long enough ago",
      [entry("gap", "2026-03-05T09:00:00Z", "2026-03-05T10:00:00Z")],
      "Not counted yet: 1 h 00 m today, 9:00 AM – 10:00 AM, until you answer it on Today.",
    ],
    [
      "one guessed meeting yesterday",
      [entry("unconfirmed", "2026-03-04T09:00:00Z", "2026-03-04T09:30:00Z", "meeting")],
      "Not counted yet: 30 m yesterday, 9:00 AM – 9:30 AM, a meeting not confirmed yet.",
    ],
    [
      "gaps and guesses",
      [entry("gap", "2026-03-03T09:00:00Z", "2026-03-03T10:00:00Z"), entry("unconfirmed", "2026-03-03T11:00:00Z", "2026-03-03T11:45:00Z")],
      "Not counted yet: 1 h 00 m until you say what it was on Today, and 45 m in a stretch QUV guessed, not confirmed yet.",
    ],
    [
      "two guessed meetings",
      [entry("unconfirmed", "2026-03-03T09:00:00Z", "2026-03-03T10:00:00Z", "meeting"), entry("unconfirmed", "2026-03-02T09:00:00Z", "2026-03-02T09:30:00Z", "meeting")],
      "Not counted yet: 1 h 30 m in 2 meetings not confirmed yet.",
    ],
  ] as const)("%s", (_case, entries, line) => {
    expect(notCountedLine(sheet({ not_counted: entries }).not_counted, NOW, "UTC")).toBe(line);
  });
});

describe("the fix list's reasons", () => {
  const suggestion = (basis: string, count: number, of: number) => ({ project_id: uuid(1), basis, count, of, sure: true }) as never;
  it.each([
    ["same_title", 1, 1, "another “Deck” was for it."],
    ["same_title", 3, 3, "your 3 other “Deck” stretches were for it."],
    ["same_title", 2, 5, "2 of your 5 other “Deck” stretches were for it."],
    ["same_people", 1, 1, "another stretch with the same people was for it."],
    ["same_people", 2, 3, "2 of 3 other stretches with the same people were for it."],
    ["most_of_week", 0, 0, "most of your work this week is for it."],
  ])("%s, %i of %i", (basis, count, of, text) => {
    expect(suggestionReason(suggestion(basis, count, of), "Deck")).toBe(text);
  });
});

const stretch = (n: number, title: string | null = `Stretch ${n}`) => ({
  block: { id: uuid(500 + n), start_at: "2026-03-03T09:00:00Z", end_at: "2026-03-03T10:00:00Z", type: "focus", title, version: 2 },
  ms: 3_600_000,
  suggestion: { project_id: uuid(1201), basis: "same_title", count: 1, of: 1, sure: true },
});

describe("the AI text", () => {
  it("lists the hours, what is not counted, and the stretches with their titles cut to fit", () => {
    const long = "word ".repeat(30);
    const text = aiText(
      sheet({
        projects: [{ project_id: uuid(1201), name: "Launch", days_ms: [3_600_000, 0, 0, 0, 0, 0, 0], ms: 3_600_000, main_stretches: [{ start_at: "2026-03-02T09:00:00Z", end_at: "2026-03-02T10:00:00Z", type: "focus", title: "Plan", ms: 3_600_000 }], stretch_count: 4 }],
        no_project: { days_ms: [0, 3_600_000, 0, 0, 0, 0, 0], ms: 3_600_000, stretches: [stretch(1, long)] },
        days_ms: [3_600_000, 3_600_000, 0, 0, 0, 0, 0],
        ms: 7_200_000,
      }),
      NOW,
      () => "Launch",
    );
    expect(text.split("\n")).toEqual([
      "QUV timesheet, week of 2 to 8 March (Monday to Sunday), times in UTC.",
      "The week isn't over: these are the hours so far, up to Thu 5 Mar.",
      "Hours are decimal (1.50 = 1 h 30 m), the same numbers as the timesheet's CSV.",
      "",
      "Hours per project, the week's total and each day with time:",
      "- No project: 1.00 h (Tue 3 Mar 1.00)",
      "- Launch: 1.00 h (Mon 2 Mar 1.00)",
      "- Total: 2.00 h (Mon 2 Mar 1.00, Tue 3 Mar 1.00)",
      "",
      "Not counted yet: nothing. Every stretch in the week is confirmed.",
      "",
      "No project, each stretch (work time with no project yet):",
      `- Tue 3 Mar, 9:00 AM – 10:00 AM, 1.00 h: ${long.trim().slice(0, 79)}… (focus)`,
      "",
      "Main stretches, each project's 3 longest:",
      "Launch, 1 of 4 stretches:",
      "- Mon 2 Mar, 9:00 AM – 10:00 AM, 1.00 h: Plan (focus)",
    ]);
  });

  it("with 300 no-project stretches stays under the limit and says how many are left out", () => {
    const stretches = Array.from({ length: 300 }, (_, n) => stretch(n));
    const text = aiText(sheet({ no_project: { days_ms: [0, 0, 0, 0, 0, 0, 0], ms: 300 * 3_600_000, stretches } }), NOW, () => undefined);
    expect(text.length).toBeLessThanOrEqual(TIMESHEET_AI_MAX_CHARS);
    const listed = text.split("\n").filter((line) => line.startsWith("- Tue")).length;
    expect(text.endsWith(`\n\n${300 - listed} more stretches aren't listed: stretches are listed only while this text stays under 4,000 characters.`)).toBe(true);
  });
});

describe("assigning suggestions", () => {
  let stack: CoreStack | null = null;
  afterEach(() => {
    stack?.dispose();
    stack = null;
  });

  const toastsOf = (core: CoreStack["core"]) => core.toasts.getState().toasts.map((toast) => [toast.tone, toast.text, toast.actions.map((action) => action.label)]);
  const projectShown = (core: CoreStack["core"], n: number) => core.timeline.getState().rows.blocks.get(uuid(500 + n))?.project_id;

  it("assigns through the block edits: saved and kept count, a refusal is told once with the service's block shown", async () => {
    stack = createCoreStack({ now: () => NOW, platform: { clock: { now: () => NOW } } });
    stack.core.queryClient.setQueryData(queryKeys.projects(), [project({ id: uuid(1201), name: "Launch" })]);
    stack.service.on("patchBlock", (request) => {
      const id = request.params.id as string;
      if (id === uuid(502)) return { status: 503, json: { error: "unavailable", message: "Down." } };
      if (id === uuid(503)) return { status: 409, json: { error: "version_conflict", message: "Changed.", block: block({ id, title: "Latest", version: 4, change_seq: "9" }) } };
      return { json: { block: block({ id, project_id: uuid(1201), version: 3, change_seq: "8" }), conflicts: [], affected: [] } };
    });
    const items = fixItems([stretch(1), stretch(2), stretch(3)] as never, NOW, "UTC");
    const result = await timesheetActions(stack.core).assign(items.map((item) => ({ item, projectId: uuid(1201) })));

    expect(result).toEqual({ done: 2, failed: 1 });
    expect(toastsOf(stack.core)).toEqual([
      ["info", "Kept here until you’re back online. Keep QUV open until then.", []],
      ["success", "Assigned 2 stretches: 2 h 00 m to Launch.", ["Undo"]],
      ["danger", "1 stretch wasn't saved. Try again.", []],
    ]);
    expect(stack.service.requestsOf("patchBlock")[0]!.body).toMatchObject({ base_version: 2, changes: { project_id: uuid(1201) } });
    // The saved and the kept stretch show their project on the day; the refused one shows what the service holds.
    expect([projectShown(stack.core, 1), projectShown(stack.core, 2)]).toEqual([uuid(1201), uuid(1201)]);
    expect(stack.core.timeline.getState().rows.blocks.get(uuid(503))).toMatchObject({ title: "Latest", project_id: null });
  });

  it("Undo sets the assigned stretches back to no project from their new version", async () => {
    stack = createCoreStack({ now: () => NOW, platform: { clock: { now: () => NOW } } });
    stack.core.queryClient.setQueryData(queryKeys.projects(), [project({ id: uuid(1201), name: "Launch" })]);
    let version = 2;
    stack.service.on("patchBlock", (request) => {
      version += 1;
      const changes = (request.body as { changes: { project_id: string | null } }).changes;
      return { json: { block: block({ id: request.params.id, project_id: changes.project_id, version, change_seq: String(version) }), conflicts: [], affected: [] } };
    });
    const items = fixItems([stretch(1)] as never, NOW, "UTC");
    await timesheetActions(stack.core).assign(items.map((item) => ({ item, projectId: uuid(1201) })));
    stack.core.toasts.getState().toasts[0]!.actions[0]!.onSelect();

    await vi.waitFor(() => expect(toastsOf(stack!.core).at(-1)).toEqual(["info", "Undone.", []]));
    expect(stack.service.requestsOf("patchBlock").map((request) => request.body)).toMatchObject([
      { base_version: 2, changes: { project_id: uuid(1201) } },
      { base_version: 3, changes: { project_id: null } },
    ]);
    expect(projectShown(stack.core, 1)).toBeNull();
  });
});
