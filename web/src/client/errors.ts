// The five errors every failure of the service client reaches its caller as.

export class ApiError extends Error {
  override readonly name = "ApiError";
  readonly status: number;
  readonly code: string;
  readonly retryAfterMs: number | null;
  block: unknown = null;
  planItem: unknown = null;
  moment: unknown = null;
  deletedBy: string | null = null;

  constructor(status: number, code: string, message: string, retryAfterMs: number | null) {
    super(message);
    this.status = status;
    this.code = code;
    this.retryAfterMs = retryAfterMs;
  }
}

export type NetworkFailure = "timeout" | "failed";

/** The kinds of failure by which the desktop's proxy refuses a request it will never send as it stands. */
const proxyRefusals = new Set(["refused", "bad_request", "too_large"]);

/** The proxy's refusal kind somewhere in a failure's chain of causes, or null. */
function proxyRefusalOf(cause: unknown): string | null {
  for (let link = cause, depth = 0; link && typeof link === "object" && depth < 5; link = (link as { cause?: unknown }).cause, depth += 1) {
    const kind = (link as { kind?: unknown }).kind;
    if (typeof kind === "string" && proxyRefusals.has(kind)) return kind;
  }
  return null;
}

export class NetworkError extends Error {
  override readonly name = "NetworkError";
  readonly reason: NetworkFailure;
  /** When the desktop's proxy refused the request ("refused", "bad_request", "too_large"): sending it again is no use. */
  readonly refusal: string | null;

  constructor(reason: NetworkFailure, cause?: unknown) {
    super(reason === "timeout" ? "The server didn't answer in time." : "The request didn't reach the server.", cause === undefined ? undefined : { cause });
    this.reason = reason;
    this.refusal = proxyRefusalOf(cause);
  }
}

export class ResponseValidationError extends Error {
  override readonly name = "ResponseValidationError";
  readonly status: number;
  readonly paths: string[];

  constructor(status: number, paths: string[]) {
    super(`The server's answer doesn't match the expected shape (${status}).`);
    this.status = status;
    this.paths = paths;
  }
}

/** One problem of a refused request: the dotted path of the field and the text a screen can show for it. */
export interface RequestIssue {
  path: string;
  message: string;
}

export class RequestValidationError extends Error {
  override readonly name = "RequestValidationError";
  readonly paths: string[];
  readonly issues: RequestIssue[];

  constructor(paths: string[], issues: RequestIssue[] = paths.map((path) => ({ path, message: "invalid" }))) {
    super("The request doesn't match the server's schema.");
    this.paths = paths;
    this.issues = issues;
  }
}

export type SignedOutReason =
  | "no_session"
  | "refresh_rejected"
  | "refresh_lost"
  | "unauthorized"
  | "signed_out"
  | "device_revoked"
  | "account_deleted";

export class SignedOutError extends Error {
  override readonly name = "SignedOutError";
  readonly reason: SignedOutReason;

  constructor(reason: SignedOutReason) {
    super("Signed out. Sign in again.");
    this.reason = reason;
  }
}

/**
 * Whether trying the same request again later may succeed: the network, rate limits and the service's own faults.
 * A request the desktop's proxy refused would be refused again.
 */
export function isRetryableError(error: unknown): boolean {
  if (error instanceof NetworkError) return error.refusal === null;
  if (error instanceof ApiError) return error.status === 429 || error.status >= 500;
  return false;
}
