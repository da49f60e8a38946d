// The meeting window's page: one floating control in the bottom-right corner, a dot that says whether captions are
// captured and, above it, one card at a time. The window is exactly as large as the control: the page measures it
// and asks the desktop to size, place, show or hide the window. The cards' code loads when the window first shows
// anything: most of the window's life passes hidden, or as the bare dot.
import { useEffect, useLayoutEffect, useRef, useSyncExternalStore, type ComponentType, type RefObject } from "react";
import { callPlain } from "../host/contract/call.ts";
import { meetingCommands } from "../host/contract/names.ts";
import type { MeetingWindowFit } from "../host/contract/schemas.ts";
import { BrandMark } from "../kit/brand-mark.tsx";
import { Button } from "../kit/button.tsx";
import type { Props } from "./cards/parts.tsx";
import type { ControllerView, MeetingCaptureController } from "./controller.ts";
import { codeOnDemand, useCodeOnDemand, type OnDemand } from "../lib/code-on-demand.ts";
import { linesText } from "./words.ts";

const TICK_MS = 500;

export type RingState = "paused" | "none" | "offline" | "live" | "trying";

export function ringState(view: ControllerView): RingState {
  if (view.paused) return "paused";
  if (view.card !== null) return "none";
  if (view.offline && view.waiting > 0) return "offline";
  if (view.status?.captions) return "live";
  return "trying";
}

const hidden: MeetingWindowFit = { width: 1, height: 1, visible: false };

function sendFit(fit: MeetingWindowFit): void {
  void callPlain(meetingCommands.windowFit, { fit }).catch(() => {});
}

/** Keeps the window the size of the box: hidden while nothing shows, resized whenever the box's size changes. */
function useWindowFit(box: RefObject<HTMLDivElement | null>, shown: boolean): void {
  const last = useRef<MeetingWindowFit | null>(null);
  const send = (fit: MeetingWindowFit) => {
    const sent = last.current;
    if (sent && sent.width === fit.width && sent.height === fit.height && sent.visible === fit.visible) return;
    last.current = fit;
    sendFit(fit);
  };
  const measure = () => {
    const element = box.current;
    if (!element) return send(hidden);
    const { width, height } = element.getBoundingClientRect();
    send({ width: Math.ceil(width), height: Math.ceil(height), visible: true });
  };
  // After every render: a stage change, a new card or message changes the size before any observer would tell.
  useLayoutEffect(measure);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => measure());
    observer.observe(element);
    return () => observer.disconnect();
    // The box comes and goes with the stage; while it stays, one observer follows it.
  }, [shown]);
}

export type CardsOnDemand = OnDemand<ComponentType<Props>>;

export const stageCards: CardsOnDemand = codeOnDemand(async () => (await import("./cards/stage-card.tsx")).StageCard);

/** Whether the stage shows a card: the offer, the settings, an alert, or the capture card or transcript opened. */
const cardDue = (view: ControllerView) => (view.stage === "circle" ? view.card !== null : view.stage !== "hidden");

export function MeetingHost({ controller, cards = stageCards }: { controller: MeetingCaptureController; cards?: CardsOnDemand }) {
  const view = useSyncExternalStore(controller.subscribe, controller.getView);
  const box = useRef<HTMLDivElement>(null);

  // The tick moves a followed call's captions and asks again for captions that are off; without a call the hidden
  // window sleeps.
  const following = view.planner !== null;
  useEffect(() => {
    if (!following) return;
    const timer = setInterval(() => controller.tick(), TICK_MS);
    return () => clearInterval(timer);
  }, [controller, following]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") controller.close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [controller]);

  const shown = view.stage !== "hidden";
  const { loaded: Card, failed, retry } = useCodeOnDemand(cards, shown);
  const waiting = cardDue(view) && Card === null && !failed;
  // A card the user opened from the dot comes above the dot when its code is there; a card the window shows by
  // itself (the offer, the settings, an alert) comes with it, whole.
  const dotWaits = view.stage === "tray" || view.stage === "panel";
  const drawn = shown && (!waiting || dotWaits);
  useWindowFit(box, drawn);

  if (!drawn) return null;
  const dot = view.stage !== "settings" && view.stage !== "offer";
  return (
    <div className="mc" ref={box} data-stage={view.stage}>
      {Card ? <Card view={view} controller={controller} /> : failed && cardDue(view) && <CardFailed onRetry={retry} onClose={() => controller.close()} />}
      {dot && <DotRow view={view} controller={controller} />}
    </div>
  );
}

/** In place of a card whose code could not load. */
function CardFailed({ onRetry, onClose }: { onRetry(): void; onClose(): void }) {
  return (
    <section className="mc-card" role="alert">
      <p className="mc-text">Something went wrong. Try again.</p>
      <footer className="mc-foot">
        <Button variant="ghost" onClick={onClose}>
          Close
        </Button>
        <Button variant="primary" onClick={onRetry}>
          Try again
        </Button>
      </footer>
    </section>
  );
}

function DotRow({ view, controller }: Props) {
  const ring = ringState(view);
  const open = view.stage === "tray" || view.stage === "panel";
  const state = view.card !== null ? "captions are off" : view.paused ? "paused" : `capturing, ${linesText(view.count)}`;
  return (
    <div className="mc-dot-row">
      {view.label !== null && (
        <span className="mc-label" role="status">
          {view.label}
        </span>
      )}
      <button
        type="button"
        className="mc-dot press"
        data-ring={ring}
        aria-label={`QUV meeting capture, ${state}. ${open ? "Close" : "Options"}`}
        aria-expanded={open}
        onClick={() => controller.toggleTray()}
      >
        <BrandMark height={20} tone="quiet" />
        {ring !== "none" && (
          <svg className="mc-ring" viewBox="0 0 50 50" aria-hidden="true" focusable="false">
            <circle cx="25" cy="25" r="23.5" />
          </svg>
        )}
      </button>
    </div>
  );
}
