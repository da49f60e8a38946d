// The day: calls, away days, offers and sleep; the timeline and its changes; blocks, plans, moments and captures.
import { awayAnswerSchema, awayAnsweredSchema, awaySchema, offersSchema } from "../schemas/account.ts";
import { anyAnswer } from "../schemas/common.ts";
import { voiceLogAnswerSchema } from "../schemas/logs.ts";
import {
  blockAnswerSchema,
  blockCreateSchema,
  blockCreatedSchema,
  blockMergeSchema,
  blockPatchSchema,
  blockPatchedSchema,
  blockSplitSchema,
  blocksAnswerSchema,
  callAnswerBodySchema,
  callAnsweredSchema,
  captureAnswerSchema,
  captureLinkSchema,
  captureLogsSchema,
  capturePictureBodySchema,
  capturePutSchema,
  changesAnswerSchema,
  changesQuerySchema,
  dayQuerySchema,
  likelyPeopleSchema,
  momentCreateSchema,
  momentOrMomentsSchema,
  momentUpdateSchema,
  momentAnswerSchema,
  momentsAnswerSchema,
  planAnswerSchema,
  planDraftSchema,
  planItemAnswerSchema,
  planItemUpdateSchema,
  planItemsAnswerSchema,
  planProposalSchema,
  planProposeSchema,
  planSaveSchema,
  planSavedSchema,
  rangeQuerySchema,
  sleepConfirmationBodySchema,
  sleepConfirmationSchema,
  timelineAnswerSchema,
  timelineQuerySchema,
  versionedDeleteQuerySchema,
} from "../schemas/timeline.ts";
import { del, get, patch, post, put } from "./define.ts";

const versionedDelete = { query: versionedDeleteQuerySchema, queryKeys: ["base_version", "edited_at"] } as const;
const dayQuery = { query: dayQuerySchema, queryKeys: ["day"] } as const;
const captureId = { params: { id: "v7" } } as const;

export const timelineMethods = {
  answerCall: post("/v1/calls/:event_id/answer", { body: callAnswerBodySchema, answers: { 200: callAnsweredSchema } }),
  unanswerCall: del("/v1/calls/:event_id/answer", { answers: { 200: callAnsweredSchema } }),
  likelyPeople: get("/v1/calls/:event_id/likely", { answers: { 200: likelyPeopleSchema } }),
  away: get("/v1/today/away", { answers: { 200: awaySchema } }),
  answerAway: post("/v1/today/away", { body: awayAnswerSchema, answers: { 201: awayAnsweredSchema } }),
  undoAway: del("/v1/today/away/:from", { answers: { 204: null } }),
  offersDue: get("/v1/today/offers", { answers: { 200: offersSchema } }),
  confirmSleep: post("/v1/sleep/confirmations", { body: sleepConfirmationBodySchema, answers: { 201: sleepConfirmationSchema } }),
  undoSleepConfirmation: del("/v1/sleep/confirmations/:id", { answers: { 204: null } }),
  undoBlockCreate: post("/v1/blocks/:id/undo", { answers: { 204: null }, op: true }),
  timeline: get("/v1/timeline", { query: timelineQuerySchema, queryKeys: ["from", "to"], answers: { 200: timelineAnswerSchema } }),
  changes: get("/v1/changes", { query: changesQuerySchema, queryKeys: ["since", "limit"], answers: { 200: changesAnswerSchema } }),
  createBlock: post("/v1/blocks", { body: blockCreateSchema, answers: { 200: blockCreatedSchema, 201: blockCreatedSchema }, op: true, created: true }),
  patchBlock: patch("/v1/blocks/:id", { body: blockPatchSchema, answers: { 200: blockPatchedSchema }, op: true }),
  deleteBlock: del("/v1/blocks/:id", { ...versionedDelete, answers: { 200: blockAnswerSchema }, op: true }),
  splitBlock: post("/v1/blocks/:id/split", { body: blockSplitSchema, answers: { 200: blocksAnswerSchema }, op: true }),
  mergeBlock: post("/v1/blocks/:id/merge", { body: blockMergeSchema, answers: { 200: blocksAnswerSchema }, op: true }),
  continueBlock: post("/v1/blocks/:id/continue", { answers: { 202: voiceLogAnswerSchema } }),
} as const;

export const planMethods = {
  plan: get("/v1/plan", { ...dayQuery, answers: { 200: planAnswerSchema } }),
  planLeftovers: get("/v1/plan/leftovers", { ...dayQuery, answers: { 200: planAnswerSchema } }),
  proposePlan: post("/v1/plan/propose", { body: planProposeSchema, answers: { 200: planProposalSchema } }),
  savePlan: post("/v1/plan", { body: planSaveSchema, answers: { 200: planSavedSchema, 201: planSavedSchema } }),
  updatePlanItem: patch("/v1/plan/:id", { body: planItemUpdateSchema, answers: { 200: planItemAnswerSchema }, op: true }),
  deletePlanItem: del("/v1/plan/:id", { answers: { 200: planItemAnswerSchema }, op: true }),
  undoPlanSave: del("/v1/plan/saves/:id", { answers: { 200: planItemsAnswerSchema } }),
  draft: get("/v1/plan/draft", { ...dayQuery, answers: { 200: planDraftSchema } }),
} as const;

export const momentMethods = {
  putCapture: put("/v1/captures/:id", {
    ...captureId,
    body: capturePutSchema,
    answers: { 200: captureAnswerSchema, 201: captureAnswerSchema },
    op: true,
  }),
  deleteCapture: del("/v1/captures/:id", { ...captureId, answers: { 204: null }, op: true }),
  restoreCapture: post("/v1/captures/:id/restore", { ...captureId, answers: { 200: captureAnswerSchema }, op: true }),
  captureLogs: get("/v1/captures/:id/logs", { ...captureId, answers: { 200: captureLogsSchema } }),
  findCaptureLink: post("/v1/captures/:id/items/:item_id/find", { ...captureId, answers: { 200: captureLinkSchema } }),
  sendCapturePicture: post("/v1/captures/:id/items/:item_id/picture", {
    ...captureId,
    body: capturePictureBodySchema,
    answers: { 202: anyAnswer },
  }),
  moments: get("/v1/moments", { query: rangeQuerySchema, queryKeys: ["from", "to"], answers: { 200: momentsAnswerSchema } }),
  createMoment: post("/v1/moments", { body: momentCreateSchema, answers: { 200: momentAnswerSchema, 201: momentAnswerSchema }, op: true }),
  updateMoment: patch("/v1/moments/:id", { body: momentUpdateSchema, answers: { 200: momentOrMomentsSchema }, op: true }),
  deleteMoment: del("/v1/moments/:id", { ...versionedDelete, answers: { 204: null }, op: true }),
  restoreMoment: post("/v1/moments/:id/restore", { answers: { 200: momentOrMomentsSchema }, op: true }),
} as const;
