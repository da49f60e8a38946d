// The checks of what a followed call hands the desktop, with the service's schemas. They load when a call is first
// followed, not with the window: most of the window's life passes without a call, and the schemas bring zod.
import type { z } from "zod";
import { meetingLineSchema, meetingMarkSchema, meetingNoteSchema, meetingPutSchema } from "../client/schemas/meetings.ts";
import type { BodyChecks } from "./call-capture.ts";

/** The body as JSON text when it passes its schema, else null. */
function checkedBody(schema: z.ZodType, body: unknown): string | null {
  const parsed = schema.safeParse(body);
  return parsed.success ? JSON.stringify(parsed.data) : null;
}

export const bodyChecks: BodyChecks = {
  meeting: (body) => checkedBody(meetingPutSchema, body),
  line: (body) => checkedBody(meetingLineSchema, body),
  mark: (body) => checkedBody(meetingMarkSchema, body),
  note: (body) => checkedBody(meetingNoteSchema, body),
};
