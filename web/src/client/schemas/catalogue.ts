// The catalogue the user keeps: life areas, projects, people, tags, groups, places, rules and reminders, with the
// catalogue operations that have shapes of their own (merges, duplicates, suggestions, not-places, rule tests).
import { z } from "zod";
import { CATALOG_LIMITS } from "../constants.ts";
import { blockType, layerRelation } from "./timeline.ts";
import { DEFAULT_LIFE_AREAS } from "../life-areas.ts";
import { byMarker, changeSet, id, idV7, ids, lenientList, openRecord, time, trimmed, version } from "./common.ts";

const name = trimmed(1, CATALOG_LIMITS.NAME_MAX_CHARS);
const aliases = z.array(trimmed(1, CATALOG_LIMITS.ALIAS_MAX_CHARS)).max(CATALOG_LIMITS.ALIASES_MAX);
const colour = z.string().regex(/^#[0-9a-fA-F]{6}$/, "a colour is #RRGGBB");

export { DEFAULT_LIFE_AREAS };

// ---- life areas ----

export const lifeAreaSchema = z.object({
  id,
  key: z.string().nullable(),
  name: z.string(),
  color: z.string(),
  is_default: z.boolean(),
  archived: z.boolean(),
  created_at: time,
});
export type LifeArea = z.infer<typeof lifeAreaSchema>;
export const lifeAreaCreateSchema = z.strictObject({ name, color: colour });
export const lifeAreaUpdateSchema = changeSet({ name, color: colour, archived: z.boolean() });

// ---- projects ----

export const projectSchema = z.object({
  id,
  name: z.string(),
  color: z.string().nullable(),
  aliases: z.array(z.string()),
  area_id: id.nullable(),
  archived: z.boolean(),
  created_at: time,
  updated_at: time,
  area_ids: z.array(id).optional(),
  private: z.boolean().optional(),
});
export type Project = z.infer<typeof projectSchema>;

const projectFields = {
  name,
  color: colour.nullable(),
  aliases,
  area_id: id.nullable(),
  area_ids: ids(8),
  private: z.boolean(),
};
export const projectCreateSchema = z.strictObject({
  ...projectFields,
  color: projectFields.color.default(null),
  aliases: aliases.default([]),
  area_id: projectFields.area_id.default(null),
  area_ids: projectFields.area_ids.optional(),
  private: projectFields.private.optional(),
});
export const projectUpdateSchema = changeSet({ ...projectFields, archived: z.boolean() });

// ---- people ----

export const relationships = ["family", "friend", "partner", "colleague", "other"] as const;

export const personSchema = z.object({
  id,
  name: z.string(),
  aliases: z.array(z.string()),
  email: z.string().nullable(),
  relationship: z.string().nullable(),
  area_id: id.nullable(),
  archived: z.boolean(),
  relations: z.array(z.string()).optional(),
  created_at: time,
  updated_at: time,
});
export type Person = z.infer<typeof personSchema>;

/** A person's relations: repeats in other letter case are dropped, the first spelling kept. */
const relations = z
  .array(trimmed(1, 40))
  .transform((values) => values.filter((value, index) => values.findIndex((other) => other.toLowerCase() === value.toLowerCase()) === index))
  .pipe(z.array(z.string()).max(5));

const personFields = {
  name,
  aliases,
  email: z.string().trim().max(254).nullable(),
  relationship: z.enum(relationships).nullable(),
  area_id: id.nullable(),
  relations,
};
export const personCreateSchema = z.strictObject({
  name,
  aliases: aliases.default([]),
  email: personFields.email.default(null),
  relationship: personFields.relationship.default(null),
  area_id: personFields.area_id.default(null),
  relations: relations.optional(),
});
export const personUpdateSchema = changeSet({ ...personFields, archived: z.boolean() });

export const mergeSchema = z.strictObject({ into: id });
const moved = z.object({ blocks: z.number(), logs: z.number(), rules: z.number() });
export const projectMergedSchema = z.object({ project: projectSchema, moved });
export const personMergedSchema = z.object({ person: personSchema, moved });

const lowerUuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

export const duplicateDismissSchema = z.strictObject({
  key: z.string().refine((key) => {
    const parts = key.split(",");
    return parts.length === 2 && parts.every((part) => lowerUuid.test(part)) && parts[0]! < parts[1]!;
  }, "two different ids, sorted"),
});

const duplicateSide = z.object({
  id,
  name: z.string(),
  time_ms: z.number(),
  logs: z.number().optional(),
  last_at: time.nullable().optional(),
});
export const projectDuplicatesSchema = z.object({
  duplicates: z.array(
    z.object({
      key: z.string(),
      reason: z.string(),
      keep: duplicateSide,
      merge: duplicateSide,
      shared: z.object({ tags: z.number(), people: z.number() }).optional(),
    }),
  ),
});

// ---- tags ----

export const tagSchema = z.object({
  id,
  name: z.string(),
  origin: z.string(),
  project_id: id.nullable(),
  archived: z.boolean(),
  created_at: time,
  updated_at: time,
});
export type Tag = z.infer<typeof tagSchema>;
export const tagCreateSchema = z.strictObject({ name: trimmed(1, 60), project_id: id.nullable().default(null) });
export const tagUpdateSchema = changeSet({
  name: trimmed(1, 60),
  project_id: id.nullable(),
  archived: z.boolean(),
  origin: z.enum(["quv", "you"]),
});

// ---- groups ----

export const groupIcons = ["initials", "relationship", "work", "running", "reading", "diet", "goal"] as const;

export const groupSchema = z.object({
  id,
  name: z.string(),
  aliases: z.array(z.string()),
  origin: z.string(),
  person_ids: z.array(id),
  archived: z.boolean(),
  icon: z.string().nullable().optional(),
  about: z.string().nullable().optional(),
  created_at: time,
  updated_at: time,
});
export type Group = z.infer<typeof groupSchema>;

/** Up to 80 characters; nothing but white space is no "about" at all. */
const about = z
  .string()
  .trim()
  .max(80)
  .transform((value) => (value === "" ? null : value))
  .nullable();

const suggestionKeyPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}(,[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})+$/;

