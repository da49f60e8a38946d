// The changes cursor: decimal text of a signed 64-bit position. Compared as text, so that no position past 2^53
// loses its last digits in a number conversion.
export const maxCursor = "9223372036854775807";

function stripZeros(cursor: string): string {
  const stripped = cursor.replace(/^0+/, "");
  return stripped === "" ? "0" : stripped;
}

/** Negative, zero or positive as a is before, at or after b. Both must be cursors. */
export function compareCursors(a: string, b: string): number {
  const left = stripZeros(a);
  const right = stripZeros(b);
  if (left.length !== right.length) return left.length - right.length;
  return left < right ? -1 : left > right ? 1 : 0;
}

export function isCursor(value: unknown): value is string {
  return typeof value === "string" && /^\d{1,19}$/.test(value) && compareCursors(value, maxCursor) <= 0;
}
