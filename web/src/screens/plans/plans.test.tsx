// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createMemoryHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import { createPlansService } from "../../services/plans/plans-service.ts";
import { QuvApp } from "../../shell/app.tsx";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { planItem, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { planHandlers } from "../../testing/fake-service/plans.ts";
import { aheadKind, aheadToday, barPlacement, compactRange, trackOf } from "./track.ts";
import { untilFound, until as waitFor } from "../../testing/until.ts";
import { windowOf } from "../../testing/window-width.ts";

// The screen's module is loaded before the first test, so no test pays for it under a busy machine.
beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

// 09:00 in Kolkata, the fixture account's zone.
const NOW = Date.parse("2026-03-02T03:30:00.000Z");
const ist = (day: string, clock: string) => new Date(Date.parse(`${day}T${clock}:00.000+05:30`)).toISOString();

let stack: CoreStack | null = null;
let root: Root | null = null;
let timers = steppedTimers();
afterEach(() => {
  vi.unstubAllGlobals();
  act(() => root?.unmount());
  root = null;
  stack?.dispose();
  stack = null;
  document.body.innerHTML = "";
});

const text = () => document.body.textContent ?? "";
const byLabel = (label: string) => document.querySelector(`[aria-label="${label}"]`) as HTMLElement | null;

async function showPlans(items: Record<string, unknown>[], before?: (stack: CoreStack) => void, history = createMemoryHistory({ initialEntries: ["/plans"] })) {
  timers = steppedTimers();
  stack = createCoreStack({ plans: createPlansService, platform: { clock: { now: () => NOW }, timers: timers.timers } });
  before?.(stack);
  for (const overrides of items) {
    const item = planItem(overrides) as PlanItem;
    stack.service.account().planItems.set(item.id.toLowerCase(), item);
  }
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<QuvApp core={stack!.core} history={history} />));
}

const plan = (id: number, day: string, from: string, to: string, title: string) => ({
  id: v7(id),
  day,
  title,
  start_at: ist(day, from),
  end_at: ist(day, to),
});

async function press(element: HTMLElement, key: string) {
  await act(async () => element.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true })));
}

const sentEnds = () => stack!.service.requestsOf("updatePlanItem").map((request) => (request.body as { changes: { end_at?: string } }).changes.end_at);

describe("the plans screen", { timeout: 30_000 }, () => {
  it("lists the week's days with plans, each plan with its span and length", async () => {
    await showPlans([plan(1, "2026-03-02", "18:00", "19:30", "Gym"), plan(2, "2026-03-04", "07:00", "07:20", "Call home")]);
    await waitFor(() => expect(text()).toContain("Call home"));
    const days = [...document.querySelectorAll(".plans-day__title")].map((title) => title.textContent);
    expect(days).toEqual(["Today", "Wed 4 Mar"]);
    expect(text()).toContain("6:00 PM to 7:30 PM · 1 h 30 m");
    expect(text()).toContain("7:00 AM to 7:20 AM · 20 min");
    expect(text()).toContain("Dashed until it happens.");
  });

  it.each([
    ["under an hour in minutes", "18:00", "18:45", "45 min"],
    ["a whole hour in hours", "18:00", "19:00", "1 h"],
    ["past an hour in hours and minutes", "18:00", "19:15", "1 h 15 m"],
  ])("a plan's length controls read its length %s", async (_case, from, to, length) => {
    await showPlans([plan(1, "2026-03-02", from, to, "Gym")]);
    await waitFor(() => expect(byLabel(`How long: ${length}`)).not.toBeNull());
    expect(byLabel("How long: " + length)!.querySelector(".plan-stepper__length")?.textContent).toBe(length);
    expect(byLabel("End of Gym")?.getAttribute("aria-valuetext")).toBe(length);
  });

  it.each([
    { width: 850, week: "nothing planned", plans: [], empty: true },
    { width: 1280, week: "nothing planned", plans: [], empty: true },
    { width: 1280, week: "a plan today only", plans: [plan(1, "2026-03-02", "18:00", "19:30", "Gym")], empty: false },
    { width: 850, week: "a plan today only", plans: [plan(1, "2026-03-02", "18:00", "19:30", "Gym")], empty: false },
  ])("at $width px with $week, says the week is empty: $empty, and lists today's rows otherwise", async ({ width, plans, empty }) => {
    windowOf(width);
    await showPlans(plans);
    await waitFor(() => expect(text()).toContain(plans.length ? "Gym" : "Nothing planned this week."));
    await waitFor(() => expect(document.querySelector('[aria-label="Loading your plans"]')).toBeNull());
    expect(text().includes("Nothing planned this week.")).toBe(empty);
    // Today's plans keep their row, with its length stepper, beside "Ahead today" on the desk.
    const rows = [...document.querySelectorAll(".plans-day")].map((day) => [day.querySelector(".plans-day__title")?.textContent, day.querySelectorAll(".plan-row").length]);
    expect(rows).toEqual(empty ? [] : [["Today", 1]]);
    if (!empty) expect(document.querySelector('.plan-row [aria-label="Gym: 15 minutes longer"]')).not.toBeNull();
  });

  it("says so when a day failed, and shows the days that loaded", async () => {
    await showPlans([plan(1, "2026-03-02", "18:00", "19:30", "Gym")], ({ service }) =>
      service.on("plan", (request, account, self) =>
        (request.query as { day: string }).day === "2026-03-05"
          ? { status: 400, json: { error: "bad_request", message: "no" } }
          : planHandlers.plan!(request, account, self),
      ),
    );
    await waitFor(() => expect(text()).toContain("Some days didn't load."));
    expect(text()).toContain("Gym");
  });
});

