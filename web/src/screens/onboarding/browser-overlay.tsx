// The browser sign-in's overlay in the main window: waiting for the browser, or why the sign-in did not finish.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { BrowserSignInFlow, BrowserSignInPhase } from "../../host/adapter/browser-sign-in.ts";
import { Button } from "../../kit/button.tsx";
import { useReducedMotion } from "../../kit/hooks.ts";
import { BrandMark } from "../../kit/brand-mark.tsx";
import { LEAVING_MS } from "../../kit/toast-region.tsx";

type Shown = Exclude<BrowserSignInPhase, null>;

export const overlayTexts: Record<Shown, { title: string; body: string; button: string }> = {
  waiting: {
    title: "Finish in your browser",
    body: "Google is open in your browser. Pick your account there, and QUV signs you in here.",
    button: "Open the browser again",
  },
  expired: { title: "That sign-in timed out", body: "Start again, or use the code we email you.", button: "Start again" },
  refused: {
    title: "That sign-in didn't go through",
    body: "QUV couldn't finish it with the link from your browser. Start again, or use the code we email you.",
    button: "Start again",
  },
  failed: { title: "The browser didn't open", body: "Try again, or use the code we email you.", button: "Try again" },
};

export function BrowserSignInOverlay({ flow, onUseEmail }: { flow: BrowserSignInFlow; onUseEmail: () => void }) {
  const phase = useSyncExternalStore(flow.subscribe, () => flow.phase);
  const reduced = useReducedMotion();
  const [shown, setShown] = useState<Shown | null>(phase);
  const [leaving, setLeaving] = useState(false);
  const title = useRef<HTMLHeadingElement>(null);

  useEffect(() => {
    if (phase !== null) {
      setShown(phase);
      setLeaving(false);
      return;
    }
    if (reduced) {
      setShown(null);
      return;
    }
    setLeaving(true);
    const timer = setTimeout(() => {
      setShown(null);
      setLeaving(false);
    }, LEAVING_MS);
    return () => clearTimeout(timer);
  }, [phase, reduced]);

  useEffect(() => {
    if (shown && !leaving) title.current?.focus();
  }, [shown, leaving]);

  if (shown === null) return null;
  const texts = overlayTexts[shown];
  return (
    <div className="host-browser onboard" role="dialog" aria-modal="true" aria-labelledby="browser-sign-in-title" data-leaving={leaving ? "true" : undefined}>
      <div className="card step">
        <span className="host-browser__mark" data-waiting={shown === "waiting" ? "true" : undefined}>
          <BrandMark height={24} label="QUV" />
        </span>
        <h2 className="quv-title" id="browser-sign-in-title" tabIndex={-1} ref={title}>
          {texts.title}
        </h2>
        <p className="muted">{texts.body}</p>
        {shown === "waiting" && (
          <span className="sr-only" role="status">
            Waiting for your browser
          </span>
        )}
        <div className="step__buttons step__buttons--column">
          <Button variant={shown === "waiting" ? "secondary" : "primary"} onClick={() => void flow.start()}>
            {texts.button}
          </Button>
          <Button
            variant="quiet"
            onClick={() => {
              flow.end(false);
              onUseEmail();
            }}
          >
            Use an email code instead
          </Button>
        </div>
      </div>
    </div>
  );
}
