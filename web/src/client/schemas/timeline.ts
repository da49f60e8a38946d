// The records of the day timeline: blocks with their activity layers, plan items, moments, captures and meeting
// entries; the timeline and changes answers that carry them; and the edit requests for each.
import { z } from "zod";
import {
  byMarker,
  changeSeq,
  cursorSchema,
  changeSet,
  day,
  id,
  ids,
  idV7,
  openBody,
  openRecord,
  queryNumber,
  time,
  timeMs,
  trimmed,
  version,
  webLink,
  wholeFrom0,
  wholeMinuteTime,
} from "./common.ts";
import { COUNT_ITEMS, countKinds, type CountItem } from "../counts.ts";

export { COUNT_ITEMS, countKinds, type CountItem };

export const blockTypes = ["focus", "meeting", "break", "phone", "personal", "untracked", "away", "sleep"] as const;
export const blockType = z.enum(blockTypes);
export type BlockType = z.infer<typeof blockType>;
export const blockOrigin = z.enum(["voice", "calendar", "rule", "suggestion", "manual", "device"]);
export const recordStatus = z.enum(["confirmed", "suggested"]);
export const lockableField = z.enum(["title", "start_at", "end_at", "type", "project_id", "people_ids", "areas"]);
export const areaRole = z.enum(["main", "linked"]);
export const areaOrigin = z.enum(["voice", "project", "people", "rule", "manual"]);
export const layerLane = z.enum(["laptop", "monitor_2", "phone", "other_computer"]);
export const layerRelation = z.enum(["supporting", "distracting", "neutral"]);
export type LayerRelation = z.infer<typeof layerRelation>;
export const planItemType = z.enum(["focus", "meeting", "break", "meal", "personal"]);
export const planItemStatus = z.enum(["planned", "done", "skipped"]);
export const planItemOrigin = z.enum(["app", "log", "google"]);
export const momentKind = z.enum(["count", "note", "idea", "learning", "promise", "decision"]);
export const momentSource = z.enum(["tap", "share", "notification", "meeting"]);
export const captureSource = z.enum(["button", "share", "desktop"]);
export const captureItemKind = z.enum(["app", "media", "page", "doc", "mail", "chat", "moment", "link"]);

const tombstone = time.nullable();

/** The fields every record of the account's change sequence carries; a deleted one still travels, as a tombstone. */
const syncedRecord = {
  version,
  change_seq: changeSeq,
  created_at: time,
  updated_at: time,
  deleted_at: tombstone,
};

// ---- answers ----

export const blockAreaSchema = z.object({
  area_id: id,
  role: areaRole,
  reason: z.string().nullable(),
  origin: areaOrigin,
});
export type BlockArea = z.infer<typeof blockAreaSchema>;

export const logPartsSchema = z.object({
  type: z.string().nullable(),
  type_by: byMarker,
  amount: z
    .object({
      value: z.number().min(0),
      unit: z.string(),
      by: byMarker,
      flow: z.string().nullable().optional(),
      person_id: id.nullable().optional(),
    })
    .nullable(),
  tags: z.array(z.object({ id, by: byMarker })),
  estimate: z
    .object({ kind: z.string(), lo: z.number().min(0), hi: z.number().min(0), unit: z.string(), by: byMarker })
    .nullable()
    .optional(),
});
export type LogParts = z.infer<typeof logPartsSchema>;

export const blockSchema = z.object({
  id,
  start_at: time,
  end_at: time,
  type: blockType,
  title: z.string().nullable(),
  project_id: id.nullable(),
  people_ids: z.array(id),
  origin: blockOrigin,
  status: recordStatus,
  confidence: z.number().min(0).max(1).nullable(),
  locked_fields: z.array(lockableField),
  calendar_event_id: id.nullable(),
  voice_log_id: id.nullable(),
  also: z.string().nullable(),
  target_end_at: time.nullable().optional(),
  place_id: id.nullable().optional(),
  call: z
    .object({ event_id: id, state: z.string(), start_at: time.optional(), end_at: time.optional() })
    .nullable()
    .optional(),
  together: z.object({ id, link_id: id.nullable() }).nullable().optional(),
  log: logPartsSchema.optional(),
  // Food details of the phone build: carried through as they come; a meal kind that is not text reads as none.
  meal: z.string().nullable().optional().catch(null),
  dishes: z.unknown().optional(),
  food_source: z.unknown().optional(),
  recipe_id: z.unknown().optional(),
  areas: z.array(blockAreaSchema),
  version,
  change_seq: changeSeq,
  updated_at: time,
  deleted_at: tombstone,
});
export type Block = z.infer<typeof blockSchema>;

