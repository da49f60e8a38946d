// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { installInsights, type InsightsFake } from "../../testing/fake-service/insights.ts";
import { block, lifeArea, moment, project, v7 } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { until } from "../../testing/until.ts";
import { groupTrack } from "./parts.tsx";
import { clockNowDepth, nowDepth } from "./pictures.tsx";
import { clockHeight } from "../../services/areas/pictures.ts";
import { logGlyphs } from "../../lib/log-glyphs.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

// Wednesday 4 March 2026, 10:30:20 in Kolkata (the fixture user's zone).
const NOW = Date.parse("2026-03-04T05:00:20.000Z");
const ist = (clock: string) => new Date(Date.parse(`2026-03-04T${clock}:00+05:30`)).toISOString();
const AREAS = ["work", "health", "relationships", "finance", "knowledge", "private", "misc"].map((key, index) =>
  lifeArea({ id: v7(500 + index), key, name: key === "misc" ? "Miscellaneous" : key.charAt(0).toUpperCase() + key.slice(1), is_default: true }),
);
const id = (key: string) => AREAS.find((area) => area.key === key)!.id;
const inArea = (key: string) => [{ area_id: id(key), role: "main", origin: "manual", reason: null }];

let stack: CoreStack;
let insights: InsightsFake;
afterEach(() => {
  closeApp();
  vi.unstubAllGlobals();
});

async function show(path: string, { desk = false, areas = AREAS, blocks = [] as Record<string, unknown>[], setUp = (_stack: CoreStack) => {} } = {}) {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: desk && query.includes("min-width"), addEventListener() {}, removeEventListener() {} }));
  stack = await showApp(path, {
    now: NOW,
    timers: steppedTimers().timers,
    setUp: (made) => {
      const account = made.service.account();
      account.catalogue.set("life_areas", new Map(areas.map((area) => [area.id.toLowerCase(), area as never])));
      for (const entry of blocks) account.blocks.set(String(entry.id).toLowerCase(), block(entry) as never);
      insights = installInsights(made.service, "2026-03-02");
      setUp(made);
    },
  });
}
const waitFor = (check: () => void) => until(check);
const text = () => document.body.textContent ?? "";
const tile = (name: string) => [...document.querySelectorAll("button")].find((button) => button.getAttribute("aria-label")?.startsWith(`${name},`));
const key = (value: string, target: EventTarget = window) => act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { key: value, bubbles: true })));

