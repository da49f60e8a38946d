import { afterEach, describe, expect, it } from "vitest";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { at, planItem } from "../../testing/fixtures/records.ts";
import { createPlansService } from "./plans-service.ts";
import { lengthText } from "./length.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  stack?.dispose();
  stack = null;
});

/** A core whose service and day both hold the plan. */
function start(overrides: Record<string, unknown> = {}) {
  stack = createCoreStack({ plans: createPlansService });
  const item = planItem(overrides) as PlanItem;
  stack.service.account().planItems.set(item.id.toLowerCase(), item);
  stack.core.timeline.merge({ plan_items: [item] });
  return { ...stack, item };
}

const shown = (id: string) => stack!.core.timeline.getState().rows.plans.get(id.toLowerCase())!;
const toasts = () => stack!.core.toasts.getState().toasts.map((toast) => ({ tone: toast.tone, text: toast.text, actions: toast.actions.map((action) => action.label) }));
const lastToast = () => stack!.core.toasts.getState().toasts.at(-1)!;
const bodies = () => stack!.service.requestsOf("updatePlanItem").map((request) => request.body);

describe("changing a plan", () => {
  it("sends quick changes one after the other, each against the version the previous answer gave", async () => {
    const { core, item } = start();
    const first = core.plans.patch(item, { end_at: at("15:15") });
    const second = core.plans.patch(item, { end_at: at("15:30") });
    const third = core.plans.patch(item, { title: "Write the summary" });
    // The day shows every change at once, before any answer.
    expect(shown(item.id)).toMatchObject({ end_at: at("15:30"), title: "Write the summary" });
    await Promise.all([first, second, third]);
    expect(bodies()).toEqual([
      { base_version: 1, changes: { end_at: at("15:15") } },
      { base_version: 2, changes: { end_at: at("15:30"), title: "Write the summary" } },
    ]);
    expect(shown(item.id)).toMatchObject({ version: 3, end_at: at("15:30"), title: "Write the summary" });
    expect(toasts()).toEqual([]);
  });

  it("adopts the service's item on a conflict and says so", async () => {
    const { core, service, item } = start();
    const elsewhere = { ...item, version: 4, change_seq: "9", title: "Write the report (v2)" };
    service.account().planItems.set(item.id.toLowerCase(), elsewhere);
    await core.plans.patch(item, { title: "Mine" });
    expect(shown(item.id)).toMatchObject({ version: 4, title: "Write the report (v2)" });
    expect(toasts()).toEqual([{ tone: "info", text: "This plan changed elsewhere. Here's the latest.", actions: [] }]);
  });

  it.each([
    [404, "That's not there any more."],
    [400, "Something went wrong. Try again."],
  ])("puts the last known item back after a %s", async (status, text) => {
    const { core, service, item } = start();
    service.answer("updatePlanItem", { status, json: { error: status === 404 ? "not_found" : "bad_request", message: "no" } });
    await core.plans.patch(item, { title: "Mine" });
    expect(shown(item.id)).toEqual(item);
    expect(toasts()).toEqual([{ tone: "danger", text, actions: [] }]);
  });

  it("keeps an offline change, with what was changed meanwhile, in the edit outbox", async () => {
    const { core, service, item } = start();
    service.answer("updatePlanItem", { drop: true });
    const first = core.plans.patch(item, { end_at: at("15:15") });
    await core.plans.patch(item, { title: "Later" });
    await first;
    expect(toasts()).toEqual([{ tone: "info", text: "Kept here until you’re back online. Keep QUV open until then.", actions: [] }]);
    expect(shown(item.id)).toMatchObject({ end_at: at("15:15"), title: "Later" });
    await core.edits.flush();
    expect(service.requestsOf("updatePlanItem").at(-1)).toMatchObject({ status: 200, body: { base_version: 1, changes: { end_at: at("15:15"), title: "Later" } } });
  });

  it.each([
    ["a title of spaces", "   ", undefined],
    ["the same title", " Write the report ", undefined],
    ["a long title", `  ${"x".repeat(205)}`, "x".repeat(200)],
  ])("renaming to %s", async (_case, title, sent) => {
    const { core, item } = start();
    await core.plans.rename(item, title);
    expect(bodies()).toEqual(sent === undefined ? [] : [{ base_version: 1, changes: { title: sent } }]);
  });

  it.each([
    ["to a minute rounded", at("16:00").replace(":00.000", ":20.000"), at("16:00")],
    // The same floor as the stepper and the end handle: a drag never makes a plan shorter than a step.
    ["under fifteen minutes after the start", at("14:02"), at("14:15")],
    ["past twelve hours", "2026-03-03T03:00:00.000Z", "2026-03-03T02:00:00.000Z"],
  ])("the end is kept %s", async (_case, end, sent) => {
    const { core, item } = start();
    await core.plans.endAt(item, Date.parse(end));
    expect(bodies()).toEqual([{ base_version: 1, changes: { end_at: sent } }]);
  });

  it("moving keeps the length", async () => {
    const { core, item } = start();
    await core.plans.moveTo(item, Date.parse(at("09:30")) + 29_000);
    expect(bodies()).toEqual([{ base_version: 1, changes: { start_at: at("09:30"), end_at: at("10:30") } }]);
  });
});

