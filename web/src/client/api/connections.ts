// Connections of other apps: data connections, the work-tool integrations and the Google calendar.
import { calendarConnectionsSchema, dataConnectionsSchema, startUrlSchema } from "../schemas/account.ts";
import { anyAnswer } from "../schemas/common.ts";
import { connectionSuggestionsSchema, integrationAccountsSchema } from "../schemas/connections.ts";
import { del, get, post } from "./define.ts";

export const connectionMethods = {
  connections: get("/v1/connections", { answers: { 200: dataConnectionsSchema } }),
  purgeConnection: del("/v1/connections/:kind/data", { answers: { 202: anyAnswer } }),
  integrationAccounts: get("/v1/integrations/accounts", { answers: { 200: integrationAccountsSchema } }),
  startIntegration: post("/v1/integrations/:provider/start", { answers: { 200: startUrlSchema } }),
  disconnectIntegration: del("/v1/integrations/:provider/:id", { answers: { 204: null } }),
  connectionSuggestions: get("/v1/connections/suggestions", { answers: { 200: connectionSuggestionsSchema } }),
  integrations: get("/v1/integrations", { answers: { 200: calendarConnectionsSchema } }),
  startGoogleCalendar: post("/v1/integrations/google/start", { answers: { 200: startUrlSchema } }),
  disconnectGoogleCalendar: del("/v1/integrations/google/:id", { answers: { 204: null } }),
} as const;