export const layerSchema = z.object({
  id,
  block_id: id.nullable(),
  device_id: id,
  lane: layerLane,
  start_at: time,
  end_at: time,
  app: z.string().nullable(),
  domain: z.string().nullable(),
  title_keywords: z.array(z.string()),
  category: z.string().nullable(),
  relation: layerRelation,
  reason: z.string().nullable(),
  version,
  change_seq: changeSeq,
  deleted_at: tombstone,
});
export type Layer = z.infer<typeof layerSchema>;

export const planItemSchema = z.object({
  id,
  day,
  title: z.string(),
  type: planItemType,
  project_id: id.nullable(),
  people_ids: z.array(id),
  also: z.string().nullable(),
  start_at: time,
  end_at: time,
  status: planItemStatus,
  carried_from: id.nullable(),
  source_log_id: id.nullable(),
  origin: planItemOrigin.optional(),
  pencil: z.boolean().optional(),
  capture_id: id.nullable().optional(),
  capture_item_id: id.nullable().optional(),
  ...syncedRecord,
});
export type PlanItem = z.infer<typeof planItemSchema>;

export const momentSchema = z.object({
  id,
  kind: z.string(),
  at: time,
  status: recordStatus,
  source: z.string(),
  text: z.string().nullable(),
  item: z.string().nullable(),
  /** What a measured count measures (a weight, a height, a spend), where a counted one names its item. */
  measure: z.string().nullable().optional(),
  amount: z.number().nullable(),
  amount_max: z.number().nullable(),
  unit: z.string().nullable(),
  detail: z.string().nullable(),
  project_id: id.nullable(),
  people_ids: z.array(id),
  place_id: id.nullable(),
  voice_log_id: id.nullable(),
  journal_entry_id: id.nullable(),
  call_event_id: id.nullable(),
  plan_item_id: id.nullable(),
  done_at: time.nullable(),
  device_id: id.nullable(),
  ...syncedRecord,
  log: logPartsSchema.optional(),
});
export type Moment = z.infer<typeof momentSchema>;

export const captureItemSchema = z.object({
  id,
  kind: z.string(),
  title: z.string(),
  detail: z.string().nullable(),
  url: z.string().nullable(),
  from_ms: z.number().nullable(),
  to_ms: z.number().nullable(),
  at: time,
  ended_at: time.nullable(),
  quote: z.string().nullable().optional(),
  media_id: z.string().nullable().optional(),
  author: z.string().nullable().optional(),
  shows: z.string().nullable().optional(),
  words: z.string().nullable().optional(),
});
export type CaptureItem = z.infer<typeof captureItemSchema>;

export const captureRecordSchema = z.object({
  id,
  app: z.string(),
  label: z.string(),
  source: z.string(),
  started_at: time,
  ended_at: time.nullable(),
  items: z.array(captureItemSchema),
  device_id: id.nullable(),
  ...syncedRecord,
});
export type CaptureRecord = z.infer<typeof captureRecordSchema>;

export const timelineMeetingSchema = z.object({ id, title: z.string().nullable(), start_at: time, end_at: time });

export const capturedMeetingSchema = z.object({
  id,
  source: z.string(),
  platform: z.string(),
  title: z.string().nullable(),
  started_at: time,
  ended_at: time.nullable(),
  language: z.string(),
  brief_status: z.string(),
  summary: z.string().nullable(),
  lines: wholeFrom0,
  decisions: wholeFrom0,
  actions_open: wholeFrom0,
  people_ids: z.array(id),
  calendar_event_id: id.nullable(),
  ...syncedRecord,
  drink_question: z.object({ kind: z.string(), quote: z.string(), line_id: id.nullable() }).optional(),
});
export type CapturedMeeting = z.infer<typeof capturedMeetingSchema>;

