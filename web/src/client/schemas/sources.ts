// Imports of exported histories, finding people by phone number, and the weather: the records of the outside data
// sources.
import { z } from "zod";
import { id, queryNumber, time, trimmed } from "./common.ts";

export const importSources = ["youtube_history", "maps_timeline"] as const;
export const importSource = z.enum(importSources);
export type ImportSource = z.infer<typeof importSource>;
export const importItemType = z.enum(["watch", "visit", "move", "listen"]);

export const importItemSchema = z.strictObject({
  external_id: z.string().min(1).max(100),
  type: importItemType,
  start: time,
  end: time,
  title: trimmed(1, 200),
  detail: trimmed(0, 120).nullable(),
});
export type ImportItem = z.input<typeof importItemSchema>;

export const importCreateSchema = z.strictObject({ source: importSource });
export const importItemsSchema = z.strictObject({ items: z.array(importItemSchema).min(1).max(2_000) });

export const importRecordSchema = z.object({
  id,
  source: z.string(),
  status: z.string(),
  added: z.number(),
  skipped: z.number(),
  created_at: time,
});
export const importAnswerSchema = z.object({ import: importRecordSchema });
export const importsAnswerSchema = z.object({ imports: z.array(importRecordSchema) });
export const importBatchAnswerSchema = z.object({ added: z.number(), skipped: z.number() });

export const phoneStateSchema = z.object({
  state: z.string(),
  findable: z.boolean(),
  number: z.string().nullable().optional(),
  proved: z.boolean().optional(),
});
export const phoneAnswerSchema = z.object({ phone: phoneStateSchema });
export const phoneCheckedSchema = z.object({ verified: z.literal(true), phone: phoneStateSchema });
export const phoneFoundSchema = z.object({
  match: z.object({ name: z.string(), state: z.string(), link_id: id.nullable() }).nullable(),
});
export const phoneNumberSchema = z.strictObject({ phone: trimmed(6, 32) });
export const phoneCodeSchema = z.strictObject({ phone: trimmed(6, 32), code: z.string().regex(/^\d{4,10}$/) });
export const phoneFindableSchema = z.strictObject({ findable: z.boolean() });

export const weatherConditions = ["clear", "cloudy", "rain", "fog", "hot"] as const;
export const weatherSchema = z.object({
  condition: z.string(),
  temp_c: z.number(),
  at: time,
  credit: z.string(),
});
export type Weather = z.infer<typeof weatherSchema>;
export const weatherAnswerSchema = z.object({ weather: weatherSchema });
export const weatherQuerySchema = z.object({
  lat: queryNumber(z.number().min(-90).max(90)),
  lon: queryNumber(z.number().min(-180).max(180)),
});
