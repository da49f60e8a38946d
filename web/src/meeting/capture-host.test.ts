import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import meetingFixtures from "../host/contract/fixtures/meeting.json";
import type { ApiClient } from "../client/api-client.ts";
import { createCoreStack, type CoreStack } from "../testing/core-stack.ts";
import type { FakeHost } from "../testing/fake-host.ts";
import type { FakeService } from "../testing/fake-service/index.ts";
import { createCaptureHost, startMeetingCapture } from "./capture-host.ts";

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
beforeEach(() => {
  stack = createCoreStack({ host: { label: "meeting" } });
  ({ host, service } = stack);
  api = stack.core.api;
});
afterEach(() => stack.dispose());

describe("startMeetingCapture", () => {
  it("starts from the desktop's meeting state, follows its events and drops payloads of the wrong shape", async () => {
    service.answer("meetingSettings", { json: settings(true) });
    const controller = await startMeetingCapture(api);
    await flush();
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
    const controller = await startMeetingCapture(api);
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

  it("fails when the desktop has no meeting state to give", async () => {
    host.fail("meeting_state", "outbox_unavailable");
    await expect(startMeetingCapture(api)).rejects.toThrow();
  });
});

describe("the capture host", () => {
  it("reads and sets the account's switch through the desktop's fetch, and answers failures as null or false", async () => {
    const capture = createCaptureHost(api);
    service.answer("meetingSettings", { json: settings(true) }, { status: 503, html: "<p>down</p>" });
    expect(await capture.serverOn()).toBe(true);
    expect(await capture.serverOn()).toBeNull();
    host.fail("api_fetch", { kind: "network", message: "The api can't be reached.", status: null, code: null });
    expect(await capture.serverOn()).toBeNull();
    expect(await capture.setServerOn(true)).toBe(false);
  });

  it("sends the account switch as a PATCH and believes only an answer that agrees", async () => {
    const capture = createCaptureHost(api);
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
    const capture = createCaptureHost(api);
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
