// The records of the admin area and of testers. A section's metrics come in a few kinds; a metric this client does
// not understand is kept as kind "unknown" with its id and label, so one new figure never breaks a page.
import { z } from "zod";
import { TESTER_LIMITS } from "../constants.ts";
import { day, id, idV7, openBody, openQuery, openRecord, time } from "./common.ts";

export const adminSectionSummarySchema = z.object({
  id: z.string().regex(/^[a-z][a-z0-9-]{0,39}$/),
  title: z.string().min(1).max(80),
  summary: z.string().max(300).default(""),
  group: z.string().min(1).max(40),
  windowed: z.boolean().default(true),
});
export type AdminSectionSummary = z.infer<typeof adminSectionSummarySchema>;

export const designLinkSchema = z.object({ id: z.string(), label: z.string(), summary: z.string().default(""), url: z.string(), served: z.boolean() });
export type DesignLink = z.infer<typeof designLinkSchema>;

export const adminSectionsSchema = z.object({ sections: z.array(adminSectionSummarySchema), links: z.array(designLinkSchema).default([]) });
export const adminSectionQuerySchema = openQuery("days");

export const metricUnits = ["count", "usd", "bytes", "ms", "ratio", "text", "time"] as const;
const unit = z.enum(metricUnits);
const cell = z.union([z.string().max(200), z.number(), z.null()]);
const base = { id: z.string().min(1).max(80), label: z.string().min(1).max(120), help: z.string().max(400).nullable().default(null) };

const knownMetric = z.discriminatedUnion("kind", [
  z.object({ ...base, kind: z.literal("status"), level: z.enum(["ok", "warning", "critical", "unknown"]), value: z.string().max(120), at: time.nullable().default(null) }),
  z.object({ ...base, kind: z.literal("count"), unit, value: z.number().nullable() }),
  z.object({
    ...base,
    kind: z.literal("daily"),
    unit,
    series: z.array(z.object({ key: z.string(), label: z.string() })),
    days: z.array(z.object({ day, values: z.record(z.string(), z.number()) })),
  }),
  z.object({ ...base, kind: z.literal("breakdown"), unit, rows: z.array(z.object({ label: z.string(), value: z.number() })) }),
  z.object({ ...base, kind: z.literal("timing"), n: z.int().min(0), median_ms: z.number().nullable(), p95_ms: z.number().nullable() }),
  z.object({
    ...base,
    kind: z.literal("table"),
    columns: z.array(z.object({ key: z.string(), label: z.string(), unit })),
    rows: z.array(z.record(z.string(), cell)),
  }),
  z.object({ ...base, kind: z.literal("pending"), reason: z.string().max(200) }),
  z.object({ ...base, kind: z.literal("failed"), error: z.string().max(80) }),
]);
const unknownMetric = z.object({ id: z.string(), label: z.string() }).transform((metric) => ({ ...metric, help: null, kind: "unknown" as const }));
export const metricSchema = z.union([knownMetric, unknownMetric]);
export type Metric = z.infer<typeof metricSchema>;
export type MetricOf<K extends Metric["kind"]> = Extract<Metric, { kind: K }>;

export const adminSectionSchema = z.object({
  section: adminSectionSummarySchema,
  generated_at: time,
  time_zone: z.string(),
  days: z.int().min(1).max(90),
  metrics: z.array(metricSchema),
});
export type AdminSection = z.infer<typeof adminSectionSchema>;

// ---- testers ----

export const testerPlatforms = ["windows", "mac", "android", "ios", "web"] as const;
export type TesterPlatform = (typeof testerPlatforms)[number];
const platform = z.enum(testerPlatforms);

export const testerNoteSchema = z.object({
  id,
  kind: z.enum(["call", "note"]),
  at: time,
  body: z.string().max(TESTER_LIMITS.NOTE_MAX_CHARS),
  author_email: z.string().nullable(),
  created_at: time,
  updated_at: time,
});
export type TesterNote = z.infer<typeof testerNoteSchema>;
export const testerNoteAnswerSchema = z.object({ note: testerNoteSchema });

