// Nudges as the service sends them (in live messages and nudge answers) and the answers a nudge takes.
import { z } from "zod";
import { nudgeKind } from "./account.ts";
import { id, openRecord, time } from "./common.ts";

export const nudgeSchema = z.object({
  id,
  rule_key: nudgeKind,
  kind: z.string().min(1).max(64).optional(),
  block_id: id.nullable(),
  title: z.string(),
  body: z.string(),
  actions: z.array(z.object({ id: z.string(), label: z.string(), opens_app: z.boolean() })),
  status: z.enum(["suppressed", "sent", "answered", "expired"]),
  created_at: time,
  expires_at: time,
  reminder: z.object({ id, kind: z.string(), answers: z.array(z.string()) }).nullable().optional(),
  move: z
    .object({ plan_item_id: id, from_start_at: time, from_end_at: time, start_at: time, end_at: time })
    .nullable()
    .optional(),
  together: z
    .object({
      item_id: z.string(),
      kind: z.string(),
      start_at: time,
      from: z.string(),
      auto: z.boolean(),
      started_log_id: id.nullable(),
    })
    .nullable()
    .optional(),
});
export type Nudge = z.infer<typeof nudgeSchema>;

export const nudgeAnswerSchema = z.strictObject({ action: z.string().min(1).max(32), tapped_at: time });
export const nudgeDismissalSchema = z.strictObject({ at: time });
export const nudgeAnsweredSchema = z.object({ nudge: nudgeSchema });

/** Active nudges and the raw events of the phone build; the desktop reads neither. */
export const activeNudgesSchema = openRecord;
export const eventsUploadSchema = z.strictObject({ events: z.array(z.record(z.string(), z.unknown())).min(1) });
export const eventsUploadedSchema = z.object({
  results: z.array(z.object({ id: z.string().nullable(), status: z.string(), error: z.string().nullable().optional() })),
});
