// The records of logs: every spoken or typed log with the service's reading of it, the requests that make and
// answer logs, the parts of a log (type, amount, tags, estimate), the logs list, and the vocabulary of log types.
import { z } from "zod";
import { timeZoneSchema } from "../zones.ts";
import { blockSchema, currencies, logPartsSchema, momentSchema } from "./timeline.ts";
import { changeSet, day, id, idV7, openRecord, queryNumber, time, timeMs, trimmed, wholeMinuteTime } from "./common.ts";

export { logFlagHeaders, withoutFlagHeaders } from "../log-flags.ts";
export { fallbackLogType, LOG_TYPES, type LogType } from "../log-types.ts";

export const logStatuses = [
  "queued",
  "transcribing",
  "parsing",
  "applied",
  "needs_answer",
  "dismissed",
  "undone",
  "needs_retry",
  "failed",
  "needs_consent",
] as const;
export const logStatus = z.enum(logStatuses);
export type LogStatus = z.infer<typeof logStatus>;
export const logInput = z.enum(["voice", "typed", "mcp"]);
export const logError = z.enum(["too_long", "unreadable_audio", "empty_transcript", "transcription_failed", "parse_failed", "consent_missing"]);
export const logDecision = z.enum(["apply", "apply_with_alternatives", "ask"]);
export const parseAction = z.enum(["start", "stop", "switch", "note", "backfill", "stop_all"]);
export const partKind = z.enum(["now", "past", "correction", "plan"]);
const parseType = z.enum(["focus", "meeting", "break", "personal", "sleep"]).nullable();

/** The service's reading of a log; a reading with a field this client does not know fails the whole answer. */
export const parseSchema = z.strictObject({
  action: parseAction,
  activity: z.string(),
  also: z.string().nullable().optional(),
  type: parseType,
  areas: z.object({ main: z.string(), linked: z.array(z.string()) }),
  project: z.string().nullable(),
  people: z.array(z.string()),
  start: time.nullable(),
  end: time.nullable(),
  relation_to_current: z.enum(["replaces", "supports", "unrelated"]),
  confidence: z.number().min(0).max(1),
  reply: z.string().max(140).nullable().optional(),
  alternatives: z.array(z.object({ activity: z.string(), project: z.string().nullable() })).max(3),
});

export const logPartSchema = z.object({
  kind: partKind,
  action: parseAction,
  activity: z.string(),
  also: z.string().nullable(),
  type: parseType,
  start: time.nullable(),
  end: time.nullable(),
  duration_min: z.int().min(1).nullable(),
  duration_estimated: z.boolean(),
});

export const voiceLogSchema = z.object({
  id: idV7,
  input: logInput,
  recorded_at: time,
  status: logStatus,
  transcript: z.string().nullable(),
  parse: parseSchema.nullable(),
  decision: logDecision.nullable(),
  choice: z.int().min(0).max(2).nullable(),
  error: logError.nullable(),
  fallback: z.boolean(),
  parts: z.array(logPartSchema).optional(),
  question: z.string().nullable().optional(),
  choices: z.array(z.string()).optional(),
  asks_time: z.boolean().optional(),
  changes: z
    .array(
      z.object({
        kind: z.enum(["edited", "emptied", "skipped"]),
        block_id: id.nullable(),
        title: z.string().nullable(),
        fields: z.array(z.enum(["activity", "type", "project", "people", "also", "start", "end"])),
        from: time,
        to: time,
      }),
    )
    .optional(),
  answers_log_id: id.nullable().optional(),
  answer_not_taken: z.boolean().optional(),
  no_undo: z.boolean().optional(),
  asked: z.boolean().optional(),
  journal: z.object({ day, by: z.string() }).nullable().optional(),
  words: z.literal(true).optional(),
  meds: z.literal(true).optional(),
  body: z.literal(true).optional(),
  ingredient: z.literal(true).optional(),
  from_photo: z.literal(true).optional(),
  photo: z.unknown().optional(),
  scale: z.unknown().optional(),
  food: z.unknown().optional(),
  hint_until: time.optional(),
  turn_on: z.array(z.string()).optional(),
  capture: z.object({ capture_id: z.string(), item_id: z.string().nullable() }).optional(),
});
export type VoiceLog = z.infer<typeof voiceLogSchema>;
export const voiceLogAnswerSchema = z.object({ voice_log: voiceLogSchema });
export const voiceLogsAnswerSchema = z.object({ voice_logs: z.array(voiceLogSchema) });

// ---- making logs ----

const captureLink = z.strictObject({ capture_id: idV7, item_id: idV7.nullable().default(null) });

const logFlags = {
  ai_consent_version: z.int().min(1).optional(),
  answers_log_id: idV7.optional(),
  about_call: idV7.optional(),
  notify_outcome: z.literal(true).optional(),
  weather_tag: trimmed(1, 40).optional(),
  capture: captureLink.optional(),
};

export const voiceLogMetaSchema = z.strictObject({
  id: idV7,
  recorded_at: time,
  tz: timeZoneSchema,
  duration_ms: z.int().min(1).max(60_000),
  ...logFlags,
  as: z.enum(["log", "journal", "words", "meds", "body"]).optional(),
});
export type VoiceLogMeta = z.input<typeof voiceLogMetaSchema>;

