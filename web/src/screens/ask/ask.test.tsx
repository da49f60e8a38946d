// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { QuvApp } from "../../shell/app.tsx";
import { loadScreen } from "../../shell/screens.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { v7 } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { until as waitFor } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  // The screen's code is loaded once here, so its lazy route resolves inside the render's act and not after it.
  await loadScreen("ask");
}, 30_000);

let stack: CoreStack | null = null;
let root: Root | null = null;
let clock = steppedTimers();
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  stack?.dispose();
  stack = null;
  vi.unstubAllGlobals();
  document.body.innerHTML = "";
});

const text = () => document.body.textContent ?? "";
const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent?.trim() === label) as HTMLButtonElement | undefined;
const field = (label: string) => document.querySelector(`input[aria-label="${label}"]`) as HTMLInputElement;

async function type(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  await act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function render(path: string, { desk = false, script = (_service: CoreStack["service"]) => {} } = {}): Promise<RouterHistory> {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: desk && query.includes("min-width"), addEventListener() {}, removeEventListener() {} }));
  clock = steppedTimers();
  stack = createCoreStack({ platform: { timers: clock.timers } });
  stack.service.answer("tags", { json: { tags: [] } });
  script(stack.service);
  const history = createMemoryHistory({ initialEntries: [path] });
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<QuvApp core={stack!.core} history={history} />));
  return history;
}

const result = (n: number, source: string, fields: Record<string, unknown> = {}) => ({
  id: v7(n),
  source,
  kind: source === "meeting" ? "meeting" : "said",
  at: "2026-03-02T09:00:00.000Z",
  day: "2026-03-02",
  text: `coffee with the team ${n}`,
  ...fields,
});
const found = (...results: ReturnType<typeof result>[]) => ({ json: { results, total: results.length, next_cursor: null, terms: ["coffee"] } });
const asked = (fields: Record<string, unknown> = {}) => ({ json: { ask: { id: v7(900), sentence: "Yes, ₹1,240 this month.", kind: "spent", can_tell: true, refs: [], found: [], ...fields } } });

