// The live messages of the service, told apart by type. A message that is not JSON, has another type or lacks a
// field is ignored: it can only be a newer service talking, never a reason to stop listening.
import { z } from "zod";
import { cursorSchema, id, idV7, time } from "./schemas/common.ts";
import { logStatus } from "./schemas/logs.ts";
import { nudgeSchema } from "./schemas/nudges.ts";

export const liveMessageSchema = z.discriminatedUnion("type", [
  z.object({ type: z.literal("hello"), server_time: time }),
  z.object({ type: z.literal("timeline_changed"), from: time, to: time, cursor: cursorSchema }),
  z.object({ type: z.literal("voice_parsed"), voice_log_id: idV7, status: logStatus }),
  z.object({ type: z.literal("nudge_cleared"), nudge_id: id }),
  z.object({ type: z.literal("nudge"), nudge: nudgeSchema }),
  z.object({ type: z.literal("account_changed"), what: z.enum(["catalog", "settings", "consent"]) }),
  z.object({ type: z.literal("people_changed") }),
]);
export type LiveMessage = z.infer<typeof liveMessageSchema>;

/** A live message from its JSON text or parsed value; null for anything that is not one. */
export function readLiveMessage(value: unknown): LiveMessage | null {
  let parsed = value;
  if (typeof value === "string") {
    try {
      parsed = JSON.parse(value) as unknown;
    } catch {
      return null;
    }
  }
  const message = liveMessageSchema.safeParse(parsed);
  return message.success ? message.data : null;
}
