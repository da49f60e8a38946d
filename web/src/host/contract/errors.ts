import { ipcErrorSchema, type IpcError } from "./schemas.ts";

export type DesktopErrorKind = IpcError["kind"] | "ipc";

/** Every failure of the native side reaches a caller as this one error type. */
export class DesktopError extends Error {
  override readonly name = "DesktopError";
  readonly kind: DesktopErrorKind;
  readonly status: number | null;
  readonly code: string | null;

  constructor(kind: DesktopErrorKind, message: string, status: number | null = null, code: string | null = null) {
    super(message);
    this.kind = kind;
    this.status = status;
    this.code = code;
  }
}

export const noAnswerMessage = "The desktop app didn't answer.";

/** Turns whatever a native call rejected with into a DesktopError. */
export function toDesktopError(failure: unknown): DesktopError {
  if (failure instanceof DesktopError) return failure;
  const ipc = ipcErrorSchema.safeParse(failure);
  if (ipc.success) {
    return new DesktopError(ipc.data.kind, ipc.data.message, ipc.data.status ?? null, ipc.data.code ?? null);
  }
  // Application commands fail with a code text such as "tracker_unavailable".
  if (typeof failure === "string") return new DesktopError("ipc", failure);
  return new DesktopError("ipc", noAnswerMessage);
}

export function contractMismatch(command: string): DesktopError {
  return new DesktopError("ipc", `The answer to ${command} didn't match the contract.`);
}
