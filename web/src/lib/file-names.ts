// The file name an answer's content-disposition header offers, reduced to a bare name.

export function dispositionFileName(disposition: string | null | undefined): string | null {
  const match = disposition ? /filename\*?=(?:UTF-8'')?"?([^";]+)"?/i.exec(disposition) : null;
  let name = "";
  try {
    name = match?.[1] ? decodeURIComponent(match[1]).trim() : "";
  } catch {
    name = match?.[1]?.trim() ?? "";
  }
  // Only a bare name: the service's header never chooses a folder.
  const bare = name.split(/[\\/]/).pop() ?? "";
  return bare && bare !== "." && bare !== ".." ? bare : null;
}
