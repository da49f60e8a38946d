// @vitest-environment jsdom
import { createMemoryHistory } from "@tanstack/react-router";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { uuid } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { typeInto } from "../../testing/mounted.tsx";
import { cacheTold, until as waitFor } from "../../testing/until.ts";

beforeAll(() => registerBuildScreens());
afterEach(() => closeApp());

const text = () => document.body.textContent ?? "";
const buttonNamed = (name: string) =>
  [...document.querySelectorAll("button")].find((button) => button.textContent?.trim() === name || button.getAttribute("aria-label") === name) as HTMLButtonElement | undefined;

const show = (path: string, setUp: (stack: CoreStack) => void) =>
  showApp(path, { now: Date.now(), history: createMemoryHistory({ initialEntries: [path] }), setUp });

describe("the You pages", () => {
  it("shows each year sentence with its figure in bold, and a sentence whose figure is not in it whole", async () => {
    await show("/you/year", ({ service }) =>
      service.on("year", () => ({
        json: {
          year: {
            year: 2026,
            from: "2026-03-03",
            to: "2026-12-14",
            sentences: [
              { text: "You ran 42 km.", figure: "42 km" },
              { text: "A calm autumn.", figure: "12" },
            ],
            numbers: [{ label: "runs", value: 31 }],
          },
        },
      })),
    );
    await waitFor(() => expect(text()).toContain("2026 so far"));
    expect(text()).toContain("3 Mar to 14 Dec. Only you see it.");
    expect([...document.querySelectorAll("strong")].map((node) => node.textContent)).toEqual(["42 km"]);
    expect(text()).toContain("A calm autumn.");
  });

  it("forgets what QUV knows at once, and Undo asks for it back", async () => {
    const { service } = await show("/you/knows", ({ service }) => {
      service.on("knows", () => ({ json: { knows: { people: [{ id: uuid(1), name: "Asha" }], words: [{ id: uuid(2), name: "sync", means: "a meeting" }], places: [] } } }));
      service.on("forget", () => ({ json: { forgotten: { id: uuid(3) } } }));
      service.on("unforget", () => ({ status: 204 }));
    });
    await waitFor(() => expect(text()).toContain("“sync” is a meeting ×"));
    expect(text()).not.toContain("Places");
    await act(async () => buttonNamed("Forget Asha")!.click());
    await waitFor(() => expect(text()).toContain("QUV forgot Asha. Your logs stay."));
    await cacheTold();
    expect(buttonNamed("Forget Asha")).toBeUndefined();
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(service.requestsOf("unforget").map((request) => request.path)).toEqual([`/v1/you/knows/forgotten/${uuid(3)}/restore`]));
  });

  it("answers a question about you in place, the example too, and a failure offers to ask again", async () => {
    const history = createMemoryHistory({ initialEntries: ["/you"] });
    const { service } = await showApp("/you", {
      now: Date.now(),
      history,
      setUp: ({ service }) =>
        service.answer(
          "ask",
          { json: { ask: { id: uuid(7), sentence: "You slept 40 minutes more than last month.", kind: null, can_tell: true, refs: [], found: [] } } },
          { status: 503, json: { error: "unavailable", message: "Down." } },
          { json: { ask: { id: uuid(8), sentence: "Down 2 kg since March.", kind: "measure", can_tell: true, refs: [], found: [] } } },
        ),
    });
    const field = await waitFor(() => document.querySelector<HTMLInputElement>('input[aria-label="Ask about you"]') ?? Promise.reject(new Error("no field")));
    await typeInto(field, "How have I changed this month?");
    await act(async () => field.form!.requestSubmit());
    await waitFor(() => expect(text()).toContain("You slept 40 minutes more than last month."));
    expect(history.location.pathname).toBe("/you");
    expect(service.requestsOf("ask").map((request) => (request.body as { q: string }).q)).toEqual(["How have I changed this month?"]);

    await typeInto(field, "");
    await act(async () => buttonNamed("Close the answer")!.click());
    await waitFor(() => expect(buttonNamed("“How’s my weight going?”")).toBeTruthy());
    await act(async () => buttonNamed("“How’s my weight going?”")!.click());
    await waitFor(() => expect(text()).toContain("QUV couldn't answer that just now. Try again."));
    await act(async () => buttonNamed("Try again")!.click());
    await waitFor(() => expect(text()).toContain("Down 2 kg since March."));
    expect(service.requestsOf("ask").map((request) => (request.body as { q: string }).q)).toEqual(["How have I changed this month?", "How’s my weight going?", "How’s my weight going?"]);
    expect(history.location.pathname).toBe("/you");
  });

  it("removes a goal with an undo that restores it, and offers a new one while fewer than three exist", async () => {
    const goals = [
      { id: uuid(4), words: "Run twice a week", measure: "running", unit: "km", this_week: { count: 2, amount: 9 }, last_week: { count: 1, amount: 0 } },
      { id: uuid(5), words: "Be kinder", measure: null },
    ];
    const { service } = await show("/you", ({ service }) => {
      service.on("goals", () => ({ json: { goals } }));
      service.on("removeGoal", () => ({ status: 204 }));
      service.on("restoreGoal", () => ({ json: { goal: goals[0] } }));
    });
    await waitFor(() => expect(text()).toContain("2 runs, 9 km this week, 1 run last week"));
    expect(text()).toContain("QUV couldn’t tell from your words. Pick what to measure it by.");
    expect(buttonNamed("Add a goal")).toBeTruthy();
    await act(async () => [...document.querySelectorAll("button")].find((button) => button.textContent === "Remove")!.click());
    await waitFor(() => expect(text()).toContain("“Run twice a week” is removed. Its logs stay."));
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(service.requestsOf("restoreGoal")).toHaveLength(1));
    await waitFor(() => expect(text()).toContain("2 runs, 9 km this week"));
  });

  it("clears the line when saved empty, and Undo sends the old line back", async () => {
    let profile: Record<string, unknown> = { name: "Asha Rao", line: "Builds small things.", photo: null };
    const { service } = await show("/you/profile", ({ service }) => {
      service.on("profile", () => ({ json: { profile } }));
      service.on("updateProfile", (request) => {
        profile = { ...profile, ...(request.body as object) };
        return { json: { profile } };
      });
    });
    await waitFor(() => expect(buttonNamed("Edit")).toBeTruthy());
    expect(text()).toContain("AR");
    await act(async () => buttonNamed("Edit")!.click());
    await typeInto(document.querySelector('input[aria-label="Your line"]') as HTMLInputElement, "   ");
    await act(async () => buttonNamed("Save")!.click());
    await waitFor(() => expect(text()).toContain("Your line is removed."));
    await cacheTold();
    expect(text()).toContain("A line about you");
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(service.requestsOf("updateProfile").map((request) => request.body)).toEqual([{ line: null }, { line: "Builds small things." }]));
    await waitFor(() => expect(text()).toContain("Builds small things."));
  });

  it("a read of the profile sent before the line is saved, answering after it, does not bring the old line back", async () => {
    let profile: Record<string, unknown> = { name: "Asha Rao", line: "Builds small things.", photo: null };
    const stack = await show("/you/profile", ({ service }) => {
      service.on("profile", () => ({ json: { profile } }));
      service.on("updateProfile", (request) => {
        profile = { ...profile, ...(request.body as object) };
        return { json: { profile } };
      });
    });
    const { service, core } = stack;
    await waitFor(() => expect(buttonNamed("Edit")).toBeTruthy());
    const read = service.hold("profile");
    await act(async () => void core.queryClient.invalidateQueries({ queryKey: queryKeys.youProfile() }));
    await waitFor(() => expect(read.waiting).toBe(1));

    await act(async () => buttonNamed("Edit")!.click());
    await typeInto(document.querySelector('input[aria-label="Your line"]') as HTMLInputElement, "");
    await act(async () => buttonNamed("Save")!.click());
    await waitFor(() => expect(text()).toContain("Your line is removed."));
    await act(async () => read.release());
    await waitFor(() => {
      expect(service.requestsOf("profile").length).toBeGreaterThanOrEqual(2);
      expect(core.queryClient.getQueryState(queryKeys.youProfile())?.fetchStatus).toBe("idle");
    });
    await cacheTold();
    expect(text()).toContain("A line about you");
    expect(text()).not.toContain("Builds small things.");
    expect(service.requestsOf("profile").map((request) => request.status)).toEqual([200, 200, 200]);
  });

  it.each([
    [1, "Last 1 week"],
    [3, "Last 3 weeks"],
  ])("says the rhythm was read over %i week(s) as %s", async (weeks, said) => {
    const rhythm = { weeks, days: weeks * 7, wake: "06:50", work: { start: "09:00", end: "17:35" }, move: [], sleep: "22:45", patterns: [] };
    await show("/you", ({ service }) => service.answer("usualDay", { status: 200, json: { rhythm } }));
    await waitFor(() => expect(text()).toContain("Your rhythm"));
    expect(text()).toContain(said);
    expect(text()).not.toMatch(/\b1 weeks\b/);
  });

  it.each([
    ["/you", "usualDay", "Your rhythm"],
    ["/you", "goals", "Your goals"],
    ["/you/profile", "profile", "What you share"],
    ["/you/knows", "knows", "All of it stays yours."],
    ["/you/year", "year", "so far"],
  ] as const)("%s says when its %s did not load, with Try again that asks for it anew", async (path, method, loaded) => {
    const down = { status: 503, json: { error: "unavailable", message: "Down for now." } };
    const { service } = await show(path, ({ service }) => service.answer(method, down, down));
    await waitFor(() => expect(document.querySelector("[role=alert]")?.textContent).toBe("Couldn’t load this. Check the connection, then try again.Try again"));
    await act(async () => buttonNamed("Try again")!.click());
    await waitFor(() => expect(service.requestsOf(method)).toHaveLength(3));
    await waitFor(() => expect(document.querySelector("[role=alert]")).toBeNull());
    await waitFor(() => expect(text()).toContain(loaded));
  });
});
