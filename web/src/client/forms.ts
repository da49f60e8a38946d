// Multipart forms of the recordings the interface sends (voice logs, ask by voice, journal and feedback).
import { RequestValidationError } from "./errors.ts";

const audioTypes = ["audio/mp4", "audio/m4a", "audio/x-m4a", "audio/wav", "audio/x-wav"];
const waveTypes = new Set(["audio/wav", "audio/x-wav"]);

export interface RecordedAudio {
  blob: Blob;
  mime: string;
}

/** The form of one recording: its metadata as JSON text, then the audio under the log's id as file name. */
export function audioForm(id: string, meta: unknown, audio: RecordedAudio): FormData {
  if (!audioTypes.includes(audio.mime)) throw new RequestValidationError(["audio.mime"]);
  const filename = `${id}.${waveTypes.has(audio.mime) ? "wav" : "m4a"}`;
  const data = audio.blob.type === audio.mime ? audio.blob : new Blob([audio.blob], { type: audio.mime });
  const form = new FormData();
  form.append("meta", JSON.stringify(meta));
  form.append("audio", data, filename);
  return form;
}
