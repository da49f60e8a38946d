import { afterEach, beforeEach, describe, expect, it } from "vitest";
import meetingFixtures from "../host/contract/fixtures/meeting.json";
import { FakeHost } from "../testing/fake-host.ts";
import { installFakeService, type FakeService } from "../testing/fake-service/index.ts";
import { createCaptureHost, startMeetingCapture } from "./capture-host.ts";

const baseUrl = "https://api.quv.example";
const settings = (on: boolean) => ({
  settings: { on, language_alone: "en", retention_days: null, agreed_at: null },
});
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

let host: FakeHost;
let service: FakeService;
beforeEach(() => {
  host = new FakeHost({ label: "meeting" }).install();
  service = installFakeService(host).service;
});
afterEach(() => FakeHost.uninstall());

describe("startMeetingCapture", () => {
  it("starts from the desktop's meeting state, follows its events and drops payloads of the wrong shape", async () => {
    service.answer("meetingSettings", { json: settings(true) });
    const controller = await startMeetingCapture(baseUrl);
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
    const controller = await startMeetingCapture(baseUrl);
    await flush();
    await flush();
    expect(controller.view.watch).toMatchObject({ on: true, offered: true });
    expect(host.callsOf("meeting_watch_set").at(-1)?.args).toEqual({ watch: { on: true, teams: true, zoom: true, live_captions: false, offered: true } });

    host.emit("session://changed", { state: "signed_out", reason: "signed_out" });
    await flush();
    await flush();
    expect(controller.view.watch).toMatchObject({ on: false, offered: true });
  });

  it("fails when the desktop has no meeting state to give", async () => {
    host.fail("meeting_state", "outbox_unavailable");
    await expect(startMeetingCapture(baseUrl)).rejects.toThrow();
  });
});

describe("the capture host", () => {
  it("reads and sets the account's switch through the desktop's fetch, and answers failures as null or false", async () => {
    const capture = createCaptureHost(`${baseUrl}/`);
    service.answer("meetingSettings", { json: settings(true) }, { status: 503, html: "<p>down</p>" });
    expect(await capture.serverOn()).toBe(true);
    expect(await capture.serverOn()).toBeNull();
    host.fail("api_fetch", { kind: "network", message: "The api can't be reached.", status: null, code: null });
    expect(await capture.serverOn()).toBeNull();
    expect(await capture.setServerOn(true)).toBe(false);
  });

  it("sends the account switch as a PATCH and believes only an answer that agrees", async () => {
    const capture = createCaptureHost(baseUrl);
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
    const capture = createCaptureHost(baseUrl);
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
