// The platform session: stands in for the service's tokens on the desktop, where the native side holds them. The
// token it hands the client is a placeholder the native proxy never forwards; the counter in it lets concurrent
// refreshes tell whether someone else has renewed already.
import { SignedOutError, type SignedOutReason } from "../../client/errors.ts";
import type {
  Identity,
  Session,
  SessionContext,
  SessionFactory,
  SessionState,
  SignInAnswer,
} from "../../client/session.ts";
import { call, callPlain } from "../contract/call.ts";
import { commands } from "../contract/names.ts";
import { sessionStatusSchema, type SessionStatus } from "../contract/schemas.ts";

export interface SessionBackend {
  load(): Promise<Identity | null>;
  refresh(): Promise<"renewed" | "rejected">;
  clear(): Promise<void>;
}

function identityOf(status: SessionStatus): Identity | null {
  return status.state === "signed_in" ? { userId: status.user_id, deviceId: status.device_id } : null;
}

/** The backend of the desktop: the native session commands. */
export const desktopSessionBackend: SessionBackend = {
  load: async () => identityOf(await call(commands.host.sessionStatus, {}, sessionStatusSchema)),
  refresh: async () =>
    identityOf(await call(commands.host.sessionStatus, {}, sessionStatusSchema)) ? "renewed" : "rejected",
  clear: async () => callPlain(commands.host.signOut, {}),
};

export class PlatformSession implements Session {
  private currentState: SessionState = "unknown";
  private currentIdentity: Identity | null = null;
  private tokenCounter = 0;
  private generation = 0;
  private loading: Promise<SessionState> | null = null;
  private refreshing: Promise<void> | null = null;
  private readonly listeners = new Set<(state: SessionState) => void>();
  private readonly backend: SessionBackend;
  private readonly onSignedOut: ((reason: SignedOutReason) => void) | undefined;

  constructor(backend: SessionBackend, onSignedOut?: (reason: SignedOutReason) => void) {
    this.backend = backend;
    this.onSignedOut = onSignedOut;
  }

  get state(): SessionState {
    return this.currentState;
  }

  get identity(): Identity | null {
    return this.currentIdentity;
  }

  private placeholder(): string {
    return `platform:${this.tokenCounter}`;
  }

  private setState(state: SessionState): void {
    if (state === this.currentState) return;
    this.currentState = state;
    for (const listener of [...this.listeners]) listener(state);
  }

  load(): Promise<SessionState> {
    this.loading ??= (async () => {
      const generation = this.generation;
      try {
        const identity = await this.backend.load();
        if (generation === this.generation) {
          this.currentIdentity = identity;
          this.setState(identity ? "signed_in" : "signed_out");
        }
        return this.currentState;
      } catch (error) {
        // A failed first look is tried again by the next caller instead of being remembered for the page's life.
        this.loading = null;
        throw error;
      }
    })();
    return this.loading;
  }

  async accessToken(): Promise<string> {
    await this.load();
    if (!this.currentIdentity) throw new SignedOutError("no_session");
    return this.placeholder();
  }

  async refresh(token: string): Promise<void> {
    await this.load();
    if (!this.currentIdentity) throw new SignedOutError("no_session");
    if (token !== this.placeholder()) return;
    this.refreshing ??= this.runRefresh().finally(() => {
      this.refreshing = null;
    });
    return this.refreshing;
  }

  private async runRefresh(): Promise<void> {
    const generation = this.generation;
    const verdict = await this.backend.refresh();
    if (generation !== this.generation) {
      if (!this.currentIdentity) throw new SignedOutError("signed_out");
      return;
    }
    if (verdict === "rejected") {
      await this.end("refresh_rejected");
      throw new SignedOutError("refresh_rejected");
    }
    this.tokenCounter += 1;
  }

  adopt(answer: SignInAnswer, _atMs?: number): void {
    this.generation += 1;
    this.currentIdentity = { userId: answer.user.id, deviceId: answer.device_id };
    this.tokenCounter += 1;
    this.setState("signed_in");
  }

  async end(reason: SignedOutReason): Promise<void> {
    const alreadySignedOut = this.currentState === "signed_out" && this.currentIdentity === null;
    this.generation += 1;
    this.currentIdentity = null;
    const cleared = this.backend.clear().catch(() => {});
    this.setState("signed_out");
    if (!alreadySignedOut) this.onSignedOut?.(reason);
    await cleared;
  }

  subscribe(listener: (state: SessionState) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }
}

/** A sign-in answer made up from what the desktop reports: the tokens stay with the native side. */
export function desktopSignInAnswer(userId: string, deviceId: string): SignInAnswer {
  const epoch = new Date(0).toISOString();
  return {
    access_token: "held-by-desktop",
    refresh_token: "held-by-desktop",
    access_expires_at: epoch,
    refresh_expires_at: epoch,
    user: { id: userId, email: "", name: null, time_zone: "UTC", languages: [] },
    device_id: deviceId,
  };
}

/** Keeps the one platform session of the page and the backend it talks to. */
export class SessionHolder {
  current: PlatformSession | null = null;
  private readonly backend: SessionBackend;

  constructor(backend: SessionBackend = desktopSessionBackend) {
    this.backend = backend;
  }

  factory(): SessionFactory {
    return {
      credentials: "platform",
      create: (context: SessionContext) => {
        this.current = new PlatformSession(this.backend, context.onSignedOut);
        return this.current;
      },
    };
  }

  /**
   * Brings the session in line with a "session://changed" report. Answers true when a different identity was
   * adopted, so that the main window can end the browser sign-in flow and go home.
   */
  follow(status: SessionStatus, nowMs: number): boolean {
    const session = this.current;
    if (!session) return false;
    if (status.state === "signed_out") {
      if (session.identity) {
        const reason = status.reason && status.reason !== "keychain_unavailable" ? status.reason : "no_session";
        void session.end(reason);
      }
      return false;
    }
    const identity = session.identity;
    const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
    if (identity && same(identity.userId, status.user_id) && same(identity.deviceId, status.device_id)) return false;
    session.adopt(desktopSignInAnswer(status.user_id, status.device_id), nowMs);
    return true;
  }
}
