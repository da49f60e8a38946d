// The journal's records. The journal screens name their fields; until then the answers are taken as they come and
// the bodies are any object, with the shapes the client itself relies on spelled out.
import { z } from "zod";
import { openBody, openQuery, openRecord } from "./common.ts";

export const journalQuerySchema = openQuery("from", "to", "time");
export const journalRangeSchema = openRecord;
export const journalEntryBodySchema = openBody;
export const journalEntryAnswerSchema = z.object({ entry: openRecord });
/** A refused write answers the page as it stands: the service's version, the day taken by another, or a plain error. */
export const journalConflictSchema = z.union([
  z.object({ error: z.enum(["version_conflict", "day_taken"]), message: z.string(), entry: openRecord }),
  z.object({ error: z.string(), message: z.string() }),
]);
export const journalVoiceMetaSchema = openBody;
export const journalRecordingSchema = openRecord;
export const journalLinksBodySchema = openBody;
export const journalLinksSchema = openRecord;
export const journalPromiseBodySchema = openBody;
export const journalPromiseSchema = openRecord;
export const journalSettingsSchema = openRecord;
export const journalSettingsBodySchema = openBody;
