// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { queryKeys } from "../../lib/query-keys.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { settings as settingsRecord, switches as switchesRecord } from "../../testing/fixtures/records.ts";
import { applyChange, patchSettings, patchSwitches } from "./patches.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  stack?.dispose();
  stack = null;
});

const toasts = () => stack!.core.toasts.getState().toasts.map((toast) => toast.text);
const cachedSettings = () => (stack!.core.queryClient.getQueryData(queryKeys.settings()) as { settings: Record<string, unknown> }).settings;

describe("applying a change", () => {
  it.each([
    ["merges objects key by key", { a: { b: 1, c: 2 }, d: 3 }, { a: { c: 5 } }, { a: { b: 1, c: 5 }, d: 3 }],
    ["replaces lists whole", { list: [1, 2] }, { list: [3] }, { list: [3] }],
    ["sets a value to null", { quiet: { start: "22:00" } }, { quiet: null }, { quiet: null }],
  ])("%s", (_, value, change, result) => {
    expect(applyChange(value, change)).toEqual(result);
  });
});

describe("the settings patch", () => {
  it("sends two quick changes one after the other, and keeps the second when the first fails", async () => {
    stack = createCoreStack();
    const { service, core } = stack;
    core.queryClient.setQueryData(queryKeys.settings(), { settings: settingsRecord() });
    service.answer("updateSettings", { status: 500, json: { error: "server_error", message: "Broken." } });
    const first = patchSettings(core, { tracking: { paused: true } });
    const second = patchSettings(core, { work_domains: ["example.com"] });
    expect([cachedSettings().tracking, cachedSettings().work_domains]).toEqual([{ paused: true, changed_at: null }, ["example.com"]]);
    expect([await first, await second]).toEqual([false, true]);
    expect(service.requestsOf("updateSettings").map((request) => request.body)).toEqual([{ tracking: { paused: true } }, { work_domains: ["example.com"] }]);
    expect([(cachedSettings().tracking as { paused: boolean }).paused, cachedSettings().work_domains]).toEqual([false, ["example.com"]]);
    expect(toasts()).toEqual(["Couldn't save that. It's back as it was."]);
  });
});

describe("the switches patch", () => {
  it("turns a switch off at once, and Undo turns it back on with a second request", async () => {
    stack = createCoreStack();
    const { service, core } = stack;
    core.queryClient.setQueryData(queryKeys.switches(), switchesRecord({ places: true }));
    const done = patchSwitches(core, { places: false }, "Places is off, on every device. What it noted stays.", { places: true });
    expect((core.queryClient.getQueryData(queryKeys.switches()) as { places: boolean }).places).toBe(false);
    expect(await done).toBe(true);
    core.toasts.getState().toasts[0]!.actions[0]!.onSelect();
    await vi.waitFor(() => expect(service.requestsOf("updateSwitches").map((request) => request.body)).toEqual([{ places: false }, { places: true }]));
    await vi.waitFor(() => expect((core.queryClient.getQueryData(queryKeys.switches()) as { places: boolean }).places).toBe(true));
  });

  it("puts a switch back and says so when the change fails", async () => {
    stack = createCoreStack();
    const { service, core } = stack;
    core.queryClient.setQueryData(queryKeys.switches(), switchesRecord({ places: true }));
    service.answer("updateSwitches", { drop: true });
    expect(await patchSwitches(core, { places: false }, "Places is off.")).toBe(false);
    expect([(core.queryClient.getQueryData(queryKeys.switches()) as { places: boolean }).places, toasts()]).toEqual([true, ["Couldn't save that. It's back as it was."]]);
  });
});
