// What the service client needs of the session it is given. On the desktop it is the platform session, whose
// credentials stay with the native side; the web and phone builds hold tokens themselves.
import type { SignedOutReason } from "./errors.ts";

export type SessionState = "unknown" | "signed_in" | "signed_out";

export interface Identity {
  userId: string;
  deviceId: string;
}

/** A sign-in answer of the service, as far as a session reads it. */
export interface SignInAnswer {
  access_token: string;
  refresh_token: string;
  access_expires_at: string;
  refresh_expires_at: string;
  user: { id: string; email: string; name: string | null; time_zone: string; languages: string[] };
  device_id: string;
}

export interface Session {
  readonly state: SessionState;
  readonly identity: Identity | null;
  load(): Promise<SessionState>;
  accessToken(earlyMarginMs?: number): Promise<string>;
  refresh(token: string): Promise<void>;
  adopt(answer: SignInAnswer, atMs: number): void;
  end(reason: SignedOutReason): Promise<void>;
  subscribe(listener: (state: SessionState) => void): () => void;
}

export interface Clock {
  now(): number;
}

export interface Timers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** The runtime's own timers, looked up at each call so that tests' fake timers take their place. */
export const globalTimers: Timers = {
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface SessionContext {
  /** The client's transport; the platform session does not use it. */
  transport: unknown;
  clock: Clock;
  timers: Timers;
  onSignedOut?: ((reason: SignedOutReason) => void) | undefined;
}

export interface SessionFactory {
  credentials: "platform" | "token";
  create(context: SessionContext): Session;
}
