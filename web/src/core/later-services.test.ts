import { describe, expect, it, vi } from "vitest";
import { planItem } from "../testing/fixtures/records.ts";
import type { PlanItem } from "../client/schemas/timeline.ts";
import { createStore } from "../lib/store.ts";
import type { EditService } from "./edits.ts";
import { laterEdits, laterLogs, laterPlans, ServiceLoadError } from "./later-services.ts";
import { closedDraftSheet, type KeptLog, type LogsService, type PlanDrafting, type PlansService } from "./services.ts";
import { systemTimers } from "./timers.ts";
import { createToastStore } from "./toasts.ts";
import { gate } from "../testing/gate.ts";

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A logs service that notes each call it gets, in order. */
function notingLogs(calls: string[]) {
  const kept = createStore<{ logs: KeptLog[] }>({ logs: [] });
  const pending = new Set<string>();
  const service = {
    pending,
    kept,
    sendTyped: vi.fn(async (text: string) => (calls.push(`sendTyped ${text}`), { kind: "queued" as const })),
    undo: vi.fn(async (id: string) => void calls.push(`undo ${id}`)),
    answer: vi.fn(async (id: string) => (calls.push(`answer ${id}`), "sent" as const)),
    retryKept: vi.fn(async () => null),
    discardKept: vi.fn((id: string) => void calls.push(`discard ${id}`)),
    dispose: vi.fn(),
  };
  return { service: service as unknown as LogsService & typeof service, kept, pending };
}

function notingPlans(calls: string[]) {
  const sheet = createStore(closedDraftSheet(0, 0));
  const drafting = {
    sheet,
    openNew: vi.fn(() => void calls.push("openNew")),
    add: vi.fn((text: string) => void calls.push(`add ${text}`)),
    host: vi.fn(() => {
      calls.push("host");
      return () => void calls.push("unhost");
    }),
  } as unknown as PlanDrafting;
  const service = { drafting, remove: vi.fn(async (item: PlanItem) => void calls.push(`remove ${item.title}`)) } as unknown as PlansService;
  return { service, sheet };
}

const toastStore = () => createToastStore(systemTimers);

describe("a service whose code loads on first use", () => {
  it("makes the calls that came before its code in their order once it has arrived, and later ones at once", async () => {
    const calls: string[] = [];
    const { service } = notingLogs(calls);
    const load = gate<LogsService>();
    const logs = laterLogs(load.loads, toastStore());
    const answers = [logs.sendTyped("lunch"), logs.undo("a"), logs.answer("b", 0)];
    expect(calls).toEqual([]);
    expect(load.loads).toHaveBeenCalledTimes(1);
    load.arrive(service);
    expect(await Promise.all(answers)).toEqual([{ kind: "queued" }, undefined, "sent"]);
    expect(calls).toEqual(["sendTyped lunch", "undo a", "answer b"]);
    void logs.undo("c");
    expect(calls.at(-1)).toBe("undo c");
    expect(load.loads).toHaveBeenCalledTimes(1);
  });

  it("keeps nothing and has nothing pending before its code arrives, then shows the service's own", async () => {
    const calls: string[] = [];
    const { service, kept, pending } = notingLogs(calls);
    const load = gate<LogsService>();
    const logs = laterLogs(load.loads, toastStore());
    const seen: number[] = [];
    logs.kept.subscribe((state) => seen.push(state.logs.length));
    expect(logs.pending.size).toBe(0);
    expect(logs.kept.getState().logs).toEqual([]);
    expect(await logs.retryKept("x")).toBeNull();
    logs.discardKept("x");
    expect(load.loads).not.toHaveBeenCalled();

    const loaded = logs.load();
    load.arrive(service);
    await loaded;
    pending.add("p");
    const log: KeptLog = { id: "k", recordedAt: 1, durationMs: 2, message: "m", sending: false };
    kept.setState({ logs: [log] });
    expect(logs.pending.has("p")).toBe(true);
    expect(logs.kept.getState().logs).toEqual([log]);
    expect(seen.at(-1)).toBe(1);
    logs.discardKept("k");
    expect(calls).toEqual(["discard k"]);
  });

  it("answers a failed load with a clear message, keeps a sent log's words for Try again, and loads afresh next time", async () => {
    const calls: string[] = [];
    const { service } = notingLogs(calls);
    const load = gate<LogsService>();
    const logs = laterLogs(load.loads, toastStore());
    const typed = logs.sendTyped("lunch");
    const undone = logs.undo("a");
    load.fail(new TypeError("Importing a module script failed."));
    expect(await typed).toEqual({ kind: "failed", message: "QUV couldn't load its logs. Try again." });
    await expect(undone).rejects.toThrow(ServiceLoadError);
    await expect(undone).rejects.toThrow("QUV couldn't load its logs. Try again.");

    const again = logs.sendTyped("lunch");
    expect(load.loads).toHaveBeenCalledTimes(2);
    load.arrive(service);
    expect(await again).toEqual({ kind: "queued" });
    expect(calls).toEqual(["sendTyped lunch"]);
  });

  it("makes no service for a window closed before its code arrived, and disposes of one that was made", async () => {
    const calls: string[] = [];
    const early = notingLogs(calls);
    const load = gate<LogsService>();
    const logs = laterLogs(load.loads, toastStore());
    const typed = logs.sendTyped("lunch");
    logs.dispose();
    load.arrive(early.service);
    await expect(typed).rejects.toThrow("closed with the window");
    expect(calls).toEqual([]);
    expect(early.service.dispose).toHaveBeenCalledTimes(1);

    const made = notingLogs(calls);
    const second = laterLogs(async () => made.service, toastStore());
    await second.load();
    second.dispose();
    expect(made.service.dispose).toHaveBeenCalledTimes(1);
  });
});

