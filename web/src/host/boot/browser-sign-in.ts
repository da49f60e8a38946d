// The main window's browser sign-in: the desktop opens the service's Google page in the system browser, and the
// answer comes back as a link the desktop handles. The page only waits and shows the state.
import { callPlain } from "../contract/call.ts";
import { commands } from "../contract/names.ts";

export type BrowserSignInState = "idle" | "waiting" | "refused";

export interface BrowserSignInFlow {
  readonly state: BrowserSignInState;
  /** Opens the browser and waits for the flow to end; answers whether the session is signed in. */
  start(): Promise<boolean>;
  /** The desktop reported a signed-in identity, or the session turned signed in. */
  end(signedIn: boolean): void;
  refused(): void;
  subscribe(listener: () => void): () => void;
}

export function createBrowserSignIn(): BrowserSignInFlow {
  let state: BrowserSignInState = "idle";
  let waiting: Promise<boolean> | null = null;
  let settle: ((signedIn: boolean) => void) | null = null;
  let fail: ((error: unknown) => void) | null = null;
  const listeners = new Set<() => void>();
  const setState = (next: BrowserSignInState) => {
    if (state === next) return;
    state = next;
    for (const listener of [...listeners]) listener();
  };
  const finish = (next: BrowserSignInState): { settle: typeof settle; fail: typeof fail } => {
    const ends = { settle, fail };
    settle = null;
    fail = null;
    waiting = null;
    setState(next);
    return ends;
  };
  return {
    get state() {
      return state;
    },
    start() {
      if (waiting) return waiting;
      waiting = new Promise<boolean>((resolve, reject) => {
        settle = resolve;
        fail = reject;
      });
      const current = waiting;
      setState("waiting");
      callPlain(commands.host.signInGoogle, {}).catch((error: unknown) => {
        if (waiting === current) finish("idle").fail?.(error);
      });
      return current;
    },
    end(signedIn) {
      finish("idle").settle?.(signedIn);
    },
    refused() {
      finish("refused").settle?.(false);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
