import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost } from "../../testing/fake-host.ts";
import { NothingHeardError, createVoiceRecorder, dbToLevel } from "./recorder.ts";

const clip = { id: "clip-1", recorded_at: "2026-03-01T08:05:09.042Z", duration_ms: 2400, mime: "audio/wav", size: 8 };
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => FakeHost.uninstall());

describe("the microphone level", () => {
  it.each([
    [-90, 0],
    [-60, 0],
    [-35, 0.5],
    [-10, 1],
    [0, 1],
    [Number.NaN, 0],
    [null, 0],
    [undefined, 0],
    ["-20", 0],
  ])("maps %s dB to %s", (db, level) => {
    expect(dbToLevel(db)).toBeCloseTo(level);
  });
});

describe("the voice recorder", () => {
  it("streams levels from its channel, then stops and takes the clip", async () => {
    host.answer("voice_stop", { reason: "user", clip });
    host.answer("voice_take", { $bytes: "UklGRg==" });
    const levels: number[] = [];
    const recorder = createVoiceRecorder();
    await recorder.start({ onLevel: (level) => levels.push(level), onAutoStop: () => {} });
    const channel = (host.callsOf("voice_start")[0]!.args as { onLevel: { __channel__: number } }).onLevel.__channel__;
    host.sendOnChannel(channel, -35);
    host.sendOnChannel(channel, -80);
    expect(levels).toEqual([0.5, 0]);

    const recording = await recorder.stop();
    expect(host.callsOf("voice_take")[0]!.args).toEqual({ id: "clip-1" });
    expect(recording.startedAt).toBe(Date.parse(clip.recorded_at));
    expect(recording.durationMs).toBe(2400);
    expect(recording.audio.mime).toBe("audio/wav");
    expect(recording.audio.blob.type).toBe("audio/wav");
    expect(new Uint8Array(await recording.audio.blob.arrayBuffer())).toEqual(new Uint8Array([82, 73, 70, 70]));

    host.sendOnChannel(channel, -10);
    expect(levels).toHaveLength(2);
  });

  it.each([
    { reason: "max_duration", told: "max_duration" },
    { reason: "silence", told: "silence" },
    { reason: "microphone_failed", told: "silence" },
  ])("reports an automatic stop for $reason and keeps its clip", async ({ reason, told }) => {
    const onAutoStop = vi.fn();
    const recorder = createVoiceRecorder();
    await recorder.start({ onLevel: () => {}, onAutoStop });
    await flush();
    host.emit("voice://stopped", { reason, clip });
    expect(onAutoStop).toHaveBeenCalledWith(told);
    await recorder.stop();
    expect(host.callsOf("voice_stop")).toHaveLength(0);
    expect(host.callsOf("voice_take")[0]!.args).toEqual({ id: "clip-1" });
  });

  it("ends a recording that heard no speech as silence, with nothing heard", async () => {
    const onAutoStop = vi.fn();
    const recorder = createVoiceRecorder();
    await recorder.start({ onLevel: () => {}, onAutoStop });
    await flush();
    host.emit("voice://stopped", { reason: "no_speech", clip: null });
    expect(onAutoStop).toHaveBeenCalledWith("silence");
    expect(recorder.active).toBe(false);
    await expect(recorder.stop()).rejects.toBeInstanceOf(NothingHeardError);
    expect(host.callsOf("voice_stop")).toHaveLength(0);
  });

  it("fails with nothing heard when the stop has no clip", async () => {
    host.answer("voice_stop", { reason: "user", clip: null });
    const recorder = createVoiceRecorder();
    await recorder.start({ onLevel: () => {}, onAutoStop: () => {} });
    await expect(recorder.stop()).rejects.toThrow("The recording holds no audio.");
  });

  it.each([
    { code: "microphone_denied", verdict: "denied" },
    { code: "no_microphone", verdict: "unavailable" },
    { code: "recorder_unavailable", verdict: "unavailable" },
  ])("remembers a start failing with $code for one permission answer", async ({ code, verdict }) => {
    host.fail("voice_start", code);
    host.answer("voice_permission", "granted");
    const recorder = createVoiceRecorder();
    await expect(recorder.start({ onLevel: () => {}, onAutoStop: () => {} })).rejects.toMatchObject({ kind: "ipc", message: code });
    expect(recorder.active).toBe(false);
    await expect(recorder.permission()).resolves.toBe(verdict);
    await expect(recorder.permission()).resolves.toBe("granted");
  });

  it("answers prompt when the permission probe fails, and cancels", async () => {
    host.fail("voice_permission", "microphone_failed");
    const recorder = createVoiceRecorder();
    await expect(recorder.permission()).resolves.toBe("prompt");
    await recorder.start({ onLevel: () => {}, onAutoStop: () => {} });
    expect(recorder.active).toBe(true);
    await recorder.cancel();
    expect(recorder.active).toBe(false);
    expect(host.callsOf("voice_cancel")).toHaveLength(1);
  });

  // The watcher may end a recording (for silence, say) just as the user stops it: the stop then finds no recording,
  // and the clip, with the words in it, is still on its way as "voice://stopped".
  it.each([
    { what: "a stop that finds no recording", stop: () => Promise.reject("not_recording") },
    { what: "a stop that finds the recording being finished", stop: () => ({ reason: "user", clip: null }) },
  ])("keeps the clip of an automatic stop that crosses $what", async ({ stop }) => {
    host.answer("voice_take", { $bytes: "UklGRg==" });
    const onAutoStop = vi.fn();
    const recorder = createVoiceRecorder();
    await recorder.start({ onLevel: () => {}, onAutoStop });
    await flush();
    host.on("voice_stop", () => {
      host.emit("voice://stopped", { reason: "silence", clip });
      return stop();
    });
    const recording = await recorder.stop();
    expect(host.callsOf("voice_take")[0]!.args).toEqual({ id: "clip-1" });
    expect(recording.durationMs).toBe(2400);
    expect(onAutoStop).not.toHaveBeenCalled();
  });

  it("waits a moment for a clip that comes after the stop found no recording, then gives up", async () => {
    host.answer("voice_take", { $bytes: "UklGRg==" });
    const waits: number[] = [];
    let arrive = () => {};
    const recorder = createVoiceRecorder({
      wait: (ms) => {
        waits.push(ms);
        return new Promise<void>((resolve) => (arrive = resolve));
      },
    });
    await recorder.start({ onLevel: () => {}, onAutoStop: () => {} });
    await flush();
    host.fail("voice_stop", "not_recording");
    const stopping = recorder.stop();
    await flush();
    host.emit("voice://stopped", { reason: "silence", clip });
    await expect(stopping).resolves.toMatchObject({ durationMs: 2400 });
    expect(waits).toHaveLength(1);

    await recorder.start({ onLevel: () => {}, onAutoStop: () => {} });
    await flush();
    const givingUp = recorder.stop();
    await flush();
    arrive();
    await expect(givingUp).rejects.toMatchObject({ name: "DesktopError", message: "not_recording" });
    host.emit("voice://stopped", { reason: "silence", clip });
    expect(host.callsOf("voice_take")).toHaveLength(1);

    // A stop while the microphone is still opening cannot have crossed an ending: it fails at once.
    host.on("voice_start", () => new Promise(() => {}));
    void recorder.start({ onLevel: () => {}, onAutoStop: () => {} });
    await expect(recorder.stop()).rejects.toMatchObject({ message: "not_recording" });
    expect(waits).toHaveLength(2);
  });
});