describe("the length controls", { timeout: 30_000 }, () => {
  it("one step down on a 20-minute plan's handle gives 15 minutes once the keys rest; its stepper's − is already off", async () => {
    await showPlans([plan(1, "2026-03-02", "18:00", "18:20", "Walk")]);
    await waitFor(() => expect(byLabel("End of Walk")).not.toBeNull());
    expect((byLabel("Walk: 15 minutes shorter") as HTMLButtonElement).disabled).toBe(true);
    expect((byLabel("Walk: 15 minutes longer") as HTMLButtonElement).disabled).toBe(false);
    const handle = byLabel("End of Walk")!;
    await press(handle, "ArrowDown");
    await press(handle, "ArrowDown");
    expect(handle.getAttribute("aria-valuetext")).toBe("15 min");
    expect(text()).toContain("6:00 PM to 6:15 PM · 15 m");
    expect(sentEnds()).toEqual([]);
    timers.fire();
    await waitFor(() => expect(sentEnds()).toEqual([ist("2026-03-02", "18:15")]));
  });

  it("a 715-minute plan gets no longer: + is off and End changes nothing", async () => {
    await showPlans([plan(1, "2026-03-02", "10:00", "21:55", "Trek")]);
    await waitFor(() => expect(byLabel("End of Trek")).not.toBeNull());
    expect((byLabel("Trek: 15 minutes longer") as HTMLButtonElement).disabled).toBe(true);
    await press(byLabel("End of Trek")!, "End");
    timers.fire();
    expect(sentEnds()).toEqual([]);
    expect(stack!.core.toasts.getState().toasts).toEqual([]);
  });

  it("Escape drops a preview that was not committed", async () => {
    await showPlans([plan(1, "2026-03-02", "18:00", "19:00", "Gym")]);
    await waitFor(() => expect(byLabel("End of Gym")).not.toBeNull());
    const handle = byLabel("End of Gym")!;
    await press(handle, "ArrowUp");
    expect(handle.getAttribute("aria-valuetext")).toBe("1 h 15 m");
    await press(handle, "Escape");
    timers.fire();
    expect(handle.getAttribute("aria-valuetext")).toBe("1 h");
    expect(sentEnds()).toEqual([]);
  });

  it("a drag is measured in steps of the track's minutes, and only the primary button drags", async () => {
    await showPlans([plan(1, "2026-03-02", "18:00", "19:00", "Gym")]);
    await waitFor(() => expect(byLabel("End of Gym")).not.toBeNull());
    const handle = byLabel("End of Gym")!;
    // 1,080 minutes over 1,080 px: a pixel a minute.
    handle.closest<HTMLElement>("[data-plan-track]")!.getBoundingClientRect = () => ({ width: 1080, height: 12 }) as DOMRect;
    const pointer = (type: string, clientX: number, button = 0) =>
      act(async () => handle.dispatchEvent(new MouseEvent(type, { clientX, button, bubbles: true })));
    await pointer("pointerdown", 100, 2);
    await pointer("pointermove", 140, 2);
    expect(handle.getAttribute("aria-valuetext")).toBe("1 h");
    await pointer("pointerdown", 100);
    await pointer("pointermove", 137);
    expect(text()).toContain("6:00 PM to 7:30 PM · 1 h 30 m");
    await pointer("pointerup", 137);
    await waitFor(() => expect(sentEnds()).toEqual([ist("2026-03-02", "19:30")]));
  });
});

