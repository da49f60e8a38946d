// The You pages: profile, photo, usual day, goals, the year and what QUV knows.
import * as you from "../schemas/you.ts";
import { del, get, patch, post, put } from "./define.ts";

export const youMethods = {
  profile: get("/v1/you/profile", { answers: { 200: you.profileSchema } }),
  updateProfile: patch("/v1/you/profile", { body: you.profileBodySchema, answers: { 200: you.profileSchema } }),
  myPhoto: get("/v1/you/photo", { answers: { 200: you.photoSchema } }),
  putPhoto: put("/v1/you/photo", { body: you.photoBodySchema, answers: { 200: you.photoSchema } }),
  deletePhoto: del("/v1/you/photo", { answers: { 204: null } }),
  usualDay: get("/v1/you/rhythm", { answers: { 200: you.usualDaySchema } }),
  goals: get("/v1/you/goals", { answers: { 200: you.goalsSchema } }),
  addGoal: post("/v1/you/goals", { body: you.goalBodySchema, answers: { 201: you.goalSchema } }),
  updateGoal: patch("/v1/you/goals/:id", { body: you.goalBodySchema, answers: { 200: you.goalSchema } }),
  removeGoal: del("/v1/you/goals/:id", { answers: { 204: null } }),
  restoreGoal: post("/v1/you/goals/:id/restore", { answers: { 200: you.goalSchema } }),
  year: get("/v1/you/year", { answers: { 200: you.yearSchema } }),
  knows: get("/v1/you/knows", { answers: { 200: you.knowsSchema } }),
  forget: post("/v1/you/knows/forget", { body: you.forgetBodySchema, answers: { 200: you.forgottenSchema } }),
  unforget: post("/v1/you/knows/forgotten/:id/restore", { answers: { 204: null } }),
} as const;
