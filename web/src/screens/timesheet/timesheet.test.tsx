// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { block, lifeArea, project, uuid } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { until as waitFor } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

// Thursday 5 March 2026, noon in Kolkata (the fixture account's zone).
const NOW = Date.parse("2026-03-05T06:30:00.000Z");
const LAUNCH = uuid(1201);
const DAYS = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"];
const HOUR = 3_600_000;

const week = (start: string) => ({
  time_zone: "Asia/Kolkata",
  week_start: start,
  days: start === "2026-03-02" ? DAYS : ["2026-02-23", "2026-02-24", "2026-02-25", "2026-02-26", "2026-02-27", "2026-02-28", "2026-03-01"],
  from: `${start}T00:00:00+05:30`,
  to: "2026-03-09T00:00:00+05:30",
  projects: [{ project_id: LAUNCH, name: "Launch", days_ms: [2 * HOUR, 40_000, 0, 0, 0, 0, 0], ms: 2 * HOUR + 40_000, main_stretches: [] }],
  no_project: {
    days_ms: [0, HOUR, 0, 0, 0, 0, 0],
    ms: HOUR,
    stretches: [
      {
        block: { id: uuid(600), start_at: "2026-03-03T09:00:00+05:30", end_at: "2026-03-03T10:00:00+05:30", type: "focus", title: "Deck", version: 4 },
        ms: HOUR,
        suggestion: { project_id: LAUNCH, basis: "title_names", count: 1, of: 1, sure: true },
      },
    ],
  },
  days_ms: [2 * HOUR, HOUR + 40_000, 0, 0, 0, 0, 0],
  ms: 3 * HOUR + 40_000,
  not_counted: [],
});

afterEach(closeApp);

async function show(setUp: (stack: CoreStack) => void = () => {}) {
  return showApp("/timesheet", {
    now: NOW,
    setUp: (stack) => {
      stack.service.on("timesheet", (request) => ({ json: week((request.query as { start: string }).start) }));
      stack.service.on("projects", () => ({ json: { projects: [project({ id: LAUNCH, name: "Launch" })] } }));
      setUp(stack);
    },
  });
}

const button = (name: string) =>
  [...document.querySelectorAll("button")].find((element) => element.textContent?.trim() === name || element.getAttribute("aria-label") === name) as
    | HTMLButtonElement
    | undefined;
const rows = () => [...document.querySelectorAll(".ts-table tbody tr")].map((row) => [...row.children].map((cell) => cell.textContent));