describe("the areas list", { timeout: 30_000 }, () => {
  it("counts a running stretch to the end of the minute and leaves out one that starts later", async () => {
    await show("/areas", {
      blocks: [
        { id: v7(1), start_at: ist("09:00"), end_at: ist("12:00"), areas: inArea("work") },
        { id: v7(2), start_at: ist("08:00"), end_at: ist("08:30"), areas: inArea("health"), type: "personal", title: "Walk" },
        { id: v7(3), start_at: ist("11:00"), end_at: ist("11:30"), areas: inArea("relationships"), type: "personal", title: "Lunch" },
      ],
    });
    // 9:00 to the end of 10:30: one hour and 31 minutes (to 10:30:59.999).
    await waitFor(() => expect(tile("Work")?.getAttribute("aria-label")).toBe("Work, 1 h 30 m, One log today"));
    expect(tile("Health")!.getAttribute("aria-label")).toBe("Health, 30 m, One log today");
    expect(tile("Relationships")!.getAttribute("aria-label")).toBe("Relationships, nothing yet, Nothing yet today");
    expect(text()).toContain("Today so far, most went to Work.");
    expect(text()).toContain("1 h 30 m of your 2 h.");
  });

  it("with every area off the lead reads Seven areas, whatever was logged", async () => {
    await show("/areas", {
      areas: AREAS.map((area) => ({ ...area, archived: true })),
      blocks: [{ id: v7(1), start_at: ist("09:00"), end_at: ist("10:00"), areas: inArea("work") }],
    });
    await waitFor(() => expect(text()).toContain("Seven areas. Turn on the ones you want."));
    expect(text()).toContain("Your work, its projects and meetings.");
  });

  it.each([{ desk: false }, { desk: true }])("an account without life areas says so and offers to add them (desk: $desk)", async ({ desk }) => {
    await show("/areas", { desk, areas: [] });
    await waitFor(() => expect(text()).toContain("No life areas yet"));
    expect(text()).not.toContain("Loading your areas");
    const add = [...document.querySelectorAll("a")].find((link) => link.textContent === "Add life areas");
    expect(add?.getAttribute("href")).toBe("/settings/areas");
  });

  it("a catalogue that fails before any area came is the screen's failure, and Try again asks again", async () => {
    let down = true;
    const unavailable = { status: 503, json: { error: "unavailable", message: "Down." } };
    await show("/areas", { setUp: (made) => void made.service.on("lifeAreas", () => (down ? unavailable : { json: { life_areas: AREAS } })) });
    await waitFor(() => expect(text()).toContain("Your areas didn't load."));
    down = false;
    await act(async () => [...document.querySelectorAll("button")].find((button) => button.textContent === "Try again")!.click());
    await waitFor(() => expect(tile("Work")).toBeDefined());
  });

  it("turning an area on tells it with an undo; an area QUV needs stays on", async () => {
    const areas = AREAS.map((area) => (area.key === "finance" || area.key === "work" ? { ...area, archived: true } : area));
    await show("/areas", { areas });
    await waitFor(() => expect(text()).toContain("What you spend, save, pay and lend."));
    const turnOn = (name: string) => [...document.querySelectorAll("button")].find((button) => button.textContent === `Turn on ${name}`)!;
    await act(async () => turnOn("Finance").click());
    await waitFor(() => expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["Finance is on."]));
    await waitFor(() => expect(tile("Finance")).toBeDefined());
    stack.service.answer("updateLifeArea", { status: 400, json: { error: "default_area", message: "Needed." } });
    await act(async () => turnOn("Work").click());
    await waitFor(() => expect(stack.core.toasts.getState().toasts.at(-1)?.text).toBe("Work stays on: QUV needs it for your day."));
  });

  it("the week shows Monday's review with the quiet line of a first week, and the groups", async () => {
    await show("/areas?view=week", {
      setUp: () => {
        insights.week = {
          areas: [{ area_id: id("work"), ms: 7_200_000, usual_ms: null }],
          usual_weeks: [],
          groups: [{ group_id: v7(800), name: "Family", time: { ms: 21_600_000, usual_ms: 21_600_000, unusual: null } }],
        };
      },
    });
    await waitFor(() => expect(text()).toContain("After a week of your days, QUV writes a review here each Monday"));
    expect(tile("Work")!.getAttribute("aria-label")).toBe("Work, 2 h 00 m, This week");
    expect(document.querySelector("[aria-label='6 h 00 m this week. Your usual by now: about 6 h.']")).not.toBeNull();
    // A log applied elsewhere changes the figures: the review is read again.
    const reads = stack.service.requestsOf("insightsReview").length;
    stack.host.emit("live://message", { type: "voice_parsed", voice_log_id: v7(900), status: "applied" });
    await waitFor(() => expect(stack.service.requestsOf("insightsReview").length).toBeGreaterThan(reads));
    // A change of the timeline within the week changes the week's figures; one of an earlier week leaves them.
    const weekReads = () => stack.service.requestsOf("insightsWeek").length;
    const readBefore = weekReads();
    const change = (from: string, to: string, cursor: string) => stack.host.emit("live://message", { type: "timeline_changed", from, to, cursor });
    change("2026-02-27T09:00:00.000Z", "2026-03-01T18:29:00.000Z", "900");
    change(ist("10:00"), ist("10:30"), "901");
    await waitFor(() => expect(weekReads()).toBeGreaterThan(readBefore));
    expect(weekReads()).toBe(readBefore + 1);
  });
});

