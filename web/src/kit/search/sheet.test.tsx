// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SearchResult } from "../../client/schemas/search.ts";
import type { Moment } from "../../client/schemas/timeline.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { at, moment, person, project, timelineAnswer, v7 } from "../../testing/fixtures/records.ts";
import { foundMoment } from "../../testing/fixtures/search.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { ResultSheet } from "./sheet.tsx";
import { until } from "../../testing/until.ts";

afterEach(unmountWithCore);

const ANA = v7(11);
const PITCH = v7(12);
const MOMENT = v7(301);

const found = (fields: Partial<SearchResult> = {}): SearchResult =>
  foundMoment({ at: at("11:00"), text: "Open with the running chart", project_id: PITCH, people_ids: [ANA], ...fields });

const kept = (fields: Record<string, unknown> = {}) =>
  moment({ id: MOMENT, kind: "idea", status: "suggested", version: 1, text: "Open with the running chart", ...fields }) as Moment;

const button = (label: string) =>
  [...document.querySelectorAll("button")].find((entry) => entry.textContent?.startsWith(label) || entry.getAttribute("aria-label") === label) as
    | HTMLButtonElement
    | undefined;
const click = (label: string) => act(async () => button(label)!.click());
const sheetText = () => document.querySelector("[role=dialog]")?.textContent ?? "";
const toasts = (stack: CoreStack) => stack.core.toasts.getState().toasts;

async function open(result: SearchResult, onDay: Moment[] = [], onClose = vi.fn()) {
  const stack = await mountWithCore(<ResultSheet result={result} terms={["run"]} zone="UTC" onClose={onClose} />, {}, ({ service }) => {
    service.answer("people", { json: { people: [person({ id: ANA, name: "Ana" })] } });
    service.answer("projects", { json: { projects: [project({ id: PITCH, name: "Pitch" })] } });
    service.answer("timeline", { json: timelineAnswer({ blocks: [], moments: onDay }) });
    for (const entry of onDay) service.account().moments.set(entry.id.toLowerCase(), entry);
  });
  return { stack, onClose };
}

describe("the result sheet", () => {
  it("inks a pencil moment, and the toast's undo puts it back in pencil", async () => {
    const { stack } = await open(found(), [kept()]);
    await until(() => expect(sheetText()).toContain("Ana"));
    expect(sheetText()).toContain("QUV read this as a idea. One tap keeps it as one.");
    expect(document.querySelector("[role=dialog] mark")?.textContent).toBe("running");
    expect(sheetText()).toContain("Pitch");
    expect(sheetText()).toContain("Your log");

    await click("Looks right");
    await until(() => expect(toasts(stack).map((toast) => toast.text)).toEqual(["Kept as a idea."]));
    expect(stack.service.requestsOf("updateMoment").map((request) => request.body)).toMatchObject([{ base_version: 1, changes: { status: "confirmed" } }]);
    await until(() => expect(button("Looks right")).toBeUndefined());
    expect(button("Done")).toBeDefined();

    await act(async () => toasts(stack)[0]!.actions[0]!.onSelect());
    await until(() => expect(button("Looks right")).toBeDefined());
    expect(stack.service.requestsOf("updateMoment").at(-1)!.body).toMatchObject({ base_version: 2, changes: { status: "suggested" } });
  });

  it("deletes with the version the day has now, closes, and offers the moment back", async () => {
    const { stack, onClose } = await open(found(), [kept({ status: "confirmed", version: 4 })]);
    // The day knows it was inked elsewhere: no offer to ink it again.
    await until(() => expect(button("Done")).toBeDefined());
    await click("More");
    expect(button("Delete this moment")?.textContent).toContain("Your log keeps its words.");
    await click("Delete this moment");
    await until(() => expect(onClose).toHaveBeenCalled());
    expect(stack.service.requestsOf("deleteMoment").map((request) => request.rawQuery)).toMatchObject([{ base_version: "4" }]);
    expect(toasts(stack).map((toast) => toast.text)).toEqual(["Moment deleted. Your log keeps its words."]);
    await act(async () => toasts(stack)[0]!.actions[0]!.onSelect());
    await until(() => expect(stack.service.requestsOf("restoreMoment")).toHaveLength(1));
    expect(stack.service.account().moments.get(MOMENT.toLowerCase())?.deleted_at).toBeNull();
  });

  it("keeps a moment changed on another device open and says so", async () => {
    const { stack, onClose } = await open(found(), [kept()]);
    stack.service.answer("deleteMoment", { status: 409, json: { error: "version_conflict", message: "Changed." } });
    await click("More");
    await click("Delete this moment");
    await until(() => expect(toasts(stack).map((toast) => [toast.text, toast.tone])).toEqual([["It changed on another device. Search again to see it as it is.", "danger"]]));
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    ["a said log", found({ source: "log", kind: "said", status: null, version: null, people_ids: [], project_id: null }), "Your log at 11:00 AM", "“"],
    ["a journal page", found({ source: "journal", kind: "journal", status: null, version: null, log_id: null }), "Your journal page", "“"],
    [
      "a named stretch",
      found({ source: "stretch", kind: "stretch", status: "suggested", version: null, log_id: null, text: "Deep work", during: { id: v7(9), title: "Pitch deck", type: "focus", start_at: at("10:00"), end_at: at("12:00") } }),
      "A stretch you named",
      "Pitch deck",
    ],
  ])("offers only Done for %s, and says where it came from", async (_, result, from, words) => {
    const { onClose } = await open(result);
    expect(sheetText()).toContain(from);
    expect(document.querySelector(".search-sheet__words")?.textContent?.startsWith(words)).toBe(true);
    expect(button("Looks right")).toBeUndefined();
    expect(button("More")).toBeUndefined();
    await click("Done");
    expect(onClose).toHaveBeenCalled();
  });
});