export const timelineAnswerSchema = z.object({
  blocks: z.array(blockSchema),
  layers: z.array(layerSchema),
  plan_items: z.array(planItemSchema).default([]),
  meetings: z.array(timelineMeetingSchema).default([]),
  moments: z.array(momentSchema).default([]),
  captures: z.array(captureRecordSchema).default([]),
  cursor: cursorSchema,
});
export type TimelineAnswer = z.infer<typeof timelineAnswerSchema>;

export const changesAnswerSchema = z.object({
  blocks: z.array(blockSchema),
  layers: z.array(layerSchema),
  plan_items: z.array(planItemSchema).default([]),
  moments: z.array(momentSchema).default([]),
  captures: z.array(captureRecordSchema).default([]),
  captured_meetings: z.array(capturedMeetingSchema).default([]),
  // Records of the phone build: carried through untouched.
  meds: z.looseObject({}).default({}),
  body: z.looseObject({}).default({}),
  cursor: cursorSchema,
  has_more: z.boolean(),
});
export type ChangesAnswer = z.infer<typeof changesAnswerSchema>;

// ---- queries ----

const maxRangeMs = 31 * 86_400_000;

export const timelineQuerySchema = z
  .object({ from: time, to: time })
  .refine(({ from, to }) => timeMs(to) > timeMs(from), { message: "`to` must be after `from`", path: ["to"] })
  .refine(({ from, to }) => timeMs(to) - timeMs(from) <= maxRangeMs, { message: "range is at most 31 days", path: ["to"] });

export const changesQuerySchema = z.object({
  since: cursorSchema.default("0"),
  limit: queryNumber(z.int().min(1).max(1_000)).default(500),
});

export const rangeQuerySchema = z.object({ from: time, to: time });

// ---- block requests ----

const title200 = trimmed(0, 200).nullable();

export const requestAreaSchema = z.strictObject({
  area_id: id,
  role: areaRole,
  reason: trimmed(0, 200).nullable().default(null),
});

export const requestAreasSchema = z
  .array(requestAreaSchema)
  .max(10)
  .refine((areas) => areas.filter((area) => area.role === "main").length <= 1, "at most one main area");

export const blockCreateSchema = z.strictObject({
  id: idV7,
  edited_at: time,
  start_at: wholeMinuteTime,
  end_at: wholeMinuteTime,
  type: blockType,
  title: title200.default(null),
  project_id: id.nullable().default(null),
  people_ids: ids(50).default([]),
});
export type BlockCreate = z.input<typeof blockCreateSchema>;

export const blockPatchSchema = z.strictObject({
  base_version: version,
  edited_at: time,
  changes: changeSet({
    title: title200,
    start_at: wholeMinuteTime,
    end_at: wholeMinuteTime,
    type: blockType,
    project_id: id.nullable(),
    people_ids: ids(50),
    areas: requestAreasSchema,
    also: title200,
    target_end_at: wholeMinuteTime.nullable(),
  }),
});
export type BlockPatch = z.input<typeof blockPatchSchema>;

/** The two deletes that carry a version send it in the query: numbers arrive there as text. */
export const versionedDeleteQuerySchema = z.object({ base_version: queryNumber(version), edited_at: time });
export type VersionedDelete = z.input<typeof versionedDeleteQuerySchema>;

export const blockSplitSchema = z.strictObject({ base_version: version, edited_at: time, at: wholeMinuteTime });
export const blockMergeSchema = z.strictObject({
  base_version: version,
  with_id: id,
  with_base_version: version,
  edited_at: time,
});

export const lockConflictSchema = z.object({ field: lockableField, kept: z.unknown(), yours: z.unknown() });
export const blockCreatedSchema = z.object({ block: blockSchema, affected: z.array(blockSchema) });
export const blockPatchedSchema = z.object({ block: blockSchema, conflicts: z.array(lockConflictSchema), affected: z.array(blockSchema) });
export const blockAnswerSchema = z.object({ block: blockSchema });
export const blocksAnswerSchema = z.object({ blocks: z.array(blockSchema) });

