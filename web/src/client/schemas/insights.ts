// The records of insights and ask. The insights and ask screens name their fields; until then the answers are taken
// as they come and the bodies are any object.
import { openBody, openQuery, openRecord } from "./common.ts";

export { askAnswerSchema, askBodySchema } from "./ask.ts";
export const askVoiceMetaSchema = openBody;
export const insightsDateQuerySchema = openQuery("date");
export const insightsDaySchema = openRecord;
export const insightsWeekSchema = openRecord;
export const insightsWeekAreasSchema = openRecord;
export const insightsWeekPeopleSchema = openRecord;
export const insightsOpenedBodySchema = openBody;
export const insightsReviewSchema = openRecord;
export const insightAnswerBodySchema = openBody;
export const insightAnsweredSchema = openRecord;
export const areasAnswerBodySchema = openBody;
export const areasAnsweredSchema = openRecord;
export const pencilPatternsSchema = openRecord;
export const patternAnswerBodySchema = openBody;
export const patternAnsweredSchema = openRecord;
