// The round microphone button of every voice surface, in or out of the ring (voice-ring.tsx).
import { createContext, useContext, useEffect, useRef, type MouseEvent, type PointerEvent } from "react";
import { cx } from "../class-join.ts";
import { Icon } from "../icons.tsx";

/** True inside a ring: the microphone button then leaves its own pulse out. */
export const InRing = createContext(false);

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