// ---- plan requests ----

const planMaxMinutes = 720;

const planItemInputSchema = z.strictObject({
  id: idV7,
  title: trimmed(1, 200),
  type: planItemType,
  start_at: wholeMinuteTime,
  end_at: wholeMinuteTime,
  project_id: id.nullable().default(null),
  people_ids: ids(50).default([]),
  also: trimmed(1, 200).nullable().default(null),
  carried_from: id.nullable().default(null),
  source_log_id: id.nullable().default(null),
});

export const planSaveSchema = z
  .strictObject({ save_id: idV7, items: z.array(planItemInputSchema).min(1).max(30) })
  .superRefine(({ items }, context) => {
    const seen = new Set<string>();
    items.forEach((item, index) => {
      const start = timeMs(item.start_at);
      const end = timeMs(item.end_at);
      if (end <= start) context.addIssue({ code: "custom", message: "end_at must be after start_at", path: ["items", index, "end_at"] });
      else if (end - start > planMaxMinutes * 60_000) {
        context.addIssue({ code: "custom", message: `an item is at most ${planMaxMinutes} minutes`, path: ["items", index, "end_at"] });
      }
      const key = item.id.toLowerCase();
      if (seen.has(key)) context.addIssue({ code: "custom", message: "each item id may appear once", path: ["items", index, "id"] });
      seen.add(key);
    });
  });
export type PlanSave = z.input<typeof planSaveSchema>;

export const planItemUpdateSchema = z.strictObject({
  base_version: version,
  changes: changeSet({ title: trimmed(1, 200), start_at: wholeMinuteTime, end_at: wholeMinuteTime, status: planItemStatus }),
});
export type PlanItemUpdate = z.input<typeof planItemUpdateSchema>;

export const planProposeSchema = z.strictObject({
  items: z
    .array(
      z
        .strictObject({
          title: trimmed(1, 200),
          type: planItemType,
          minutes: z.int().min(5).max(planMaxMinutes).optional(),
          minutes_estimated: z.boolean().optional(),
          start_at: wholeMinuteTime.optional(),
          end_at: wholeMinuteTime.optional(),
          log_type: z.string().optional(),
          project_id: id.nullable().optional(),
          people_ids: ids(50).optional(),
        })
        .superRefine((item, context) => {
          if (item.end_at === undefined) return;
          if (item.start_at === undefined) context.addIssue({ code: "custom", message: "end_at needs start_at", path: ["end_at"] });
          else if (timeMs(item.end_at) <= timeMs(item.start_at)) {
            context.addIssue({ code: "custom", message: "end_at must be after start_at", path: ["end_at"] });
          }
        }),
    )
    .min(1)
    .max(30),
  anchor: time.optional(),
});

export const dayQuerySchema = z.object({ day });

const why = z.object({ time: z.string(), length: z.string() });

export const planAnswerSchema = z.object({ day, items: z.array(planItemSchema) });
export const planSavedSchema = z.object({ save_id: id, items: z.array(planItemSchema) });
export const planItemAnswerSchema = z.object({ item: planItemSchema });
export const planItemsAnswerSchema = z.object({ items: z.array(planItemSchema) });
export const planProposalSchema = z.object({
  items: z.array(
    z.object({
      title: z.string(),
      type: planItemType,
      minutes: z.number(),
      start_at: time,
      end_at: time,
      day,
      stated: z.boolean(),
      why: why.optional(),
      likely_times: z.array(z.object({ start_at: time, why: z.string() })).optional(),
    }),
  ),
});
export const planDraftSchema = z.object({
  day,
  items: z.array(
    z.object({
      key: z.string(),
      source: z.string(),
      title: z.string().nullable(),
      type: planItemType,
      log_type: z.string().nullable(),
      project_id: id.nullable(),
      start_at: time,
      end_at: time,
      plan_id: id.nullable(),
      pencil: z.boolean(),
      why,
    }),
  ),
  set: z.boolean(),
});

// ---- moment requests ----

