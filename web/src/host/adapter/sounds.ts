// The chime player: one short sound when a log is saved. Audio needs a user gesture to start in a webview, so the
// context is made and unlocked on the first gesture (prime) and the chime loaded (its own module, kept out of the
// window's first script) and decoded on first need.

export type SoundCue = "log-saved" | (string & {});

export interface Sounds {
  prime(): void;
  play(cue: SoundCue): Promise<void>;
}

const resumeWaitMs = 300;

/** The chime's WAV bytes, decoded here: the page's security policy lets fetch reach no data: URL. */
export async function chimeBytes(): Promise<ArrayBuffer> {
  const { chimeDataUrl } = await import("./chime.ts");
  const binary = atob(chimeDataUrl.slice(chimeDataUrl.indexOf(",") + 1));
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes.buffer;
}
const chimeGain = 0.5;

export interface SoundsDeps {
  makeContext?: () => AudioContext;
  loadChime?: () => Promise<ArrayBuffer>;
  wait?: (ms: number) => Promise<void>;
}

export function createSounds(deps: SoundsDeps = {}): Sounds {
  const makeContext = deps.makeContext ?? (() => new AudioContext({ latencyHint: "interactive" }));
  const loadChime = deps.loadChime ?? chimeBytes;
  const wait = deps.wait ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  let context: AudioContext | null = null;
  let unlocked = false;
  let chime: Promise<AudioBuffer> | null = null;
  let starting = false;
  let playing = false;

  const ensureContext = (): AudioContext => {
    context ??= makeContext();
    return context;
  };

  const decoded = (audio: AudioContext): Promise<AudioBuffer> => {
    chime ??= loadChime()
      .then((bytes) => audio.decodeAudioData(bytes))
      .catch((error: unknown) => {
        chime = null; // tried again next time
        throw error;
      });
    return chime;
  };

  return {
    prime() {
      const audio = ensureContext();
      if (audio.state === "suspended") void audio.resume().catch(() => {});
      if (!unlocked) {
        unlocked = true;
        const silence = audio.createBuffer(1, 1, audio.sampleRate);
        const source = audio.createBufferSource();
        source.buffer = silence;
        source.connect(audio.destination);
        source.start();
      }
      void decoded(audio).catch(() => {});
    },

    async play(cue) {
      if (cue !== "log-saved" || starting || playing) return;
      starting = true;
      try {
        const audio = ensureContext();
        if (audio.state === "suspended") {
          await Promise.race([audio.resume().catch(() => {}), wait(resumeWaitMs)]);
        }
        if (audio.state !== "running") return;
        const buffer = await decoded(audio);
        const source = audio.createBufferSource();
        const gain = audio.createGain();
        gain.gain.value = chimeGain;
        source.buffer = buffer;
        source.connect(gain);
        gain.connect(audio.destination);
        playing = true;
        source.onended = () => {
          playing = false;
        };
        source.start();
      } catch {
        playing = false;
      } finally {
        starting = false;
      }
    },
  };
}
