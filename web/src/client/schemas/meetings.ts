// The full meeting (transcript, brief, action items, marks) and the requests that upload a captured meeting and
// answer what it asks.
import { z } from "zod";
import { MEETING_LIMITS } from "../constants.ts";
import { capturedMeetingSchema } from "./timeline.ts";
import { id, idV7, openBody, openQuery, openRecord, queryNumber, time, trimmed, version, wholeFrom0 } from "./common.ts";

export const meetingActionSchema = z.object({
  id,
  text: z.string(),
  owner_name: z.string().nullable(),
  mine: z.boolean(),
  due: z.string().nullable(),
  line_ids: z.array(id),
  status: z.string(),
  assignee_person_id: id.nullable(),
  assignee_name: z.string().nullable(),
  plan_item_id: id.nullable(),
  answered: z.boolean(),
  version,
});
export type MeetingAction = z.infer<typeof meetingActionSchema>;

const briefPoint = z.object({ text: z.string(), line_ids: z.array(id), from_note: z.boolean().optional() });

export const transcriptLineSchema = z.object({
  id,
  seq: z.int(),
  speaker: z.string(),
  text: z.string(),
  text_latin: z.string().nullable(),
  started_at: time,
  ended_at: time,
  track: z.string(),
  own: z.boolean(),
  twin: z.object({ id, text: z.string(), text_latin: z.string().nullable(), track: z.string() }).nullable(),
});

export const meetingSchema = capturedMeetingSchema.extend({
  url: z.string().nullable(),
  note: z.string().nullable(),
  note_times: z.array(z.object({ key: z.string(), at: time, how: z.enum(["typed", "said"]) })).optional(),
  speakers: z.array(z.string()),
  transcript: z.array(transcriptLineSchema),
  brief: z
    .object({
      version: z.number(),
      summary: z.string(),
      summary_line_ids: z.array(id),
      decisions: z.array(z.object({ text: z.string(), line_ids: z.array(id) })),
      written_at: time,
      unread_lines: z.number(),
      important: z.array(briefPoint).optional(),
      from_notes: z.array(briefPoint).optional(),
      notes_changed: z.boolean().optional(),
    })
    .nullable(),
  actions: z.array(meetingActionSchema),
  marks: z.array(z.object({ id, kind: z.string(), line_id: id.nullable(), at: time })),
  co_capture: z.array(z.object({ name: z.string(), language: z.string() })),
  log: z.object({
    type: z.literal("meeting"),
    area_key: z.string(),
    people_ids: z.array(id),
    start_at: time,
    end_at: time.nullable(),
    block_id: id.nullable(),
  }),
});
export type Meeting = z.infer<typeof meetingSchema>;
export const meetingAnswerSchema = z.object({ meeting: meetingSchema });

// ---- requests ----

export const meetingPutSchema = z
  .strictObject({
    source: z.enum(["extension", "desktop", "phone"]),
    platform: z.enum(["meet", "teams", "zoom", "other"]),
    title: trimmed(1, 300).nullable().default(null),
    url: z
      .string()
      .max(2_048)
      .refine((value) => {
        if (!URL.canParse(value)) return false;
        const url = new URL(value);
        return url.protocol === "https:" && url.search === "" && !value.includes("?");
      }, "an https address without a query")
      .nullable()
      .default(null),
    key: trimmed(1, 300).nullable().default(null),
    language: z.enum(["en", "hi"]),
    started_at: time,
    ended_at: time.nullable().default(null),
    stats: z
      .strictObject({
        tries: z.int().min(0).max(10_000).default(0),
        loud: z.boolean().default(false),
        rejected: z.record(z.string().max(40), z.int().min(0).max(1_000_000)).default({}),
      })
      .optional(),
  })
  .superRefine(({ started_at, ended_at }, context) => {
    if (ended_at === null) return;
    const length = Date.parse(ended_at) - Date.parse(started_at);
    if (length < 0) context.addIssue({ code: "custom", message: "ended_at must not be before started_at", path: ["ended_at"] });
    else if (length > MEETING_LIMITS.MEETING_MAX_MS) context.addIssue({ code: "custom", message: "a meeting is at most 12 hours", path: ["ended_at"] });
  });
