// Saves a file the user asked for: through the platform's own saver when it has one, else as a download.

export type SaveResult = "saved" | "cancelled" | "unsupported";

export interface FileSaver {
  saveFile?: (fileName: string, data: Blob) => Promise<SaveResult>;
}

/** How long a download's object URL lives; the browser has taken the file long before. */
export const DOWNLOAD_URL_LIFE_MS = 30_000;

export async function saveFile(platform: FileSaver | null | undefined, fileName: string, data: Blob | string): Promise<SaveResult> {
  const blob = typeof data === "string" ? new Blob([data], { type: "text/plain;charset=utf-8" }) : data;
  if (platform?.saveFile) return platform.saveFile(fileName, blob);
  if (typeof document === "undefined" || typeof URL.createObjectURL !== "function") return "unsupported";
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
  }
  return "saved";
}
