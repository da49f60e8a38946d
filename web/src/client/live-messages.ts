// The live messages of the service, told apart by type. A message that does not fit is ignored.
import { z } from "zod";

const time = z.string();

export const liveMessageSchema = z.discriminatedUnion("type", [
  z.object({ type: z.literal("hello"), server_time: time }),
  z.object({ type: z.literal("timeline_changed"), from: time, to: time, cursor: z.string().regex(/^\d{1,19}$/) }),
  z.object({ type: z.literal("voice_parsed"), voice_log_id: z.string(), status: z.string() }),
  z.object({ type: z.literal("nudge_cleared"), nudge_id: z.string() }),
  z.object({ type: z.literal("nudge"), nudge: z.record(z.string(), z.unknown()) }),
  z.object({ type: z.literal("account_changed"), what: z.enum(["catalog", "settings", "consent"]) }),
  z.object({ type: z.literal("people_changed") }),
]);
export type LiveMessage = z.infer<typeof liveMessageSchema>;
