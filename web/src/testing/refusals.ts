// The messages a schema refuses a value with, or [] when it passes: what a screen would show.
import type { z } from "zod";

export function refusals(schema: z.ZodType, value: unknown): string[] {
  const parsed = schema.safeParse(value);
  return parsed.success ? [] : parsed.error.issues.map((issue) => issue.message);
}
