// The ring of bars around the microphone on the larger voice surfaces, and the round microphone button itself.
import { createContext, useContext, useEffect, useLayoutEffect, useRef, type CSSProperties, type MouseEvent, type PointerEvent, type ReactNode } from "react";
import { cx } from "../class-join.ts";
import { useReducedMotion } from "../hooks.ts";
import { Icon } from "../icons.tsx";
import type { LevelChannel } from "./level.ts";
import { createRingState, DEFAULT_RING_SIZE, ringOpacity, ringPath, stepRing, STROKE, VIEW, type RingPhase } from "./ring.ts";

/** True inside a ring: the microphone button then leaves its own pulse out. */
export const InRing = createContext(false);

const isActive = (phase: RingPhase) => phase === "listening" || phase === "understanding";

export interface VoiceRingProps {
  phase: RingPhase;
  channel?: LevelChannel | null;
  size?: number;
  /** Take up the ring's square in the layout (else the ring overflows its content). */
  reserve?: boolean;
  className?: string;
  children?: ReactNode;
}

export function VoiceRing({ phase, channel = null, size = DEFAULT_RING_SIZE, reserve = true, className, children }: VoiceRingProps) {
  const path = useRef<SVGPathElement>(null);
  const reducedMotion = useReducedMotion();
  const active = isActive(phase);
  // The loop reads the phase each frame, so going from listening to understanding keeps the ring turning.
  const phaseNow = useRef(phase);
  useLayoutEffect(() => {
    phaseNow.current = phase;
  }, [phase]);

  useEffect(() => {
    const element = path.current;
    if (!element || !active) return;
    element.setAttribute("d", "");
    const state = createRingState(channel?.read().seq ?? 0);
    let previous: number | null = null;
    let drawn = "";
    let frame = 0;
    const tick = (time: number) => {
      const current = phaseNow.current;
      stepRing(state, { dt: previous === null ? 0 : time - previous, phase: current, reading: channel?.read() ?? null, reducedMotion });
      previous = time;
      const next = ringPath(state, current);
      if (next !== drawn) {
        element.setAttribute("d", next);
        drawn = next;
      }
      element.setAttribute("opacity", ringOpacity(state, current, reducedMotion).toFixed(3));
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => {
      cancelAnimationFrame(frame);
      // Without motion the bars go at once; otherwise the last frame fades out with the ring's exit.
      if (reducedMotion) element.setAttribute("d", "");
    };
  }, [active, channel, reducedMotion]);

  return (
    <div
      className={cx("voice-ring", className)}
      data-ring={phase}
      data-reserve={reserve ? "" : undefined}
      style={{ "--ring-size": `${size}px` } as CSSProperties}
    >
      <svg className="voice-ring__bars" viewBox={`0 0 ${VIEW} ${VIEW}`} aria-hidden="true" focusable="false">
        <path ref={path} fill="none" strokeWidth={STROKE} strokeLinecap="round" />
      </svg>
      <InRing.Provider value={true}>{children}</InRing.Provider>
    </div>
  );
}

export type MicPhase = "idle" | "starting" | "listening" | "sending";

/** How long the primary button must be held for the long-press action. */
export const LONG_PRESS_MS = 500;

export interface MicButtonProps {
  phase: MicPhase;
  size?: "desktop" | "tray" | "phone";
  start: () => void;
  stop: () => void;
  /** Held for half a second while not listening; the click that ends the hold is then ignored. */
  onLongPress?: () => void;
  disabled?: boolean;
  label?: string;
  className?: string;
}

export function MicButton({ phase, size = "desktop", start, stop, onLongPress, disabled, label, className }: MicButtonProps) {
  const inRing = useContext(InRing);
  const listening = phase === "listening";
  const busy = phase === "starting" || phase === "sending";
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const swallowClick = useRef(false);

  const clearHold = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => clearHold, []);

  const onPointerDown = (event: PointerEvent<HTMLButtonElement>) => {
    swallowClick.current = false;
    if (!onLongPress || listening || event.button !== 0) return;
    clearHold();
    timer.current = setTimeout(() => {
      timer.current = null;
      swallowClick.current = true;
      onLongPress();
    }, LONG_PRESS_MS);
  };

  const onClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (swallowClick.current) {
      swallowClick.current = false;
      event.preventDefault();
      return;
    }
    if (busy) return;
    if (listening) stop();
    else start();
  };

  return (
    <button
      type="button"
      className={cx("mic press", className)}
      data-size={size}
      data-state={listening ? "listening" : busy ? "busy" : "idle"}
      aria-pressed={listening}
      aria-busy={busy || undefined}
      aria-label={label ?? (listening ? "Stop and log" : "Record a voice log")}
      disabled={disabled}
      onClick={onClick}
      onPointerDown={onPointerDown}
      onPointerUp={clearHold}
      onPointerLeave={clearHold}
      onPointerCancel={clearHold}
      onContextMenu={(event) => event.preventDefault()}
    >
      {!inRing && <span className="mic__pulse" aria-hidden="true" />}
      <Icon name={listening ? "stop" : "mic"} size={size === "tray" ? 20 : 28} />
    </button>
  );
}
