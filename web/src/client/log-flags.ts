// Plain functions beside the log schemas, so the client's methods need no schema code to send a log.

/** The flags of a log that leave its body and travel as headers. */
export function logFlagHeaders(log: { notify_outcome?: true; shared?: true; capture?: { capture_id: string; item_id: string | null } }) {
  const headers: Record<string, string> = {};
  if (log.notify_outcome) headers["x-quv-notify-outcome"] = "1";
  if (log.shared) headers["x-quv-log-shared"] = "1";
  if (log.capture) {
    headers["x-quv-log-capture"] = log.capture.item_id === null ? log.capture.capture_id : `${log.capture.capture_id}/${log.capture.item_id}`;
  }
  return headers;
}

/** A log's body without the flags that travel as headers. */
export function withoutFlagHeaders<T extends object>(log: T): Omit<T, "notify_outcome" | "shared" | "capture"> {
  const { notify_outcome: _notify, shared: _shared, capture: _capture, ...body } = log as T & Record<string, unknown>;
  return body;
}
