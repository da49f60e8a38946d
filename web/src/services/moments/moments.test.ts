import { afterEach, describe, expect, it, vi } from "vitest";
import type { Switches } from "../../client/schemas/account.ts";
import type { Block, Moment } from "../../client/schemas/timeline.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { at, block, moment, switches, v7 } from "../../testing/fixtures/records.ts";
import { countAmountText, layoutMargin, marginMarks, momentLabel } from "./marks.ts";
import { momentActions } from "./moment-actions.ts";
import { momentFooter, momentLines, momentPlace } from "./sheet-text.ts";

const aMoment = (overrides: Record<string, unknown> = {}) => moment(overrides) as Moment;
const counting = (on: Partial<Switches["count"]>) => {
  const base = switches() as Switches;
  return { ...base, count: { ...base.count, caffeine: false, smoke: false, chew: false, alcohol: false, water: false, ...on } } as Switches;
};

describe("the margin layout", () => {
  const spacing = (placed: number[]) => placed.slice(1).map((centre, index) => centre - placed[index]!);
  it.each([
    ["three wanted at one spot are a mark and a gap apart", [100, 100, 100], [100, 126, 152]],
    ["a mark wanted above the top comes down to half a mark", [3], [12]],
    ["marks crowding the end are pushed up from it", [290, 295, 300], [236, 262, 288]],
    ["marks far apart stay where they are wanted", [40, 200], [40, 200]],
  ])("%s", (_case, wanted, placed) => {
    expect(layoutMargin(wanted, 24, 2, 300)).toEqual(placed);
  });

  it("two moments one minute apart on a day's lane end up at least 26 px apart", () => {
    // A 12-hour range over 720 px: a pixel a minute.
    const placed = layoutMargin([360, 361], 24, 2, 720);
    expect(spacing(placed)[0]).toBeGreaterThanOrEqual(26);
  });
});

describe("margin marks", () => {
  it("shows words and switched-on counts with an amount, labelled and ordered by time", () => {
    const moments = [
      aMoment({ id: v7(5), kind: "promise", at: at("10:00"), done_at: null, status: "confirmed" }),
      aMoment({ id: v7(4), kind: "idea", at: at("09:00"), status: "suggested" }),
      aMoment({ id: v7(3), kind: "count", item: "caffeine", amount: 2, at: at("08:00") }),
      aMoment({ id: v7(2), kind: "count", item: "smoke", amount: 1, at: at("08:30") }),
      aMoment({ id: v7(1), kind: "count", item: "caffeine", amount: 0, amount_max: null, at: at("08:10") }),
      aMoment({ id: v7(6), kind: "note", at: at("11:00"), deleted_at: at("11:05") }),
      aMoment({ id: v7(7), kind: "mood", at: at("11:00") }),
    ];
    const marks = marginMarks(moments, counting({ caffeine: true }), "UTC");
    expect(marks.map((mark) => [mark.glyph, mark.label])).toEqual([
      ["chai", "Chai or coffee, 8:00 AM"],
      ["words", "An idea, 9:00 AM, in pencil"],
      ["words", "A promise, 10:00 AM, still open"],
    ]);
  });

  it("shows no count before the switches are known", () => {
    expect(marginMarks([aMoment({ kind: "count", item: "water", amount: 1 })], undefined, "UTC")).toEqual([]);
  });

  it.each([
    [{ kind: "count", item: "alcohol" }, "A drink"],
    [{ kind: "decision", item: null }, "A decision"],
    [{ kind: "learning", item: null }, "Something you learned"],
    [{ kind: "whatever", item: null }, "A note"],
  ])("%o reads %s", (fields, label) => {
    expect(momentLabel(fields)).toBe(label);
  });

  it.each([
    [0, null, "cup", "None today"],
    [1, null, "cup", "1 cup"],
    [2, null, "peg_30ml", "2 small pegs"],
    [1, 2, "wine_glass", "1 to 2 glasses of wine"],
    [1, 1, "pouch", "1 pouch"],
    [0, 1, "glass", "0 to 1 glass"],
    [3, null, "thimble", "3 thimble"],
  ])("a count of %s (up to %s) %s reads %s", (amount, upper, unit, text) => {
    expect(countAmountText(amount, upper, unit)).toBe(text);
  });
});

