// Nudges and raw events. The desktop answers nudges and uploads events natively; the page never calls these.
import {
  activeNudgesSchema,
  eventsUploadSchema,
  eventsUploadedSchema,
  nudgeAnswerSchema,
  nudgeAnsweredSchema,
  nudgeDismissalSchema,
} from "../schemas/nudges.ts";
import { get, post } from "./define.ts";

export const nudgeMethods = {
  activeNudges: get("/v1/nudges/active", { answers: { 200: activeNudgesSchema } }),
  answerNudge: post("/v1/nudges/:id/answer", { body: nudgeAnswerSchema, answers: { 200: nudgeAnsweredSchema }, nudgeToken: true }),
  dismissNudge: post("/v1/nudges/:id/dismiss", { body: nudgeDismissalSchema, answers: { 200: nudgeAnsweredSchema }, nudgeToken: true }),
} as const;

export const eventMethods = {
  uploadEvents: post("/v1/events", { body: eventsUploadSchema, answers: { 200: eventsUploadedSchema }, long: true }),
} as const;