export const suggestionKeySchema = z
  .string()
  .max(1_850)
  .refine((key) => {
    if (!suggestionKeyPattern.test(key)) return false;
    const parts = key.split(",");
    return parts.every((part, index) => index === 0 || parts[index - 1]! < part);
  }, "a key is two or more people's ids, lower case, sorted, joined with commas");

export const groupCreateSchema = z.strictObject({
  name,
  aliases: aliases.default([]),
  person_ids: z.array(id).min(1).max(50),
  suggestion_key: suggestionKeySchema.optional(),
  icon: z.enum(groupIcons).optional(),
  about: about.optional(),
});
export const groupUpdateSchema = changeSet({
  name,
  aliases,
  person_ids: z.array(id).min(1).max(50),
  archived: z.boolean(),
  icon: z.enum(groupIcons).nullable(),
  about,
});
export const groupSuggestionsSchema = z.object({
  suggestions: z.array(
    z.object({ key: z.string(), person_ids: z.array(id), weeks: z.number(), of: z.number(), title: z.string(), name: z.string() }),
  ),
});
export const suggestionDismissSchema = z.strictObject({ key: suggestionKeySchema });

// ---- places ----

const wifiName = trimmed(1, 32);

export const placeSchema = z.object({
  id,
  name: z.string(),
  wifi_names: z.array(z.string()),
  radius_m: z.number(),
  archived: z.boolean(),
  created_at: time,
  updated_at: time,
});
export type Place = z.infer<typeof placeSchema>;
export const placeCreateSchema = z.strictObject({
  name,
  wifi_names: z.array(wifiName).max(10).default([]),
  radius_m: z.int().min(50).max(2_000).default(150),
});
export const placeUpdateSchema = changeSet({
  name,
  wifi_names: z.array(wifiName).max(10),
  radius_m: z.int().min(50).max(2_000),
  archived: z.boolean(),
});
export const placesAnswerSchema = z.object({ places: z.array(placeSchema), not_places: z.array(z.string()).default([]) });
export const notPlacesUpdateSchema = z
  .strictObject({ add: z.array(wifiName).max(10).default([]), remove: z.array(wifiName).max(10).default([]) })
  .refine(({ add, remove }) => add.length + remove.length > 0, "no changes");
export const notPlacesAnswerSchema = z.object({ not_places: z.array(z.string()) });

// ---- rules ----

const ruleMatch = z
  .strictObject({
    app: z.string().min(1).max(200).optional(),
    domain: z.string().min(1).max(253).optional(),
    keyword: z.string().min(1).max(100).optional(),
    during_type: blockType.optional(),
    project_id: id.optional(),
    person_id: id.optional(),
  })
  .refine(
    (match) => [match.app, match.domain, match.keyword, match.project_id, match.person_id].some((field) => field !== undefined),
    "a rule must match an app, domain, keyword, project or person",
  );
const ruleEffect = z.union([
  z.strictObject({ project_id: id }),
  z.strictObject({ relation: layerRelation }),
  z.strictObject({ area_id: id }),
]);

export const ruleSchema = z.object({
  id,
  match: z.record(z.string(), z.unknown()),
  effect: z.record(z.string(), z.unknown()),
  origin: z.enum(["learned", "manual"]),
  hit_count: z.number(),
  created_at: time,
  updated_at: time,
});
export type Rule = z.infer<typeof ruleSchema>;
export const ruleCreateSchema = z.strictObject({ match: ruleMatch, effect: ruleEffect });
export const ruleUpdateSchema = changeSet({ match: ruleMatch, effect: ruleEffect, origin: z.literal("manual") });
export const ruleTestSchema = z.strictObject({ match: ruleMatch, effect: ruleEffect, rule_id: id.optional() });