describe("the plan drafting sheet", { timeout: 30_000 }, () => {
  const proposeAll = (service: CoreStack["service"]) =>
    service.on("proposePlan", (request) => {
      const { items } = request.body as { items: { title: string; type: string; minutes?: number }[] };
      return {
        json: {
          items: items.map((item) => ({
            title: item.title,
            type: item.type,
            minutes: item.minutes ?? 30,
            start_at: ist("2026-03-02", "10:00"),
            end_at: ist("2026-03-02", "10:30"),
            day: "2026-03-02",
            stated: false,
            why: { time: "the next free time", length: "a typical length" },
            likely_times: [
              { start_at: ist("2026-03-02", "10:00"), why: "QUV's pick" },
              { start_at: ist("2026-03-02", "16:00"), why: "your usual" },
            ],
          })),
        },
      };
    });

  it("“Plan something” opens an empty sheet; a typed standup becomes a timed 30-minute meeting row that saves", async () => {
    await showPlans([], ({ service }) => {
      proposeAll(service);
      service.on("planLeftovers", () => ({ json: { day: "2026-03-02", items: [] } }));
      service.on("savePlan", planHandlers.savePlan!);
    });
    const action = await untilFound(() => [...document.querySelectorAll("button")].find((button) => button.textContent === "Plan something"));
    await act(async () => action.click());
    await waitFor(() => expect(text()).toContain("Add what you plan to do. QUV finds a time for each."));
    const save = () => [...document.querySelectorAll("button")].find((button) => button.textContent === "Save plan") as HTMLButtonElement;
    expect(save().disabled).toBe(true);

    const field = byLabel("Add to your plan") as HTMLInputElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, "standup with Ilse");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => field.form!.requestSubmit());
    expect(field.value).toBe("");
    await waitFor(() => expect(text()).toContain("10:00 AM · 30 min, a typical length · the next free time"));
    expect(text()).toContain("Standup with Ilse");
    expect(text()).toContain("Your plan for today");
    // With likely times the time field waits for “Another time”.
    expect(byLabel("Start of Standup with Ilse")).toBeNull();
    const later = [...document.querySelectorAll<HTMLButtonElement>(".draft-row__likely button")].find((button) => button.textContent?.startsWith("4:00 PM"))!;
    await act(async () => later.click());
    expect(later.getAttribute("aria-pressed")).toBe("true");
    expect(text()).toContain("Standup with Ilse at 4:00 PM.");

    await act(async () => save().click());
    await waitFor(() => expect(text()).toContain("Added to your plan."));
    const saved = stack!.service.requestsOf("savePlan")[0]!.body as { items: { title: string; type: string; start_at: string; end_at: string; source_log_id: null }[] };
    expect(saved.items).toMatchObject([{ title: "Standup with Ilse", type: "meeting", start_at: ist("2026-03-02", "16:00"), end_at: ist("2026-03-02", "16:30"), source_log_id: null }]);
  });

  /** A log that made one plan, "Report", and the main window opened at its review address. */
  const reportLog = () => voiceLog({ parts: [{ kind: "plan", action: "note", activity: "Report", also: null, type: null, start: null, end: null, duration_min: 45, duration_estimated: false }] });
  async function showReview(log: ReturnType<typeof voiceLog>, answer: () => Record<string, unknown> = () => ({ json: { voice_log: log } })) {
    const history = createMemoryHistory({ initialEntries: [`/today/plan/review/${log.id}`] });
    await showPlans([], ({ service }) => {
      proposeAll(service);
      service.on("voiceLog", answer);
    }, history);
    return history;
  }

  it("the review route reads the log, opens its plan, and shows the day", async () => {
    const history = await showReview(reportLog());
    await waitFor(() => expect(text()).toContain("QUV picked the times around your meetings. Change any, then save."));
    await waitFor(() => expect(history.location.pathname).toBe("/today"));
    expect(text()).toContain("Report");
  });

  it("the review route opens a plan the sheet showed before again, as asked by its address a second time", async () => {
    const log = reportLog();
    const history = await showReview(log);
    const sheet = () => document.querySelector("[role='dialog']");
    await waitFor(() => expect(sheet()?.textContent).toContain("Report"));
    await waitFor(() => expect(history.location.pathname).toBe("/today"));
    await act(async () => stack!.core.plans.drafting.close());
    await waitFor(() => expect(sheet()).toBeNull());
    await act(async () => history.push(`/today/plan/review/${log.id}`));
    await waitFor(() => expect(sheet()?.textContent).toContain("Report"));
    await waitFor(() => expect(history.location.pathname).toBe("/today"));
  });

  it.each([
    ["a log that is not there", v7(77), { status: 404, json: { error: "not_found", message: "No such log." } }, "No such plan"],
    ["an address that names no log", "not-a-log", null, "No such plan"],
    ["a log that made no plan", v7(78), { json: { voice_log: voiceLog({ parts: [] }) } }, "Nothing to plan"],
  ])("the review route says so for %s, and stays", async (_, id, answer, title) => {
    const history = createMemoryHistory({ initialEntries: [`/today/plan/review/${id}`] });
    await showPlans([], ({ service }) => {
      if (answer) service.on("voiceLog", () => answer);
    }, history);
    await waitFor(() => expect(document.querySelector("#main h2")?.textContent).toBe(title));
    expect(history.location.pathname).toBe(`/today/plan/review/${id}`);
    expect(document.querySelector("[role='dialog']")).toBeNull();
    expect(document.querySelector<HTMLAnchorElement>("#main a[href='/today']")?.textContent).toBe("Open Today");
  });

  it("the review route says a log that did not load failed, and Try again opens its plan", async () => {
    const log = reportLog();
    let down = true;
    const history = await showReview(log, () => (down ? { status: 500, json: { error: "internal", message: "Down." } } : { json: { voice_log: log } }));
    const retry = await untilFound(() => [...document.querySelectorAll<HTMLButtonElement>("#main [role='alert'] button")].find((button) => button.textContent === "Try again"));
    expect(document.querySelector("#main [role='alert'] h2")?.textContent).toBe("Your plan didn't load");
    down = false;
    await act(async () => retry.click());
    await waitFor(() => expect(document.querySelector("[role='dialog']")?.textContent).toContain("Report"));
    await waitFor(() => expect(history.location.pathname).toBe("/today"));
  });
});

