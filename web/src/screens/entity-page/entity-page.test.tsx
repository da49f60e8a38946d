// @vitest-environment jsdom
import { act } from "react";
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { at, block, lifeArea, moment, person, planItem, project, uuid, v7 } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { until as waitFor } from "../../testing/until.ts";

beforeAll(() => registerBuildScreens());
afterEach(() => closeApp());

const NOW = Date.parse(at("16:00"));
const LAUNCH = uuid(1201);
const WORK = uuid(1101);
const HOUR = 3_600_000;

const answer = (fields: Record<string, unknown> = {}) => ({
  kind: "project",
  id: LAUNCH,
  name: "Launch",
  archived: false,
  week_start: "2026-03-02",
  time_zone: "UTC",
  time: { ms: 2.5 * HOUR, usual_ms: 2 * HOUR, usual_weeks: 4, low_ms: HOUR, high_ms: 4 * HOUR, unusual: false },
  last_at: at("11:00"),
  recent: [],
  open: [],
  usually_with: [],
  ...fields,
});

async function show(path: string, page: () => { status?: number; json: unknown }, entries: string[] = [path]): Promise<{ stack: CoreStack; history: RouterHistory }> {
  const history = createMemoryHistory({ initialEntries: entries, initialIndex: entries.length - 1 });
  const stack = await showApp(path, {
    now: NOW,
    history,
    setUp: ({ service }) => {
      const catalogue = service.account().catalogue;
      catalogue.set("life_areas", new Map([[WORK, lifeArea()]]));
      catalogue.set("projects", new Map([[LAUNCH, project({ area_id: WORK })]]));
      catalogue.set("people", new Map([[uuid(1301), person({ id: uuid(1301), name: "Priya Raman" })]]));
      service.on("page", page as never);
    },
  });
  return { stack, history };
}

const text = () => document.querySelector("#entity-page")?.textContent ?? "";
const section = (name: string) => document.querySelector(`section[aria-label="${name}"]`)?.textContent ?? "";

describe("the page of a project", () => {
  it("says what it is, its time this week against the usual, what happened lately and what is open", async () => {
    const promise = moment({ id: v7(302), kind: "promise", text: "Send the deck", plan_item_id: v7(202) });
    await show(`/page/project/${LAUNCH}`, () => ({
      json: answer({
        usually_with: [{ kind: "person", id: uuid(1301), name: "Priya Raman", ms: HOUR, stretches: 3, weeks: 2 }],
        recent: [{ stretch: block({ id: v7(1), title: "Launch plan", start_at: at("09:00"), end_at: at("10:00") }) }, { moment: moment() }],
        open: [{ moment: promise }, { plan_item: planItem({ id: v7(202), title: "Deck review", start_at: at("17:00"), end_at: at("17:30") }) }],
      }),
    }));
    await waitFor(() => expect(document.querySelector(".page__note")?.textContent).toBe("A project in Work"));
    expect(document.querySelector("h1")?.textContent).toBe("Launch");
    expect(section("Launch")).toContain("Usually with Priya Raman.");
    expect(document.querySelector(".pg-area")?.getAttribute("href")).toBe(`/areas/${WORK}`);

    expect(section("Time on it")).toContain("This week 2 h 30 m");
    expect(section("Time on it")).toContain("Usually about 2 h by now");

    const recent = [...document.querySelectorAll('section[aria-label="Recent"] li')].map((row) => row.textContent);
    expect(recent).toEqual(["Ask Priya about the figures · Today, 4:30 PM", "Launch plan · Today, 2:30 PM"]);
    expect(document.querySelector('section[aria-label="Recent"] a')?.getAttribute("href")).toBe(`/today/blocks/${v7(1)}`);

    const open = [...document.querySelectorAll('section[aria-label="What’s open"] li')].map((row) => row.textContent);
    expect(open).toEqual(["A promise · now a plan for 10:30 PM", "Deck review · plan"]);
  });

  it("opens a recent moment in its sheet", async () => {
    await show(`/page/project/${LAUNCH}`, () => ({ json: answer({ recent: [{ moment: moment() }] }) }));
    const row = await waitFor(() => {
      const found = document.querySelector<HTMLButtonElement>('section[aria-label="Recent"] button');
      expect(found).not.toBeNull();
      return found!;
    });
    await act(async () => row.click());
    await waitFor(() => expect(document.querySelector('[role="dialog"]')?.textContent).toContain("A note"));
  });

  it.each([
    [{ ms: 5 * HOUR, unusual: true }, "More than any of your last 4 weeks"],
    [{ ms: 0.5 * HOUR, unusual: true }, "Less than any of your last 4 weeks"],
    [{ usual_ms: 0, usual_weeks: 0 }, "New, so no usual yet"],
  ])("reads a week of %j as %s", async (time, line) => {
    await show(`/page/project/${LAUNCH}`, () => ({ json: answer({ time: { ...answer().time, ...time } }) }));
    await waitFor(() => expect(section("Time on it")).toContain(line));
  });
});

describe("the page of a life area", () => {
  it("names its projects, and says so when nothing is there yet", async () => {
    await show(`/page/area/${WORK}`, () => ({
      json: answer({ kind: "area", id: WORK, name: "Work", time: { ms: 0, usual_ms: 0, usual_weeks: 0, low_ms: 0, high_ms: 0, unusual: false } }),
    }));
    await waitFor(() => expect(document.querySelector(".page__note")?.textContent).toContain("A life area"));
    expect(section("Work")).toContain("Its projects: Launch.");
    expect(section("Time in it")).toContain("No time on it yet. It fills in as you log time.");
    expect(section("Recent")).toContain("Nothing yet. It shows here as you log time.");
    expect(section("What’s open")).toContain("Nothing open. Promises and plans show here.");
  });
});

describe("when the page cannot be shown", () => {
  it("says a name the service no longer has is gone, without asking again", async () => {
    const { stack } = await show(`/page/project/${LAUNCH}`, () => ({ status: 404, json: { error: "not_found", message: "No such page." } }));
    await waitFor(() => expect(text()).toContain("This name isn’t in QUV any more."));
    expect(stack.service.requestsOf("page")).toHaveLength(1);
  });

  it("says it couldn't load and tries again on request", async () => {
    let fail = true;
    const { stack } = await show(`/page/project/${LAUNCH}`, () => (fail ? { status: 500, json: { error: "internal", message: "Broke." } } : { json: answer() }));
    await waitFor(() => expect(text()).toContain("Couldn’t load this page."));
    expect(stack.service.requestsOf("page")).toHaveLength(3);
    fail = false;
    await act(async () => [...document.querySelectorAll("button")].find((button) => button.textContent === "Try again")!.click());
    await waitFor(() => expect(section("Time on it")).toContain("This week 2 h 30 m"));
  });

  it.each([
    ["to the page before", ["/plans"], "/plans"],
    ["to You when it was the first page", [], "/you"],
  ])("the way back goes %s", async (_, before, expected) => {
    const path = `/page/project/${LAUNCH}`;
    const { history } = await show(path, () => ({ json: answer() }), [...before, path]);
    const back = await waitFor(() => {
      const found = [...document.querySelectorAll("a")].find((link) => link.textContent === "Back");
      expect(found).toBeDefined();
      return found!;
    });
    await act(async () => back.click());
    await waitFor(() => expect(history.location.pathname).toBe(expected));
    // The screen there loads on first use; it has come once its own heading shows.
    await waitFor(() => expect(document.querySelector("h1")?.textContent ?? "Launch").not.toBe("Launch"));
  });
});