describe("a group's week track", () => {
  it.each([
    [6 * 60, 6 * 60, 0.62],
    [581, 6 * 60, 1],
    [5 * 60, null, 0.5],
  ])("%d minutes against a usual of %s minutes fills %d", (minutes, usual, fill) => {
    const track = groupTrack({ groupId: "g", name: "G", ms: minutes * 60_000, usualMs: usual === null ? null : usual * 60_000, unusual: null });
    expect(track.fill).toBeCloseTo(fill, 2);
    expect(track.usualAt).toBe(usual === null ? null : 0.62);
  });
});

describe("the now dot", () => {
  // Minutes of the day: 5:30 AM is 330, 6 AM 360, 2 PM 840, 11:30 PM 1410.
  it.each([
    ["work", 330, { wake: null, bed: null }, false],
    ["work", 840, { wake: null, bed: null }, true],
    ["health", 330, { wake: 300, bed: 1380 }, false],
    ["health", 400, { wake: 300, bed: 1380 }, true],
    ["health", 400, { wake: 420, bed: 1380 }, false],
    ["health", 1410, { wake: 420, bed: 1380 }, false],
    ["misc", 330, { wake: null, bed: null }, false],
    ["misc", 840, { wake: null, bed: null }, true],
    ["relationships", 840, { wake: null, bed: null }, false],
  ] as const)("on %s's picture at minute %d (woke at %o) shows: %s", (key, minute, sleep, shown) => {
    expect(nowDepth(key, minute, sleep) !== null).toBe(shown);
  });

  it("sits on the body clock's arch only between waking and bed, and never before the drawing's 6 AM", () => {
    expect(clockNowDepth(300, 240, 1380)).toBeNull();
    expect(clockNowDepth(600, 240, 1380)).toBeCloseTo(clockHeight(600, 240, 1380) / 200, 5);
  });
});

