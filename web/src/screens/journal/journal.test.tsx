// @vitest-environment jsdom
import { act } from "react";
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { JournalEntry } from "../../client/schemas/journal.ts";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import { registerBuildScreens } from "../../testing/screens.ts";
import { listPageDays, monthCells } from "./index.tsx";
import { until as waitFor } from "../../testing/until.ts";

// Screens load on first use; a busy machine takes its time.

beforeAll(() => registerBuildScreens());

afterEach(() => {
  closeApp();
  vi.unstubAllGlobals();
});

// Noon UTC is the 5th of March in every zone the fake account may have.
const NOW = Date.parse("2026-03-05T12:00:00.000Z");
const today = "2026-03-05";

const page = (day: string, text: string): JournalEntry => ({
  id: `0190f3a4-5b6c-7d8e-9f01-0000000000${day.slice(8)}`,
  day,
  text,
  word: null,
  how: "typed",
  written_at: `${day}T11:00:00.000Z`,
  version: 1,
  deleted_at: null,
});

async function render(path: string, entries: JournalEntry[], desk = false, down = () => false): Promise<RouterHistory> {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: desk && query.includes("min-width"), addEventListener() {}, removeEventListener() {} }));
  const history = createMemoryHistory({ initialEntries: [path] });
  await showApp(path, {
    now: NOW,
    history,
    setUp: (made) => {
      made.service.on("journal", (request) => {
        const { from, to } = request.query as { from: string; to: string };
        if (down()) return { status: 503, json: { error: "unavailable", message: "Down for now." } };
        return { json: { entries: entries.filter((entry) => entry.day >= from && entry.day <= to), recordings: [], time: [], links: [], promises: [] } };
      });
      made.service.on("journalSettings", () => ({ json: { settings: { insights: false } } }));
    },
  });
  return history;
}

const text = () => document.body.textContent ?? "";
const button = (label: string) =>
  [...document.querySelectorAll("button")].find((entry) => entry.textContent?.trim() === label || entry.getAttribute("aria-label") === label) as HTMLButtonElement | undefined;

describe("the journal's days", () => {
  it("fills the first week of a month from the month before, Monday first, without trailing days", () => {
    const cells = monthCells("2026-03-17"); // 1 March 2026 is a Sunday
    expect(cells.slice(0, 7).map((cell) => [cell.day.slice(5), cell.outside])).toEqual([
      ["02-23", true],
      ["02-24", true],
      ["02-25", true],
      ["02-26", true],
      ["02-27", true],
      ["02-28", true],
      ["03-01", false],
    ]);
    expect(cells.at(-1)?.day).toBe("2026-03-31");
    expect(monthCells("2026-06-10")[0]).toEqual({ day: "2026-06-01", outside: false });
    expect(listPageDays(today, 1)).toEqual({ from: "2025-09-07", to: "2025-12-05" });
  });
});

describe("the journal screen", { timeout: 30_000 }, () => {
  it("narrow: offers today's page first, then the pages newest first; an empty journal says where it starts", async () => {
    await render("/journal", [page("2026-03-01", "First line.\n\nSecond."), page("2026-03-04", "Yesterday's words.")]);
    await waitFor(() => expect(text()).toContain("Yesterday's words."));
    const items = [...document.querySelectorAll(".journal-list__item")].map((item) => item.textContent);
    expect(items).toEqual(["Write today's page", "YesterdayYesterday's words.", "Sun 1 MarFirst line."]);
    closeApp();
    await render("/journal", []);
    await waitFor(() => expect(text()).toContain("Nothing written yet"));
  });

  it("talk opens today's sheet and leaves the flag out of the address", async () => {
    const history = await render("/journal?talk=true", []);
    await waitFor(() => expect(document.querySelector(".sheet__title")?.textContent).toMatch(/today/));
    expect(history.location.search).toBe("");
  });

  it("desk: arrows move the selected day but never past today, and not while typing", async () => {
    await render("/journal", [page("2026-03-04", "Swam.")], true);
    await waitFor(() => expect(button("Wednesday, 4 March, has words")).toBeDefined());
    expect(button("Friday, 6 March")?.disabled).toBe(true);
    const heading = () => document.querySelector(".journal-day__heading")?.textContent;
    expect(heading()).toBe("Thursday, 5 March");
    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight" })));
    expect(heading()).toBe("Thursday, 5 March");
    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft" })));
    expect(heading()).toBe("Wednesday, 4 March");
    await waitFor(() => expect(text()).toContain("Swam."));
    expect(button("Open the page")).toBeDefined();
    const input = document.createElement("input");
    document.body.append(input);
    await act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true })));
    expect(heading()).toBe("Wednesday, 4 March");
  });

  it("desk: a day that did not load says so in place of its lines, and Try again brings them", async () => {
    let down = true;
    await render("/journal", [page(today, "Swam.")], true, () => down);
    await waitFor(() => expect(document.querySelector(".journal-day [role=alert]")?.textContent).toBe("Couldn't load your journal.Try again"));
    expect(text()).not.toContain("Write today's page");
    down = false;
    await act(async () => document.querySelector<HTMLButtonElement>(".journal-day [role=alert] button")!.click());
    await waitFor(() => expect(text()).toContain("Swam."));
    expect(document.querySelector(".journal-day [role=alert]")).toBeNull();
  });
});
