import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import meetingFixtures from "../host/contract/fixtures/meeting.json";
import type { ApiClient } from "../client/api-client.ts";
import { createCoreStack, type CoreStack } from "../testing/core-stack.ts";
import type { FakeHost } from "../testing/fake-host.ts";
import type { FakeService } from "../testing/fake-service/index.ts";
import { bodyChecks } from "./body-checks.ts";
import { CallCapture } from "./call-capture.ts";
import { createCaptureHost, loadedUntilThere, LoadRetry, startMeetingCapture, type DesktopCaptureHost } from "./capture-host.ts";

const baseUrl = "https://api.quv.example";
const settings = (on: boolean) => ({
  settings: { on, language_alone: "en", retention_days: null, agreed_at: null },
});
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

// The meeting window as its boot builds it: a core whose session follows the desktop's session events.
let stack: CoreStack;
let host: FakeHost;
let service: FakeService;
let api: ApiClient;
// Every capture host a test made is closed with its test: an op still retrying would otherwise reach the next
// test's desktop.
let made: DesktopCaptureHost[] = [];
const captureHost = () => {
  const capture = createCaptureHost(api);
  made.push(capture);
  return capture;
};
const start = async () => (await startMeetingCapture(api, captureHost())).controller;
/** Started in the desktop's call: the call is followed once the code that follows it has loaded. */
const startInCall = async () => {
  const controller = await start();
  await vi.waitFor(() => expect(controller.view.planner).not.toBeNull());
  return controller;
};
beforeEach(() => {
  stack = createCoreStack({ host: { label: "meeting" } });
  ({ host, service } = stack);
  api = stack.core.api;
});
afterEach(() => {
  for (const capture of made) capture.stop();
  made = [];
  stack.dispose();
});

