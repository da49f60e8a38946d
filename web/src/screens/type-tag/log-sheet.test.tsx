// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { block, v7 } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { cacheTold, until as waitFor } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

afterEach(() => closeApp());

// Monday 2 March 2026, 15:00 in Kolkata (the fixture user's zone).
const NOW = Date.parse("2026-03-02T09:30:00.000Z");
const ist = (clock: string) => new Date(Date.parse(`2026-03-02T${clock}:00+05:30`)).toISOString();
const TAG = v7(90);
const OTHER_TAG = v7(91);

type Parts = { type: string | null; type_by: string; amount: unknown; tags: { id: string; by: string }[]; estimate?: unknown };
const yours: Parts = { type: "workout", type_by: "you", amount: { value: 300, unit: "kcal", by: "you" }, tags: [{ id: TAG, by: "you" }] };

const tagRow = (id: string, name: string) => ({ id, name, origin: "you", project_id: null, archived: false, created_at: ist("09:00"), updated_at: ist("09:00") });

/** The type page listing one run, whose log holds `parts`; the service answers part changes by applying them. */
async function showRun(parts: Parts, setUp: (stack: CoreStack) => void = () => {}, end = "15:45") {
  let current = structuredClone(parts);
  const run = () => block({ id: v7(1), title: "Morning run", start_at: ist("14:00"), end_at: ist(end), log: current });
  const stack = await showApp("/type/workout", {
    now: NOW,
    setUp: (stack) => {
      stack.service.account().catalogue.set("tags", new Map([[TAG, tagRow(TAG, "Outdoors") as never], [OTHER_TAG, tagRow(OTHER_TAG, "Legs") as never]]));
      stack.service.on("logs", () => ({ json: { logs: [{ block: run() }], ms: 0, next_to: null } }));
      stack.service.on("likely", (request) => ({
        json: (request.query as { part: string }).part === "type" ? { part: "type", items: [{ id: "running", why: "", count: 3, guess: false }] } : { part: "tag", items: [{ id: OTHER_TAG, why: "You tag runs with it", count: 2, guess: false }] },
      }));
      stack.service.on("reminders", () => ({ json: { reminders: [] } }));
      stack.service.on("patchLogParts", (request) => {
        const before = structuredClone(current);
        const body = request.body as Record<string, unknown>;
        if ("type" in body) current = { ...current, type: body.type as string | null, type_by: "you" };
        if ("amount" in body) current = { ...current, amount: body.amount ? { ...(body.amount as object), by: "you" } : null };
        if ("estimate" in body) current = { ...current, estimate: body.estimate ? { ...(current.estimate as object), ...(body.estimate as object), by: "you" } : null };
        if ("tag_ids" in body) current = { ...current, tags: (body.tag_ids as string[]).map((id) => ({ id, by: "you" })) };
        return { json: { log: current, before, block: run() } };
      });
      stack.service.on("putLogParts", (request) => {
        current = request.body as Parts;
        return { json: { log: current, before: current, block: run() } };
      });
      setUp(stack);
    },
  });
  await waitFor(() => expect(find("button", "Morning run")).toBeDefined());
  await act(async () => find("button", "Morning run")!.click());
  await waitFor(() => expect(sheet()).not.toBeNull());
  return stack;
}

const sheet = () => document.querySelector(".log-sheet");
const sheetText = () => sheet()?.textContent ?? "";
/** The first element of a kind whose text (or accessible name) starts with `start`. */
const find = (selector: string, start: string) =>
  [...document.querySelectorAll<HTMLElement>(selector)].find((entry) => (entry.getAttribute("aria-label") ?? entry.textContent ?? "").trim().startsWith(start));
const press = async (start: string, selector = "button") => {
  await waitFor(() => expect(find(selector, start), start).toBeDefined());
  await act(async () => find(selector, start)!.click());
};
const toastText = () => document.querySelector(".toast-region")?.textContent ?? document.body.textContent ?? "";
const typeInto = async (input: HTMLInputElement, value: string) => {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
};

