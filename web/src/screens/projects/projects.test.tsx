// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { block, lifeArea, person, project, uuid, v7 } from "../../testing/fixtures/records.ts";
import { typeInto } from "../../testing/mounted.tsx";
import { registerBuildScreens } from "../../testing/screens.ts";
import { until as waitFor } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

const NOW = Date.parse("2026-03-05T12:00:00.000Z");
const WORK = lifeArea({ id: uuid(1), key: "work", name: "Work" });
const PRIVATE = lifeArea({ id: uuid(2), key: "private", name: "Private", color: "#64748B" });

afterEach(closeApp);

async function show(path: string, projects: Record<string, unknown>[], areas = [WORK, PRIVATE], setUp = (_stack: CoreStack) => {}) {
  return showApp(path, {
    now: NOW,
    setUp: (stack) => {
      setUp(stack);
      stack.service.on("projects", () => ({ json: { projects } }));
      stack.service.on("lifeAreas", () => ({ json: { life_areas: areas } }));
      stack.service.on("projectNotes", () => ({ json: { notes: [{ id: v7(5), project_id: uuid(10), text: "Printer is slow", created_at: "2026-03-04T10:00:00Z", updated_at: "2026-03-04T10:00:00Z" }] } }));
    },
  });
}

const text = () => document.body.textContent ?? "";