describe("the timesheet", { timeout: 30_000 }, () => {
  it("puts the no-project row first, shows forty seconds as 0.0, and steps back a week but not past this one", async () => {
    const stack = await show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    expect(rows()).toEqual([
      ["No project", "", "1.0", "", "", "", "", "", "1.0"],
      ["Launch", "2.0", "0.0", "", "", "", "", "", "2.0"],
    ]);
    expect(document.body.textContent).toContain("No project: 1 h 00 m");
    expect(button("Next week")?.disabled).toBe(true);
    await act(async () => button("Previous week")!.click());
    await waitFor(() => expect(stack.service.requestsOf("timesheet").map((request) => request.rawQuery.start)).toContain("2026-02-23"));
    expect(button("This week")).toBeDefined();
  });

  it("gives a stretch its guessed project from the fix sheet with the block's version", async () => {
    const stack = await show();
    stack.service.on("patchBlock", (request) => ({ json: { block: block({ id: request.params.id, project_id: LAUNCH, version: 5 }), conflicts: [], affected: [] } }));
    await waitFor(() => expect(button("Fix")).toBeDefined());
    await act(async () => button("Fix")!.click());
    await waitFor(() => expect(document.body.textContent).toContain("Launch, because its title names it."));
    await act(async () => button("Assign all 1")!.click());
    await waitFor(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect(stack.service.requestsOf("patchBlock")[0]!.body).toMatchObject({ base_version: 4, changes: { project_id: LAUNCH } });
    await waitFor(() => expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toContain("Assigned 1 stretch: 1 h 00 m to Launch."));
  });

  it("reads the week again when a change of the timeline reaches into it, and not for one of the week before", async () => {
    let launchMs = 2 * HOUR;
    const stack = await show((made) =>
      made.service.on("timesheet", (request) => {
        const answer = week((request.query as { start: string }).start);
        return { json: { ...answer, projects: answer.projects.map((row) => ({ ...row, days_ms: [launchMs, 0, 0, 0, 0, 0, 0], ms: launchMs })) } };
      }),
    );
    await waitFor(() => expect(rows()).toContainEqual(["Launch", "2.0", "", "", "", "", "", "", "2.0"]));
    // The live feed listens once the day's cursor is taken in.
    await waitFor(() => expect(stack.host.listenerCount("live://message")).toBeGreaterThan(0));
    const reads = () => stack.service.requestsOf("timesheet").length;
    const before = reads();
    launchMs = 3 * HOUR;
    const change = (from: string, to: string, cursor: string) => stack.host.emit("live://message", { type: "timeline_changed", from, to, cursor });
    change("2026-03-01T09:00:00+05:30", "2026-03-01T23:59:00+05:30", "900");
    change("2026-03-02T09:00:00+05:30", "2026-03-02T12:00:00+05:30", "901");
    await waitFor(() => expect(rows()).toContainEqual(["Launch", "3.0", "", "", "", "", "", "", "3.0"]));
    expect(reads()).toBe(before + 1);
  });
});

describe("the fix sheet", { timeout: 30_000 }, () => {
  it.each([
    { guess: "a sure guess", suggestion: { project_id: LAUNCH, basis: "title_names", count: 1, of: 1, sure: true }, reason: "Launch, because its title names it.", pencil: false },
    { guess: "a guess not yet sure", suggestion: { project_id: LAUNCH, basis: "most_of_week", count: 1, of: 1, sure: false }, reason: "Launch, because most of your work this week is for it.", pencil: true },
    { guess: "no guess", suggestion: null, reason: "No guess yet. Tap its project.", pencil: false },
  ])("with $guess draws its reason in pencil: $pencil", async ({ suggestion, reason, pencil }) => {
    await show((stack) =>
      stack.service.on("timesheet", (request) => {
        const answer = week((request.query as { start: string }).start);
        return { json: { ...answer, no_project: { ...answer.no_project, stretches: answer.no_project.stretches.map((stretch) => ({ ...stretch, suggestion })) } } };
      }),
    );
    await waitFor(() => expect(button("Fix")).toBeDefined());
    await act(async () => button("Fix")!.click());
    const line = () => [...document.querySelectorAll(".ts-fix__item p")].find((entry) => entry.textContent === reason);
    await waitFor(() => expect(line()).toBeDefined());
    expect(line()!.classList.contains("ts-pencil")).toBe(pencil);
  });
});

describe("the timesheet desk", { timeout: 30_000 }, () => {
  afterEach(() => vi.unstubAllGlobals());

  it("groups the projects under their areas in the areas' order, then those without one, and no project last", async () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: /min-width: 900px/.test(query), media: query, addEventListener() {}, removeEventListener() {} }));
    const [WORK, HEALTH, PITCH, GYM] = [uuid(1500), uuid(1501), uuid(1202), uuid(1203)];
    await show((stack) => {
      stack.service.account().catalogue.set(
        "life_areas",
        new Map(
          [lifeArea({ id: HEALTH, key: "health", name: "Health", is_default: true }), lifeArea({ id: WORK, key: "work", name: "Work", is_default: true })].map(
            (area) => [area.id.toLowerCase(), area as never],
          ),
        ),
      );
      stack.service.on("projects", () => ({
        json: {
          projects: [
            project({ id: LAUNCH, name: "Launch", area_id: WORK }),
            project({ id: PITCH, name: "Pitch", area_id: null }),
            project({ id: GYM, name: "Gym", area_id: HEALTH }),
          ],
        },
      }));
      stack.service.on("timesheet", (request) => {
        const answer = week((request.query as { start: string }).start);
        const row = (id: string, name: string) => ({ project_id: id, name, days_ms: [HOUR, 0, 0, 0, 0, 0, 0], ms: HOUR, main_stretches: [] });
        return { json: { ...answer, projects: [row(GYM, "Gym"), row(PITCH, "Pitch"), ...answer.projects] } };
      });
    });
    const bodies = () => [...document.querySelectorAll(".ts-table tbody")].map((body) => [...body.querySelectorAll("th")].map((cell) => cell.textContent?.trim()));
    await waitFor(() => expect(bodies()).toEqual([["Work", "Launch"], ["Health", "Gym"], ["Pitch"], ["No project"]]));
    // Work comes before Health as the areas are ordered, whatever the service's order of projects.
    expect(document.querySelector(".ts-group .ts-area")?.getAttribute("style")).toContain("--a-tint");
    // Today's shaded column runs unbroken from the head through each area's head to the total.
    const todayColumn = [...document.querySelectorAll(".ts-table tr")].map((row) => [...row.children].findIndex((cell) => cell.classList.contains("ts-today")));
    expect(todayColumn.length).toBeGreaterThan(4);
    expect(new Set(todayColumn)).toEqual(new Set([todayColumn[0]]));
    expect(todayColumn[0]).toBeGreaterThan(0);
  });
});