describe("the narrow ask screen", { timeout: 30_000 }, () => {
  it("searches as the text settles, asks on submit, and drops the answer once the user types on", async () => {
    await render("/find");
    const ask = await waitFor(() => field("Ask, or find something you said") ?? Promise.reject(new Error("no field")), 10_000);
    stack!.service.answer("search", found(result(1, "log")), found(result(2, "log")));
    await type(ask, "coffee");
    expect(stack!.service.requestsOf("search")).toHaveLength(0);
    clock.fire();
    await waitFor(() => expect(text()).toContain("“coffee with the team 1”"));
    expect(document.querySelector("mark")?.textContent).toBe("coffee");

    stack!.service.answer("ask", { ...asked(), delayMs: 50 });
    await act(async () => ask.form!.requestSubmit());
    await waitFor(() => expect(document.querySelector('[aria-label="Reading your logs"]')).not.toBeNull());
    await waitFor(() => expect(document.querySelector(".answer strong")?.textContent).toBe("Yes"));
    expect(stack!.service.requestsOf("ask").map((request) => (request.body as { q: string }).q)).toEqual(["coffee"]);

    await type(ask, "coffee beans");
    expect(document.querySelector('section[aria-label="coffee"]')).toBeNull();
    clock.fire();
    await waitFor(() => expect(text()).toContain("coffee with the team 2"));

    // An answer that arrives after the user typed on is dropped.
    stack!.service.answer("ask", { ...asked({ sentence: "Too late." }), delayMs: 30 });
    await act(async () => ask.form!.requestSubmit());
    await type(ask, "coffee beans!");
    await act(() => new Promise((resolve) => setTimeout(resolve, 80)));
    expect(stack!.service.requestsOf("ask")).toHaveLength(2);
    expect(text()).not.toContain("Too late.");
  });

  it("asks nothing for an empty box, shows the examples, and answers a failure with a retry", async () => {
    await render("/find");
    const ask = await waitFor(() => field("Ask, or find something you said") ?? Promise.reject(new Error("no field")), 10_000);
    await act(async () => ask.form!.requestSubmit());
    expect(stack!.service.requestsOf("ask")).toHaveLength(0);
    expect(text()).toContain("How much on coffee this month? or Does Tomas still owe me?");
    // The tags come with an answer of their own, which can reach the screen after the box.
    await waitFor(() => expect(text()).toContain("No tags yet."));

    stack!.service.answer("ask", { status: 429, json: { error: "rate_limited", message: "Slow down." } }, asked({ sentence: "No, he paid.", kind: null }));
    await act(async () => button("How much on coffee this month?")!.click());
    await act(async () => ask.form!.requestSubmit());
    await waitFor(() => expect(text()).toContain("That's a lot of questions this hour. Try again in a while."));
    await act(async () => button("Try again")!.click());
    await waitFor(() => expect(document.querySelector(".answer strong")?.textContent).toBe("No"));
    const ids = stack!.service.requestsOf("ask").map((request) => (request.body as { id: string }).id);
    expect(ids[0]).toBe(ids[1]);
  });

  it("lists the user's own words when the service cannot tell, and opens a found meeting", async () => {
    const history = await render("/find?q=standup", { script: (service) => service.answer("search", found()) });
    stack!.service.answer("ask", asked({ can_tell: false, sentence: "I can't tell from your logs.", found: [result(5, "meeting", { text: null })] }));
    const ask = await waitFor(() => field("Ask, or find something you said") ?? Promise.reject(new Error("no field")), 10_000);
    expect(ask.value).toBe("standup");
    await act(async () => ask.form!.requestSubmit());
    await waitFor(() => expect(text()).toContain("In your words"));
    const row = [...document.querySelectorAll<HTMLButtonElement>(".answer .search-row")];
    expect(row.map((entry) => entry.textContent?.startsWith("A meetingMeeting · "))).toEqual([true]);
    await act(async () => row[0]!.click());
    await waitFor(() => expect(history.location.pathname).toBe(`/meetings/${v7(5)}`));
    // The meeting's page is code of its own: the test ends once it shows, not while it is still loading.
    await waitFor(() => expect(document.querySelector("#meeting h1")?.textContent).toBe("Meetings"), 10_000);
  });
});

describe("the desk find screen", { timeout: 30_000 }, () => {
  it("filters by group and says so when the chosen group has nothing, even with other results", async () => {
    await render("/find?q=coffee", { desk: true, script: (service) => service.answer("search", found(result(1, "log"), result(2, "capture"))) });
    await waitFor(() => expect(document.querySelectorAll('[role="option"]')).toHaveLength(2));
    expect([...document.querySelectorAll(".find__results h3")].map((heading) => heading.textContent)).toEqual(["Captures", "Logs"]);
    await act(async () => button("Meetings")!.click());
    expect(text()).toContain("Nothing for “coffee”.");
    await act(async () => button("All")!.click());
    const preview = document.querySelector('section[aria-label="Preview"]')!;
    expect(preview.textContent).toContain("The words on screen, kept with this capture");
    await act(async () => (document.querySelectorAll('[role="option"]')[1] as HTMLButtonElement).click());
    expect(preview.textContent).toContain("“coffee with the team 1”");
    expect(preview.textContent).toContain("Open the day");
  });

  it("moves focus to the field on “/” except while typing elsewhere, and Escape clears the text", async () => {
    await render("/find", { desk: true });
    const input = await waitFor(() => field("Find or ask") ?? Promise.reject(new Error("no field")), 10_000);
    const other = document.createElement("textarea");
    document.body.append(other);
    other.focus();
    await act(async () => other.dispatchEvent(new KeyboardEvent("keydown", { key: "/", bubbles: true })));
    expect(document.activeElement).toBe(other);
    other.blur();
    await act(async () => document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "/", bubbles: true })));
    expect(document.activeElement).toBe(input);
    await type(input, "rent");
    await act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(input.value).toBe("");
  });
});