describe("length actions", () => {
  it.each([
    ["a 20-minute plan one step shorter", "14:20", -1, "14:15", "15 min"],
    ["an hour one step longer", "15:00", 1, "15:15", "1 h 15 m"],
    ["715 minutes one step longer", "01:55", 1, "02:00", "12 h"],
  ])("%s", async (_case, end, steps, expected, length) => {
    const endAt = end < "14:00" ? `2026-03-03T${end}:00.000Z` : at(end);
    const expectedAt = expected < "14:00" ? `2026-03-03T${expected}:00.000Z` : at(expected);
    const { core, item } = start({ end_at: endAt });
    const resized = core.plans.resize(item, steps);
    // The day shows the new end at once, before anything was sent.
    expect(shown(item.id).end_at).toBe(expectedAt);
    expect(lastToast().text).toMatch(new RegExp(`^Write the report now ends at \\d+:\\d\\d [AP]M · ${length}\\.$`));
    expect(await resized).toBe(true);
  });

  it.each([
    ["15 minutes shorter", "14:15", -1],
    ["12 hours longer", "2026-03-03T02:00", 1],
  ])("a plan at the limit does not get %s", async (_case, end, steps) => {
    const { core, item } = start({ end_at: end.includes("T") ? `${end}:00.000Z` : at(end) });
    expect(await core.plans.resize(item, steps)).toBe(false);
    expect(toasts()).toEqual([]);
  });

  it("undo puts back only the changed fields, on the item as it is then", async () => {
    const { core, item } = start();
    void core.plans.resize(item, 2);
    const undo = lastToast();
    await core.plans.rename(shown(item.id), "Renamed meanwhile");
    undo.actions[0]!.onSelect();
    await new Promise((resolve) => setTimeout(resolve, 0));
    await core.plans.patch(shown(item.id), {});
    expect(shown(item.id)).toMatchObject({ end_at: at("15:00"), title: "Renamed meanwhile" });
  });

  it.each([
    [5, "5 min"],
    [59, "59 min"],
    [60, "1 h"],
    [135, "2 h 15 m"],
  ])("%s minutes read %s", (minutes, text) => {
    expect(lengthText(minutes)).toBe(text);
  });
});

describe("removing a plan", () => {
  const removal = () => {
    const started = start();
    const done = started.core.plans.remove(started.item);
    const toast = lastToast();
    return { ...started, done, toast };
  };

  it("undo before the toast leaves sends nothing and shows the plan again", async () => {
    const { core, service, item, done, toast } = removal();
    expect(shown(item.id).deleted_at).not.toBeNull();
    expect(toasts()).toEqual([{ tone: "info", text: "Deleted Write the report", actions: ["Undo"] }]);
    toast.actions[0]!.onSelect();
    core.toasts.dismiss(toast.id);
    await done;
    expect(service.requestsOf("deletePlanItem")).toEqual([]);
    expect(shown(item.id)).toEqual(item);
  });

  it("is sent once the toast leaves, and a copy arriving meanwhile stays deleted", async () => {
    const { core, service, item, done, toast } = removal();
    core.timeline.merge({ plan_items: [{ ...item, title: "Renamed elsewhere", version: 2, change_seq: "8" }] });
    expect(shown(item.id).deleted_at).not.toBeNull();
    core.toasts.dismiss(toast.id);
    await done;
    expect(service.requestsOf("deletePlanItem")).toHaveLength(1);
    expect(shown(item.id)).toMatchObject({ deleted_at: expect.any(String), version: 2 });
  });

  it.each([
    ["a 404 is taken as done", 404, []],
    ["a refusal brings the plan back", 403, [{ tone: "danger", text: "Something went wrong. Try again.", actions: [] }]],
  ])("%s", async (_case, status, expected) => {
    const { core, service, item, done, toast } = removal();
    service.answer("deletePlanItem", { status, json: { error: "nope", message: "no" } });
    core.toasts.dismiss(toast.id);
    await done;
    expect(toasts()).toEqual(expected);
    expect(shown(item.id).deleted_at === null).toBe(status !== 404);
  });
});
