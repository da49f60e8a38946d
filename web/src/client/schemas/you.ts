// The records of the You pages: profile, photo, usual day, goals, the year and what QUV knows. The You screens name
// their fields; until then the answers are taken as they come and the bodies are any object.
import { openBody, openRecord } from "./common.ts";

export const profileSchema = openRecord;
export const profileBodySchema = openBody;
export const photoSchema = openRecord;
export const photoBodySchema = openBody;
export const usualDaySchema = openRecord;
export const goalsSchema = openRecord;
export const goalBodySchema = openBody;
export const goalSchema = openRecord;
export const yearSchema = openRecord;
export const knowsSchema = openRecord;
export const forgetBodySchema = openBody;
export const forgottenSchema = openRecord;
