// Removals that wait for their undo toast: a plan, a moment, a shared group and a group of people share one road through the core's
// deferred sends, so what happens when the window closes, the user undoes or the account signs out is the same for all.
import { QueryObserver } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SharedGroup } from "../client/schemas/shared-groups.ts";
import { sharedGroupsSchema } from "../client/schemas/shared-groups.ts";
import type { ApiMethodName } from "../client/api/table.ts";
import type { Moment, PlanItem } from "../client/schemas/timeline.ts";
import type { PageLifecycle } from "../core/deferred.ts";
import { queryKeys, type QueryKey } from "../lib/query-keys.ts";
import { createCoreStack, type CoreStack } from "../testing/core-stack.ts";
import { group as groupRecord, moment, planItem, uuid, v7 } from "../testing/fixtures/records.ts";
import type { Group } from "../client/schemas/catalogue.ts";
import { momentActions } from "./moments/moment-actions.ts";
import { createPlansService } from "./plans/plans-service.ts";
import { connectionActions } from "./people/connections.ts";
import { sharedGroupActions } from "./shared-groups/shared-groups.ts";

type Listener = (event: { persisted?: boolean }) => void;

function fakePage() {
  const listeners = new Set<Listener>();
  const page: PageLifecycle = {
    addEventListener: (_type, listener) => void listeners.add(listener),
    removeEventListener: (_type, listener) => void listeners.delete(listener),
  };
  return { page, close: () => listeners.forEach((listener) => listener({ persisted: false })) };
}

let stack: CoreStack | null = null;
afterEach(() => {
  stack?.dispose();
  stack = null;
});

/** A list the removal takes its record off in the query cache: how a screen reads it, and an answer that still holds it. */
interface CachedList {
  key: QueryKey;
  read: ApiMethodName;
  queryFn: () => Promise<unknown>;
  withIt: unknown;
}

interface Removal {
  /** Starts the removal on a fresh core; answers whether the removed thing shows. */
  start(stack: CoreStack): { done: Promise<void>; shows(): boolean; list?: CachedList };
  request: ApiMethodName;
}

const removals: [string, Removal][] = [
  [
    "a plan",
    {
      request: "deletePlanItem",
      start({ core, service }) {
        const item = planItem() as PlanItem;
        service.account().planItems.set(item.id.toLowerCase(), item);
        core.timeline.merge({ plan_items: [item] });
        const done = core.plans.remove(item);
        return { done, shows: () => core.timeline.getState().rows.plans.get(item.id.toLowerCase())?.deleted_at === null };
      },
    },
  ],
  [
    "a moment",
    {
      request: "deleteMoment",
      start({ core, service }) {
        const item = moment() as Moment;
        service.account().moments.set(item.id.toLowerCase(), item);
        core.timeline.merge({ moments: [item] });
        const done = momentActions(core).remove(item);
        return { done, shows: () => core.timeline.getState().rows.moments.get(item.id.toLowerCase())?.deleted_at === null };
      },
    },
  ],
  [
    "a shared group",
    {
      request: "leaveSharedGroup",
      start({ core }) {
        const group: SharedGroup = sharedGroupsSchema.parse({
          shared_groups: [{ id: v7(40), name: "Climbing", icon: null, about: null, my_state: "joined", my_role: "member", sharing: false, asked_by: null, group_id: null, members: [{ id: uuid(1), name: "Me", role: "member", state: "joined", me: true, person_id: null, shares_moments: false }], goal: null, week_ms: 0 }],
        }).shared_groups[0]!;
        core.queryClient.setQueryData(queryKeys.sharedGroups(), [group]);
        sharedGroupActions(core).leave(group);
        const shows = () => (core.queryClient.getQueryData<SharedGroup[]>(queryKeys.sharedGroups()) ?? []).length === 1;
        // Leaving answers nothing to wait on: its toast leaving is what the others' promises wait for.
        const list = { key: queryKeys.sharedGroups(), read: "sharedGroups", queryFn: async () => (await core.api.sharedGroups()).shared_groups, withIt: { shared_groups: [group] } } as const;
        return { done: Promise.resolve(), shows, list };
      },
    },
  ],
  [
    "a group of people",
    {
      request: "deleteGroup",
      start({ core }) {
        const group = groupRecord() as Group;
        core.queryClient.setQueryData(queryKeys.groups(), [group]);
        connectionActions(core).removeGroup(group);
        const shows = () => (core.queryClient.getQueryData<Group[]>(queryKeys.groups()) ?? []).length === 1;
        const list = { key: queryKeys.groups(), read: "groups", queryFn: async () => (await core.api.groups()).groups, withIt: { groups: [group] } } as const;
        return { done: Promise.resolve(), shows, list };
      },
    },
  ],
];

