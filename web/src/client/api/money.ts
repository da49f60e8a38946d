// Money and timesheets.
import * as money from "../schemas/money.ts";
import { del, get, post } from "./define.ts";

export const moneyMethods = {
  money: get("/v1/money", { query: money.moneyQuerySchema, queryKeys: ["time", "tz"], answers: { 200: money.moneySchema } }),
  moneyPeople: get("/v1/money/people", { query: money.moneyPeopleQuerySchema, queryKeys: ["person_id"], answers: { 200: money.moneyPeopleSchema } }),
  settle: post("/v1/money/settlements", { body: money.settlementBodySchema, answers: { 200: money.settlementSchema } }),
  unsettle: del("/v1/money/settlements/:id", { answers: { 200: money.settlementSchema } }),
} as const;

export const timesheetMethods = {
  timesheet: get("/v1/timesheets/week", { query: money.timesheetQuerySchema, queryKeys: ["start"], answers: { 200: money.timesheetSchema } }),
  downloadTimesheetCsv: get("/v1/timesheets/week.csv", { query: money.timesheetQuerySchema, queryKeys: ["start"], answers: {}, raw: true }),
} as const;
