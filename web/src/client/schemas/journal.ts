// The journal's records: one page of free text per day, the recordings that write it, the day's time rows, the
// names found on a page (links), the sentences kept as plans (promises), and the journal's settings.
import { z } from "zod";
import { JOURNAL_LIMITS, VOICE_LIMITS } from "../constants.ts";
import { timeZoneSchema } from "../zones.ts";
import { day, id, idV7, openQuery, time, trimmed, version } from "./common.ts";

export const journalQuerySchema = openQuery("from", "to", "time");

export const journalEntrySchema = z.object({
  id,
  day,
  text: z.string(),
  word: z.string().nullable(),
  how: z.enum(["said", "typed"]),
  written_at: time,
  version,
  deleted_at: time.nullable(),
});
export type JournalEntry = z.infer<typeof journalEntrySchema>;

export const recordingStatuses = ["queued", "transcribing", "needs_consent", "done", "failed"] as const;
export const journalRecordingSchema = z.object({
  id,
  day,
  recorded_at: time,
  duration_ms: z.number(),
  status: z.enum(recordingStatuses),
  // An error or outcome this client does not know reads as none, so a newer service does not break the page.
  error: z.enum(["no_speech", "unreadable_audio", "too_long", "transcription_failed", "consent_missing"]).nullable().catch(null),
  heard: z.string().nullable(),
  outcome: z.enum(["created", "added", "replaced", "corrected", "word", "nothing"]).nullable().catch(null),
  changes: z.array(z.object({ from: z.string(), to: z.string() })).default([]),
  word_change: z.enum(["set", "cleared"]).nullable().catch(null),
  entry_id: id.nullable(),
  can_retry: z.boolean(),
  can_undo: z.boolean(),
});
export type JournalRecording = z.infer<typeof journalRecordingSchema>;

const named = z.object({ id, name: z.string(), minutes: z.number() });
export const journalDayTimeSchema = z.object({
  day,
  minutes: z.record(z.string(), z.number()),
  people: z.array(named).default([]),
  projects: z.array(named).default([]),
});
export type JournalDayTime = z.infer<typeof journalDayTimeSchema>;

export const journalLinkSchema = z.object({
  moment: z.object({ id, status: z.string(), text: z.string(), journal_entry_id: id.nullable() }),
  kind: z.string(),
  target_id: id.nullable(),
  name: z.string(),
});
export type JournalLink = z.infer<typeof journalLinkSchema>;

export const journalPromiseRecordSchema = z.object({
  moment: z.object({ id, text: z.string(), deleted_at: time.nullable(), journal_entry_id: id.nullable().optional() }),
  plan: z.looseObject({ day, start_at: time }).nullable(),
});
export type JournalPromise = z.infer<typeof journalPromiseRecordSchema>;

export const journalRangeSchema = z.object({
  entries: z.array(journalEntrySchema),
  recordings: z.array(journalRecordingSchema).default([]),
  time: z.array(journalDayTimeSchema).default([]),
  links: z.array(journalLinkSchema).default([]),
  promises: z.array(journalPromiseRecordSchema).default([]),
});
export type JournalRange = z.infer<typeof journalRangeSchema>;

const pageText = trimmed(1, JOURNAL_LIMITS.TEXT_MAX_CHARS);
const feelingWord = z
  .string()
  .transform((value) => value.trim().replace(/\s+/g, " "))
  .pipe(z.string().min(1).max(JOURNAL_LIMITS.WORD_MAX_CHARS));

export const journalCreateBodySchema = z.strictObject({ id: idV7, day, text: pageText, written_at: time, tz: timeZoneSchema });
export const journalUpdateBodySchema = z
  .strictObject({ base_version: version, text: pageText.optional(), word: feelingWord.nullable().optional() })
  .refine((value) => value.text !== undefined || value.word !== undefined, "no changes");
export const journalEntryAnswerSchema = z.object({ entry: journalEntrySchema });
/** A refused write answers the page as it stands: the service's version, the day taken by another, or a plain error. */
export const journalConflictSchema = z.union([
  z.object({ error: z.enum(["version_conflict", "day_taken"]), message: z.string(), entry: journalEntrySchema }),
  z.object({ error: z.string(), message: z.string() }),
]);
export const journalVoiceMetaSchema = z.strictObject({
  id: idV7,
  day,
  recorded_at: time,
  tz: timeZoneSchema,
  duration_ms: z.int().min(1).max(VOICE_LIMITS.MAX_DURATION_MS),
});
export const journalRecordingAnswerSchema = z.object({ recording: journalRecordingSchema, entry: journalEntrySchema.nullable().default(null) });
export const journalLinksBodySchema = z.strictObject({
  answers: z
    .array(z.strictObject({ id, answer: z.enum(["yes", "no"]).nullable() }))
    .min(1)
    .max(JOURNAL_LIMITS.LINKS_MAX)
    .refine((answers) => new Set(answers.map((answer) => answer.id.toLowerCase())).size === answers.length, "each id once"),
});
export const journalLinksSchema = z.object({ links: z.array(journalLinkSchema) });
export const journalPromiseBodySchema = z.strictObject({ id: idV7, plan_id: idV7, text: trimmed(1, JOURNAL_LIMITS.PROMISE_MAX_CHARS) });
export const journalPromiseSchema = z.object({ promise: journalPromiseRecordSchema });
export const journalSettingsSchema = z.object({ settings: z.object({ insights: z.boolean() }) });
export type JournalSettings = z.infer<typeof journalSettingsSchema>["settings"];
export const journalSettingsBodySchema = z.strictObject({ insights: z.boolean() });