describe("startMeetingCapture", () => {
  it("starts from the desktop's meeting state, follows its events and drops payloads of the wrong shape", async () => {
    service.answer("meetingSettings", { json: settings(true) });
    const controller = await startInCall();
    expect(controller.view).toMatchObject({ stage: "circle", waiting: 2, status: { call: 3 }, planner: "on" });

    const [snapshot] = meetingFixtures.events["meeting://snapshot"].payloads;
    host.emitTo("meeting", "meeting://snapshot", { ...snapshot, extra: true });
    expect(controller.view.live).toBeNull();
    host.emitTo("meeting", "meeting://snapshot", snapshot);
    expect(controller.view.live).toEqual({ speaker: "Ada", text: "Shall we start?" });

    host.emitTo("meeting", "meeting://settings");
    expect(controller.view.stage).toBe("settings");
    host.emitTo("meeting", "meeting://upload", { waiting: 5, offline: true, gone: null });
    expect(controller.view).toMatchObject({ waiting: 5, offline: true });
    host.emit("meeting://state", { ...meetingFixtures.events["meeting://state"].payloads[1] });
    expect(controller.view.status).toMatchObject({ in_call: false });
  });

  it("turns capture on here when the account has it on, and checks again on each session change", async () => {
    host.answer("meeting_state", { ...meetingFixtures.commands.meeting_state.answers[1], watch: { on: false, teams: true, zoom: true, live_captions: false, offered: false } });
    service.answer("meetingSettings", { json: settings(true) }, { json: settings(false) });
    const controller = await start();
    await vi.waitFor(() => expect(controller.view.watch).toMatchObject({ on: true, offered: true }));
    expect(host.callsOf("meeting_watch_set").at(-1)?.args).toEqual({ watch: { on: true, teams: true, zoom: true, live_captions: false, offered: true } });

    // Signed out, the account cannot be asked: nothing is sent and the switch here stays as it was.
    host.emit("session://changed", { state: "signed_out", reason: "signed_out" });
    await flush();
    await flush();
    expect(service.requestsOf("meetingSettings")).toHaveLength(1);
    expect(controller.view.watch).toMatchObject({ on: true });

    // Another account signs in: its switch, off, is the one that holds here now.
    const other = service.accountFor("grace@example.com");
    service.signIn(other);
    host.emit("session://changed", { state: "signed_in", user_id: other.user.id, device_id: other.deviceId });
    await vi.waitFor(() => expect(controller.view.watch).toMatchObject({ on: false, offered: true }));
    expect(service.requestsOf("meetingSettings")).toHaveLength(2);
  });

  it("keeps a meeting whose store fails for a while: every op reaches the desktop once, in order", async () => {
    vi.useFakeTimers({ now: Date.parse("2026-03-01T09:00:00.000Z"), toFake: ["setTimeout", "Date"] });
    try {
      let failing = 5;
      const kept: { kind: string; id: string }[] = [];
      host.on("meeting_queue", (args) => {
        if (failing > 0) {
          failing -= 1;
          throw "outbox_unavailable";
        }
        const op = (args as { op: { kind: string; meeting_id: string; lines?: { id: string }[]; mark_id?: string } }).op;
        kept.push({ kind: op.kind, id: op.lines?.[0]?.id ?? op.mark_id ?? op.meeting_id });
        return { waiting: 0 };
      });
      service.answer("meetingSettings", { json: settings(true) });
      const controller = await startInCall();
      const say = (text: string, slot: string) =>
        host.emitTo("meeting", "meeting://snapshot", { call: 3, at: Date.now(), origin: "app", entries: [{ speaker: "Ada", text, slot }] });
      say("Shall we start with the numbers", "s1");
      await vi.advanceTimersByTimeAsync(2_000);
      controller.tick();
      controller.mark("decision");
      say("The second point is the hiring plan", "s2");
      await vi.advanceTimersByTimeAsync(2_000);
      controller.tick();
      controller.setNote("Ask Ada for the sheet");
      controller.saveNote();
      host.emit("meeting://state", { ...meetingFixtures.commands.meeting_state.answers[0]!.status, in_call: false });
      await vi.advanceTimersByTimeAsync(120_000);

      const meeting = kept[0]!.id;
      const [first, mark, second] = [kept[1]!.id, kept[2]!.id, kept[3]!.id];
      expect(kept).toEqual([
        { kind: "meeting", id: meeting },
        { kind: "lines", id: first },
        { kind: "mark", id: mark },
        { kind: "lines", id: second },
        { kind: "note", id: meeting },
        { kind: "meeting", id: meeting },
      ]);
      expect(new Set([meeting, first, mark, second]).size).toBe(4);
      expect(host.callsOf("meeting_queue")).toHaveLength(6 + 5);
      expect(controller.view.lost).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("tells the window when the store cannot keep what it was given", async () => {
    host.fail("meeting_queue", "signed_out");
    service.answer("meetingSettings", { json: settings(true) });
    const controller = await startInCall();
    controller.mark("highlight");
    await vi.waitFor(() => expect(controller.view.lost).toBe("signed_out"));
    expect(controller.view.label).toBe("Signed out · lines aren’t kept");
  });

  it("once stopped, follows no event and hands nothing more to the desktop: a window started after gets none of its ops", async () => {
    host.fail("meeting_queue", "outbox_unavailable");
    service.answer("meetingSettings", { json: settings(true) });
    const first = await startMeetingCapture(api, captureHost());
    await vi.waitFor(() => expect(first.controller.view.planner).not.toBeNull());
    first.controller.mark("highlight");
    await vi.waitFor(() => expect(host.callsOf("meeting_queue").length).toBeGreaterThan(0));
    first.stop();
    const tried = host.callsOf("meeting_queue").length;
    host.emit("meeting://settings");
    expect(first.controller.view.stage).not.toBe("settings");

    host.answer("meeting_queue", { waiting: 0 });
    const second = await start();
    host.emit("meeting://settings");
    expect(second.view.stage).toBe("settings");
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(host.callsOf("meeting_queue")).toHaveLength(tried);
  });

  it("fails when the desktop has no meeting state to give", async () => {
    host.fail("meeting_state", "outbox_unavailable");
    await expect(start()).rejects.toThrow();
  });
});

describe("the capture host", () => {
  it("reads and sets the account's switch through the desktop's fetch, and answers failures as null or false", async () => {
    const capture = captureHost();
    service.answer("meetingSettings", { json: settings(true) }, { status: 503, html: "<p>down</p>" });
    expect(await capture.serverOn()).toBe(true);
    expect(await capture.serverOn()).toBeNull();
    host.fail("api_fetch", { kind: "network", message: "The api can't be reached.", status: null, code: null });
    expect(await capture.serverOn()).toBeNull();
    expect(await capture.setServerOn(true)).toBe(false);
  });

  it("sends the account switch as a PATCH and believes only an answer that agrees", async () => {
    const capture = captureHost();
    const patches: unknown[] = [];
    host.on("api_fetch", (args) => {
      const request = (args as { request: { method: string; url: string; body: { text: string } | null } }).request;
      patches.push({ method: request.method, url: request.url, body: request.body?.text ?? null });
      const on = (JSON.parse(request.body!.text) as { on: boolean }).on;
      return { status: 200, headers: [["content-type", "application/json"]], body: JSON.stringify(settings(patches.length === 1 ? on : !on)) };
    });
    expect(await capture.setServerOn(true)).toBe(true);
    expect(await capture.setServerOn(true)).toBe(false);
    expect(patches[0]).toEqual({ method: "PATCH", url: `${baseUrl}/v1/meetings/settings`, body: '{"on":true}' });
  });

  it("swallows the desktop's refusals of ops, switch-ons, ignores and watches", async () => {
    const capture = captureHost();
    for (const cmd of ["meeting_queue", "meeting_switch_on", "meeting_ignore", "meeting_watch_set"]) host.fail(cmd, "signed_out");
    capture.queue({ kind: "note", meeting_id: "m", body: "{}" });
    capture.ignore();
    capture.saveWatch({ on: true, teams: true, zoom: true, live_captions: false, offered: true });
    expect(await capture.switchOn(false)).toBeNull();
    host.answer("meeting_switch_on", { pressed: ["elsewhere"], live_captions_started: false });
    expect(await capture.switchOn(true)).toBeNull();
    expect(host.callsOf("meeting_switch_on").at(-1)?.args).toEqual({ live_captions: true });
    await flush();
  });
});

describe("the code loaded on demand", () => {
  it("load once for every asker, and a load that fails is tried again after a growing pause until it succeeds", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    try {
      let failures = 3;
      const pauses: number[] = [];
      const load = vi.fn(async () => {
        if (failures > 0) {
          failures -= 1;
          throw new Error("chunk not found");
        }
        return bodyChecks;
      });
      const checks = loadedUntilThere("checks", load, async (ms) => void pauses.push(ms));
      expect(checks.loaded()).toBeNull();
      expect(load).not.toHaveBeenCalled();
      const [first, second] = await Promise.all([checks.load(), checks.load()]);
      expect([first, second, checks.loaded()]).toEqual([bodyChecks, bodyChecks, bodyChecks]);
      expect(pauses).toEqual([LoadRetry.FIRST_MS, LoadRetry.FIRST_MS * 2, LoadRetry.FIRST_MS * 4]);
      expect(load).toHaveBeenCalledTimes(4);
      expect(warn).toHaveBeenCalledTimes(3);
      await checks.load();
      expect(load).toHaveBeenCalledTimes(4);
    } finally {
      warn.mockRestore();
    }
  });

  it("stopped while it pauses after a failed load, tries no more and leaves no timer", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const load = vi.fn(async () => Promise.reject(new Error("chunk not found")));
      const checks = loadedUntilThere("checks", load);
      void checks.load();
      await vi.advanceTimersByTimeAsync(0);
      expect(vi.getTimerCount()).toBe(1);
      checks.stop();
      expect(vi.getTimerCount()).toBe(0);
      await vi.advanceTimersByTimeAsync(LoadRetry.MAX_MS * 4);
      expect(load).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
      warn.mockRestore();
    }
  });

  it("load when a call is first to be followed, and what came before each waits for it in order", async () => {
    const late = <T,>(code: T) => {
      let arrive = () => {};
      const arrived = new Promise<void>((resolve) => (arrive = resolve));
      return { load: vi.fn(async () => (await arrived, code)), arrive };
    };
    const checks = late(bodyChecks);
    const code = late(CallCapture);
    host.answer("meeting_state", { ...meetingFixtures.commands.meeting_state.answers[0], status: null });
    service.answer("meetingSettings", { json: settings(true) });
    const capture = createCaptureHost(api, { checks: loadedUntilThere("checks", checks.load), callCode: loadedUntilThere("call capture", code.load) });
    made.push(capture);
    const { controller } = await startMeetingCapture(api, capture);
    await flush();
    expect([code.load, checks.load].map((load) => load.mock.calls.length)).toEqual([0, 0]);

    // The call's dot waits for the code that follows the call, and so do the captions told meanwhile.
    host.emit("meeting://state", meetingFixtures.commands.meeting_state.answers[0]!.status);
    const [snapshot] = meetingFixtures.events["meeting://snapshot"].payloads;
    host.emitTo("meeting", "meeting://snapshot", snapshot);
    await flush();
    expect(controller.view).toMatchObject({ stage: "hidden", planner: null, live: null });
    expect([code.load, checks.load].map((load) => load.mock.calls.length)).toEqual([1, 0]);
    code.arrive();
    await vi.waitFor(() => expect(controller.view).toMatchObject({ stage: "circle", planner: "on", live: { speaker: "Ada", text: "Shall we start?" } }));
    expect(checks.load).toHaveBeenCalledTimes(1);

    // The call's first op waits for the checks.
    controller.mark("highlight");
    await flush();
    expect(host.callsOf("meeting_queue")).toEqual([]);
    expect(controller.view.marked).toBeNull();
    checks.arrive();
    await vi.waitFor(() => expect(host.callsOf("meeting_queue").map(({ args }) => (args as { op: { kind: string } }).op.kind)).toEqual(["meeting", "lines", "mark"]));
    // The mark lands on the line said before it, which waited for the checks with it.
    const [lineId] = controller.view.lines.map((line) => line.id);
    expect(lineId).toBeDefined();
    expect(controller.view.marked).toMatchObject({ kind: "highlight", lineId });
    expect(controller.view.marks).toEqual({ [lineId!]: ["highlight"] });
  });
});
