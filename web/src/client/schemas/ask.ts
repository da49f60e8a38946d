// The records of asking: the question sent, and the answer with its sentence, an optional picture, the links it rests
// on and the user's own words found for it. The answer is read leniently: a picture that cannot be read counts as
// none, an odd link is dropped, so the sentence always shows.
import { z } from "zod";
import { timeZoneSchema } from "../zones.ts";
import { idV7, lenientList, time } from "./common.ts";
import { searchResultSchema } from "./search.ts";

export const QUESTION_MAX_CHARS = 300;

export const askBodySchema = z.strictObject({
  id: idV7,
  q: z.string().trim().min(1).max(QUESTION_MAX_CHARS),
  tz: timeZoneSchema,
});
export type AskBody = z.input<typeof askBodySchema>;

const finite = z.number().finite();
const label = z.string();

export const sparklineSchema = z.object({
  type: z.literal("sparkline"),
  unit: z.string().nullable().catch(null),
  points: z.array(z.object({ at: z.string(), value: finite })).min(1).max(120),
  band: z.object({ low: finite, high: finite }).nullable().catch(null),
  from_label: label,
  to_label: label,
  band_label: z.string().nullable().catch(null),
  label,
});
export const barsSchema = z.object({
  type: z.literal("bars"),
  unit: z.string().nullable().catch(null),
  rows: z.array(z.object({ label, value: finite.min(0), now: z.boolean().catch(false) })).min(1).max(14),
  mark: z.object({ label, value: finite }).nullable().catch(null),
  label,
});
export const stripSchema = z.object({
  type: z.literal("strip"),
  from: z.object({ at: z.string(), label }),
  to: z.object({ at: z.string(), label }),
  open: z.boolean(),
  label,
});
export const pictureSchema = z.discriminatedUnion("type", [sparklineSchema, barsSchema, stripSchema]);
export type Sparkline = z.infer<typeof sparklineSchema>;
export type Bars = z.infer<typeof barsSchema>;
export type Strip = z.infer<typeof stripSchema>;
export type Picture = z.infer<typeof pictureSchema>;

export const askRefSchema = z.object({
  kind: z.string(),
  id: z.string().min(1),
  at: time,
  label,
  line_id: z.string().nullable().optional().catch(null).transform((value) => value ?? null),
});
export type AskRef = z.infer<typeof askRefSchema>;

export const askSchema = z.object({
  id: z.string(),
  question: z.string().nullable().optional().catch(null).transform((value) => value ?? null),
  status: z.string().nullable().optional().catch(null).transform((value) => value ?? null),
  kind: z.string().nullable().optional().catch(null).transform((value) => value ?? null),
  by: z.unknown().optional(),
  sentence: z.string().nullable().optional().catch(null).transform((value) => value ?? ""),
  can_tell: z.boolean().optional().catch(true).transform((value) => value ?? true),
  picture: z.unknown().optional().transform((value) => {
    const parsed = pictureSchema.safeParse(value);
    return parsed.success ? parsed.data : null;
  }),
  refs: lenientList(askRefSchema),
  found: lenientList(searchResultSchema),
  settle: z.unknown().optional(),
});
export type Ask = z.infer<typeof askSchema>;

export const askAnswerSchema = z.object({ ask: askSchema });
