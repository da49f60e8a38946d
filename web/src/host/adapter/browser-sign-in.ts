// The main window's browser sign-in: the desktop opens the service's Google page in the system browser, and the
// answer comes back as a link the desktop handles. The page only waits, shows the phase, and gives up after ten
// minutes; a refused link or a browser that did not open says so.
import { callPlain } from "../contract/call.ts";
import { commands } from "../contract/names.ts";

export type BrowserSignInPhase = null | "waiting" | "expired" | "refused" | "failed";

/** How long the page waits for the browser before it says the sign-in timed out. */
export const BROWSER_SIGN_IN_MS = 600_000;

export interface BrowserSignInFlow {
  readonly phase: BrowserSignInPhase;
  /** Opens the browser (again) and waits for the flow to end; answers whether the session is signed in then. */
  start(): Promise<boolean>;
  /** The session turned signed in, the desktop adopted a new identity, or the user gave up. */
  end(signedIn: boolean): void;
  /** The desktop refused the link that came back from the browser. */
  refused(): void;
  subscribe(listener: () => void): () => void;
}

export interface BrowserSignInOptions {
  openBrowser?: () => Promise<void>;
  timers?: { setTimeout(run: () => void, ms: number): unknown; clearTimeout(handle: unknown): void };
}

export function createBrowserSignIn(options: BrowserSignInOptions = {}): BrowserSignInFlow {
  const openBrowser = options.openBrowser ?? (() => callPlain(commands.host.signInGoogle, {}));
  const timers = options.timers ?? { setTimeout: (run, ms) => setTimeout(run, ms), clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>) };
  let phase: BrowserSignInPhase = null;
  let attempt = 0;
  let timer: unknown = null;
  const waiting: ((signedIn: boolean) => void)[] = [];
  const listeners = new Set<() => void>();

  const setPhase = (next: BrowserSignInPhase) => {
    if (phase === next) return;
    phase = next;
    for (const listener of [...listeners]) listener();
  };
  const cancelTimer = () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  };

  return {
    get phase() {
      return phase;
    },
    start() {
      attempt += 1;
      const mine = attempt;
      cancelTimer();
      setPhase("waiting");
      timer = timers.setTimeout(() => {
        timer = null;
        if (attempt === mine && phase === "waiting") setPhase("expired");
      }, BROWSER_SIGN_IN_MS);
      const ended = new Promise<boolean>((resolve) => waiting.push(resolve));
      openBrowser().catch(() => {
        if (attempt !== mine) return;
        cancelTimer();
        setPhase("failed");
      });
      return ended;
    },
    end(signedIn) {
      attempt += 1;
      cancelTimer();
      setPhase(null);
      for (const resolve of waiting.splice(0)) resolve(signedIn);
    },
    refused() {
      if (phase === null) return;
      attempt += 1;
      cancelTimer();
      setPhase("refused");
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