describe("the areas desk", { timeout: 30_000 }, () => {
  it("a digit opens the area at that place; 8 does nothing, and a digit typed into the ask field stays there", async () => {
    await show("/areas", { desk: true });
    await waitFor(() => expect(document.querySelector("section[aria-label='Your areas']")).not.toBeNull());
    const onDesk = () => document.querySelector("section[aria-label='Your areas']") !== null;
    await key("8");
    expect(onDesk()).toBe(true);
    const field = document.querySelector("input") as HTMLInputElement | null;
    if (field) {
      await key("3", field);
      expect(onDesk()).toBe(true);
    }
    await key("3");
    await waitFor(() => expect(document.querySelector("h1")?.textContent).toContain("Relationships"));
  });

  it("the week draws a day a bar up to today, and relationships list the people with the most time this week", async () => {
    await show(`/areas/${id("work")}?view=week`, {
      desk: true,
      setUp: () => {
        insights.week = { areas: [{ area_id: id("work"), ms: 10_800_000 }] };
        // Thursday's time is ahead of today (Wednesday) and is not drawn.
        insights.weekAreas = { areas: [{ area_id: id("work"), day_ms: [7_200_000, 0, 3_600_000, 3_600_000, 0, 0, 0] }] };
        insights.weekPeople = {
          people: [
            { person_id: v7(801), ms: 600_000 },
            { person_id: v7(802), ms: 0 },
          ],
        };
      },
    });
    await waitFor(() => expect(document.querySelector("[aria-label='Work this week: Mon 2 h 00 m, Wed 1 h 00 m']")).not.toBeNull());
    expect(text()).toContain("A day a bar, Monday to Sunday; the days ahead are empty until they happen.");
    await key("]");
    await key("]");
    await waitFor(() => expect(document.querySelector("[aria-label='People this week']")?.textContent).toContain("10 m"));
    expect(document.querySelectorAll("[aria-label='People this week'] li")).toHaveLength(1);
  });

  it("work's side card lists the area's projects with the most time this week, not those of other areas", async () => {
    const launch = project({ id: v7(830), name: "Launch", area_id: id("work") });
    const spanish = project({ id: v7(831), name: "Spanish", area_id: id("knowledge") });
    const hiring = project({ id: v7(832), name: "Hiring", area_id: id("work") });
    await show(`/areas/${id("work")}`, {
      desk: true,
      setUp: (made) => {
        made.service.account().catalogue.set("projects", new Map([launch, spanish, hiring].map((entry) => [entry.id.toLowerCase(), entry as never])));
        insights.week = {
          projects: [
            { project_id: spanish.id, ms: 9_000_000 },
            { project_id: launch.id, ms: 3_600_000 },
            { project_id: hiring.id, ms: 5_400_000 },
          ],
        };
      },
    });
    const rows = () => [...document.querySelectorAll("[aria-label='Projects this week'] li")].map((row) => row.textContent);
    await waitFor(() => expect(rows()).toEqual(["Hiring 1 h 30 m", "Launch 1 h 00 m"]));
  });

  it("finance shows the month's money and who owes whom, each with a way to settle", async () => {
    const ANA = v7(820);
    await show(`/areas/${id("finance")}`, {
      desk: true,
      setUp: (made) => {
        made.service.on("money", () => ({ json: { totals: [{ currency: "inr", spent: 4200, spends: 12 }], days: [], items: [] } }));
        made.service.on("moneyPeople", () => ({
          json: {
            people: [
              { person_id: ANA, currency: "inr", balance: 500, settlements: [] },
              { person_id: v7(821), currency: "inr", balance: 0.001, settlements: [] },
            ],
          },
        }));
      },
    });
    await waitFor(() => expect(text()).toContain("₹4,200 spent this month, in 12 spends."));
    expect(document.querySelectorAll("[aria-label='Money this month'] li")).toHaveLength(1);
    expect(document.querySelector("[aria-label^='Settle with']")).not.toBeNull();
  });

  it("the work cell of today says how long was worked, in meetings and in the longest focus", async () => {
    await show("/areas", {
      desk: true,
      blocks: [
        { id: v7(1), type: "focus", start_at: ist("07:00"), end_at: ist("08:30"), areas: inArea("work") },
        { id: v7(2), type: "meeting", start_at: ist("09:00"), end_at: ist("09:45"), areas: inArea("work") },
        { id: v7(3), type: "focus", start_at: ist("09:45"), end_at: ist("10:15"), areas: inArea("work") },
      ],
    });
    // The work cell shows its numbers as soon as the areas are in; the day they are counted from may come later.
    const numbers = () => [...(tile("Work")?.querySelectorAll(".areas-cell__number") ?? [])].map((number) => number.textContent);
    await waitFor(() => expect(numbers()).toEqual(["Worked2 h 45 m", "Meetings45 m", "Longest focus1 h 30 m"]));
    expect(tile("Health")!.querySelector(".areas-cell__numbers")).toBeNull();
  });

  it("work's logs show the area's glyph whatever type was logged; only a meeting or a call keeps its own", async () => {
    const logged = (type: string) => ({ log: { type, type_by: "you", tags: [], amount: null } });
    const cases = [
      ["Deck", {}, "work"],
      ["Spec review", logged("docs"), "work"],
      ["Launch plan", logged("project"), "work"],
      ["Standup", { type: "meeting" }, "meeting"],
      ["Call Ravi", logged("call"), "call"],
      ["Sync with Tom", logged("meeting"), "meeting"],
    ] as const;
    await show(`/areas/${id("work")}`, {
      desk: true,
      blocks: cases.map(([title, fields], index) => ({
        id: v7(index + 1),
        type: "focus",
        title,
        start_at: ist(`0${7 + Math.floor(index / 2)}:${index % 2 ? "30" : "00"}`),
        end_at: ist(`0${7 + Math.floor(index / 2)}:${index % 2 ? "50" : "20"}`),
        areas: inArea("work"),
        ...fields,
      })),
    });
    const glyphOf = (title: string) =>
      [...document.querySelectorAll("section[aria-label=\"Today's logs\"] .lg-row")].find((row) => row.textContent?.includes(title))?.querySelector(".lg-glyph path")?.getAttribute("d");
    await waitFor(() => expect(glyphOf("Deck")).toBe(logGlyphs.work[0]!.d));
    expect(Object.fromEntries(cases.map(([title]) => [title, glyphOf(title)]))).toEqual(Object.fromEntries(cases.map(([title, , glyph]) => [title, logGlyphs[glyph][0]!.d])));
  });

  it("the desk's logs show a stretch's time range and its sub-line with the project and the guess, and open the log sheet", async () => {
    await show(`/areas/${id("work")}`, {
      desk: true,
      blocks: [
        { id: v7(1), type: "focus", title: "Deck", start_at: ist("07:00"), end_at: ist("08:30"), areas: inArea("work"), project_id: v7(600), status: "suggested", locked_fields: [], log: { type: "project", type_by: "quv", tags: [], amount: null } },
      ],
      setUp: (made) => void made.service.account().catalogue.set("projects", new Map([[v7(600).toLowerCase(), project({ id: v7(600), name: "Launch" }) as never]])),
    });
    const row = () => document.querySelector<HTMLButtonElement>("section[aria-label=\"Today's logs\"] .lg-row");
    await waitFor(() => expect(row()?.querySelector(".lg-row__sub")?.textContent).toBe("Launch · QUV's guess"));
    expect(row()!.querySelector(".lg-row__time")?.textContent).toBe("7:00 – 8:30 AM");
    await act(async () => row()!.click());
    await waitFor(() => expect(document.querySelector('[role="dialog"]')?.textContent).toContain("Deck"));
    expect(document.querySelector("h1")?.textContent).toContain("Work");
  });

  it("health draws its body clock from the usual times and tells the usual bed, steps, calories burned, weight and height", async () => {
    await show(`/areas/${id("health")}`, {
      desk: true,
      setUp: (made) => {
        made.service.on("usualDay", () => ({ json: { rhythm: { weeks: 4, days: 28, wake: "06:45", sleep: "23:30" } } }));
        const count = (n: number, at: string, measure: string, amount: number, unit: string) =>
          moment({ id: v7(n), kind: "count", text: null, at, measure, amount, unit }) as never;
        const moments = made.service.account().moments;
        moments.set(v7(910).toLowerCase(), count(910, "2026-02-26T03:00:00.000Z", "height", 171, "cm"));
        moments.set(v7(911).toLowerCase(), count(911, ist("08:00"), "weight", 72.4, "kg"));
        moments.set(v7(912).toLowerCase(), count(912, ist("08:30"), "steps", 2_100, "steps"));
        moments.set(v7(913).toLowerCase(), count(913, ist("09:30"), "steps", 1_500, "steps"));
        moments.set(v7(914).toLowerCase(), count(914, ist("09:30"), "burned", 160, "kcal"));
      },
    });
    const caption = "Your body clock: up at your usual 6:45 AM, down at your usual 11:30 PM. Thick is what you did; dashed is a plan.";
    await waitFor(() => expect(document.querySelector(`[aria-label='${caption}']`)).not.toBeNull());
    expect(text()).toContain("Usually up at 6:45 AM · Usual bed, 11:30 PM");
    await waitFor(() => expect(document.querySelector("[aria-label='Sleep']")?.textContent).toContain("Usual bed11:30 PM"));
    await waitFor(() => expect(document.querySelector("[aria-label='What you count']")?.textContent).toContain("Height 171 cm, Thu 26 Feb"));
    expect(document.querySelector("[aria-label='What you count']")!.textContent).toContain("Weight 72.4 kg");
    expect(document.querySelector("[aria-label='What you count']")!.textContent).toContain("Steps 3,600 steps today");
    expect(document.querySelector("[aria-label='What you count']")!.textContent).toContain("Calories burned 160 kcal today");
    expect([...document.querySelectorAll(".area-page__number")].map((entry) => entry.textContent)).toContain("Steps3,600");
  });

  it("[ on the first area goes round to the last", async () => {
    await show(`/areas/${id("work")}`, { desk: true });
    await waitFor(() => expect(document.querySelector("[aria-label='Previous area, Miscellaneous']")).not.toBeNull());
    await key("[");
    await waitFor(() => expect(document.querySelector("h1")?.textContent).toContain("Miscellaneous"));
  });
});

