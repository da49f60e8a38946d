// The plan length controls every plan editor shows: the end handle on a plan's bar (drag it, or step it with the
// arrow keys) and the shorter/longer stepper. Both change the plan through the plans service, whose toast offers undo.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { PlanItem } from "../client/schemas/timeline.ts";
import { useAppCore } from "../core/context.tsx";
import {
  LENGTH_MAX_MINUTES,
  LENGTH_MIN_MINUTES,
  LENGTH_STEP_MINUTES,
  canStep,
  lengthText,
  planMinutes,
  steppedMinutes,
} from "../services/plans/length.ts";
import { cx } from "./class-join.ts";

/** Keys commit this long after the last one. */
export const KEY_COMMIT_MS = 500;
export const HANDLE_HINT = "Drag, or use the up and down arrows, 15 minutes a step";

export interface PlanEndHandleProps {
  item: PlanItem;
  /** The minutes the track shows over its whole width (or height). */
  trackMinutes: number;
  /** The element the plan's bar lies on; its size gives the pixels per minute. */
  track(): HTMLElement | null;
  vertical?: boolean;
  /** The length shown while the handle moves (null once it rests). */
  onPreview?(minutes: number | null): void;
  className?: string;
}

const addKeys = { horizontal: ["ArrowUp", "ArrowRight"], vertical: ["ArrowDown", "ArrowRight"] };
const removeKeys = { horizontal: ["ArrowDown", "ArrowLeft"], vertical: ["ArrowUp", "ArrowLeft"] };
/** The whole steps nearest to a wanted change of length. */
const stepsFor = (minutes: number) => Math.round(minutes / LENGTH_STEP_MINUTES);
/** Steps beyond the first that reaches a limit change nothing, so a preview never gathers them. */
const withinReach = (minutes: number, steps: number) =>
  Math.min(Math.ceil((LENGTH_MAX_MINUTES - minutes) / LENGTH_STEP_MINUTES), Math.max(-Math.ceil((minutes - LENGTH_MIN_MINUTES) / LENGTH_STEP_MINUTES), steps));

export function PlanEndHandle({ item, trackMinutes, track, vertical = false, onPreview, className }: PlanEndHandleProps) {
  const core = useAppCore();
  const hintId = useId();
  const minutes = planMinutes(item);
  const [steps, setSteps] = useState<number | null>(null);
  const timer = useRef<unknown>(null);
  const drag = useRef<{ pointer: number; from: number; perMinute: number } | null>(null);
  const shown = steps === null ? minutes : steppedMinutes(minutes, steps);

  const previewRef = useRef(onPreview);
  previewRef.current = onPreview;
  useEffect(() => previewRef.current?.(steps === null ? null : shown), [steps, shown]);

  const stopTimer = () => {
    if (timer.current !== null) core.timers.clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => stopTimer, []);

  const commit = (wanted: number | null) => {
    stopTimer();
    setSteps(null);
    if (wanted) core.plans.resize(item, wanted);
  };
  const preview = (wanted: number) => {
    const next = withinReach(minutes, wanted);
    setSteps(next);
    stopTimer();
    timer.current = core.timers.setTimeout(() => commit(next), KEY_COMMIT_MS);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const orientation = vertical ? "vertical" : "horizontal";
    const current = steps ?? 0;
    let next: number | null = null;
    if (addKeys[orientation].includes(event.key)) next = current + 1;
    else if (removeKeys[orientation].includes(event.key)) next = current - 1;
    else if (event.key === "Home") next = stepsFor(LENGTH_MIN_MINUTES - minutes);
    else if (event.key === "End") next = stepsFor(LENGTH_MAX_MINUTES - minutes);
    else if (event.key === "Escape" && steps !== null) {
      event.preventDefault();
      event.stopPropagation();
      stopTimer();
      setSteps(null);
      return;
    }
    if (next === null) return;
    event.preventDefault();
    event.stopPropagation();
    preview(next);
  };

  const position = (event: PointerEvent) => (vertical ? event.clientY : event.clientX);
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    const box = track()?.getBoundingClientRect();
    const size = box ? (vertical ? box.height : box.width) : 0;
    if (size <= 0 || trackMinutes <= 0) return;
    event.preventDefault();
    event.stopPropagation();
    stopTimer();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { pointer: event.pointerId, from: position(event), perMinute: size / trackMinutes };
    setSteps(0);
  };
  const dragSteps = (event: PointerEvent) => {
    const state = drag.current;
    if (!state || state.pointer !== event.pointerId) return null;
    return withinReach(minutes, stepsFor((position(event) - state.from) / state.perMinute));
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const next = dragSteps(event);
    if (next !== null) setSteps(next);
  };
  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    const next = dragSteps(event);
    if (next === null) return;
    drag.current = null;
    commit(next);
  };
  const onPointerCancel = () => {
    drag.current = null;
    setSteps(null);
  };

  return (
    <div
      role="slider"
      tabIndex={0}
      className={cx("plan-handle", vertical && "plan-handle--vertical", steps !== null && "plan-handle--moving", className)}
      aria-label={`End of ${item.title}`}
      aria-describedby={hintId}
      aria-orientation={vertical ? "vertical" : "horizontal"}
      aria-valuemin={LENGTH_MIN_MINUTES}
      aria-valuemax={LENGTH_MAX_MINUTES}
      aria-valuenow={shown}
      aria-valuetext={lengthText(shown)}
      onKeyDown={onKeyDown}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerCancel}
      onClick={(event) => event.stopPropagation()}
    >
      <span id={hintId} className="sr-only">
        {HANDLE_HINT}
      </span>
    </div>
  );
}

export function LengthStepper({ item, minutes = planMinutes(item), className }: { item: PlanItem; minutes?: number; className?: string }) {
  const core = useAppCore();
  return <LengthSteps title={item.title} minutes={minutes} stepFrom={planMinutes(item)} onStep={(steps) => core.plans.resize(item, steps)} className={className} />;
}

export interface LengthStepsProps {
  title: string;
  /** The length shown. */
  minutes: number;
  /** The length a step starts from, when it differs from the one shown. */
  stepFrom?: number;
  onStep(steps: 1 | -1): void;
  className?: string;
}

/** The "−" and "+" of a length, each one 15-minute step; a step that would leave the range is off. */
export function LengthSteps({ title, minutes, stepFrom = minutes, onStep, className }: LengthStepsProps) {
  const length = lengthText(minutes);
  return (
    <div role="group" aria-label={`How long: ${length}`} className={cx("plan-stepper", className)}>
      <button type="button" className="plan-stepper__button press" aria-label={`${title}: 15 minutes shorter`} disabled={!canStep(stepFrom, -1)} onClick={() => onStep(-1)}>
        −
      </button>
      <span className="plan-stepper__length small" aria-live="polite">
        {length}
      </span>
      <button type="button" className="plan-stepper__button press" aria-label={`${title}: 15 minutes longer`} disabled={!canStep(stepFrom, 1)} onClick={() => onStep(1)}>
        +
      </button>
    </div>
  );
}