describe("the plans whose code loads on first use", () => {
  it("carries the sheet's calls over in order, counts a sheet still mounted and follows the sheet's state", async () => {
    const calls: string[] = [];
    const { service, sheet } = notingPlans(calls);
    const load = gate<PlansService>();
    const plans = laterPlans(load.loads, toastStore());
    const unmounted = plans.drafting.host();
    const unhost = plans.drafting.host();
    unmounted();
    plans.drafting.openNew();
    plans.drafting.add("gym");
    const removed = plans.remove(planItem({ title: "Standup" }) as PlanItem);
    expect(plans.drafting.sheet.getState()).toEqual(closedDraftSheet(0, 0));
    load.arrive(service);
    await removed;
    expect(calls).toEqual(["host", "openNew", "add gym", "remove Standup"]);
    sheet.setState({ open: true, opening: 1 });
    expect(plans.drafting.sheet.getState()).toMatchObject({ open: true, opening: 1 });
    unhost();
    expect(calls.at(-1)).toBe("unhost");
  });

  it("says in a toast that a call answering nothing could not be made, and tries afresh at the next", async () => {
    const calls: string[] = [];
    const { service } = notingPlans(calls);
    const load = gate<PlansService>();
    const toasts = toastStore();
    const plans = laterPlans(load.loads, toasts);
    plans.drafting.openNew();
    load.fail(new TypeError("Importing a module script failed."));
    await settled();
    expect(toasts.getState().toasts).toMatchObject([{ tone: "danger", text: "QUV couldn't load its plans. Try again." }]);
    plans.drafting.openNew();
    load.arrive(service);
    await settled();
    expect(calls).toEqual(["openNew"]);
  });
});

describe("the edit service whose code loads with the first edit kept", () => {
  it("says whether kept edits outlive the page without loading, then keeps the edits made meanwhile in order", async () => {
    const calls: string[] = [];
    const load = gate<EditService>();
    const edits = laterEdits(load.loads, false, toastStore());
    expect(edits.persistent).toBe(false);
    expect(load.loads).not.toHaveBeenCalled();
    const kept = [edits.keep("a", { op: "block.delete", id: "x" } as never), edits.keep("b", { op: "block.delete", id: "y" } as never)];
    load.arrive({
      persistent: false,
      keep: vi.fn(async (opId: string) => (calls.push(`keep ${opId}`), true)),
      flush: vi.fn(async () => {}),
      settle: vi.fn(),
      bringBack: vi.fn(async () => true),
      clear: vi.fn(async () => {}),
    });
    expect(await Promise.all(kept)).toEqual([true, true]);
    expect(calls).toEqual(["keep a", "keep b"]);
  });
});