export type MeetingPut = z.input<typeof meetingPutSchema>;
export const meetingPutAnswerSchema = z.object({
  meeting: capturedMeetingSchema,
  capture: z.object({ language: z.string(), with: z.array(z.object({ name: z.string(), language: z.string() })) }),
});

/** One transcript line as the device sends it. */
export const meetingLineSchema = z
  .strictObject({
    id: idV7,
    seq: z.int().min(0).max(1_000_000),
    speaker: trimmed(1, 120),
    text: z.string().min(1).max(2_000).refine((text) => text.trim() !== "", "empty"),
    started_at: time,
    ended_at: time,
  })
  .refine(({ started_at, ended_at }) => Date.parse(ended_at) >= Date.parse(started_at), {
    message: "ended_at before started_at",
    path: ["ended_at"],
  });

export const meetingLinesSchema = z
  .strictObject({
    lines: z.array(meetingLineSchema).min(1).max(500),
  })
  .superRefine(({ lines }, context) => {
    const seen = new Set<string>();
    lines.forEach((line, index) => {
      const key = line.id.toLowerCase();
      if (seen.has(key)) context.addIssue({ code: "custom", message: "each line once", path: ["lines", index, "id"] });
      seen.add(key);
    });
  });
export type MeetingLines = z.input<typeof meetingLinesSchema>;
export const meetingLinesAnswerSchema = z.object({ added: wholeFrom0, total: wholeFrom0 });

export const meetingMarkSchema = z.strictObject({ kind: z.enum(["highlight", "decision", "task"]), line_id: id.nullable(), at: time });
export type MeetingMark = z.input<typeof meetingMarkSchema>;
export const meetingMarkAnswerSchema = z.object({ mark: z.object({ id, kind: z.string(), line_id: id.nullable(), at: time }) });

export const meetingNoteSchema = z.strictObject({ note: z.string().max(10_000).nullable(), how: z.enum(["typed", "said"]).optional() });
export const meetingNoteAnswerSchema = z.object({
  note: z.string().nullable(),
  note_times: z.array(z.object({ key: z.string(), at: time, how: z.enum(["typed", "said"]) })).optional(),
});

export const meetingActionAnswerRequestSchema = z
  .strictObject({
    status: z.enum(["proposed", "accepted", "reassigned", "dismissed"]),
    plan_id: idV7.nullable().default(null),
    assignee_person_id: id.nullable().default(null),
    assignee_name: trimmed(1, 120).nullable().default(null),
    base_version: version.optional(),
  })
  .superRefine((answer, context) => {
    if (answer.status === "accepted" && answer.plan_id === null) {
      context.addIssue({ code: "custom", message: "accept needs plan_id", path: ["plan_id"] });
    }
    if (answer.status === "reassigned" && answer.assignee_person_id === null && answer.assignee_name === null) {
      context.addIssue({ code: "custom", message: "reassign needs someone", path: ["assignee_person_id"] });
    }
  });
export const meetingActionAnsweredSchema = z.object({ item: meetingActionSchema, before: meetingActionSchema });

export const meetingsAnswerSchema = z.object({ meetings: z.array(capturedMeetingSchema), next_before: time.nullable() });
export const meetingsQuerySchema = z.object({
  person_id: id.optional(),
  group_id: id.optional(),
  before: time.optional(),
  limit: queryNumber(z.int().min(1)).optional(),
});
export const openMeetingActionsSchema = z.object({
  items: z.array(z.object({ meeting_id: id, meeting_title: z.string().nullable(), meeting_started_at: time, item: meetingActionSchema })),
});

// ---- the meetings' other answers; their screens name the fields ----

export const meetingsSearchQuerySchema = openQuery("q");
export const meetingsSearchSchema = openRecord;
export const meetingScreenSchema = openRecord;
export const drinkQuestionBodySchema = openBody;
export const drinkQuestionSchema = openRecord;
