// When each line of a meeting's note was typed, kept on this computer only: the service keeps the note, but not when
// its lines were written while the call ran. A line is known by a hash of its trimmed text, so an edit elsewhere that
// keeps the line keeps its time.
import { useCallback, useMemo } from "react";
import { useAppCore, useKeyValue, writeKeyValue } from "../../core/context.tsx";
import { keyValueKeys } from "../../core/persisted.ts";

/** The most meetings whose note times are kept; the ones written to longest ago go first. */
export const NOTE_TIMES_MEETINGS = 50;

/** Meeting id (lower case) → note line key → when it was typed (ms). */
export type NoteTimes = Record<string, Record<string, number>>;

const FNV_OFFSET = 0x811c9dc5;
const FNV_PRIME = 0x01000193;

/** The key of a note line: 32-bit FNV-1a over the trimmed line's UTF-16 code units, unsigned, in base 36. */
export function noteLineKey(line: string): string {
  const text = line.trim();
  let hash = FNV_OFFSET;
  for (let index = 0; index < text.length; index += 1) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, FNV_PRIME);
  }
  return (hash >>> 0).toString(36);
}

/** The note's lines as the list shows them: split at line breaks, trimmed, empty ones dropped. */
export function noteLines(note: string | null): string[] {
  return (note ?? "")
    .split(/\r\n|\r|\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** Reads the stored text; whatever is not a meeting's map of finite times is left out. */
export function readNoteTimes(text: string | null | undefined): NoteTimes {
  let parsed: unknown;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    return {};
  }
  if (!isRecord(parsed)) return {};
  const times: NoteTimes = {};
  for (const [meeting, lines] of Object.entries(parsed)) {
    if (!isRecord(lines)) continue;
    const kept = Object.entries(lines).filter((entry): entry is [string, number] => typeof entry[1] === "number" && Number.isFinite(entry[1]));
    if (kept.length > 0) times[meeting] = Object.fromEntries(kept);
  }
  return times;
}

const latest = (lines: Record<string, number>) => Math.max(...Object.values(lines));

/** The record with the line stamped; a line that has a time keeps it, and only the most recent meetings stay. */
export function stampNoteLine(times: NoteTimes, meetingId: string, line: string, at: number): NoteTimes {
  const meeting = meetingId.toLowerCase();
  const key = noteLineKey(line);
  if (times[meeting]?.[key] !== undefined) return times;
  const next: NoteTimes = { ...times, [meeting]: { ...times[meeting], [key]: at } };
  const meetings = Object.keys(next);
  if (meetings.length <= NOTE_TIMES_MEETINGS) return next;
  const kept = meetings.sort((a, b) => latest(next[b]!) - latest(next[a]!)).slice(0, NOTE_TIMES_MEETINGS);
  return Object.fromEntries(kept.map((id) => [id, next[id]!]));
}

/** One meeting's note times, and the stamp for a line typed now. */
export function useNoteTimes(meetingId: string) {
  const core = useAppCore();
  const stored = useKeyValue(keyValueKeys.meetingNoteTimes);
  const times = useMemo(() => readNoteTimes(stored.data)[meetingId.toLowerCase()] ?? {}, [stored.data, meetingId]);
  const stamp = useCallback(
    async (line: string, at: number) => {
      // Read afresh: another window may have stamped a line since this one loaded the record.
      const before = readNoteTimes(await core.platform.kv.get(keyValueKeys.meetingNoteTimes));
      const after = stampNoteLine(before, meetingId, line, at);
      if (after !== before) await writeKeyValue(core, keyValueKeys.meetingNoteTimes, JSON.stringify(after));
    },
    [core, meetingId],
  );
  return { times, stamp };
}