const blockSketch = z.object({
  id: id.nullable(),
  start_at: time,
  end_at: time,
  type: z.string(),
  title: z.string().nullable(),
  project_id: id.nullable(),
  origin: z.string(),
  status: z.string(),
  main_area_id: id.nullable(),
});
export const ruleTestAnswerSchema = z.object({
  from: time,
  to: time,
  blocks: z.array(z.object({ before: z.array(blockSketch), after: z.array(blockSketch) })),
  layers: z.array(
    z.object({
      device_id: id,
      lane: z.string(),
      app: z.string().nullable(),
      domain: z.string().nullable(),
      start_at: time,
      end_at: time,
      before: z.string(),
      after: z.string(),
    }),
  ),
});

// ---- reminders ----

export const reminderSchema = z.object({
  id,
  kind: z.string(),
  at: time,
  title: z.string(),
  body: z.string().nullable(),
  answers: z.array(z.string()),
  block_id: id.nullable(),
  moment_id: id.nullable(),
  plan_item_id: id.nullable(),
  voice_log_id: id.nullable(),
  status: z.string(),
  answer: z.string().nullable(),
  by: byMarker,
  version,
  created_at: time,
  updated_at: time,
  deleted_at: time.nullable(),
});
export type Reminder = z.infer<typeof reminderSchema>;

const reminderKind = z.enum(["nudge", "notification", "question"]);
const reminderAnswers = z.array(trimmed(1, 32)).max(3);

export const reminderCreateSchema = z
  .strictObject({
    id: idV7,
    kind: reminderKind,
    at: time,
    title: trimmed(1, 120),
    body: z.string().min(1).max(300).nullable().default(null),
    answers: reminderAnswers.default([]),
    block_id: id.nullable().default(null),
    moment_id: id.nullable().default(null),
    plan_item_id: id.nullable().default(null),
  })
  .superRefine((reminder, context) => {
    if (reminder.kind !== "question" && reminder.answers.length > 0) {
      context.addIssue({ code: "custom", message: "only a question has answers", path: ["answers"] });
    }
    if (reminder.kind === "question" && reminder.answers.length === 0) {
      context.addIssue({ code: "custom", message: "a question needs at least one answer", path: ["answers"] });
    }
    const links = [reminder.block_id, reminder.moment_id, reminder.plan_item_id].filter((link) => link !== null);
    if (links.length > 1) context.addIssue({ code: "custom", message: "on one log at most", path: ["block_id"] });
  });
export const reminderUpdateSchema = changeSet({
  kind: reminderKind,
  at: time,
  title: trimmed(1, 120),
  body: z.string().min(1).max(300).nullable(),
  answers: reminderAnswers,
  by: z.literal("you"),
});

export const remindersQuerySchema = z
  .object({
    block_id: id.optional(),
    moment_id: id.optional(),
    plan_item_id: id.optional(),
    from: time.optional(),
    to: time.optional(),
  })
  .superRefine((query, context) => {
    const logs = [query.block_id, query.moment_id, query.plan_item_id].filter((value) => value !== undefined).length;
    const range = [query.from, query.to].filter((value) => value !== undefined).length;
    if (logs === 0 && range === 1) context.addIssue({ code: "custom", message: "a range needs from and to" });
    else if (logs + (range > 0 ? 1 : 0) !== 1) context.addIssue({ code: "custom", message: "one log, or a range" });
  });

// ---- the catalogue's other answers; their screens name the fields ----

export const likelyRelationsSchema = openRecord;

/** A project note's text: what the note limit of the shared note body allows. */
export const PROJECT_NOTE_MAX_CHARS = 10_000;
export const projectNoteRecordSchema = z.object({ id: z.string(), project_id: z.string(), text: z.string(), created_at: time, updated_at: time });
export type ProjectNote = z.infer<typeof projectNoteRecordSchema>;
export const projectNotesSchema = z.object({ notes: lenientList(projectNoteRecordSchema) });
export const projectNoteBodySchema = z.strictObject({ text: trimmed(1, PROJECT_NOTE_MAX_CHARS) });
export const projectNoteSchema = z.object({ note: projectNoteRecordSchema });

/** The latest shared moment of one person or group; the id is read from `id`, `person_id` or `group_id`. */
const latestEntrySchema = z.preprocess(
  (value) => {
    if (!value || typeof value !== "object") return value;
    const entry = value as Record<string, unknown>;
    return { ...entry, id: entry.id ?? entry.person_id ?? entry.group_id };
  },
  z.object({
    id: z.string(),
    at: time.nullable().optional().catch(null).transform((value) => value ?? null),
    running: z.boolean().optional().catch(false).transform((value) => value ?? false),
    to_check: z.number().optional().catch(0).transform((value) => value ?? 0),
    title: z.string().nullable().optional().catch(null).transform((value) => value ?? null),
    kind: z.string().nullable().optional().catch(null).transform((value) => value ?? null),
  }),
);
export type LatestShared = z.infer<typeof latestEntrySchema>;
export const peopleLatestSchema = z.object({ people: lenientList(latestEntrySchema), groups: lenientList(latestEntrySchema) });
