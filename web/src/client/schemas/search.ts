// The records of search: a page of found words with the filters the service read from the query, and the browse
// answer that lists what can be picked. Answers are read leniently: a field the screens can do without falls back to
// its empty value, so one odd result never hides the others.
import { z } from "zod";
import { day, id, lenientList, queryNumber, time, version } from "./common.ts";

export const searchSlots = ["who", "project", "time", "kind"] as const;
export type SearchSlot = (typeof searchSlots)[number];

export const searchSources = ["log", "moment", "stretch", "journal", "meeting", "capture"] as const;
export type SearchSource = (typeof searchSources)[number];

// ---- the request ----

export const searchTimeId = z.string().regex(/^(today|yesterday|this_week|last_week|this_month|last_month|\d{4}-(0[1-9]|1[0-2]))$/);
export const searchKind = z.enum(["said", "stretch", "note", "idea", "learning", "decision", "promise", "journal"]);

export const searchQuerySchema = z
  .strictObject({
    q: z.string().trim().min(1).max(200).optional(),
    literal: z.string().min(1).max(1_000).optional(),
    person: id.optional(),
    group: id.optional(),
    project: id.optional(),
    time: searchTimeId.optional(),
    kind: searchKind.optional(),
    cursor: z.string().regex(/^\d{1,5}$/, "1 to 5 digits").optional(),
    limit: queryNumber(z.int().min(1).max(50)).optional(),
  })
  .refine((query) => query.person === undefined || query.group === undefined, "a person or a group, not both");
export type SearchQuery = z.input<typeof searchQuerySchema>;

// ---- the answers ----

const text = z.string().nullable().optional().catch(null).transform((value) => value ?? null);
const flag = z.boolean().optional().catch(false).transform((value) => value ?? false);

export const searchDuringSchema = z.object({
  id,
  title: z.string().nullable().catch(null),
  type: z.string().nullable().catch(null),
  start_at: time,
  end_at: time,
});
export type SearchDuring = z.infer<typeof searchDuringSchema>;

export const searchResultSchema = z.object({
  id: z.string().min(1),
  source: z.string(),
  kind: z.string(),
  at: time,
  day,
  text,
  cut_start: flag,
  cut_end: flag,
  status: text,
  project_id: text,
  people_ids: z.array(z.string()).optional().catch([]).transform((value) => value ?? []),
  log_id: text,
  version: version.nullable().optional().catch(null).transform((value) => value ?? null),
  block_type: text,
  during: searchDuringSchema.nullable().optional().catch(null).transform((value) => value ?? null),
  area_id: text,
});
export type SearchResult = z.infer<typeof searchResultSchema>;

export const searchFilterSchema = z.object({
  slot: z.enum(searchSlots),
  type: z.string().nullable().optional().catch(null).transform((value) => value ?? null),
  id: text,
  name: text,
  pencil: flag,
  word: text,
  from: text,
  to: text,
});
export type SearchFilter = z.infer<typeof searchFilterSchema>;

const count = z.int().min(0).nullable().optional().catch(null).transform((value) => value ?? null);

export const searchSchema = z.object({
  results: lenientList(searchResultSchema),
  total: z.int().min(0).catch(0),
  next_cursor: z.string().nullable().optional().catch(null).transform((value) => value ?? null),
  terms: z.array(z.string()).optional().catch([]).transform((value) => value ?? []),
  filters: lenientList(searchFilterSchema),
  journal: flag,
  since: text,
  time_zone: text,
  widen: z
    .object({ time: count, who: count, project: count, kind: count })
    .partial()
    .nullable()
    .optional()
    .catch(null)
    .transform((value) => ({ time: value?.time ?? null, who: value?.who ?? null, project: value?.project ?? null, kind: value?.kind ?? null })),
});
export type SearchAnswer = z.infer<typeof searchSchema>;

const named = z.object({ id: z.string().min(1), name: z.string() });
export type SearchNamed = z.infer<typeof named>;

export const searchBrowseSchema = z.object({
  kept: lenientList(z.object({ kind: z.string(), count: z.int().min(1) })),
  groups: lenientList(named),
  people: lenientList(named),
  projects: lenientList(named),
  months: lenientList(z.string().regex(/^\d{4}-(0[1-9]|1[0-2])$/)),
  journal: flag,
  since: text,
  today: text,
  time_zone: text,
});
export type SearchBrowse = z.infer<typeof searchBrowseSchema>;