export const feedbackSchema = z.object({
  id,
  body: z.string(),
  said: z.boolean(),
  created_at: time,
  screen: z.string().nullable().default(null),
  platform: z.string().nullable().default(null),
  app_version: z.string().nullable().default(null),
});
export type Feedback = z.infer<typeof feedbackSchema>;

export const feedbackRecordingSchema = z.object({
  id,
  recorded_at: time,
  duration_ms: z.number(),
  status: z.string(),
  error: z.string().nullable().default(null),
});
export type FeedbackRecording = z.infer<typeof feedbackRecordingSchema>;

export const testerUsageSchema = z.object({
  window_days: z.int(),
  days_active: z.int(),
  logs: z.int(),
  voice_logs: z.int(),
  typed_logs: z.int(),
  voice_failures: z.int(),
  metrics: z.array(z.object({ key: z.string(), value: z.number().nullable() })),
  connections: z.object({ google_calendar: z.boolean(), notifications: z.boolean(), app_usage: z.boolean() }),
  devices: z.array(z.object({ platform: z.string(), app_version: z.string().nullable(), last_seen_at: time.nullable() })),
});
export type TesterUsage = z.infer<typeof testerUsageSchema>;

export const testerRecordSchema = z.object({
  id,
  name: z.string().nullable(),
  email: z.string(),
  cohort: z.string(),
  platforms: z.array(z.string()),
  invited_on: day,
  started_on: day.nullable(),
  ok_to_contact: z.boolean(),
  contact_changed_at: time.nullable(),
  feedback_count: z.int(),
  last_seen_at: time.nullable(),
  issue_numbers: z.array(z.int()),
  notes: z.array(testerNoteSchema).optional(),
  feedback: z.array(feedbackSchema).optional(),
  usage: testerUsageSchema.optional(),
});
export type Tester = z.infer<typeof testerRecordSchema>;

export const testersSchema = z.object({ testers: z.array(testerRecordSchema) });
export const testerSchema = z.object({ tester: testerRecordSchema });

const testerFields = {
  cohort: z.string().trim().min(1).max(TESTER_LIMITS.COHORT_MAX_CHARS),
  platforms: z.array(platform).refine((list) => new Set(list).size === list.length, "no repeats"),
  invited_on: day,
  started_on: day.nullable(),
};
export const testerBodySchema = z.union([
  z.strictObject({ email: z.string().trim().toLowerCase().min(3).max(320), ...testerFields }),
  z.strictObject(testerFields).partial(),
]);
export const testerNoteBodySchema = z.strictObject({ kind: z.enum(["call", "note"]), at: time, body: z.string().trim().min(1).max(TESTER_LIMITS.NOTE_MAX_CHARS) });
export const testerIssueBodySchema = z.strictObject({ number: z.int().min(1).max(TESTER_LIMITS.ISSUE_NUMBER_MAX) });
export const testerIssueSchema = z.object({ issue_numbers: z.array(z.int()) });

export const myTesterSchema = z.object({ tester: testerRecordSchema.nullable() });
export const testerContactBodySchema = z.strictObject({ ok_to_contact: z.boolean() });
export const testerFeedbackSchema = z.object({ feedback: z.array(feedbackSchema), recordings: z.array(feedbackRecordingSchema).default([]) });
export const feedbackAnswerSchema = z.object({ feedback: feedbackSchema });
export const testerFeedbackBodySchema = z.strictObject({
  id: idV7,
  body: z.string().trim().min(1).max(TESTER_LIMITS.FEEDBACK_MAX_CHARS),
  screen: z.string().max(TESTER_LIMITS.SCREEN_MAX_CHARS).optional(),
});
export const testerFeedbackVoiceMetaSchema = openBody;
/** Spoken feedback is not sent from the desktop's screens; its answer is taken as it comes. */
export const testerFeedbackVoiceSchema = openRecord;

export const opsAlertsQuerySchema = openQuery("since");
export const opsAlertsSchema = openRecord;
export const evalClipsSchema = openRecord;
export const evalClipMetaSchema = openBody;
export const evalClipSchema = openRecord;