export const measures = ["weight", "height", "calories", "spend", "savings", "payment", "steps", "burned"] as const;
export const currencies = ["inr", "usd", "eur", "gbp", "aed", "sgd", "aud", "cad", "jpy"] as const;
const moneyMeasures = new Set(["spend", "savings", "payment"]);
const measureUnits: Record<string, readonly string[]> = {
  weight: ["kg"],
  height: ["cm"],
  calories: ["kcal"],
  burned: ["kcal"],
  steps: ["steps"],
};

const ownItem = /^own:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const itemKey = /^[a-z][a-z0-9_]{0,39}$/;

const momentAmount = z.number().min(0).max(100_000_000);
const countItem = z
  .string()
  .refine((value) => (countKinds as readonly string[]).includes(value) || ownItem.test(value) || itemKey.test(value), "not a count item");

const momentCreateShape = {
  id: idV7,
  kind: momentKind,
  at: time,
  source: momentSource.default("tap"),
  status: recordStatus.default("confirmed"),
  text: trimmed(1, 4_000).nullable().default(null),
  item: countItem.nullable().default(null),
  measure: z.enum(measures).optional(),
  amount: momentAmount.nullable().default(null),
  amount_max: momentAmount.nullable().default(null),
  unit: trimmed(1, 32).nullable().default(null),
  detail: trimmed(1, 100).nullable().default(null),
  project_id: id.nullable().default(null),
  place_id: id.nullable().default(null),
  people_ids: ids(50).default([]),
  done_at: time.nullable().default(null),
};

type MomentCreateValue = z.output<z.ZodObject<typeof momentCreateShape>>;

/** The refusals of a moment create, in the order they are checked; the first that applies is the one shown. */
export function momentCreateRefusal(
  moment: MomentCreateValue,
  catalogue: Readonly<Record<string, CountItem>> = COUNT_ITEMS,
): { message: string; path: string } | null {
  const isCount = moment.kind === "count";
  const known = moment.item !== null && Object.hasOwn(catalogue, moment.item) ? catalogue[moment.item]! : null;
  const checks: [boolean, string, string][] = [
    [moment.item !== null && moment.measure !== undefined, "an item or a measure, not both", "measure"],
    // A measured count (a spend, a weight) names its measure where a counted one names its item.
    [isCount && ((moment.item === null && moment.measure === undefined) || moment.amount === null), "a count needs an item and an amount", "amount"],
    [isCount && moment.text !== null, "a count keeps no text", "text"],
    [moment.amount !== null && moment.amount_max !== null && moment.amount_max < moment.amount, "amount_max must be at least amount", "amount_max"],
    [known !== null && Math.max(moment.amount ?? 0, moment.amount_max ?? 0) > known.max, "amount is too large for this item", "amount"],
    [
      moment.measure !== undefined &&
        moment.unit !== null &&
        !(moneyMeasures.has(moment.measure) ? (currencies as readonly string[]) : (measureUnits[moment.measure] ?? [])).includes(moment.unit),
      "a measure is kept in its own unit",
      "unit",
    ],
    [known !== null && known.sizes.length > 0 && moment.unit !== null && !known.sizes.includes(moment.unit), "this item has no such size", "unit"],
    [known !== null && known.sizes.length === 0 && moment.unit !== null, "this item has no sizes", "unit"],
    [!isCount && (moment.item !== null || moment.amount !== null || moment.unit !== null), "only a count has an item, amount or unit", "kind"],
    [!isCount && moment.text === null, "this kind needs text", "text"],
    [moment.done_at !== null && moment.kind !== "promise", "only a promise is done", "done_at"],
    [
      moment.source === "notification" && !(isCount && moment.status === "suggested" && moment.measure === "spend"),
      "a payment notice is a spend in pencil",
      "source",
    ],
    [moment.source === "meeting" && !(isCount && moment.item !== null), "a meeting's moment is a count of its drink", "source"],
    [moment.measure === "steps", "steps come from Health Connect", "measure"],
  ];
  const refused = checks.find(([applies]) => applies);
  return refused ? { message: refused[1], path: refused[2] } : null;
}

