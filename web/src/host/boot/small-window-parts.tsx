// What every small window's root does around its screen, whichever code it loads: the native window fitted to its
// content, and a screen that failed to load or to draw shown as such, with "Try again", in place of an empty window.
import { useEffect, type ReactNode } from "react";
import { fitSmallWindow, smallWindowHeight, type SmallWindowKind } from "../adapter/windows.ts";
import { Button } from "../../kit/button.tsx";
import { FailureBoundary } from "../../kit/failure-boundary.tsx";

/** While `active`, keeps the native window as tall as the container's content. */
export function useFittedWindow(kind: SmallWindowKind, container: HTMLElement, os: string, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    let lastHeight: number | null = null;
    const fit = () => {
      const height = smallWindowHeight(container.getBoundingClientRect().height);
      if (height === lastHeight) return;
      lastHeight = height;
      void fitSmallWindow(kind, height, os).catch(() => {});
    };
    const observer = new ResizeObserver(fit);
    observer.observe(container);
    fit();
    return () => observer.disconnect();
  }, [active, kind, os, container]);
}

/** What the window shows in place of a screen that could not load or draw. */
export function ScreenFailed({ onRetry }: { onRetry: () => void }) {
  return (
    <div className="shell-card" role="alert">
      <div className="card shell-card__box">
        <p>Something went wrong. Try again.</p>
        <Button variant="primary" onClick={onRetry}>
          Try again
        </Button>
      </div>
    </div>
  );
}

export function ScreenFailure({ onRetry, children }: { onRetry: () => void; children: ReactNode }) {
  return <FailureBoundary fallback={<ScreenFailed onRetry={onRetry} />}>{children}</FailureBoundary>;
}