describe("the log list", { timeout: 30_000 }, () => {
  it("a list with nothing found reads as empty, not as a failure", async () => {
    await show("/logs", { setUp: (made) => void made.service.answer("logs", { status: 404, json: { error: "not_found", message: "None." } }, { status: 404, json: { error: "not_found", message: "None." } }) });
    await waitFor(() => expect(text()).toContain("Nothing here yet. It fills in as you log."));
    expect(document.querySelector("h1")?.textContent).toContain("Every log");
  });

  it("narrows by the most frequent type and takes the filter off again", async () => {
    const logged = (n: number, type: string) => ({ type, block: block({ id: v7(n), start_at: ist("09:00"), end_at: ist("09:30"), log: { type, type_by: "you", tags: [], amount: null } }) });
    await show(`/areas/${id("work")}/logs`, {
      setUp: (made) =>
        void made.service.on("logs", (request) => {
          const query = request.query as { type?: string };
          const all = [logged(1, "meeting"), logged(2, "meeting"), logged(3, "project")];
          return { status: 200, json: { logs: all.filter((entry) => !query.type || entry.type === query.type).map(({ block }) => ({ block })), ms: 0, next_to: null } };
        }),
    });
    const chip = (name: string) => [...document.querySelectorAll("[aria-label='Narrow the list'] button")].find((button) => button.textContent === name) as HTMLButtonElement | undefined;
    await waitFor(() => expect(chip("Meeting")).toBeDefined());
    expect(document.querySelector("h1")?.textContent).toContain("All logs in Work");
    await act(async () => chip("Project")!.click());
    await waitFor(() => expect(stack.service.requestsOf("logs").at(-1)!.rawQuery.type).toBe("project"));
    await waitFor(() => expect(chip("Project")!.getAttribute("aria-pressed")).toBe("true"));
    await act(async () => chip("Project")!.click());
    await waitFor(() => expect(chip("Project")!.getAttribute("aria-pressed")).toBe("false"));
  });

  it("a listed stretch and a listed moment each open the log sheet, staying on the list", async () => {
    const stretch = block({ id: v7(1), title: "Deck review", start_at: ist("09:00"), end_at: ist("09:30") });
    const said = moment({ id: v7(2), kind: "idea", text: "Pricing in two tiers", at: ist("08:15") });
    await show("/logs", { setUp: (made) => void made.service.on("logs", () => ({ status: 200, json: { logs: [{ block: stretch }, { moment: said }], ms: 0, next_to: null } })) });
    for (const title of ["Deck review", "Pricing in two tiers"]) {
      const row = await until(() => {
        const found = [...document.querySelectorAll<HTMLButtonElement>(".lg-row")].find((entry) => entry.textContent?.includes(title));
        if (!found) throw new Error(`no row for ${title} yet`);
        return found;
      });
      await act(async () => row.click());
      await waitFor(() => expect(document.querySelector('[role="dialog"]')?.textContent).toContain(title));
      expect(document.querySelector("h1")?.textContent).toContain("Every log");
      await key("Escape", document.querySelector('[role="dialog"]')!);
      await waitFor(() => expect(document.querySelector('[role="dialog"]')).toBeNull());
    }
  });
});