describe("the moment sheet's words", () => {
  const standup = block({ id: v7(10), title: "Standup", start_at: at("09:00"), end_at: at("09:30") }) as Block;
  const untracked = block({ id: v7(11), type: "untracked", title: null, start_at: at("09:30"), end_at: at("09:32") }) as Block;
  it.each([
    ["inside a block", "09:10", "note", "9:10 AM, in Standup"],
    ["4 minutes after a block ended", "09:34", "note", "9:34 AM, right after Standup"],
    ["6 minutes after a block ended", "09:36", "note", "9:36 AM"],
    ["a count, inside a block", "09:10", "count", "9:10 AM"],
  ])("a moment %s", (_case, clock, kind, place) => {
    expect(momentPlace(aMoment({ at: at(clock), kind }), [standup, untracked], "UTC")).toBe(place);
  });

  it.each([
    ["a pencil open promise", { kind: "promise", status: "suggested", done_at: null }, "Looks right", true],
    ["an open promise", { kind: "promise", status: "confirmed", done_at: null }, "I’ve done it", false],
    ["a kept promise", { kind: "promise", status: "confirmed", done_at: at("12:00") }, "Done", false],
    ["a pencil note", { kind: "note", status: "suggested" }, "Looks right", false],
  ])("%s offers %s", (_case, fields, primary, alsoDone) => {
    expect(momentFooter(aMoment(fields))).toEqual({ primary, alsoDone });
  });

  it("an open promise names its plan and the page it waits on", () => {
    const promise = aMoment({ kind: "promise", status: "suggested", done_at: null, plan_item_id: v7(20) });
    expect(momentLines(promise, { plan: null, page: "Ravi", zone: "UTC", now: Date.parse(at("12:00")) })).toEqual([
      "QUV heard a promise in what you said. It stays in pencil until you say it looks right.",
      "It has a plan in pencil.",
      "It’s under What’s open on Ravi until you say it’s done.",
    ]);
  });
});

describe("moment actions", () => {
  let stack: CoreStack | null = null;
  afterEach(() => {
    stack?.dispose();
    stack = null;
  });

  function start(fields: Record<string, unknown> = {}) {
    stack = createCoreStack();
    const item = aMoment({ status: "suggested", ...fields });
    stack.service.account().moments.set(item.id.toLowerCase(), item);
    stack.core.timeline.merge({ moments: [item] });
    return { ...stack, item, actions: momentActions(stack.core) };
  }
  const shown = (id: string) => stack!.core.timeline.getState().rows.moments.get(id.toLowerCase())!;
  const lastToast = () => stack!.core.toasts.getState().toasts.at(-1)!;

  it("removing and undoing before the toast leaves sends nothing", async () => {
    const { core, service, item, actions } = start();
    const done = actions.remove(item);
    expect(shown(item.id).deleted_at).not.toBeNull();
    const toast = lastToast();
    expect(toast.text).toBe("A note deleted.");
    toast.actions[0]!.onSelect();
    core.toasts.dismiss(toast.id);
    await done;
    expect(service.requestsOf("deleteMoment")).toEqual([]);
    expect(shown(item.id).deleted_at).toBeNull();
  });

  it("a removal is sent once its toast leaves unused", async () => {
    const { core, service, item, actions } = start();
    const done = actions.remove(item);
    core.toasts.dismiss(lastToast().id);
    await done;
    expect(service.requestsOf("deleteMoment")).toHaveLength(1);
    expect(shown(item.id).deleted_at).not.toBeNull();
  });

  it("confirming shows ink at once, and its undo puts the pencil back", async () => {
    const { service, item, actions } = start();
    const confirming = actions.confirm(item);
    expect(shown(item.id).status).toBe("confirmed");
    await confirming;
    expect(lastToast().text).toBe("A note: in ink now.");
    lastToast().actions[0]!.onSelect();
    await vi.waitFor(() => expect(lastToast().text).toBe("Undone."));
    expect(service.requestsOf("updateMoment").map((request) => (request.body as { changes: unknown }).changes)).toEqual([
      { status: "confirmed" },
      { status: "suggested" },
    ]);
    expect(shown(item.id).status).toBe("suggested");
  });

  it("a refused change puts the moment back and says nothing changed", async () => {
    const { service, item, actions } = start();
    service.answer("updateMoment", { status: 400, json: { error: "bad_request", message: "no" } });
    await actions.confirm(item);
    expect(shown(item.id)).toEqual(item);
    expect(lastToast()).toMatchObject({ tone: "danger", text: "That didn’t save. Nothing changed." });
  });
});
