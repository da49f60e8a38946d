// The connections of other apps: the integration providers the service can connect, their accounts and the
// suggestions of what to connect. The calendar and data connections are account records.
import { z } from "zod";
import { INTEGRATION_PROVIDERS, type IntegrationProvider } from "../constants.ts";
import { id, time } from "./common.ts";

export { INTEGRATION_PROVIDERS, type IntegrationProvider };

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
