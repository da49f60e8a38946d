import { afterEach, describe, expect, it, vi } from "vitest";
import { answerLogWithItsId, createCoreStack, type CoreStack, type CoreStackOptions } from "../../testing/core-stack.ts";
import { voiceLog } from "../../testing/fixtures/records.ts";
import { createLogsService } from "./logs-service.ts";
import {
  cancelActiveRecording,
  cancelRecording,
  feedLevels,
  MICROPHONE_OFF_TEXT,
  NO_MICROPHONE_TEXT,
  ALLOW_MICROPHONE_TEXT,
  NOTHING_HEARD_TEXT,
  COULD_NOT_RECORD_TEXT,
  startRecording,
  stopRecording,
} from "./recording.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  stack?.dispose();
  stack = null;
});

function start(options: CoreStackOptions = {}) {
  stack = createCoreStack({ logs: createLogsService, ...options });
  stack.service.on("uploadVoice", answerLogWithItsId());
  return stack;
}
const texts = () => stack!.core.toasts.getState().toasts.map((toast) => toast.text);
const phases = (core: CoreStack["core"]) => {
  const seen: string[] = [];
  core.view.subscribe((next, previous) => {
    if (next.recorder !== previous.recorder) seen.push(next.recorder);
  });
  return seen;
};
const levelChannel = () => (stack!.host.callsOf("voice_start")[0]!.args as { onLevel: { __channel__: number } }).onLevel.__channel__;

describe("recording a voice log", () => {
  it("listens, feeds the level, then sends the clip with the remembered context", async () => {
    const { core, host, service } = start();
    const seen = phases(core);
    const onSent = vi.fn();
    const answers = voiceLog().id as string;
    expect(await startRecording(core, { answers, onSent })).toBe(true);
    expect(core.view.getState().answering).toBe(answers);
    host.sendOnChannel(levelChannel(), -35);
    expect(core.view.getState().level).toBeCloseTo(0.5);

    const result = await stopRecording(core);
    expect(result?.kind).toBe("sent");
    expect(onSent).toHaveBeenCalledWith(result);
    expect(seen).toEqual(["starting", "listening", "sending", "idle"]);
    expect(core.view.getState()).toMatchObject({ level: 0, answering: null });
    expect(service.requestsOf("uploadVoice")[0]!.body).toMatchObject({ answers_log_id: answers, duration_ms: 2_400 });
  });

  it.each([
    { permission: "denied", listens: false, text: MICROPHONE_OFF_TEXT },
    { permission: "unavailable", listens: false, text: NO_MICROPHONE_TEXT },
    { permission: "prompt", listens: true, text: ALLOW_MICROPHONE_TEXT },
  ])("a $permission microphone: listening $listens, told $text", async ({ permission, listens, text }) => {
    const { core, host } = start();
    host.answer("voice_permission", permission);
    expect(await startRecording(core)).toBe(listens);
    expect(texts()).toEqual([text]);
    expect(core.view.getState().recorder).toBe(listens ? "listening" : "idle");
    expect(host.callsOf("voice_start")).toHaveLength(listens ? 1 : 0);
  });

  it("without a recorder, or while one runs, nothing starts", async () => {
    const { core } = start({ platform: { recorder: undefined } });
    expect(await startRecording(core)).toBe(false);
    expect(texts()).toEqual([NO_MICROPHONE_TEXT]);
    stack!.dispose();

    const second = start();
    expect(await startRecording(second.core)).toBe(true);
    expect(await startRecording(second.core)).toBe(false);
    expect(second.host.callsOf("voice_start")).toHaveLength(1);
  });

  it("a start the desktop refuses goes back to idle and offers typing", async () => {
    const { core, host } = start();
    host.fail("voice_start", "microphone_failed");
    expect(await startRecording(core)).toBe(false);
    expect(core.view.getState().recorder).toBe("idle");
    expect(texts()).toEqual([COULD_NOT_RECORD_TEXT]);
  });

  it("stopping a recording in which nothing was said tells so and sends nothing", async () => {
    const { core, host, service } = start();
    host.answer("voice_stop", { reason: "user", clip: null });
    await startRecording(core);
    expect(await stopRecording(core)).toBeNull();
    expect(texts()).toEqual([NOTHING_HEARD_TEXT]);
    expect(service.requestsOf("uploadVoice")).toEqual([]);
    expect(core.view.getState().recorder).toBe("idle");
  });

  it("a desktop stop without speech and without a clip ends the recording the same way", async () => {
    const { core, host, service } = start();
    await startRecording(core);
    host.emit("voice://stopped", { reason: "no_speech", clip: null });
    await vi.waitFor(() => expect(core.view.getState().recorder).toBe("idle"));
    expect(texts()).toEqual([NOTHING_HEARD_TEXT]);
    expect(service.requestsOf("uploadVoice")).toEqual([]);
  });

  it("a desktop stop at the limit sends its clip and reports to the starter", async () => {
    const { core, host, service } = start();
    const onSent = vi.fn();
    await startRecording(core, { onSent });
    host.emit("voice://stopped", { reason: "max_duration", clip: { id: "clip-9", recorded_at: "2026-03-01T08:05:09.042Z", duration_ms: 60_000, mime: "audio/wav", size: 8 } });
    await vi.waitFor(() => expect(onSent).toHaveBeenCalledTimes(1));
    expect(service.requestsOf("uploadVoice")[0]!.body).toMatchObject({ duration_ms: 60_000 });
    expect(host.callsOf("voice_stop")).toEqual([]);
  });

  it("cancelling while starting stays idle when voice_start answers later, and cancels that late start", async () => {
    const { core, host } = start();
    let answerStart: (value: unknown) => void = () => {};
    host.on("voice_start", () => new Promise((resolve) => (answerStart = resolve)));
    const starting = startRecording(core);
    await vi.waitFor(() => expect(host.callsOf("voice_start")).toHaveLength(1));
    cancelActiveRecording(core);
    await vi.waitFor(() => expect(host.callsOf("voice_cancel")).toHaveLength(1));
    answerStart({ id: "0190f3a4-5b6c-7d8e-9f01-23456789ab01", recorded_at: "2026-03-01T08:05:09.042Z" });
    expect(await starting).toBe(false);
    expect(host.callsOf("voice_cancel")).toHaveLength(2);
    expect(core.view.getState().recorder).toBe("idle");
    expect(texts()).toEqual([]);
  });

  it("cancel drops the recording without sending", async () => {
    const { core, host, service } = start();
    await startRecording(core);
    await cancelRecording(core);
    expect(host.callsOf("voice_cancel")).toHaveLength(1);
    expect(await stopRecording(core)).toBeNull();
    expect(service.requestsOf("uploadVoice")).toEqual([]);
  });
});

describe("the level feed", () => {
  it("reaches the ring only while listening and only for level changes", () => {
    const { core } = start();
    const pushed: number[] = [];
    const stop = feedLevels(core.view, { push: (level) => pushed.push(level) });
    core.view.set({ recorder: "starting", level: 0.3 });
    core.view.set({ level: 0.4 });
    core.view.set({ recorder: "listening" });
    core.view.set({ level: 0.6 });
    core.view.set({ level: 0.7, typing: true });
    stop();
    core.view.set({ level: 0.9 });
    expect(pushed).toEqual([0.6]);
  });
});
