// The toast region: the core's toasts at the foot of the window, announced politely. The region is there from the
// first screen on, so what comes into it is announced; the toasts' own code loads with the first toast.
import { useState, type ReactNode } from "react";
import type { ToastStore } from "../core/toasts.ts";
import { useStore } from "../lib/store.ts";
import { Button } from "./button.tsx";
import { FailureBoundary } from "./failure-boundary.tsx";
import { onDemand } from "./on-demand.tsx";

/** The fast motion duration: how long a leaving toast stays drawn. */
export const LEAVING_MS = 140;

const ToastList = onDemand(async () => (await import("./toast-list.tsx")).ToastList);

export function ToastRegion({ toasts }: { toasts: ToastStore }) {
  const any = useStore(toasts, (state) => state.toasts.length > 0);
  // Once a toast came, the list stays: it draws the leaving copies of the toasts that go.
  const [started, setStarted] = useState(any);
  if (any && !started) setStarted(true);
  const [attempt, setAttempt] = useState(0);
  return (
    <section className="toasts" aria-label="Notifications" aria-live="polite" aria-relevant="additions text">
      {started && (
        <ListFailure key={attempt} onRetry={() => setAttempt((count) => count + 1)}>
          <ToastList toasts={toasts} />
        </ListFailure>
      )}
    </section>
  );
}

/** Toasts whose code could not load say so where they would be, with "Try again", which loads it afresh. */
function ListFailure({ onRetry, children }: { onRetry: () => void; children: ReactNode }) {
  const failed = (
    <div className="toast" role="alert" data-tone="danger">
      <div className="toast__body">
        <p className="toast__text">Something went wrong. Try again.</p>
      </div>
      <Button variant="ghost" size="sm" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
  return <FailureBoundary fallback={failed}>{children}</FailureBoundary>;
}
