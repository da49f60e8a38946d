// Whether this computer has a microphone, as the quick-log box knows it: asked of the recorder, by the first look
// before the app core is there and by the screen at each opening, and kept between openings. The box opens listening
// only where something can listen; elsewhere it opens for typing, and neither the first look nor the screen shows a
// moment of listening first. The rule is the one the main window's Log button follows (`microphoneHere`).
import { microphoneHere, type VoiceRecorder } from "../../host/adapter/recorder.ts";
import { createStore } from "../../lib/store.ts";

/** "unknown" until the recorder has answered once in this window. */
export type Microphone = "unknown" | "there" | "none";

export const microphone = createStore<{ here: Microphone }>({ here: "unknown" });

let asking: Promise<Microphone> | null = null;

/** Asks the recorder (one question at a time; no recorder is no microphone) and keeps the answer. */
export function askMicrophone(recorder: VoiceRecorder | undefined): Promise<Microphone> {
  if (!recorder) {
    microphone.setState({ here: "none" });
    return Promise.resolve("none");
  }
  asking ??= recorder
    .permission()
    .then((permission): Microphone => (microphoneHere(permission) ? "there" : "none"))
    // A probe that failed says nothing about the device: the start that follows finds out.
    .catch((): Microphone => "there")
    .then((here) => {
      asking = null;
      microphone.setState({ here });
      return here;
    });
  return asking;
}

/** Tests start each window afresh. */
export function forgetMicrophone(): void {
  asking = null;
  microphone.setState({ here: "unknown" });
}
