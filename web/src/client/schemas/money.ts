// The records of money and timesheets. Money: the summary of a time, the balances with people and their
// settlements, read leniently so one odd entry never hides the rest. Timesheets are taken as they come until their
// screen names the fields.
import { z } from "zod";
import { LOG_LIMITS } from "../constants.ts";
import { timeZoneSchema } from "../zones.ts";
import { id, idV7, lenientList, time } from "./common.ts";
import { searchTimeId } from "./search.ts";
import { currencies } from "./timeline.ts";

export const moneyQuerySchema = z.strictObject({ time: searchTimeId.optional(), tz: timeZoneSchema.optional() });
export const moneyPeopleQuerySchema = z.strictObject({ person_id: id.optional() });

const amount = z.number().finite();
const orZero = amount.optional().catch(0).transform((value) => value ?? 0);
const maybeText = z.string().nullable().optional().catch(null).transform((value) => value ?? null);

export const moneyTotalSchema = z.object({ currency: z.string(), spent: orZero, saved: orZero, lent: orZero, borrowed: orZero, spends: orZero });
export type MoneyTotal = z.infer<typeof moneyTotalSchema>;

export const moneySchema = z.object({
  time: maybeText,
  from: maybeText,
  to: maybeText,
  time_zone: maybeText,
  totals: lenientList(moneyTotalSchema),
  days: lenientList(z.object({ date: z.string(), spent: amount })),
  items: lenientList(
    z.object({
      kind: z.string(),
      id: z.string(),
      at: z.string(),
      title: maybeText,
      type: maybeText,
      value: amount,
      currency: z.string(),
      flow: maybeText,
      person_id: maybeText,
    }),
  ),
});
export type MoneySummary = z.infer<typeof moneySchema>;

export const settlementRecordSchema = z.object({
  id: z.string(),
  person_id: z.string(),
  currency: z.string(),
  amount,
  direction: z.enum(["in", "out"]),
  at: z.string(),
  created_at: maybeText,
});
export type Settlement = z.infer<typeof settlementRecordSchema>;

export const balanceSchema = z.object({
  person_id: z.string(),
  currency: z.string(),
  balance: amount,
  lent: orZero,
  borrowed: orZero,
  settled_in: orZero,
  settled_out: orZero,
  since: maybeText,
  last_at: maybeText,
  loans: orZero,
  settlements: lenientList(settlementRecordSchema),
});
export type Balance = z.infer<typeof balanceSchema>;

/** The balances, as a list under "people" (or "balances"). */
export const moneyPeopleSchema = z.preprocess(
  (value) => (value && typeof value === "object" && !("people" in value) && "balances" in value ? { people: (value as { balances: unknown }).balances } : value),
  z.object({ people: lenientList(balanceSchema) }),
);

export const settlementBodySchema = z.strictObject({
  id: idV7,
  person_id: id,
  currency: z.enum(currencies).default("inr"),
  amount: amount.positive().max(LOG_LIMITS.MONEY_MAX).optional(),
  at: time.optional(),
});
export type SettlementBody = z.input<typeof settlementBodySchema>;

/** A settlement answers the settlement and the new balance; undoing one answers the balance. */
export const settlementSchema = z.object({ settlement: settlementRecordSchema.optional(), balance: balanceSchema });
export const timesheetQuerySchema = z.strictObject({ start: z.iso.date().optional() });

const ms = z.number().finite().nonnegative().catch(0);
const weekOfMs = z.array(ms).length(7).catch([0, 0, 0, 0, 0, 0, 0]);

export const timesheetStretchSchema = z.object({ start_at: time, end_at: time, type: z.string(), title: maybeText, ms });
export const timesheetProjectSchema = z.object({
  project_id: z.string(),
  name: z.string(),
  days_ms: weekOfMs,
  ms,
  main_stretches: lenientList(timesheetStretchSchema),
  stretch_count: z.number().optional().catch(undefined),
});
export const suggestionBases = ["title_names", "same_title", "same_people", "most_of_week"] as const;
export const timesheetSuggestionSchema = z.object({
  project_id: z.string(),
  basis: z.enum(suggestionBases),
  count: z.number().catch(0),
  of: z.number().catch(0),
  sure: z.boolean().catch(false),
});
export const noProjectStretchSchema = z.object({
  block: z.object({ id: z.string(), start_at: time, end_at: time, type: z.string(), title: maybeText, version: z.number().optional() }).passthrough(),
  ms,
  suggestion: timesheetSuggestionSchema.nullable().optional().catch(null).transform((value) => value ?? null),
});
export const notCountedSchema = z.object({
  block_id: maybeText,
  start_at: time,
  end_at: time,
  type: z.string(),
  project_id: maybeText,
  ms,
  kind: z.enum(["gap", "unconfirmed"]),
});
export const timesheetSchema = z.object({
  time_zone: z.string(),
  week_start: z.iso.date(),
  days: z.array(z.iso.date()).length(7),
  from: time,
  to: time,
  projects: lenientList(timesheetProjectSchema),
  no_project: z
    .object({ days_ms: weekOfMs, ms, stretches: lenientList(noProjectStretchSchema) })
    .optional()
    .catch(undefined)
    .transform((value) => value ?? { days_ms: [0, 0, 0, 0, 0, 0, 0], ms: 0, stretches: [] }),
  days_ms: weekOfMs,
  ms,
  not_counted: lenientList(notCountedSchema),
});
export type Timesheet = z.infer<typeof timesheetSchema>;
export type NoProjectStretch = Timesheet["no_project"]["stretches"][number];
export type NotCounted = Timesheet["not_counted"][number];
