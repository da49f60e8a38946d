// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { AppCoreProvider } from "../../core/context.tsx";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { until as waitFor } from "../../testing/until.ts";
import { moment as momentRecord, v7 } from "../../testing/fixtures/records.ts";
import { foundMoment } from "../../testing/fixtures/search.ts";
import { searchActions, useSearchResults } from "./hooks.ts";
import { emptySearch, setQuery, type SearchState } from "./state.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  cleanup();
  stack?.dispose();
  stack = null;
});

const found = (n: number) => ({ id: v7(n), source: "log", kind: "said", at: "2026-03-02T09:00:00.000Z", day: "2026-03-02", text: `words ${n}` });
const page = (numbers: number[], next: string | null) => ({ json: { results: numbers.map(found), total: 5, next_cursor: next, terms: ["words"] } });

function mount(timers: ReturnType<typeof steppedTimers>["timers"], initial: SearchState) {
  stack = createCoreStack({ platform: { timers } });
  const wrapper = ({ children }: { children?: ReactNode }) => <AppCoreProvider core={stack!.core}>{children}</AppCoreProvider>;
  return renderHook(({ state }: { state: SearchState }) => useSearchResults(state, true), { wrapper, initialProps: { state: initial } });
}

describe("search results", () => {
  it("waits for typing to settle, keeps the last answer while the next loads, and joins pages on more", async () => {
    const clock = steppedTimers();
    const view = mount(clock.timers, emptySearch);
    stack!.service.answer("search", page([1, 2], "2"), page([1], null), page([3, 4], "4"), page([5], null));

    view.rerender({ state: setQuery(emptySearch, "wor") });
    view.rerender({ state: setQuery(emptySearch, "words") });
    expect(stack!.service.requestsOf("search")).toHaveLength(0);
    clock.fire();
    await waitFor(() => expect(view.result.current.data?.results).toHaveLength(2));
    expect(stack!.service.requestsOf("search").map((request) => request.rawQuery)).toEqual([{ q: "words", limit: "20" }]);
    expect(view.result.current.hasMore).toBe(true);

    view.rerender({ state: setQuery(emptySearch, "words!") });
    clock.fire();
    expect(view.result.current.data?.results).toHaveLength(2);
    await waitFor(() => expect(view.result.current.data?.results.map((result) => result.text)).toEqual(["words 1"]));

    view.rerender({ state: setQuery(emptySearch, "rent") });
    clock.fire();
    await waitFor(() => expect(view.result.current.data?.results).toHaveLength(2));
    act(() => view.result.current.more());
    await waitFor(() => expect(view.result.current.data?.results.map((result) => result.text)).toEqual(["words 3", "words 4", "words 5"]));
    expect(view.result.current.hasMore).toBe(false);
    expect(stack!.service.requestsOf("search").at(-1)!.rawQuery).toMatchObject({ q: "rent", cursor: "4" });
  });

  it("tells a network failure from a service failure, without retrying, and retries on request", async () => {
    const clock = steppedTimers();
    const view = mount(clock.timers, setQuery(emptySearch, "rent"));
    stack!.service.answer("search", { drop: true }, { status: 500, json: { error: "internal", message: "Broken." } }, page([1], null));
    clock.fire();
    await waitFor(() => expect(view.result.current.status).toBe("offline"));
    expect(stack!.service.requestsOf("search")).toHaveLength(1);
    act(() => view.result.current.retry());
    await waitFor(() => expect(view.result.current.status).toBe("error"));
    expect(stack!.service.requestsOf("search")).toHaveLength(2);
    act(() => view.result.current.retry());
    await waitFor(() => expect(view.result.current.status).toBe("ready"));
  });

  it("asks nothing for an empty state", () => {
    const clock = steppedTimers();
    const view = mount(clock.timers, setQuery(emptySearch, "   "));
    clock.fire();
    expect(view.result.current).toMatchObject({ data: null, status: "ready", fetching: false });
    expect(stack!.service.requestsOf("search")).toHaveLength(0);
  });
});

describe("actions on a found moment", () => {
  const kept = foundMoment;

  it("inks a moment and undoes it from the version the service answered", async () => {
    stack = createCoreStack();
    const actions = searchActions(stack.core);
    const moment = momentRecord({ kind: "idea", version: 2 });
    stack.service.answer("updateMoment", { json: { moment } }, { json: { moment: { ...moment, version: 3, status: "suggested" } } });
    const inked = await actions.ink(kept());
    expect(inked.text).toBe("Kept as a idea.");
    const undone = await inked.undo!();
    expect(undone.ok).toBe(true);
    expect(stack.service.requestsOf("updateMoment").map((request) => (request.body as { base_version: number; changes: unknown }))).toMatchObject([
      { base_version: 1, changes: { status: "confirmed" } },
      { base_version: 2, changes: { status: "suggested" } },
    ]);
  });

  it.each([
    ["a moment from a log", kept(), 204, "Moment deleted. Your log keeps its words."],
    ["a moment of its own", kept({ log_id: null }), 204, "Moment deleted."],
    ["a moment changed elsewhere", kept(), 409, "It changed on another device. Search again to see it as it is."],
    ["a moment already gone", kept(), 404, "It changed on another device. Search again to see it as it is."],
    ["a failure of the service", kept(), 500, "That didn’t go through. Try again."],
  ])("removes %s", async (_, result, status, text) => {
    stack = createCoreStack();
    stack.service.answer("deleteMoment", status === 204 ? { status } : { status, json: { error: "x", message: "No." } });
    const removed = await searchActions(stack.core).remove(result);
    expect([removed.text, removed.undo !== undefined]).toEqual([text, status === 204]);
  });

  it.each([
    ["a said log", kept({ source: "log" })],
    ["a moment without a version", kept({ version: null })],
  ])("refuses at once to act on %s", async (_, result) => {
    stack = createCoreStack();
    expect((await searchActions(stack.core).ink(result)).text).toBe("That didn’t go through. Try again.");
    expect(stack.service.requestsOf("updateMoment")).toHaveLength(0);
  });

  it("turns the journal on, marks search stale, and says so when it fails", async () => {
    stack = createCoreStack();
    stack.core.queryClient.setQueryData(["search", "browse"], { kept: [] });
    const on = await searchActions(stack.core).journalOn();
    expect(on.text).toBe("Use my journal is on.");
    expect(stack.core.queryClient.getQueryState(["search", "browse"])?.isInvalidated).toBe(true);
    expect(stack.service.requestsOf("updateSwitches").map((request) => request.body)).toEqual([{ journal: true }]);
    await on.undo!();
    expect(stack.service.requestsOf("updateSwitches").at(-1)!.body).toEqual({ journal: false });
    stack.service.answer("updateSwitches", { status: 500, json: { error: "x", message: "No." } });
    expect((await searchActions(stack.core).journalOn()).text).toBe("Use my journal didn’t turn on. Try again.");
  });
});
