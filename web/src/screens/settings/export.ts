// Downloading the account's data: the whole backup as JSON or every block as CSV, saved through the platform.
import { ApiError, NetworkError } from "../../client/errors.ts";
import type { AppCore } from "../../core/app-core.ts";
import { saveFile, type FileSaver } from "../../kit/save-file.ts";
import { dispositionFileName } from "../../lib/file-names.ts";

export type ExportKind = "json" | "csv";

export const EXPORT_COPY = {
  running: "An export is already running. Try again when it finishes.",
  twoThisHour: (minutes: number) =>
    minutes <= 1 ? "That’s 2 exports this hour. Try again in a minute." : `That’s 2 exports this hour. Try again in ${minutes} minutes.`,
  busy: "The server is busy with other exports. Try again in a minute.",
  offline: "You're offline. Try again when you're back.",
  unfinished: "The download didn’t finish. Try again.",
  saved: (name: string) => `Saved ${name}`,
} as const;

/** What a refused download says; the wait is told in whole minutes, rounded up. */
export function exportRefusal(status: number, retryAfterMs: number | null): string {
  if (status === 409) return EXPORT_COPY.running;
  if (status === 429) return EXPORT_COPY.twoThisHour(retryAfterMs && retryAfterMs > 0 ? Math.ceil(retryAfterMs / 60_000) : 1);
  if (status === 503) return EXPORT_COPY.busy;
  return EXPORT_COPY.unfinished;
}

/** Downloads and saves an export; answers the saved file's name, or the text of what went wrong. */
export async function downloadExport(core: AppCore, kind: ExportKind, day: string): Promise<{ saved: string } | { failed: string } | { cancelled: true }> {
  let answer: Response;
  try {
    answer = await (kind === "json" ? core.api.downloadExport() : core.api.downloadBlocksCsv());
  } catch (error) {
    if (error instanceof ApiError) return { failed: exportRefusal(error.status, error.retryAfterMs) };
    return { failed: error instanceof NetworkError ? EXPORT_COPY.offline : EXPORT_COPY.unfinished };
  }
  const name = dispositionFileName(answer.headers.get("content-disposition")) ?? (kind === "json" ? `quv-export-${day}.json` : `quv-blocks-${day}.csv`);
  try {
    const result = await saveFile(core.platform as FileSaver, name, await answer.blob());
    if (result === "cancelled") return { cancelled: true };
    if (result === "unsupported") return { failed: EXPORT_COPY.unfinished };
  } catch {
    return { failed: EXPORT_COPY.unfinished };
  }
  return { saved: name };
}
