// The connections of other apps: the integration providers the service can connect, their accounts and the
// suggestions of what to connect. The calendar and data connections are account records.
import { z } from "zod";
import { id, time } from "./common.ts";

/** The providers of the work-tool integrations, and of the two outside sources connected as accounts. */
export const INTEGRATION_PROVIDERS = ["microsoft", "clickup", "github", "linear", "atlassian", "notion", "spotify", "gmail"] as const;
export type IntegrationProvider = (typeof INTEGRATION_PROVIDERS)[number];

export const integrationAccountsSchema = z.object({
  accounts: z.array(
    z.object({ id, provider: z.string(), name: z.string(), status: z.string(), last_synced_at: time.nullable(), created_at: time }),
  ),
});

export const connectionSuggestionsSchema = z.object({
  suggestions: z
    .array(z.object({ kind: z.string(), reason: z.string(), count: z.number(), minutes: z.number().nullable() }))
    .max(2),
});
