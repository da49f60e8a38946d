// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { installInsights, type InsightsFake } from "../../testing/fake-service/insights.ts";
import { block, planItem, v7 } from "../../testing/fixtures/records.ts";
import { STRETCHES_KEY, insightActions, type AreaNotice } from "./actions.ts";
import { readInsight, type Insight } from "./review.ts";
import type { Names } from "./texts.ts";

const NOW = Date.parse("2026-03-04T04:30:00.000Z");
const names: Names = { area: (id) => (id?.toLowerCase() === v7(90) ? "Health" : undefined), project: () => undefined, person: () => undefined, group: () => undefined };

let stack: CoreStack;
let fake: InsightsFake;
afterEach(() => stack?.dispose());

function setUp(findings: Record<string, unknown>[] = []) {
  stack = createCoreStack({ now: () => NOW, platform: { clock: { now: () => NOW } } });
  fake = installInsights(stack.service, "2026-03-02");
  fake.review.insights = findings.map((entry) => ({ status: "open", facts: {}, sure: { hits: 1, of: 2, unit: "weeks" }, evidence: [], ...entry }) as never);
  return insightActions(stack.core);
}
const insight = (id: string, extra: Record<string, unknown> = {}) =>
  readInsight({ id, kind: "meeting_share", status: "open", facts: null, sure: { hits: 1, of: 2, unit: "weeks" }, evidence: [], ...extra }) as Insight;
const toasts = () => stack.core.toasts.getState().toasts.map((toast) => [toast.tone, toast.text, toast.actions.map((action) => action.label)]);
const undoLast = () => stack.core.toasts.getState().toasts.at(-1)!.actions[0]!.onSelect();

describe("insight actions", () => {
  it("two quick presses of Not now send one answer, and both callers learn whether it was theirs", async () => {
    const actions = setUp([{ id: v7(1), kind: "meeting_share" }]);
    const finding = insight(v7(1));
    const [first, second] = await Promise.all([actions.notNow(finding), actions.notNow(finding)]);
    expect([first, second]).toEqual([true, false]);
    expect(stack.service.requestsOf("answerInsight")).toHaveLength(1);
    expect(toasts()).toEqual([["info", "Hidden. QUV won't suggest this again for 4 weeks.", ["Undo"]]]);
    expect(stack.core.toasts.getState().toasts[0]!.durationMs).toBe(5_000);
    expect(actions.busy(v7(1))).toBe(false);
  });

  it("an answer given on another device is told, and the review is read again", async () => {
    const actions = setUp([{ id: v7(1), kind: "meeting_share", status: "dismissed" }]);
    stack.core.queryClient.setQueryData(["insights", "review", "2026-03-02", "UTC"], "old");
    const done = await actions.notNow(insight(v7(1)));
    expect(done).toBe(false);
    expect(toasts()).toEqual([["danger", "This was answered on another device.", []]]);
    expect(stack.core.toasts.getState().toasts[0]!.durationMs).toBe(6_000);
    expect(stack.core.queryClient.getQueryState(["insights", "review", "2026-03-02", "UTC"])!.isInvalidated).toBe(true);
  });

  it("trying a finding puts its plan on the day; undo takes the plan away again", async () => {
    const actions = setUp([{ id: v7(1), kind: "late_evenings" }]);
    const made = planItem({ id: v7(201), title: "Wrap up", start_at: "2026-03-05T12:30:00.000Z", end_at: "2026-03-05T12:45:00.000Z" });
    fake.planItems = [made];
    fake.review.insights[0]!.try = { title: "Wrap up", type: "reminder", start_at: made.start_at, end_at: made.end_at };
    const finding = insight(v7(1), { kind: "late_evenings", try: fake.review.insights[0]!.try });
    expect(await actions.tryIt(finding, names)).toBe(true);
    const sent = stack.service.requestsOf("answerInsight")[0]!.body as Record<string, string>;
    expect(sent.answer).toBe("try");
    expect(sent.save_id).not.toBe(sent.item_id);
    expect(stack.core.timeline.getState().rows.plans.get(v7(201))?.deleted_at).toBeNull();
    // Thursday 5 March is tomorrow from Wednesday 4 March, whatever the runtime's zone (both sit mid-day in UTC).
    expect(toasts()[0]![1]).toMatch(/^Set: “Wrap up”, tomorrow at /);
    undoLast();
    await vi.waitFor(() => expect(toasts().at(-1)).toEqual(["info", "Undone.", []]));
    expect(stack.core.timeline.getState().rows.plans.get(v7(201))?.deleted_at).not.toBeNull();
  });

  it("undoing a made area that something else uses says it is archived", async () => {
    const actions = setUp();
    stack.service.answer("answerInsight", { json: { insight: null, plan_items: [], life_area: { name: "Garden" }, blocks: [block({ id: v7(31) }), block({ id: v7(32) })] } });
    stack.service.answer("undoInsightAnswer", { json: { insight: null, made_area: { area_id: v7(91), archived: true } } });
    const proposal = insight(v7(2), { kind: "new_area", facts: { theme: { by: "keyword", key: "garden", label: "garden" }, ms: 1, area_id: null } });
    expect(await actions.createArea(proposal, names)).toBe(true);
    expect(toasts()[0]![1]).toBe("Made Garden. Its 2 stretches moved in.");
    undoLast();
    await vi.waitFor(() => expect(toasts().at(-1)![1]).toBe("Undone. Garden is archived rather than deleted: something else uses it now."));
  });

  it.each([
    ["one block, no rule", [block({ id: v7(31), title: "Gym" })], [], "Gym is in Health now."],
    ["one block, a rule made", [block({ id: v7(31), title: null })], [{}], "Area is in Health now. QUV will do the same from now on."],
    ["three blocks", [block({ id: v7(31) }), block({ id: v7(32) }), block({ id: v7(33) })], [{}], "Confirmed 3 stretches. QUV will remember."],
  ])("confirming areas: %s", async (_name, blocks, rules, text) => {
    const actions = setUp();
    stack.service.answer("answerAreas", { json: { id: v7(70), blocks, rules, skipped: [] } });
    const notices: AreaNotice[] = [];
    const choices = (blocks as Block[]).map((entry) => ({ block: entry, areaId: v7(90) }));
    expect(await actions.setAreas(choices, names, (notice) => notices.push(notice))).toBe(true);
    expect(notices.map((notice) => [notice.text, Boolean(notice.undo)])).toEqual([[text, true]]);
    expect(toasts()).toEqual([]);
  });

  it("a confirmed block replaces its copy in the cached stretch lists", async () => {
    const actions = setUp();
    const before = block({ id: v7(31), title: "Old" }) as Block;
    const after = { ...before, title: "New", version: 2 };
    stack.core.queryClient.setQueryData([...STRETCHES_KEY, "a", "b"], [before]);
    stack.service.answer("answerAreas", { json: { id: v7(70), blocks: [after], rules: [], skipped: [] } });
    await actions.setAreas([{ block: before, areaId: v7(90) }], names);
    expect((stack.core.queryClient.getQueryData([...STRETCHES_KEY, "a", "b"]) as Block[])[0]!.title).toBe("New");
  });

  it("a new area's name is cut to 24 characters before it is sent", async () => {
    const actions = setUp();
    stack.service.answer("answerNewArea", { json: { id: v7(70), blocks: [], rules: [], skipped: [], life_area: null } });
    await actions.makeArea(block({ id: v7(31) }) as Block, "  a   very long name for an area indeed ");
    expect((stack.service.requestsOf("answerNewArea")[0]!.body as { name: string }).name).toBe("A very long name for an");
  });
});
