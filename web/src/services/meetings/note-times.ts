// When each line of a meeting's note was typed, kept on this computer only: the service keeps the note, not the
// moment each line of it was written while the call ran. The record is read leniently and holds the latest meetings.
import { useCallback } from "react";
import { useAppCore, useKeyValue, writeKeyValue } from "../../core/context.tsx";

export const NOTE_TIMES_KEY = "quv.meetings.note-times";
export const NOTE_TIMES_MEETINGS = 50;

export type NoteTimes = Record<string, Record<string, number>>;

/** The 32-bit FNV-1a hash of the trimmed line over its UTF-16 code units, in base 36. */
export function noteLineKey(line: string): string {
  const text = line.trim();
  let hash = 0x811c9dc5;
  for (let index = 0; index < text.length; index += 1) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0).toString(36);
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

export function readNoteTimes(raw: string | null | undefined): NoteTimes {
  let parsed: unknown = null;
  try {
    parsed = raw ? JSON.parse(raw) : null;
  } catch {
    parsed = null;
  }
  if (!isObject(parsed)) return {};
  const record: NoteTimes = {};
  for (const [meeting, lines] of Object.entries(parsed)) {
    if (!isObject(lines)) continue;
    const kept = Object.entries(lines).filter((entry): entry is [string, number] => typeof entry[1] === "number" && Number.isFinite(entry[1]));
    if (kept.length > 0) record[meeting] = Object.fromEntries(kept);
  }
  return record;
}

const latest = (lines: Record<string, number>) => Math.max(...Object.values(lines));

/** The record with the line stamped; a line that has a time keeps it, and only the newest meetings stay. */
export function stampNoteTime(record: NoteTimes, meetingId: string, line: string, at: number): NoteTimes {
  const meeting = meetingId.toLowerCase();
  const key = noteLineKey(line);
  if (record[meeting]?.[key] !== undefined) return record;
  const next: NoteTimes = { ...record, [meeting]: { ...record[meeting], [key]: at } };
  const meetings = Object.keys(next);
  if (meetings.length <= NOTE_TIMES_MEETINGS) return next;
  const kept = meetings.sort((a, b) => latest(next[b]!) - latest(next[a]!)).slice(0, NOTE_TIMES_MEETINGS);
  return Object.fromEntries(kept.map((id) => [id, next[id]!]));
}

/** The typed times of one meeting's note lines, and the stamp for a line typed now. */
export function useNoteTimes(meetingId: string) {
  const core = useAppCore();
  const { data } = useKeyValue(NOTE_TIMES_KEY);
  const times = readNoteTimes(data)[meetingId.toLowerCase()] ?? {};
  const stamp = useCallback(
    async (text: string, at: number) => {
      const current = readNoteTimes(await core.platform.kv.get(NOTE_TIMES_KEY));
      const lines = text.split("\n").filter((line) => line.trim() !== "");
      const next = lines.reduce((record, line) => stampNoteTime(record, meetingId, line, at), current);
      if (next !== current) await writeKeyValue(core, NOTE_TIMES_KEY, JSON.stringify(next));
    },
    [core, meetingId],
  );
  return { timeOf: (line: string) => times[noteLineKey(line)] ?? null, stamp };
}
