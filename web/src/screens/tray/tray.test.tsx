// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { voiceLogSchema } from "../../client/schemas/logs.ts";
import { at, block, lifeArea, planItem, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { shortDuration } from "../../lib/time.ts";
import { lastBlocks, nextPlan, TrayScreen } from "./index.tsx";
import { until } from "../../testing/until.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  unmountWithCore();
  stack = null;
  vi.useRealTimers();
});

const now = Date.parse(at("10:30"));

async function open(blocks: Record<string, unknown>[] = [], setUp: (service: CoreStack["service"], host: CoreStack["host"]) => void = () => {}) {
  vi.useFakeTimers({ toFake: ["Date"], now });
  stack = await mountWithCore(<TrayScreen />, { host: { label: "tray" }, now: () => Date.now() }, ({ service, host }) => {
    for (const entry of blocks) service.account().blocks.set(String(entry.id).toLowerCase(), entry as Block);
    setUp(service, host);
  });
  return stack;
}
const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent?.startsWith(label)) as HTMLButtonElement;
const text = () => document.body.textContent ?? "";

describe("the tray popup", () => {
  it("with nothing running and tracking on, Stop is off and the now block says so", async () => {
    await open();
    await until(() => expect(text()).toContain("Nothing running"));
    expect(button("Stop").disabled).toBe(true);
    expect(button("Pause").disabled).toBe(false);
  });

  it("shows what runs with its time, and Stop ends it at this minute", async () => {
    const { service } = await open([block({ id: v7(1), start_at: at("09:00"), end_at: at("10:30"), title: "Quarterly report" })]);
    await until(() => expect(text()).toContain("Quarterly report"));
    // The start reads in the user's zone once the profile that tells it has come, which can be after the block.
    await until(() => expect(text()).toContain("1:30:00 since 2:30 PM"));
    await act(async () => button("Stop").click());
    await until(() => expect(service.requestsOf("patchBlock")).toHaveLength(1));
    expect((service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ end_at: at("10:30") });
    await until(() => expect(stack!.core.toasts.getState().toasts.map((toast) => toast.text)[0]).toBe("Stopped Quarterly report at 4:00 PM."));
  });

  it("shows a log just sent at once, before its block arrives, with nothing to stop yet", async () => {
    const { core } = await open();
    await until(() => expect(text()).toContain("Nothing running"));
    const log = voiceLogSchema.parse(voiceLog({ recorded_at: at("10:28"), parse: { ...voiceLog().parse, start: at("10:28") } }));
    await act(async () => core.loggedNow.take(log, now));
    await until(() => expect(document.querySelector(".tray__title")?.textContent).toBe("Quarterly report"));
    await until(() => expect(text()).toContain("0:02:00 since 3:58 PM"));
    expect(button("Stop").disabled).toBe(true);
  });

  it.each([
    ["a meeting from the calendar", {}, "glyph"],
    ["a call", { call: { event_id: v7(801), state: "ended" } }, "nx-icon"],
  ])("draws %s with its own glyph, tinted by its area", async (_, fields, glyph) => {
    const area = lifeArea();
    await open([block({ id: v7(1), type: "meeting", start_at: at("10:00"), end_at: at("10:45"), title: "Sync", areas: [{ area_id: area.id, role: "main", reason: null, origin: "rule" }], ...fields })], (service) =>
      service.account().catalogue.set("life_areas", new Map([[area.id, area]])),
    );
    await until(() => expect(document.querySelector(".tray__title")?.textContent).toBe("Sync"));
    expect(document.querySelector(".tray__glyph svg")?.getAttribute("class")).toContain(glyph);
    await until(() => expect(document.querySelector<HTMLElement>(".tray__now")!.dataset.tint).toBe("area"));
    expect(document.querySelector<HTMLElement>(".tray__now")!.style.getPropertyValue("--cf")).toMatch(/^var\(--quv-category-\w+-fill\)$/);
  });

  it("pauses tracking on every device, then offers to resume", async () => {
    const { service } = await open();
    await until(() => expect(button("Pause")).toBeDefined());
    await act(async () => button("Pause").click());
    await until(() => expect(button("Resume")).toBeDefined());
    expect(service.requestsOf("updateSettings")[0]!.body).toEqual({ tracking: { paused: true } });
    expect(stack!.core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["Tracking paused on every device."]);
  });

  it("lists the last blocks, and a suggested one from a voice log can be checked in the main window", async () => {
    const { host } = await open([
      block({ id: v7(1), start_at: at("07:00"), end_at: at("08:00"), title: "Gym" }),
      block({ id: v7(2), start_at: at("08:00"), end_at: at("08:30"), title: "Breakfast", status: "suggested", origin: "voice", voice_log_id: v7(601) }),
      block({ id: v7(3), start_at: at("08:30"), end_at: at("09:00"), title: "Email" }),
      block({ id: v7(4), start_at: at("09:00"), end_at: at("09:30"), title: "Standup" }),
    ]);
    await until(() => expect(document.querySelector('[aria-label="Last 3 blocks"]')).not.toBeNull());
    const titles = [...document.querySelectorAll(".tray__block-title")].map((entry) => entry.textContent);
    expect(titles).toEqual(["Standup", "Email", "Breakfast (suggested)"]);
    await act(async () => document.querySelector<HTMLButtonElement>('[aria-label="Check Breakfast"]')!.click());
    await until(() => expect(host.callsOf("window_show")[0]?.args).toEqual({ window: "main", path: `/today/blocks/${v7(2)}` }));
  });

  it.each([
    ["the service fails", { status: 503, json: { error: "unavailable", message: "Down for now." } }],
    ["too many requests", { status: 429, json: { error: "rate_limited", message: "Slow down." }, headers: { "retry-after": "30" } }],
    ["the computer is offline", { drop: true }],
  ])("when %s, the day says it did not load, and Try again brings it", async (_, failure) => {
    let down = true;
    const report = block({ id: v7(1), title: "Quarterly report", start_at: at("09:00"), end_at: at("10:00") });
    await open([], (service) => service.on("timeline", () => (down ? (failure as never) : { json: { blocks: [report], layers: [], cursor: "1" } })));
    await until(() => expect(document.querySelector('.tray [role="alert"]')?.textContent).toBe("Couldn’t load today’s blocks.Try again"));
    expect(text()).not.toContain("Today so far");
    // The rest of the popup stays usable.
    expect(button("Log").disabled).toBe(false);
    expect(text()).toContain("Open QUV");
    down = false;
    await act(async () => button("Try again").click());
    await until(() => expect(text()).toContain("Today so far 1 h 00 m"));
    expect(document.querySelector('.tray [role="alert"]')).toBeNull();
    expect(text()).toContain("Quarterly report");
  });

  it.each([
    { shortcut: { accelerator: "Ctrl+Alt+Backquote", registered: true }, keys: ["Ctrl", "Alt", "`"] },
    { shortcut: { accelerator: "Super+KeyK", registered: true }, keys: ["Win", "K"] },
    { shortcut: { accelerator: "Ctrl+Alt+Backquote", registered: false }, keys: [] },
  ])("Capture this shows the keys of $shortcut.accelerator only while the desktop holds it ($shortcut.registered)", async ({ shortcut, keys }) => {
    const { core } = await open([], (_, host) => void host.answer("capture_shortcut_get", shortcut));
    await until(() => expect(core.queryClient.getQueryState(["capture-shortcut"])?.status).toBe("success"));
    expect([...button("Capture this").querySelectorAll("kbd")].map((chip) => chip.textContent)).toEqual(keys);
  });

  it("says whether meeting capture is on, from the settings the meetings' screens cache under the same key", async () => {
    const { core } = await open();
    await until(() => expect(text()).toContain("Meeting capture: On"));
    // In the shape the settings screen reads: the settings themselves, not the answer around them.
    expect(core.queryClient.getQueryData<{ on: boolean }>(queryKeys.meetingSettings())?.on).toBe(true);
    await act(async () => void (await core.api.updateMeetingSettings({ on: false })));
    await act(async () => void core.queryClient.invalidateQueries({ queryKey: queryKeys.meetingSettings() }));
    await until(() => expect(text()).toContain("Meeting capture: Off"));
  });

  it("Quit QUV ends the program", async () => {
    const { host } = await open();
    await act(async () => button("Quit QUV").click());
    expect(host.callsOf("plugin:process|exit")[0]?.args).toEqual({ code: 0 });
  });
});

