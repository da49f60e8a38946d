// One word for the state of a query, so every screen shows loading, failure and offline the same way.
import { NetworkError } from "../client/errors.ts";

export type QueryStatus = "ready" | "offline" | "error" | "loading";

/** The fields of a query's result this reads; a cached query answers them. */
export interface QueryOutcome {
  data?: unknown;
  error?: unknown;
  status?: string;
}

export function queryStatus(query: QueryOutcome): QueryStatus {
  if (query.data !== undefined) return "ready";
  const failed = query.status === "error" || (query.error !== undefined && query.error !== null);
  if (!failed) return "loading";
  return query.error instanceof NetworkError ? "offline" : "error";
}
