// The admin area and its testers.
import * as admin from "../schemas/admin.ts";
import { del, get, patch, post } from "./define.ts";

export const adminMethods = {
  adminSections: get("/v1/admin/sections", { answers: { 200: admin.adminSectionsSchema } }),
  // A section's id is a short name of the service's, not a UUID.
  adminSection: get("/v1/admin/sections/:id", {
    params: { id: "slug" },
    query: admin.adminSectionQuerySchema,
    queryKeys: ["days"],
    answers: { 200: admin.adminSectionSchema },
  }),
  testers: get("/v1/admin/testers", { answers: { 200: admin.testersSchema } }),
  addTester: post("/v1/admin/testers", { body: admin.testerBodySchema, answers: { 201: admin.testerSchema } }),
  tester: get("/v1/admin/testers/:id", { answers: { 200: admin.testerSchema } }),
  updateTester: patch("/v1/admin/testers/:id", { body: admin.testerBodySchema, answers: { 200: admin.testerSchema } }),
  removeTester: del("/v1/admin/testers/:id", { answers: { 204: null } }),
  addTesterNote: post("/v1/admin/testers/:id/notes", { body: admin.testerNoteBodySchema, answers: { 201: admin.testerNoteAnswerSchema } }),
  updateTesterNote: patch("/v1/admin/testers/:id/notes/:note_id", { body: admin.testerNoteBodySchema, answers: { 200: admin.testerNoteAnswerSchema } }),
  removeTesterNote: del("/v1/admin/testers/:id/notes/:note_id", { answers: { 204: null } }),
  linkTesterIssue: post("/v1/admin/testers/:id/issues", { body: admin.testerIssueBodySchema, answers: { 200: admin.testerIssueSchema } }),
  unlinkTesterIssue: del("/v1/admin/testers/:id/issues/:number", { answers: { 200: admin.testerIssueSchema } }),
  opsAlerts: get("/v1/admin/ops-alerts", { query: admin.opsAlertsQuerySchema, queryKeys: ["since"], answers: { 200: admin.opsAlertsSchema } }),
  evalClips: get("/v1/admin/eval-clips", { answers: { 200: admin.evalClipsSchema } }),
  uploadEvalClip: post("/v1/admin/eval-clips", {
    form: admin.evalClipMetaSchema,
    answers: { 200: admin.evalClipSchema, 201: admin.evalClipSchema },
    long: true,
    created: true,
  }),
  deleteEvalClip: del("/v1/admin/eval-clips/:id", { answers: { 204: null } }),
} as const;
