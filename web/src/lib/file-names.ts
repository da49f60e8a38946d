// The file name an answer's content-disposition header offers, reduced to a bare name a save dialog can take.

/** Longest name kept, in characters: file systems take 255 bytes, and a name here is mostly ASCII. */
export const FILE_NAME_MAX_CHARS = 120;

/** Cuts a name to the bound, keeping its extension when it has a short one. */
function bounded(name: string): string {
  const characters = [...name];
  if (characters.length <= FILE_NAME_MAX_CHARS) return name;
  const dot = name.lastIndexOf(".");
  const extension = dot > 0 && name.length - dot <= 10 ? name.slice(dot) : "";
  return characters.slice(0, FILE_NAME_MAX_CHARS - [...extension].length).join("").trimEnd() + extension;
}

export function dispositionFileName(disposition: string | null | undefined): string | null {
  const match = disposition ? /filename\*?=(?:UTF-8'')?"?([^";]+)"?/i.exec(disposition) : null;
  let name = "";
  try {
    name = match?.[1] ? decodeURIComponent(match[1]).trim() : "";
  } catch {
    name = match?.[1]?.trim() ?? "";
  }
  // Only a bare name, without control characters (a line break or a NUL would reach the save dialog and the file
  // system as they are): the service's header never chooses a folder.
  const bare = (name.split(/[\\/]/).pop() ?? "").replace(/\p{Cc}/gu, "").trim();
  return bare && bare !== "." && bare !== ".." ? bounded(bare) : null;
}