export const momentCreateSchema = z.strictObject(momentCreateShape).superRefine((moment, context) => {
  const refusal = momentCreateRefusal(moment);
  if (refusal) context.addIssue({ code: "custom", message: refusal.message, path: [refusal.path] });
});
export type MomentCreate = z.input<typeof momentCreateSchema>;

export const momentUpdateSchema = z
  .strictObject({
    base_version: version,
    edited_at: time,
    changes: changeSet({
      at: time,
      status: recordStatus,
      text: trimmed(1, 4_000).nullable(),
      item: countItem.nullable(),
      amount: momentAmount.nullable(),
      amount_max: momentAmount.nullable(),
      unit: trimmed(1, 32).nullable(),
      detail: trimmed(1, 100).nullable(),
      project_id: id.nullable(),
      people_ids: ids(50),
      place_id: id.nullable(),
      done_at: time.nullable(),
    }),
  })
  .refine(
    ({ changes }) =>
      changes.status !== "suggested" || Object.entries(changes).every(([key, value]) => key === "status" || value === undefined),
    { message: "back to pencil is a change of its own", path: ["changes", "status"] },
  );
export type MomentUpdate = z.input<typeof momentUpdateSchema>;

export const momentAnswerSchema = z.object({ moment: momentSchema });
export const momentsAnswerSchema = z.object({ moments: z.array(momentSchema) });

// ---- capture requests ----

const notBefore = (later: string | null | undefined, earlier: string | null | undefined) =>
  later === null || later === undefined || earlier === null || earlier === undefined || timeMs(later) >= timeMs(earlier);

const captureItemInputSchema = z
  .strictObject({
    id: idV7,
    kind: captureItemKind,
    title: trimmed(1, 500),
    detail: trimmed(1, 300).nullable().default(null),
    url: webLink(2_048).nullable().default(null),
    from_ms: z.int().min(0).max(604_800_000).nullable().default(null),
    to_ms: z.int().min(0).max(604_800_000).nullable().default(null),
    at: time,
    ended_at: time.nullable().default(null),
    quote: trimmed(1, 200).nullable().default(null),
    author: trimmed(1, 100).nullable().default(null),
    words: trimmed(1, 2_000).nullable().default(null),
  })
  .superRefine((item, context) => {
    if (item.from_ms !== null && item.to_ms !== null && item.to_ms < item.from_ms) {
      context.addIssue({ code: "custom", message: "to_ms must not be before from_ms", path: ["to_ms"] });
    }
    if (!notBefore(item.ended_at, item.at)) context.addIssue({ code: "custom", message: "ended_at must not be before at", path: ["ended_at"] });
  });

export const capturePutSchema = z
  .strictObject({
    app: trimmed(0, 255),
    label: trimmed(1, 200),
    source: captureSource,
    started_at: time,
    ended_at: time.nullable().default(null),
    items: z.array(captureItemInputSchema).max(500).default([]),
  })
  .superRefine((capture, context) => {
    if (capture.app === "" && capture.source !== "share") context.addIssue({ code: "custom", message: "app is needed but for a share", path: ["app"] });
    if (!notBefore(capture.ended_at, capture.started_at)) {
      context.addIssue({ code: "custom", message: "ended_at must not be before started_at", path: ["ended_at"] });
    }
    const seen = new Set<string>();
    capture.items.forEach((item, index) => {
      if (seen.has(item.id.toLowerCase())) context.addIssue({ code: "custom", message: "each item once", path: ["items", index, "id"] });
      seen.add(item.id.toLowerCase());
    });
  });
export type CapturePut = z.input<typeof capturePutSchema>;

export const captureAnswerSchema = z.object({ capture: captureRecordSchema });

// ---- the day's other records; the Today screens name their fields ----

export const momentOrMomentsSchema = z.union([momentAnswerSchema, z.object({ moments: z.array(momentSchema) })]);
export const callAnswerBodySchema = openBody;
export const callAnsweredSchema = openRecord;
export const likelyPeopleSchema = openRecord;
export const sleepConfirmationBodySchema = openBody;
export const sleepConfirmationSchema = openRecord;
export const captureLogsSchema = openRecord;
export const captureLinkSchema = openRecord;
export const capturePictureBodySchema = openBody;
