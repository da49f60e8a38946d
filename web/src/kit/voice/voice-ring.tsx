// The ring of bars around the microphone on the larger voice surfaces. The round microphone button is in
// mic-button.tsx, where a surface without a ring (the quick-log box) takes it from.
import { useEffect, useLayoutEffect, useRef, type CSSProperties, type ReactNode } from "react";
import { cx } from "../class-join.ts";
import { useReducedMotion } from "../hooks.ts";
import type { LevelChannel } from "./level.ts";
import { InRing } from "./mic-button.tsx";
import { createRingState, DEFAULT_RING_SIZE, ringOpacity, ringPath, stepRing, STROKE, VIEW, type RingPhase } from "./ring.ts";

export { InRing, LONG_PRESS_MS, MicButton, type MicButtonProps, type MicPhase } from "./mic-button.tsx";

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