function begin(removal: Removal) {
  const { page, close } = fakePage();
  stack = createCoreStack({ plans: createPlansService, page });
  const started = removal.start(stack);
  const toast = stack.core.toasts.getState().toasts.at(-1)!;
  const sent = () => stack!.service.requestsOf(removal.request).length;
  return { ...stack, ...started, toast, close, sent };
}

describe.each(removals)("removing %s", (_name, removal) => {
  it("is sent at once when the window closes inside the undo time, and only once", async () => {
    const { core, toast, close, sent } = begin(removal);
    expect(toast.actions.map((action) => action.label)).toEqual(["Undo"]);
    close();
    await vi.waitFor(() => expect(sent()).toBe(1));
    core.toasts.dismiss(toast.id);
    close();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sent()).toBe(1);
  });

  it("waits while its toast is held, and is sent when the toast leaves", async () => {
    const { core, toast, done, sent, shows } = begin(removal);
    core.toasts.hold(toast.id);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sent()).toBe(0);
    expect(shows()).toBe(false);
    core.toasts.dismiss(toast.id);
    await done;
    await vi.waitFor(() => expect(sent()).toBe(1));
  });

  it("undo puts it back and nothing is sent, not even when the window closes", async () => {
    const { core, toast, close, sent, shows, done } = begin(removal);
    toast.actions[0]!.onSelect();
    core.toasts.dismiss(toast.id);
    close();
    await done;
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sent()).toBe(0);
    expect(shows()).toBe(true);
  });

  it("a sign-out drops it: nothing reaches the service, and a late undo puts nothing back", async () => {
    const { core, toast, close, sent, shows } = begin(removal);
    await core.api.signOut();
    toast.actions[0]!.onSelect();
    core.toasts.dismiss(toast.id);
    close();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sent()).toBe(0);
    expect(shows()).toBe(false);
  });
});

describe.each(removals.filter(([name]) => name.includes("group")))("removing %s from a cached list", (_name, removal) => {
  it("a read answered inside the undo time does not show it again, and the list is read again once the removal was answered", async () => {
    const { core, service, toast, sent, shows, list } = begin(removal);
    const observer = new QueryObserver(core.queryClient, { queryKey: list!.key, queryFn: list!.queryFn });
    const stop = observer.subscribe(() => {});
    try {
      const read = service.hold(list!.read);
      service.answer(list!.read, { json: list!.withIt });
      void core.queryClient.invalidateQueries({ queryKey: list!.key });
      await vi.waitFor(() => expect(read.waiting).toBe(1));
      read.release();
      await vi.waitFor(() => expect(service.requestsOf(list!.read)).toHaveLength(1));
      await vi.waitFor(() => expect(core.queryClient.isFetching({ queryKey: list!.key })).toBe(0));
      expect(shows()).toBe(false);

      core.toasts.dismiss(toast.id);
      await vi.waitFor(() => expect(sent()).toBe(1));
      // Answers are recorded in the order they went out: the last read of the list came after the removal's.
      const order = () => service.requests.map((request) => request.name).filter((name) => name === list!.read || name === removal.request);
      await vi.waitFor(() => expect(order().at(-1)).toBe(list!.read));
      expect(order().slice(0, 2)).toEqual([list!.read, removal.request]);
      await vi.waitFor(() => expect(core.queryClient.isFetching({ queryKey: list!.key })).toBe(0));
      expect(shows()).toBe(false);
    } finally {
      stop();
    }
  });
});