describe("the projects screens", { timeout: 30_000 }, () => {
  it("shows no area filter while only one area is in use", async () => {
    await show("/projects", [project({ id: uuid(10), name: "Pitch deck", area_id: WORK.id }), project({ id: uuid(11), name: "Launch", area_id: WORK.id })]);
    await waitFor(() => expect(text()).toContain("Pitch deck"));
    expect(document.querySelector("[aria-label='Show projects in']")).toBeNull();
  });

  it("marks a project kept private by its second area, and filters by area once two are in use", async () => {
    await show("/projects", [
      project({ id: uuid(10), name: "Pitch deck", area_id: WORK.id }),
      project({ id: uuid(11), name: "Diwali gifts", area_id: WORK.id, area_ids: [WORK.id, PRIVATE.id] }),
    ]);
    await waitFor(() => expect(document.querySelector("[aria-label='Show projects in']")).not.toBeNull());
    const rows = [...document.querySelectorAll("ul[aria-label='Projects'] li")].map((row) => row.textContent ?? "");
    expect(rows.find((row) => row.includes("Diwali gifts"))).toContain("Kept private");
    expect(rows.find((row) => row.includes("Pitch deck"))).not.toContain("Kept private");
    const chip = [...document.querySelectorAll<HTMLButtonElement>("[aria-label='Show projects in'] button")].find((button) => button.textContent?.includes("Private"))!;
    await act(async () => chip.click());
    expect(document.querySelector("ul[aria-label='Projects']")!.textContent).not.toContain("Pitch deck");
  });

  it("leaves the notes' aside out on a kept project's page", async () => {
    await show(`/projects/${uuid(10)}`, [project({ id: uuid(10), name: "Diary", area_id: PRIVATE.id })]);
    await waitFor(() => expect(text()).toContain("Printer is slow"));
    const notes = document.querySelector("section[aria-label='Notes']")!;
    expect(notes.textContent).not.toContain("Only you see them");
    expect(text()).toContain("Kept private: out of your other areas and Insights, and never shared.");
    expect(text()).toContain("Just you. It’s kept private, so it never shows in what others see.");
  });

  it("reads the page's figures and the week's times again when a change of the timeline reaches into this week", async () => {
    // Monday of this week, 9 to 10 in Kolkata, the account's zone.
    const monday = (clock: string) => new Date(Date.parse(`2026-03-02T${clock}:00+05:30`)).toISOString();
    const stretch = block({ id: v7(30), start_at: monday("09:00"), end_at: monday("10:00"), project_id: uuid(10), areas: [] });
    const pitch = project({ id: uuid(10), name: "Pitch deck", area_id: WORK.id });
    const stack = await show(`/projects/${uuid(10)}`, [pitch], undefined, (made) => {
      made.service.account().catalogue.set("projects", new Map([[pitch.id.toLowerCase(), pitch as never]]));
      made.service.account().blocks.set(stretch.id.toLowerCase(), stretch as never);
    });
    const figures = () => document.querySelector(".pv-figures")?.textContent ?? "";
    await waitFor(() => expect(figures()).toMatch(/This week\s*1\s*h\s*00\s*m/));
    await waitFor(() => expect(stack.host.listenerCount("live://message")).toBeGreaterThan(0));
    const reads = () => [stack.service.requestsOf("page").length, stack.service.requestsOf("week").length];
    const [pages, weeks] = reads();
    stack.service.account().blocks.set(stretch.id.toLowerCase(), { ...stretch, end_at: monday("11:00") } as never);
    stack.host.emit("live://message", { type: "timeline_changed", from: monday("09:00"), to: monday("11:00"), cursor: "900" });
    await waitFor(() => expect(figures()).toMatch(/This week\s*2\s*h\s*00\s*m/));
    await waitFor(() => expect(reads()).toEqual([pages! + 1, weeks! + 1]));
  });

  it("says a project is gone once it is archived", async () => {
    await show(`/projects/${uuid(10)}`, [project({ id: uuid(10), name: "Old", archived: true })]);
    await waitFor(() => expect(text()).toContain("This project is gone."));
  });

  it("in the editor, keeps a name typed again with spaces without a call, and offers a merge for another person's name", async () => {
    const stack = await show(`/you/projects?person=${uuid(21)}`, [project({ id: uuid(10), name: "Pitch deck" })]);
    stack.service.on("people", () => ({ json: { people: [person({ id: uuid(21), name: "Nils" }), person({ id: uuid(22), name: "Asha Rao" })] } }));
    await act(async () => stack.core.queryClient.refetchQueries({ queryKey: ["catalog", "people"] }));
    const rename = () => [...document.querySelectorAll<HTMLButtonElement>("button")].find((button) => button.getAttribute("aria-label") === "Nils. Rename");
    await waitFor(() => expect(rename()).toBeDefined());
    const enter = async () => {
      const field = document.querySelector<HTMLInputElement>("input[aria-label='Its name']")!;
      await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    };
    await act(async () => rename()!.click());
    await typeInto(document.querySelector<HTMLInputElement>("input[aria-label='Its name']")!, "  Nils ");
    await enter();
    expect(document.querySelector("input[aria-label='Its name']")).toBeNull();
    await act(async () => rename()!.click());
    await typeInto(document.querySelector<HTMLInputElement>("input[aria-label='Its name']")!, "asha rao");
    await enter();
    expect(text()).toContain("There’s already a Asha Rao. Add a letter to tell them apart, like “Asha K”.");
    expect([...document.querySelectorAll("button")].some((button) => button.textContent === "Merge into Asha Rao")).toBe(true);
    expect(stack.service.requestsOf("updatePerson")).toHaveLength(0);
  });

  it("in the editor, changes a project's colour and other names, each with an Undo", async () => {
    const stack = await show(`/you/projects?project=${uuid(10)}`, [project({ id: uuid(10), name: "Pitch deck", color: null, aliases: [] }), project({ id: uuid(11), name: "Launch" })]);
    let row = project({ id: uuid(10), name: "Pitch deck", color: null, aliases: [] });
    stack.service.on("updateProject", (request) => {
      row = { ...row, ...(request.body as object) };
      return { json: { project: row } };
    });
    const byLabel = (label: string) => document.querySelector<HTMLElement>(`[aria-label='${label}']`);
    await waitFor(() => expect(byLabel("Colour: none. Change")).not.toBeNull());
    await act(async () => byLabel("Colour: none. Change")!.click());
    await act(async () => byLabel("Green")!.click());
    await waitFor(() => expect(text()).toContain("Pitch deck is green now."));
    expect(stack.service.requestsOf("updateProject")[0]!.body).toEqual({ color: expect.stringMatching(/^#[0-9a-fA-F]{6}$/) });

    const field = document.querySelector<HTMLInputElement>("input[aria-label='Another name, like “pitch”']")!;
    await typeInto(field, "  deck ");
    await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await waitFor(() => expect(text()).toContain("QUV listens for “deck” too now."));
    expect(stack.service.requestsOf("updateProject")[1]!.body).toEqual({ aliases: ["deck"] });
    await waitFor(() => expect(byLabel("deck: remove")).not.toBeNull());

    // Another project's name is refused before anything is sent.
    const again = document.querySelector<HTMLInputElement>("input[aria-label='Another name, like “pitch”']")!;
    await typeInto(again, "launch");
    await act(async () => again.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(text()).toContain("“launch” is already a project.");
    expect(stack.service.requestsOf("updateProject")).toHaveLength(2);
  });
});
