// The toasts themselves, inside the toast region (toast-region.tsx): a toast holds while the pointer is over it or
// focus is inside, and no longer than it is drawn on a shown page; a removed toast stays drawn for the fast motion
// time as a leaving copy.
import { useCallback, useEffect, useRef, useState, type CSSProperties } from "react";
import type { Toast, ToastStore } from "../core/toasts.ts";
import { useStore } from "../lib/store.ts";
import { Button } from "./button.tsx";
import { useReducedMotion } from "./hooks.ts";
import { Icon } from "./icons.tsx";
import { LEAVING_MS } from "./toast-region.tsx";

function Working() {
  return (
    <span className="toast__working" aria-hidden="true">
      <span />
      <span />
      <span />
    </span>
  );
}

function ToastBody({ toast, leaving }: { toast: Toast; leaving: boolean }) {
  return (
    <div className="toast__body">
      {toast.working && !leaving ? <Working /> : toast.tone === "success" ? <Icon name="check" size={18} className="toast__icon" /> : null}
      {toast.heard !== undefined ? (
        <p className="toast__text">
          <span className="toast__label">Heard</span> “{toast.heard}”
        </p>
      ) : (
        <p className="toast__text">{toast.text}</p>
      )}
    </div>
  );
}

/**
 * Holds a toast while the pointer is over it or focus is inside, and lets go when neither can be any more: a window
 * that hides (the small windows hide right after a log) sends no pointer leave, and a hold kept past it would keep the
 * toast for good.
 */
function useHold(toasts: ToastStore, id: string) {
  const holding = useRef(false);
  const hold = useCallback(() => {
    holding.current = true;
    toasts.hold(id);
  }, [toasts, id]);
  const release = useCallback(() => {
    if (!holding.current) return;
    holding.current = false;
    toasts.release(id);
  }, [toasts, id]);
  useEffect(() => {
    const hidden = () => {
      if (document.visibilityState === "hidden") release();
    };
    document.addEventListener("visibilitychange", hidden);
    return () => {
      document.removeEventListener("visibilitychange", hidden);
      release();
    };
  }, [release]);
  return { hold, release };
}

function ToastBox({ toast, toasts }: { toast: Toast; toasts: ToastStore }) {
  const clock = toast.actions.length > 0 && !toast.working && toast.durationMs !== null;
  const style = toast.durationMs !== null ? ({ "--toast-ms": `${toast.durationMs}ms` } as CSSProperties) : undefined;
  const { hold, release } = useHold(toasts, toast.id);
  return (
    <div
      className="toast"
      role={toast.tone === "danger" ? "alert" : "status"}
      data-tone={toast.tone}
      data-log={toast.logId ? "true" : undefined}
      data-working={toast.working ? "true" : undefined}
      data-clock={clock ? "true" : undefined}
      aria-busy={toast.working || undefined}
      style={style}
      onPointerEnter={hold}
      onPointerLeave={release}
      onFocus={hold}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) release();
      }}
    >
      <ToastBody toast={toast} leaving={false} />
      {toast.actions.map((action) => (
        <Button
          key={action.label}
          variant="ghost"
          size="sm"
          onClick={() => {
            action.onSelect();
            toasts.dismiss(toast.id);
          }}
        >
          {action.label}
        </Button>
      ))}
      {toast.actions.length === 0 && !toast.working && (
        <Button variant="quiet" size="sm" icon aria-label="Close" onClick={() => toasts.dismiss(toast.id)}>
          <Icon name="close" size={16} />
        </Button>
      )}
    </div>
  );
}

interface LeavingCopy {
  /** Its own key: the same toast may leave twice within one exit (pushed again, then dismissed). */
  key: number;
  toast: Toast;
}

export function ToastList({ toasts }: { toasts: ToastStore }) {
  const shown = useStore(toasts, (state) => state.toasts);
  const reduced = useReducedMotion();
  const [leaving, setLeaving] = useState<LeavingCopy[]>([]);
  const previous = useRef(shown);
  const copies = useRef(0);
  // Each exit owns its timer: a later change of the list must not cancel an earlier copy's end, or it stays forever.
  const exits = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const running = exits.current;
    return () => {
      for (const timer of running) clearTimeout(timer);
      running.clear();
    };
  }, []);

  useEffect(() => {
    const gone = previous.current.filter((toast) => !shown.some((entry) => entry.id === toast.id));
    previous.current = shown;
    if (gone.length === 0 || reduced) return;
    const made = gone.map((toast) => ({ key: (copies.current += 1), toast }));
    setLeaving((current) => [...current, ...made]);
    const timer = setTimeout(() => {
      exits.current.delete(timer);
      setLeaving((current) => current.filter((copy) => !made.includes(copy)));
    }, LEAVING_MS);
    exits.current.add(timer);
  }, [shown, reduced]);

  return (
    <>
      {leaving.map(({ key, toast }) => (
        <div key={`leaving-${key}`} className="toast toast--leaving" data-tone={toast.tone} aria-hidden="true">
          <ToastBody toast={toast} leaving />
        </div>
      ))}
      {shown.map((toast) => (
        <ToastBox key={toast.id} toast={toast} toasts={toasts} />
      ))}
    </>
  );
}
