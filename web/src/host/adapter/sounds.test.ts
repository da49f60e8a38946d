import { describe, expect, it, vi } from "vitest";
import { chimeBytes, createSounds } from "./sounds.ts";

class FakeSource {
  buffer: unknown = null;
  onended: (() => void) | null = null;
  connect = vi.fn();
  start = vi.fn();
}

function fakeContext(state: AudioContextState, resume: () => Promise<void> = async () => {}) {
  const sources: FakeSource[] = [];
  const context = {
    state,
    sampleRate: 44_100,
    destination: {},
    resume: vi.fn(async () => {
      await resume();
      context.state = "running";
    }),
    createBuffer: vi.fn(() => ({})),
    createBufferSource: vi.fn(() => {
      const source = new FakeSource();
      sources.push(source);
      return source;
    }),
    createGain: vi.fn(() => ({ gain: { value: 1 }, connect: vi.fn() })),
    decodeAudioData: vi.fn(async () => ({ duration: 0.42 })),
  };
  return { context, sources };
}

describe("the chime player", () => {
  it("carries a 16-bit mono 44.1 kHz WAV chime of about 0.42 s", async () => {
    const view = new DataView(await chimeBytes());
    const text = (at: number) => String.fromCharCode(...new Uint8Array(view.buffer, at, 4));
    expect([text(0), text(8), text(12), text(36)]).toEqual(["RIFF", "WAVE", "fmt ", "data"]);
    expect(view.getUint16(20, true)).toBe(1); // PCM
    expect(view.getUint16(22, true)).toBe(1); // mono
    expect(view.getUint32(24, true)).toBe(44_100);
    expect(view.getUint16(34, true)).toBe(16);
    const seconds = view.getUint32(40, true) / 2 / 44_100;
    expect(seconds).toBeCloseTo(0.42, 2);
  });

  it("plays the chime for a saved log only, one at a time, at half gain", async () => {
    const { context, sources } = fakeContext("running");
    const sounds = createSounds({ makeContext: () => context as never, loadChime: async () => new ArrayBuffer(8) });
    await sounds.play("tab-changed");
    expect(sources).toHaveLength(0);
    await sounds.play("log-saved");
    await sounds.play("log-saved");
    expect(sources).toHaveLength(1);
    expect(context.createGain.mock.results[0]!.value.gain.value).toBe(0.5);
    sources[0]!.onended?.();
    await sounds.play("log-saved");
    expect(sources).toHaveLength(2);
  });

  it("unlocks audio once on the first gesture with a silent sample", () => {
    const { context, sources } = fakeContext("suspended");
    const sounds = createSounds({ makeContext: () => context as never, loadChime: async () => new ArrayBuffer(8) });
    sounds.prime();
    sounds.prime();
    expect(context.createBuffer).toHaveBeenCalledTimes(1);
    expect(context.createBuffer).toHaveBeenCalledWith(1, 1, 44_100);
    expect(sources).toHaveLength(1);
    expect(context.resume).toHaveBeenCalled();
  });

  it("skips the chime when the context does not resume in time", async () => {
    const { context, sources } = fakeContext("suspended", () => new Promise(() => {}));
    const sounds = createSounds({ makeContext: () => context as never, loadChime: async () => new ArrayBuffer(8), wait: async () => {} });
    await sounds.play("log-saved");
    expect(sources).toHaveLength(0);
  });

  it("loads the chime again after a failed decode", async () => {
    const { context, sources } = fakeContext("running");
    context.decodeAudioData.mockRejectedValueOnce(new Error("bad data"));
    const loadChime = vi.fn(async () => new ArrayBuffer(8));
    const sounds = createSounds({ makeContext: () => context as never, loadChime });
    await sounds.play("log-saved");
    expect(sources).toHaveLength(0);
    await sounds.play("log-saved");
    expect(loadChime).toHaveBeenCalledTimes(2);
    expect(sources).toHaveLength(1);
  });
});
