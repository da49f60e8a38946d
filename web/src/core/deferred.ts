// Deferred sends: removals the user can still undo are sent only when their undo toast leaves. They all go through
// this one registry, which sends whatever waits at once when the page goes away for good (a quit inside the undo
// time loses nothing) and drops what waits when the account signs out (it must not reach the next account).

export interface DeferredSend {
  /** Sends now, once; later calls and a cancel after it do nothing. */
  flush(): void;
  /** Never sends. */
  cancel(): void;
  /** Still waiting: neither sent, cancelled nor dropped at sign-out. */
  readonly waiting: boolean;
}

export interface DeferredSends {
  defer(send: () => unknown): DeferredSend;
  flushAll(): void;
  cancelAll(): void;
  readonly waiting: number;
  dispose(): void;
}

/** Where the page says it is going away for good: the window's "pagehide" that is not kept for later. */
export interface PageLifecycle {
  addEventListener(type: "pagehide", listener: (event: { persisted?: boolean }) => void): void;
  removeEventListener(type: "pagehide", listener: (event: { persisted?: boolean }) => void): void;
}

export function createDeferredSends(page: PageLifecycle | null = typeof window === "undefined" ? null : window): DeferredSends {
  const waiting = new Set<{ send: () => unknown }>();
  const run = (entry: { send: () => unknown }) => {
    if (!waiting.delete(entry)) return;
    try {
      const result = entry.send();
      if (result instanceof Promise) result.catch(() => {});
    } catch {
      // the sender reports its own failures
    }
  };
  const onHide = (event: { persisted?: boolean }) => {
    if (!event.persisted) for (const entry of [...waiting]) run(entry);
  };
  page?.addEventListener("pagehide", onHide);
  return {
    defer(send) {
      const entry = { send };
      waiting.add(entry);
      return {
        flush: () => run(entry),
        cancel: () => void waiting.delete(entry),
        get waiting() {
          return waiting.has(entry);
        },
      };
    },
    flushAll() {
      for (const entry of [...waiting]) run(entry);
    },
    cancelAll() {
      waiting.clear();
    },
    get waiting() {
      return waiting.size;
    },
    dispose() {
      page?.removeEventListener("pagehide", onHide);
    },
  };
}
