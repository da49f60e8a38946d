// Pieces whose code loads the first time they are drawn or opened, so a window that never shows one never loads it.
import { lazy, Suspense, useState, type ComponentType } from "react";
import { codeOnDemand, useCodeOnDemand } from "../lib/code-on-demand.ts";
import { Button } from "./button.tsx";

/** A piece loaded when first drawn. A load that failed is tried again the next time the piece is drawn (after the
 * error boundary above it is reset). */
export function onDemand<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const make = () =>
    lazy(async () => {
      try {
        return { default: await load() };
      } catch (error) {
        Lazy = make();
        throw error;
      }
    });
  let Lazy = make();
  return function OnDemand(props: P) {
    return (
      <Suspense fallback={null}>
        <Lazy {...props} />
      </Suspense>
    );
  };
}

interface Openable {
  open: boolean;
  onOpenChange(open: boolean): void;
}

export type FirstOpenPiece<P> = ComponentType<P> & {
  /** Loads the piece's code now (a test's setup, or a window that is about to open it). */
  preload(): Promise<void>;
};

/**
 * A piece drawn only while open (a sheet): nothing is drawn and nothing loads until it first opens; from then on it
 * is drawn as it is, open or closed, so it plays its own closing. Once loaded it draws at once, in every place that
 * uses it. A load that failed says so where the piece would be, with "Try again".
 */
export function onFirstOpen<P extends Openable>(load: () => Promise<ComponentType<P>>): FirstOpenPiece<P> {
  const code = codeOnDemand(load);

  function FirstOpen(props: P) {
    const [opened, setOpened] = useState(props.open);
    if (props.open && !opened) setOpened(true);
    const { loaded: Piece, failed, retry } = useCodeOnDemand(code, opened);
    if (Piece) return <Piece {...props} />;
    if (failed && props.open) return <LoadFailed onRetry={retry} onClose={() => props.onOpenChange(false)} />;
    return null;
  }
  return Object.assign(FirstOpen, { preload: async () => void (await code.load()) });
}

function LoadFailed({ onRetry, onClose }: { onRetry(): void; onClose(): void }) {
  return (
    <div className="sheet panel" role="alert">
      <div className="sheet__body">
        <p>Something went wrong. Try again.</p>
        <Button variant="primary" onClick={onRetry}>
          Try again
        </Button>
        <Button variant="quiet" onClick={onClose}>
          Close
        </Button>
      </div>
    </div>
  );
}