describe("the day track", () => {
  const track = trackOf("2026-03-02", "Asia/Kolkata");
  it.each([
    ["a plan from before 06:00 starts at the left edge", "05:00", "07:48", 0, 10],
    ["a plan of a minute is still 1.5 % wide", "15:00", "15:01", 50, 1.5],
    ["a plan past midnight is clipped at the right edge", "23:00", "25:00", 100 - 100 / 18, 100 / 18],
    ["a sliver at the very end keeps its width inside", "24:00", "24:01", 98.5, 1.5],
  ])("%s", (_case, from, to, left, width) => {
    const at = (clock: string) => {
      const [hours, minutes] = clock.split(":").map(Number) as [number, number];
      return track.from + ((hours - 6) * 60 + minutes) * 60_000;
    };
    const bar = barPlacement(at(from), at(to), track);
    expect(bar.left).toBeCloseTo(left, 5);
    expect(bar.width).toBeCloseTo(width, 5);
  });
});

describe("ahead today", () => {
  const now = Date.parse(ist("2026-03-02", "10:00"));
  const item = (id: number, from: string, to: string) => ({ id: v7(id), title: `Plan ${id}`, start_at: ist("2026-03-02", from), end_at: ist("2026-03-02", to), project_id: null });
  const meeting = (id: number, from: string, to: string) => ({ id: v7(id), title: `Meeting ${id}`, start_at: ist("2026-03-02", from), end_at: ist("2026-03-02", to) });

  it("merges plans and meetings that have not ended, by start, each marked Now, Plan or Calendar", () => {
    const entries = aheadToday([item(1, "11:00", "12:00"), item(2, "08:00", "09:00")], [meeting(3, "09:30", "10:30"), meeting(4, "13:00", "13:30")], now);
    expect(entries.map((entry) => [entry.title, aheadKind(entry, now)])).toEqual([
      ["Meeting 3", "Now"],
      ["Plan 1", "Plan"],
      ["Meeting 4", "Calendar"],
    ]);
  });

  it.each([
    ["9:00 AM", "10:30 AM", "9:00–10:30 AM"],
    ["11:30 AM", "1:00 PM", "11:30 AM–1:00 PM"],
  ])("%s to %s reads %s", (start, end, text) => {
    expect(compactRange(start, end)).toBe(text);
  });
});