export const typedLogSchema = z.strictObject({
  id: idV7,
  text: trimmed(1, 1_000),
  logged_at: time,
  tz: timeZoneSchema,
  ...logFlags,
  as: z.enum(["log", "journal", "ingredient"]).optional(),
  shared: z.literal(true).optional(),
});
export type TypedLog = z.input<typeof typedLogSchema>;

export const logAnswerSchema = z.strictObject({ choice: z.union([z.literal("primary"), z.literal(0), z.literal(1), z.literal(2), z.literal("dismiss")]) });
export const logTextSchema = z.strictObject({ text: trimmed(1, 1_000) });
export const logTimeSchema = z.strictObject({ start_at: wholeMinuteTime });

// ---- log parts ----

/** The largest amount of each unit that has a limit. */
export const AMOUNT_MAX: Readonly<Record<string, number>> = {
  kcal: 20_000,
  km: 1_000,
  kg: 500,
  cm: 300,
  pages: 5_000,
  steps: 200_000,
  ...Object.fromEntries(currencies.map((currency) => [currency, 100_000_000])),
};

export const amountUnits = ["kcal", "km", "kg", "cm", "pages", "steps", ...currencies] as const;

const withinUnitMaximum = (amount: { value: number; unit: string } | null | undefined) =>
  !amount || !Object.hasOwn(AMOUNT_MAX, amount.unit) || amount.value <= AMOUNT_MAX[amount.unit]!;

const flow = z.enum(["out", "in"]).nullable();

export const logPartsPatchSchema = changeSet({
  type: z.string().min(1).nullable(),
  amount: z
    .strictObject({
      value: z.number().min(0),
      unit: z.enum(amountUnits),
      flow: flow.default(null),
      person_id: id.nullable().default(null),
    })
    .refine(withinUnitMaximum, { message: "amount out of range", path: ["value"] })
    .nullable(),
  tag_ids: z.array(id).max(10),
  estimate: z
    .strictObject({ lo: z.number().min(0), hi: z.number().min(0) })
    .refine(({ lo, hi }) => lo <= hi, { message: "lo must be at most hi", path: ["lo"] })
    .nullable(),
  confirm: z.literal(true),
});
export type LogPartsPatch = z.input<typeof logPartsPatchSchema>;

const estimateMaximum: Record<string, number> = { calories: 5_000, caffeine: 1_500, nicotine: 100 };

export const logPartsPutSchema = z.strictObject({
  type: z.string().min(1).nullable(),
  type_by: z.enum(["quv", "you"]),
  amount: z
    .strictObject({ value: z.number().min(0), unit: z.string().min(1), by: z.enum(["quv", "you"]), flow, person_id: id.nullable() })
    .refine(withinUnitMaximum, { message: "amount out of range", path: ["value"] })
    .nullable(),
  tags: z.array(z.strictObject({ id, by: z.enum(["quv", "you"]) })).max(10),
  estimate: z
    .strictObject({
      kind: z.enum(["calories", "caffeine", "nicotine"]),
      lo: z.number().min(0),
      hi: z.number().min(0),
      unit: z.string().optional(),
      by: z.enum(["quv", "you"]),
    })
    .superRefine(({ kind, lo, hi }, context) => {
      if (lo > hi) context.addIssue({ code: "custom", message: "lo must be at most hi", path: ["lo"] });
      else if (hi > estimateMaximum[kind]!) context.addIssue({ code: "custom", message: "estimate out of range", path: ["hi"] });
    })
    .nullable()
    .optional(),
});
export type LogPartsPut = z.input<typeof logPartsPutSchema>;

export const logPartsAnswerSchema = z.object({
  log: logPartsSchema,
  before: logPartsSchema,
  block: blockSchema.optional(),
  moment: momentSchema.optional(),
});

// ---- logs list and likely parts ----

export const logsQuerySchema = z
  .object({
    from: time,
    to: time,
    area_id: id.optional(),
    type: z.string().optional(),
    tag_id: id.optional(),
    person_id: id.optional(),
    group_id: id.optional(),
    project_id: id.optional(),
    limit: queryNumber(z.int().min(1).max(100)).default(50),
  })
  .superRefine(({ from, to }, context) => {
    if (timeMs(to) <= timeMs(from)) context.addIssue({ code: "custom", message: "from must be before to", path: ["to"] });
    else if (timeMs(to) - timeMs(from) > 92 * 86_400_000) context.addIssue({ code: "custom", message: "at most 92 days", path: ["to"] });
  });

export const logsAnswerSchema = z.object({
  logs: z.array(z.object({ block: blockSchema.optional(), moment: momentSchema.optional(), food: z.unknown().optional() })),
  ms: z.number(),
  next_to: time.nullable(),
});

export const likelyQuerySchema = z
  .object({
    part: z.enum(["type", "tag", "area", "person", "place"]),
    block_id: id.optional(),
    moment_id: id.optional(),
    at: time.optional(),
  })
  .refine(({ block_id, moment_id, at }) => [block_id, moment_id, at].filter((value) => value !== undefined).length <= 1, "one log, or a time");

export const likelyAnswerSchema = z.object({
  part: z.string(),
  items: z.array(z.object({ id: z.string(), why: z.string(), count: z.number(), guess: z.boolean() })),
});

// ---- log types ----

// ---- the other answers of logs and pages; their screens name the fields ----

export const areasNoticedSchema = openRecord;
export const groupBalanceSchema = openRecord;
export const movedLogSchema = openRecord;
export { searchBrowseSchema, searchQuerySchema, searchSchema } from "./search.ts";
