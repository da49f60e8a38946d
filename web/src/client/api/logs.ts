// Logs (spoken and typed) and their parts, tags, reminders, pages and search.
import { dateQuerySchema, pageKinds, pageSchema } from "../schemas/account.ts";
import {
  reminderCreateSchema,
  reminderSchema,
  reminderUpdateSchema,
  remindersQuerySchema,
  tagCreateSchema,
  tagSchema,
  tagUpdateSchema,
} from "../schemas/catalogue.ts";
import { listOf, oneOf } from "../schemas/common.ts";
import {
  areasNoticedSchema,
  groupBalanceSchema,
  likelyAnswerSchema,
  likelyQuerySchema,
  logAnswerSchema,
  logPartsAnswerSchema,
  logPartsPatchSchema,
  logPartsPutSchema,
  logTextSchema,
  logTimeSchema,
  logsAnswerSchema,
  logsQuerySchema,
  movedLogSchema,
  searchBrowseSchema,
  searchQuerySchema,
  searchSchema,
  typedLogSchema,
  voiceLogAnswerSchema,
  voiceLogMetaSchema,
  voiceLogsAnswerSchema,
} from "../schemas/logs.ts";
import { del, get, patch, post, put } from "./define.ts";

const logKind = { params: { kind: ["block", "moment"] } } as const;
const dateQuery = { query: dateQuerySchema, queryKeys: ["date"] } as const;
const reminderAnswer = oneOf("reminder", reminderSchema);
const tagAnswer = oneOf("tag", tagSchema);

export const logMethods = {
  page: get("/v1/pages/:kind/:id", { params: { kind: pageKinds }, answers: { 200: pageSchema } }),
  patchLogParts: patch("/v1/logs/:kind/:id/parts", { ...logKind, body: logPartsPatchSchema, answers: { 200: logPartsAnswerSchema } }),
  putLogParts: put("/v1/logs/:kind/:id/parts", { ...logKind, body: logPartsPutSchema, answers: { 200: logPartsAnswerSchema } }),
  logs: get("/v1/logs/all", {
    query: logsQuerySchema,
    queryKeys: ["from", "to", "area_id", "type", "tag_id", "person_id", "group_id", "project_id", "limit"],
    answers: { 200: logsAnswerSchema },
  }),
  likely: get("/v1/logs/likely", {
    query: likelyQuerySchema,
    queryKeys: ["part", "block_id", "moment_id", "at"],
    answers: { 200: likelyAnswerSchema },
  }),
  tags: get("/v1/tags", { answers: { 200: listOf("tags", tagSchema) } }),
  createTag: post("/v1/tags", { body: tagCreateSchema, answers: { 201: tagAnswer } }),
  updateTag: patch("/v1/tags/:id", { body: tagUpdateSchema, answers: { 200: tagAnswer } }),
  reminders: get("/v1/reminders", {
    query: remindersQuerySchema,
    queryKeys: ["block_id", "moment_id", "plan_item_id", "from", "to"],
    answers: { 200: listOf("reminders", reminderSchema) },
  }),
  createReminder: post("/v1/reminders", { body: reminderCreateSchema, answers: { 200: reminderAnswer, 201: reminderAnswer } }),
  updateReminder: patch("/v1/reminders/:id", { body: reminderUpdateSchema, answers: { 200: reminderAnswer } }),
  deleteReminder: del("/v1/reminders/:id", { answers: { 200: reminderAnswer } }),
  restoreReminder: post("/v1/reminders/:id/restore", { answers: { 200: reminderAnswer } }),
  areasNoticed: get("/v1/areas/noticed", { ...dateQuery, answers: { 200: areasNoticedSchema } }),
  groupBalance: get("/v1/balance/groups", { ...dateQuery, answers: { 200: groupBalanceSchema } }),
  typePage: get("/v1/pages/type/:id", { answers: { 200: pageSchema } }),
  moveToLog: post("/v1/voice/:id/as-log", { answers: { 202: movedLogSchema } }),
  moveToJournal: post("/v1/voice/:id/as-journal", { answers: { 202: movedLogSchema } }),
  search: get("/v1/search", {
    query: searchQuerySchema,
    queryKeys: ["q", "literal", "person", "group", "project", "time", "kind", "cursor", "limit"],
    answers: { 200: searchSchema },
  }),
  searchBrowse: get("/v1/search/browse", { answers: { 200: searchBrowseSchema } }),
  answerLogTime: post("/v1/voice/:id/time", { body: logTimeSchema, answers: { 200: voiceLogAnswerSchema } }),
  uploadVoice: post("/v1/voice", { form: voiceLogMetaSchema, answers: { 202: voiceLogAnswerSchema }, long: true, flagHeaders: true }),
  createTypedLog: post("/v1/logs", { body: typedLogSchema, answers: { 202: voiceLogAnswerSchema }, flagHeaders: true }),
  pendingVoiceLogs: get("/v1/voice/pending", { answers: { 200: voiceLogsAnswerSchema } }),
  voiceLog: get("/v1/voice/:id", { answers: { 200: voiceLogAnswerSchema } }),
  undoVoiceLog: post("/v1/voice/:id/undo", { answers: { 200: voiceLogAnswerSchema } }),
  answerVoiceLog: post("/v1/voice/:id/answer", { body: logAnswerSchema, answers: { 200: voiceLogAnswerSchema } }),
  retryVoiceLog: post("/v1/voice/:id/retry", { answers: { 202: voiceLogAnswerSchema } }),
  editLogText: put("/v1/voice/:id/text", { body: logTextSchema, answers: { 202: voiceLogAnswerSchema } }),
} as const;