describe("the day line", () => {
  const blocks = [
    block({ id: v7(1), start_at: at("07:00"), end_at: at("08:15") }),
    block({ id: v7(2), start_at: at("08:15"), end_at: at("09:00"), type: "away" }),
    block({ id: v7(3), start_at: at("09:00"), end_at: at("11:00") }),
    block({ id: v7(4), start_at: at("06:00"), end_at: at("07:00"), deleted_at: at("07:00") }),
  ] as Block[];

  it("sums today's logged blocks up to now", async () => {
    await open(blocks);
    await vi.waitFor(() => expect(text()).toContain("Today so far 2 h 45 m"));
  });

  it.each([
    [0, "0 m"],
    [59 * 60_000 + 59_000, "59 m"],
    [3_600_000, "1 h 00 m"],
    [3_600_000 * 10 + 5 * 60_000, "10 h 05 m"],
  ])("%s ms reads %s", (ms, words) => {
    expect(shortDuration(ms)).toBe(words);
  });

  it("names the first plan item, in the plan's order, that starts after now", () => {
    const plans = [planItem({ id: v7(1), start_at: at("09:00") }), planItem({ id: v7(2), title: "Late", start_at: at("16:00") }), planItem({ id: v7(3), title: "Soon", start_at: at("11:00") })];
    expect(nextPlan(plans as never[], now)?.title).toBe("Late");
  });

  it("leaves the running block out of the last ones", () => {
    expect(lastBlocks(blocks, blocks[2]!, now).map((entry) => entry.id)).toEqual([v7(1)]);
  });
});
