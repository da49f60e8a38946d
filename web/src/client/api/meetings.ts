// Meetings: the upload of a captured meeting (reached through the edit outbox), its marks, note and brief, the
// screen frames, the exports, the settings and the list.
import { meetingSettingsSchema, meetingSettingsUpdateSchema } from "../schemas/account.ts";
import { anyAnswer } from "../schemas/common.ts";
import {
  drinkQuestionBodySchema,
  drinkQuestionSchema,
  meetingActionAnswerRequestSchema,
  meetingActionAnsweredSchema,
  meetingAnswerSchema,
  meetingLinesAnswerSchema,
  meetingLinesSchema,
  meetingMarkAnswerSchema,
  meetingMarkSchema,
  meetingNoteAnswerSchema,
  meetingNoteSchema,
  meetingPutAnswerSchema,
  meetingPutSchema,
  meetingScreenSchema,
  meetingsAnswerSchema,
  meetingsQuerySchema,
  meetingsSearchQuerySchema,
  meetingsSearchSchema,
  openMeetingActionsSchema,
} from "../schemas/meetings.ts";
import { del, get, patch, post, put } from "./define.ts";

/** Meetings are made on the device, so their ids are checked as UUIDv7 before a path is made. */
const meetingId = { params: { id: "v7" } } as const;

export const meetingMethods = {
  putMeeting: put("/v1/meetings/:id", {
    ...meetingId,
    body: meetingPutSchema,
    answers: { 200: meetingPutAnswerSchema, 201: meetingPutAnswerSchema },
    op: true,
  }),
  addMeetingLines: post("/v1/meetings/:id/lines", { ...meetingId, body: meetingLinesSchema, answers: { 200: meetingLinesAnswerSchema }, op: true }),
  putMeetingMark: put("/v1/meetings/:id/marks/:markId", { ...meetingId, body: meetingMarkSchema, answers: { 200: meetingMarkAnswerSchema }, op: true }),
  deleteMeetingMark: del("/v1/meetings/:id/marks/:markId", { ...meetingId, answers: { 204: null }, op: true }),
  searchMeetings: get("/v1/meetings/search", { query: meetingsSearchQuerySchema, queryKeys: ["q"], answers: { 200: meetingsSearchSchema } }),
  removeMeetingMark: del("/v1/meetings/:id/marks/:markId", { ...meetingId, answers: { 204: null } }),
  putMeetingNote: put("/v1/meetings/:id/note", { ...meetingId, body: meetingNoteSchema, answers: { 200: meetingNoteAnswerSchema } }),
  writeBriefAgain: post("/v1/meetings/:id/brief", { ...meetingId, answers: { 200: meetingAnswerSchema } }),
  getMeetingScreen: get("/v1/meetings/:id/screen", { ...meetingId, answers: { 200: meetingScreenSchema } }),
  describeMeetingScreen: post("/v1/meetings/:id/screen/describe", { ...meetingId, answers: { 202: anyAnswer } }),
  meetingScreenFrame: get("/v1/meetings/:id/screen/:frameId", { ...meetingId, answers: {}, raw: true }),
  downloadMeetingExport: get("/v1/meetings/:id/export", { ...meetingId, answers: {}, raw: true }),
  meetingSettings: get("/v1/meetings/settings", { answers: { 200: meetingSettingsSchema } }),
  updateMeetingSettings: patch("/v1/meetings/settings", { body: meetingSettingsUpdateSchema, answers: { 200: meetingSettingsSchema } }),
  meetings: get("/v1/meetings", {
    query: meetingsQuerySchema,
    queryKeys: ["person_id", "group_id", "before", "limit"],
    answers: { 200: meetingsAnswerSchema },
  }),
  meeting: get("/v1/meetings/:id", { ...meetingId, answers: { 200: meetingAnswerSchema } }),
  answerDrinkQuestion: put("/v1/meetings/:id/drink-question", { ...meetingId, body: drinkQuestionBodySchema, answers: { 200: drinkQuestionSchema } }),
  meetingActions: get("/v1/meetings/actions", { answers: { 200: openMeetingActionsSchema } }),
  answerMeetingAction: put("/v1/meetings/:id/actions/:actionId", {
    ...meetingId,
    body: meetingActionAnswerRequestSchema,
    answers: { 200: meetingActionAnsweredSchema },
  }),
  deleteMeeting: del("/v1/meetings/:id", { ...meetingId, answers: { 204: null } }),
  restoreMeeting: post("/v1/meetings/:id/restore", { ...meetingId, answers: { 200: meetingAnswerSchema } }),
  setMeetingCapture: patch("/v1/meetings/settings", { body: meetingSettingsUpdateSchema, answers: { 200: meetingSettingsSchema } }),
} as const;
