import { afterEach, describe, expect, it, vi } from "vitest";
import { sharedGroupsSchema, type SharedGroup } from "../../client/schemas/shared-groups.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { uuid, v7 } from "../../testing/fixtures/records.ts";
import { goalLine, goalTimes, sharedGroupActions, statusWords } from "./shared-groups.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  vi.useRealTimers();
  stack?.dispose();
  stack = null;
});

const member = (n: number, fields: Record<string, unknown> = {}) => ({ id: uuid(n), name: `Member ${n}`, role: "member", state: "joined", me: false, person_id: null, shares_moments: false, ...fields });
const group = (fields: Record<string, unknown> = {}): SharedGroup =>
  sharedGroupsSchema.parse({
    shared_groups: [
      { id: v7(40), name: "Climbing", icon: null, about: null, my_state: "joined", my_role: "admin", sharing: false, asked_by: null, group_id: null, members: [member(1, { me: true, role: "admin" }), member(2, { name: "Tomas Berg" })], goal: null, week_ms: 0, ...fields },
    ],
  }).shared_groups[0]!;

const lastToast = () => stack!.core.toasts.getState().toasts.at(-1)!;

describe("shared group words", () => {
  it.each([
    ["40", 31],
    ["0", 1],
    ["-3", 1],
    ["twice", 1],
    ["", 1],
    [" 7 ", 7],
  ])("reads “how often” %j as %s", (text, times) => {
    expect(goalTimes(text)).toBe(times);
  });

  it("writes goals and statuses", () => {
    expect(goalLine({ words: "Climb", times: 1, per: "week" })).toBe("Climb · 1 time a week");
    expect(goalLine({ words: "Climb", times: 3, per: "month" })).toBe("Climb · 3 times a month");
    expect(statusWords({ word: "In a meeting", until: "2026-03-02T09:30:00Z" }, "UTC")).toBe("In a meeting until 9:30 AM");
    expect(statusWords({ word: "Away", until: null }, "UTC")).toBe("Away");
    expect(statusWords(null, "UTC")).toBeNull();
  });

  it("reads the list leniently and under either name", () => {
    const parsed = sharedGroupsSchema.parse({ groups: [{ ...group(), members: [member(1), { id: "x" }] }, { id: "broken" }] });
    expect(parsed.shared_groups.map((entry) => [entry.name, entry.members.length])).toEqual([["Climbing", 1]]);
  });
});

describe("shared group actions", () => {
  const withCachedGroup = () => {
    stack = createCoreStack();
    stack.core.queryClient.setQueryData(queryKeys.sharedGroups(), [group()]);
    return sharedGroupActions(stack.core);
  };
  const cached = () => stack!.core.queryClient.getQueryData<SharedGroup[]>(queryKeys.sharedGroups());

  it("leaves at once, sends nothing when undone within the undo time, and the group returns", () => {
    vi.useFakeTimers();
    const actions = withCachedGroup();
    actions.leave(group());
    expect(cached()).toEqual([]);
    expect(lastToast().text).toBe("You left Climbing.");
    lastToast().actions[0]!.onSelect();
    vi.advanceTimersByTime(10_000);
    expect(stack!.service.requestsOf("leaveSharedGroup")).toHaveLength(0);
    expect(cached()!.map((entry) => entry.id)).toEqual([v7(40)]);
  });

  it("takes a member out after the undo time, and puts them back when the removal fails", async () => {
    vi.useFakeTimers();
    const actions = withCachedGroup();
    stack!.service.answer("removeSharedMember", { status: 500, json: { error: "internal", message: "No." } });
    actions.remove(group(), uuid(2), "Tomas Berg");
    expect(lastToast().text).toBe("Tomas is out of the group.");
    expect(cached()![0]!.members.map((entry) => entry.id)).toEqual([uuid(1)]);
    await vi.advanceTimersByTimeAsync(5_000);
    vi.useRealTimers();
    await vi.waitFor(() => expect(lastToast().text).toBe("Nothing is lost. Check the connection, then try again."));
    expect(stack!.service.requestsOf("removeSharedMember")).toHaveLength(1);
    expect(cached()![0]!.members.map((entry) => entry.id)).toEqual([uuid(1), uuid(2)]);
  });

  it("puts the answered group in the cache and undoes a goal to the one before", async () => {
    const actions = withCachedGroup();
    const withGoal = group({ goal: { words: "Climb", times: 2, per: "week", so_far: 0, set_by: "You" } });
    stack!.service.answer("patchSharedGroup", { json: { group: withGoal } }, { json: { group: group() } });
    expect(await actions.setGoal(group(), { words: "Climb", times: 2, per: "week" })).toBe(true);
    expect(cached()![0]!.goal?.words).toBe("Climb");
    expect(lastToast().text).toBe("Goal set. Everyone in it sees it.");
    lastToast().actions[0]!.onSelect();
    await vi.waitFor(() => expect(stack!.service.requestsOf("patchSharedGroup").map((request) => request.body)).toEqual([{ goal: { words: "Climb", times: 2, per: "week" } }, { goal: null }]));
  });

  it.each([
    ["asking one person", (a: ReturnType<typeof sharedGroupActions>) => a.ask(group(), [uuid(9)]), "askToSharedGroup", "Asked 1 person. They choose."],
    ["letting a member in", (a: ReturnType<typeof sharedGroupActions>) => a.answer(group(), uuid(2), "Tomas Berg", "let_in"), "answerSharedAsk", "Tomas is in."],
    ["showing the status to nobody", (a: ReturnType<typeof sharedGroupActions>) => a.setAudience([]), "setStatusAudience", "Nobody sees your status."],
    ["showing the status to three", (a: ReturnType<typeof sharedGroupActions>) => a.setAudience([1, 2, 3].map((n) => ({ kind: "link" as const, id: uuid(n) }))), "setStatusAudience", "Saved. 3 see your status."],
  ] as const)("tells the result of %s, or the danger text when it fails", async (_, act, method, text) => {
    const actions = withCachedGroup();
    stack!.service.answer(method, { status: 503, json: { error: "unavailable", message: "Down." } });
    expect(await act(actions)).toBe(false);
    expect(lastToast()).toMatchObject({ tone: "danger", text: "Nothing is lost. Check the connection, then try again." });
    stack!.service.on(method, () => (method === "setStatusAudience" ? { json: { status: null, audience: [] } } : { json: { group: group() } }));
    expect(await act(actions)).toBe(true);
    expect(lastToast()).toMatchObject({ tone: "success", text });
  });
});
