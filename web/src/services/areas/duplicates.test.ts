// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { v7 } from "../../testing/fixtures/records.ts";
import { answerPair, duplicatesLine, hiddenPairs, type DuplicatePair } from "./duplicates.ts";

const KEEP = v7(601);
const MERGE = v7(602);
const pair: DuplicatePair = { key: `${KEEP},${MERGE}`, reason: "initials", keep: { id: KEEP, name: "Alpha", time_ms: 1 }, merge: { id: MERGE, name: "alpha app", time_ms: 1 } };

let stack: CoreStack;
afterEach(() => stack?.dispose());

function setUp() {
  const clock = steppedTimers();
  stack = createCoreStack({ platform: { timers: clock.timers } });
  return clock;
}
const toasts = () => stack.core.toasts.getState().toasts;
const hidden = () => hiddenPairs(stack.core).getState().keys.has(pair.key);
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

describe("names that may be the same project", () => {
  it("Undo within the notice brings the pair back and sends nothing", async () => {
    setUp();
    const answered = answerPair(stack.core, pair, true);
    expect(hidden()).toBe(true);
    expect(toasts()[0]!.text).toBe("Merged alpha app into Alpha.");
    toasts()[0]!.actions[0]!.onSelect();
    stack.core.toasts.dismiss(toasts()[0]!.id);
    await answered;
    expect(hidden()).toBe(false);
    expect(stack.service.requestsOf("mergeProject")).toHaveLength(0);
  });

  it("a notice that goes by itself sends the choice; a refusal brings the pair back", async () => {
    const clock = setUp();
    stack.service.answer("dismissProjectDuplicate", { status: 500, json: { error: "oops", message: "Oops." } });
    const answered = answerPair(stack.core, pair, false);
    expect(toasts()[0]!.text).toBe("Kept Alpha and alpha app apart.");
    clock.fire();
    await answered;
    await settle();
    expect(stack.service.requestsOf("dismissProjectDuplicate").map((request) => request.body)).toEqual([{ key: pair.key }]);
    expect(hidden()).toBe(false);
    expect(toasts().at(-1)!.text).toBe("Couldn't merge them. Try again.");
  });

  it.each([
    [[], null],
    [[pair], "Two names may be the same project"],
    [[pair, { ...pair, key: "x", merge: { ...pair.merge, id: v7(603) } }], "3 names may be the same project"],
  ])("the review line for %#", (pairs, line) => expect(duplicatesLine(pairs as DuplicatePair[])).toBe(line));
});
