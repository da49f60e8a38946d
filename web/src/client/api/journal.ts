// The journal: pages, recordings, links, promises and its settings.
import * as journal from "../schemas/journal.ts";
import { del, get, patch, post, put } from "./define.ts";

const entry = journal.journalEntryAnswerSchema;

export const journalMethods = {
  journal: get("/v1/journal", { query: journal.journalQuerySchema, queryKeys: ["from", "to", "time"], answers: { 200: journal.journalRangeSchema } }),
  // A refused write answers with the page as it stands instead of failing.
  createJournalEntry: post("/v1/journal", {
    body: journal.journalCreateBodySchema,
    answers: { 200: entry, 201: entry, 409: journal.journalConflictSchema },
  }),
  updateJournalEntry: patch("/v1/journal/:id", { body: journal.journalUpdateBodySchema, answers: { 200: entry, 409: journal.journalConflictSchema } }),
  deleteJournalEntry: del("/v1/journal/:id", { answers: { 200: entry } }),
  restoreJournalEntry: post("/v1/journal/:id/restore", { answers: { 200: entry, 409: journal.journalConflictSchema } }),
  uploadJournalVoice: post("/v1/journal/voice", { form: journal.journalVoiceMetaSchema, answers: { 202: journal.journalRecordingAnswerSchema }, long: true }),
  journalRecording: get("/v1/journal/recordings/:id", { answers: { 200: journal.journalRecordingAnswerSchema } }),
  retryJournalRecording: post("/v1/journal/recordings/:id/retry", { answers: { 202: journal.journalRecordingAnswerSchema } }),
  dismissJournalRecording: del("/v1/journal/recordings/:id", { answers: { 200: journal.journalRecordingAnswerSchema } }),
  undoJournalRecording: post("/v1/journal/recordings/:id/undo", { answers: { 200: journal.journalRecordingAnswerSchema } }),
  answerJournalLinks: put("/v1/journal/:id/links", { body: journal.journalLinksBodySchema, answers: { 200: journal.journalLinksSchema } }),
  makeJournalPromise: post("/v1/journal/:id/promises", {
    body: journal.journalPromiseBodySchema,
    answers: { 200: journal.journalPromiseSchema, 201: journal.journalPromiseSchema },
  }),
  undoJournalPromise: del("/v1/journal/promises/:id", { answers: { 200: journal.journalPromiseSchema } }),
  journalSettings: get("/v1/journal/settings", { answers: { 200: journal.journalSettingsSchema } }),
  setJournalSettings: patch("/v1/journal/settings", { body: journal.journalSettingsBodySchema, answers: { 200: journal.journalSettingsSchema } }),
} as const;
