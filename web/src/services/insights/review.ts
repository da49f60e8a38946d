// The weekly review as the screens read it: its findings with their facts, evidence and drafted try. The service's
// answer is read leniently, one field at a time, so a finding whose facts fail their check still shows (with no
// facts, and so no card) and never takes the rest of the review down with it.
import { z } from "zod";

const num = z.number().finite();
const count = num.min(0);
const minute = num.min(0).max(1440);
const range = z.object({ lo: num, hi: num });
const outside = z.enum(["more", "less"]);
const nullableId = z.string().nullable();

/** The facts each kind of finding carries; a kind not listed here has no card. */
export const factSchemas = {
  focus_start: z.object({
    before_minute: minute,
    usual_start_minute: minute.nullable().optional(),
    late_ratio: count.nullable(),
    conflicts: z.array(z.object({ start_at: z.string(), end_at: z.string() })),
  }),
  focus_breaks: z.object({ app: z.string(), early: count, usual: num }),
  meeting_share: z.object({ share: num.min(0).max(1), usual_share: num.min(0).max(1), meeting_ms: count, work_ms: count }),
  new_area: z.object({
    theme: z.object({ by: z.enum(["project", "person", "keyword"]), key: z.string(), label: z.string() }),
    ms: count,
    area_id: nullableId,
  }),
  said_actual: z.object({ said_ms: count, avg_ms: count, over: count, of: num.min(1) }),
  plans_kept: z.object({ done: count, of: num.min(1), title: z.string(), title_done: count, title_of: num.min(1) }),
  work_hours: z.object({ ms: count, range, outside, days_off: count, pencil_ms: count }),
  late_evenings: z.object({ late: count, range, late_after_minute: minute, usual_end_minute: minute.nullable() }),
  phone_free_nights: z.object({ avg_ms: count, range, outside, nights: count, bed_from_minute: minute, bed_to_minute: minute }),
  longest_pause: z.object({ longest_ms: count, range, from: z.string(), to: z.string() }),
  project_time: z.object({ project_id: z.string(), ms: count, range, outside }),
  group_time: z.object({ group_id: z.string(), ms: count, range, outside }),
  caffeine_night: z.object({
    diff_ms: num,
    lo_ms: num,
    hi_ms: num,
    with_days: count,
    without_days: count,
    sure_word: z.string(),
    also_late_days: count,
  }),
  last_cup: z.object({ minute, range, days: count }),
  before_smoke: z.object({ n: num.min(1), after_caffeine: count, after_meeting: count, at_break: count, nothing: count, top: z.string() }),
  count_range: z.object({ item: z.string(), figure: z.union([num, range]), range, outside }),
} as const;
const alcoholNight = factSchemas.caffeine_night;

export type FactsOf = { [K in keyof typeof factSchemas]: z.infer<(typeof factSchemas)[K]> } & { alcohol_night: z.infer<typeof alcoholNight> };
export type InsightKind = keyof FactsOf;
export type Range = z.infer<typeof range>;

export type InsightStatus = "open" | "tried" | "dismissed" | "created" | "kept";

export interface EvidenceRow {
  date: string;
  block_id: string | null;
  start_at: string | null;
  ms: number | null;
  title: string | null;
  after_ms: number | null;
  hit: boolean;
  value?: number;
  amount?: Range;
}

export interface InsightTry {
  title: string;
  type: string;
  start_at: string;
  end_at: string;
}

/** A finding; `facts` is typed by `kind` through `factsOf`. */
export interface Insight {
  id: string;
  kind: string;
  status: InsightStatus;
  facts: unknown;
  sure: { hits: number; of: number; unit: string };
  evidence: EvidenceRow[];
  try: InsightTry | null;
  plan_item_id: string | null;
  area_id: string | null;
  answered_at: string | null;
}

export interface Review {
  week_start: string;
  written_at: string | null;
  insights: Insight[];
  new_area: Insight | null;
}

const evidenceSchema = z.object({
  date: z.string(),
  block_id: nullableId.optional().default(null),
  start_at: nullableId.optional().default(null),
  ms: num.nullable().optional().default(null),
  title: z.string().nullable().optional().default(null),
  after_ms: num.nullable().optional().default(null),
  hit: z.boolean(),
  value: count.optional(),
  amount: range.optional(),
});

const trySchema = z.object({ title: z.string(), type: z.string(), start_at: z.string(), end_at: z.string() });

const insightSchema = z.object({
  id: z.string(),
  kind: z.string(),
  status: z.enum(["open", "tried", "dismissed", "created", "kept"]),
  facts: z.unknown().optional(),
  sure: z.object({ hits: count, of: num.min(1), unit: z.string() }).catch({ hits: 0, of: 1, unit: "" }),
  evidence: z.array(z.unknown()).catch([]),
  try: trySchema.nullable().catch(null).optional(),
  plan_item_id: nullableId.catch(null).optional(),
  area_id: nullableId.catch(null).optional(),
  answered_at: z.string().nullable().catch(null).optional(),
});

/** A finding's facts when they pass their kind's check, else null. */
export function factsOf<K extends InsightKind>(insight: Pick<Insight, "kind" | "facts">, kind: K): FactsOf[K] | null {
  if (insight.kind !== kind) return null;
  const schema = kind === "alcohol_night" ? alcoholNight : factSchemas[kind as keyof typeof factSchemas];
  const parsed = schema.safeParse(insight.facts);
  return parsed.success ? (parsed.data as FactsOf[K]) : null;
}

/** One finding, or null when its frame (id, kind, status) does not read. */
export function readInsight(value: unknown): Insight | null {
  const parsed = insightSchema.safeParse(value);
  if (!parsed.success) return null;
  const found = parsed.data;
  const evidence = found.evidence.flatMap((row) => {
    const read = evidenceSchema.safeParse(row);
    return read.success ? [read.data as EvidenceRow] : [];
  });
  return {
    id: found.id,
    kind: found.kind,
    status: found.status,
    facts: found.facts ?? null,
    sure: found.sure,
    evidence,
    try: found.try ?? null,
    plan_item_id: found.plan_item_id ?? null,
    area_id: found.area_id ?? null,
    answered_at: found.answered_at ?? null,
  };
}

/** The review of a week, read leniently: findings that do not read are left out. */
export function readReview(value: unknown): Review {
  const answer = (value && typeof value === "object" ? value : {}) as Record<string, unknown>;
  const insights = Array.isArray(answer.insights) ? answer.insights.map(readInsight).filter((entry): entry is Insight => entry !== null) : [];
  return {
    week_start: typeof answer.week_start === "string" ? answer.week_start : "",
    written_at: typeof answer.written_at === "string" ? answer.written_at : null,
    insights,
    new_area: answer.new_area ? readInsight(answer.new_area) : null,
  };
}

/** The findings a review list shows, in the service's order. */
export function shownFindings(review: Review): Insight[] {
  return review.insights.filter((insight) => ["open", "tried", "dismissed"].includes(insight.status));
}