describe("the log item sheet", { timeout: 30_000 }, () => {
  it.each([
    ["a guessed type with the user's own tags", { ...yours, type_by: "quv" }, true],
    ["a tag QUV added", { ...yours, tags: [{ id: TAG, by: "quv" }] }, true],
    ["an estimate QUV made", { ...yours, estimate: { kind: "calories", lo: 180, hi: 240, unit: "kcal", by: "quv" } }, true],
    ["every part the user's", yours, false],
  ])("%s: the dashed note and Looks right only while a part is a guess", async (_case, parts, guessed) => {
    const stack = await showRun(parts);
    expect(sheetText()).toContain("Morning run");
    expect(sheetText()).toContain("2:00");
    expect(sheetText()).toContain("1 h 45 m");
    expect(sheetText().includes("Dashed is QUV's guess. Tap a part to change it.")).toBe(guessed);
    if (!guessed) {
      expect(find("button", "Done")).toBeDefined();
      return;
    }
    await press("Looks right");
    await waitFor(() => expect(sheet()).toBeNull());
    expect(stack.service.requestsOf("patchLogParts").map((request) => request.body)).toEqual([{ confirm: true }]);
  });

  it("the type picker sets the type and its Undo puts the old parts back whole", async () => {
    const stack = await showRun({ ...yours, type_by: "quv", tags: [{ id: TAG, by: "auto" }] });
    await press("Type");
    await waitFor(() => expect(sheetText()).toContain("The likeliest four. Any type goes with any area."));
    // The chosen type leads, marked as QUV's; the likely ones follow.
    expect(sheetText()).toContain("WorkoutQUV's guess");
    await press("Running", "label");
    await waitFor(() => expect(toastText()).toContain("Morning run is now Running."));
    expect(stack.service.requestsOf("patchLogParts").at(-1)!.body).toEqual({ type: "running" });
    await press("Undo");
    await waitFor(() => expect(stack.service.requestsOf("putLogParts")).toHaveLength(1));
    // Markers the put form does not take read as QUV's, and the amount goes back with the type.
    expect(stack.service.requestsOf("putLogParts")[0]!.body).toEqual({
      type: "workout",
      type_by: "quv",
      amount: { value: 300, unit: "kcal", by: "you", flow: null, person_id: null },
      tags: [{ id: TAG, by: "quv" }],
      estimate: null,
    });
  });

  it.each([
    ["offline", { status: 0 }, "You're offline. Try again when you're back."],
    ["a unit the type does not take", { status: 400, json: { error: "unit_mismatch", message: "no" } }, "That amount doesn't fit this type. Change the type first."],
  ])("a refused change (%s) says why and keeps the old value", async (_case, refusal, message) => {
    await showRun(yours, ({ service }) => service.answer("patchLogParts", refusal as never));
    await press("Amount");
    await press("More, 50 kcal");
    await press("Save 350 kcal");
    await waitFor(() => expect(toastText()).toContain(message));
    expect(sheetText()).toContain("Save 350 kcal");
    await press("Morning run", ".sheet__back");
    expect(sheetText()).toContain("300 kcal");
  });

  it("the amount form steps by the unit and saves the user's figure", async () => {
    const stack = await showRun(yours);
    await press("Amount");
    await press("Less, 50 kcal");
    await press("Less, 50 kcal");
    await press("Save 200 kcal");
    await waitFor(() => expect(toastText()).toContain("Morning run: 200 kcal."));
    expect(stack.service.requestsOf("patchLogParts")[0]!.body).toEqual({ amount: { value: 200, unit: "kcal", flow: null, person_id: null } });
    await waitFor(() => expect(find("button", "Amount")?.textContent).toContain("200 kcal"));
  });

  it("the amount form says so when the type takes no amount", async () => {
    await showRun({ ...yours, type: "mood", amount: null });
    expect(find("button", "Amount")).toBeUndefined();
  });

  it("an estimate of 180–240 calories starts the form at 210; it can be set or taken off", async () => {
    const stack = await showRun({ ...yours, estimate: { kind: "calories", lo: 180, hi: 240, unit: "kcal", by: "quv" } });
    await press("Calories");
    const field = sheet()!.querySelector("input") as HTMLInputElement;
    expect(field.value).toBe("210");
    await press("Save");
    await waitFor(() => expect(toastText()).toContain("Morning run: 210 kcal, your figure."));
    await press("Calories");
    await press("Take off QUV's estimate");
    await waitFor(() => expect(toastText()).toContain("QUV's estimate taken off Morning run."));
    expect(stack.service.requestsOf("patchLogParts").map((request) => request.body)).toEqual([{ estimate: { lo: 210, hi: 210 } }, { estimate: null }]);
  });

  it("the tag picker takes tags off, adds likely ones, and a tag of the user's own that already exists is that tag", async () => {
    const stack = await showRun(yours, ({ service }) => service.answer("createTag", { status: 409, json: { error: "name_taken", message: "taken" } }));
    await press("Tags");
    await waitFor(() => expect(sheetText()).toContain("You tag runs with it"));
    await press("Take Outdoors off");
    await waitFor(() => expect(toastText()).toContain("Outdoors taken off."));
    await waitFor(() => expect(sheetText()).toContain("Add a tag."));
    await typeInto(find("input", "")! as HTMLInputElement, "  outdoors ");
    await press("Add");
    await waitFor(() => expect(toastText()).toContain("Tagged Outdoors."));
    expect(stack.service.requestsOf("createTag")[0]!.body).toEqual({ name: "outdoors", project_id: null });
    expect(stack.service.requestsOf("patchLogParts").map((request) => request.body)).toEqual([{ tag_ids: [] }, { tag_ids: [TAG] }]);
  });

  it.each([
    ["a stretch ending in 1 h 45 m offers its end", "15:45", true],
    ["a stretch ending within 5 minutes does not", "15:04", false],
  ])("reminders: %s", async (_case, end, offered) => {
    const reminder = (body: Record<string, unknown>) => ({ ...body, body: null, moment_id: null, plan_item_id: null, voice_log_id: null, status: "planned", answer: null, by: "you", version: 1, created_at: ist("15:00"), updated_at: ist("15:00"), deleted_at: null });
    const stack = await showRun(
      yours,
      ({ service }) => {
        service.on("createReminder", (request) => ({ status: 201, json: { reminder: reminder(request.body as Record<string, unknown>) } }));
        service.on("deleteReminder", (request) => ({ json: { reminder: reminder({ id: request.params.id, kind: "question", at: ist("15:15"), title: "Morning run", answers: [], block_id: v7(1) }) } }));
      },
      end,
    );
    await press("Reminders");
    expect(sheetText()).toContain("No reminders on this log.");
    expect(Boolean(find("button", "When it ends"))).toBe(offered);
    await press("Question");
    await press("In 15 m");
    await waitFor(() => expect(toastText()).toContain("Reminder set: Morning run."));
    const sent = stack.service.requestsOf("createReminder")[0]!.body as Record<string, unknown>;
    expect(sent).toMatchObject({ kind: "question", at: new Date(NOW + 15 * 60_000).toISOString(), title: "Morning run", answers: ["Done", "15 more", "Skip"], block_id: v7(1) });
    await press("Undo");
    await waitFor(() => expect(stack.service.requestsOf("deleteReminder")).toHaveLength(1));
  });

  it("a reminder taken off leaves at once and is deleted only once its toast goes without Undo", async () => {
    const planned = { id: v7(70), kind: "nudge", at: ist("16:00"), title: "Stretch", body: null, answers: [], block_id: v7(1), moment_id: null, plan_item_id: null, voice_log_id: null, status: "planned", answer: null, by: "you", version: 1, created_at: ist("15:00"), updated_at: ist("15:00"), deleted_at: null };
    const stack = await showRun(yours, ({ service }) => {
      service.on("reminders", () => ({ json: { reminders: [planned] } }));
      service.on("deleteReminder", () => ({ json: { reminder: planned } }));
    });
    await waitFor(() => expect(find("button", "Reminders")?.textContent).toContain("1 · Stretch"));
    await press("Reminders");
    expect(sheetText()).toContain("1 reminder");
    expect(sheetText()).toContain("A nudge · 4:00");
    await press("Take off Stretch");
    await waitFor(() => expect(toastText()).toContain("Reminder taken off: Stretch."));
    await cacheTold();
    expect(sheetText()).toContain("No reminders on this log.");
    await press("Undo");
    await waitFor(() => expect(sheetText()).toContain("A nudge"));
    await press("Take off Stretch");
    expect(stack.service.requestsOf("deleteReminder")).toHaveLength(0);
    // The toast leaves unused (its time ran out).
    await act(async () => stack.core.toasts.dismiss(stack.core.toasts.getState().toasts.at(-1)!.id));
    await waitFor(() => expect(stack.service.requestsOf("deleteReminder")).toHaveLength(1));
  });
});
