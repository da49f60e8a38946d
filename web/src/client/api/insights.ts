// Ask and insights.
import { anyAnswer } from "../schemas/common.ts";
import * as insights from "../schemas/insights.ts";
import { del, get, post } from "./define.ts";

const byDate = { query: insights.insightsDateQuerySchema, queryKeys: ["date"] } as const;

export const insightMethods = {
  ask: post("/v1/ask", { body: insights.askBodySchema, answers: { 200: insights.askAnswerSchema } }),
  askByVoice: post("/v1/ask/voice", {
    form: insights.askVoiceMetaSchema,
    answers: { 200: insights.askAnswerSchema, 202: insights.askAnswerSchema },
    long: true,
  }),
  askAgain: get("/v1/ask/:id", { answers: { 200: insights.askAnswerSchema, 202: insights.askAnswerSchema } }),
  insightsDay: get("/v1/insights/day", { ...byDate, answers: { 200: insights.insightsDaySchema } }),
  insightsWeek: get("/v1/insights/week", { ...byDate, answers: { 200: insights.insightsWeekSchema } }),
  insightsWeekAreas: get("/v1/insights/week/areas", { ...byDate, answers: { 200: insights.insightsWeekAreasSchema } }),
  insightsWeekPeople: get("/v1/insights/week/people", { ...byDate, answers: { 200: insights.insightsWeekPeopleSchema } }),
  insightsOpened: post("/v1/insights/opened", { body: insights.insightsOpenedBodySchema, answers: { 204: null } }),
  insightsReview: get("/v1/insights/review", { ...byDate, answers: { 200: insights.insightsReviewSchema } }),
  answerInsight: post("/v1/insights/:id/answer", { body: insights.insightAnswerBodySchema, answers: { 200: insights.insightAnsweredSchema } }),
  undoInsightAnswer: del("/v1/insights/:id/answer", { answers: { 200: insights.insightAnsweredSchema } }),
  answerAreas: post("/v1/insights/areas", { body: insights.areasAnswerBodySchema, answers: { 200: insights.areasAnsweredSchema } }),
  answerNewArea: post("/v1/insights/areas/new", { body: insights.areasAnswerBodySchema, answers: { 200: insights.areasAnsweredSchema } }),
  undoAreaAnswer: del("/v1/insights/areas/:id", { answers: { 200: insights.areasAnsweredSchema } }),
  pencilPatterns: get("/v1/insights/patterns", { answers: { 200: insights.pencilPatternsSchema } }),
  answerPattern: post("/v1/insights/patterns/answers", { body: insights.patternAnswerBodySchema, answers: { 200: insights.patternAnsweredSchema } }),
  undoPatternAnswer: del("/v1/insights/patterns/answers/:id", { answers: { 200: anyAnswer } }),
} as const;
