// The records of money and timesheets. Their screens name the fields; until then the answers are taken as they come
// and the bodies are any object.
import { openBody, openQuery, openRecord } from "./common.ts";

export const moneyQuerySchema = openQuery("time", "tz");
export const moneySchema = openRecord;
export const moneyPeopleQuerySchema = openQuery("person_id");
export const moneyPeopleSchema = openRecord;
export const settlementBodySchema = openBody;
export const settlementSchema = openRecord;
export const timesheetQuerySchema = openQuery("start");
export const timesheetSchema = openRecord;
