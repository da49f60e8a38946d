// Horizontal swipes and wheel gestures that move between the items of a dock, a lane or a day. Touch and pen only
// (a mouse drags text, it does not swipe); the content follows the finger, and a long enough swipe moves one item.
import { useEffect, useRef, useState } from "react";

export const SWIPE = {
  START_PX: 12,
  SLOPE: 1.3,
  FOLLOW: 0.9,
  FOLLOW_AT_END: 0.25,
  MOVE_PX: 70,
  LINE_PX: 16,
  WHEEL_DROP_MS: 140,
  WHEEL_QUIET_MS: 400,
} as const;

export type SwipeStep = -1 | 1;

export interface SwipeTarget {
  /** Whether an item lies that way: -1 the previous one, 1 the next one. */
  can(step: SwipeStep): boolean;
  move(step: SwipeStep): void;
  /** How far the content is drawn off its place, in px (0 springs it back). */
  follow(offset: number): void;
}

export interface PointerLike {
  pointerType: string;
  clientX: number;
  clientY: number;
}

export interface WheelLike {
  deltaX: number;
  deltaY: number;
  deltaMode: number;
  ctrlKey: boolean;
}

/** The step a horizontal distance asks for: dragging to the left shows the next item. */
const stepOf = (dx: number): SwipeStep => (dx < 0 ? 1 : -1);

export class SwipeTracker {
  private start: { x: number; y: number } | null = null;
  private swiping = false;
  private swallowClick = false;
  private wheelSum = 0;
  private lastWheel = -Infinity;
  private quietUntil = -Infinity;

  constructor(private readonly target: SwipeTarget) {}

  private offsetOf(dx: number): number {
    return dx * (this.target.can(stepOf(dx)) ? SWIPE.FOLLOW : SWIPE.FOLLOW_AT_END);
  }

  down(event: PointerLike): void {
    this.swiping = false;
    this.start = event.pointerType === "touch" || event.pointerType === "pen" ? { x: event.clientX, y: event.clientY } : null;
  }

  /** Answers whether the gesture is a swipe (the page should not scroll or select). */
  moveTo(event: PointerLike): boolean {
    if (!this.start) return false;
    const dx = event.clientX - this.start.x;
    const dy = event.clientY - this.start.y;
    if (!this.swiping) {
      if (Math.abs(dy) > SWIPE.START_PX && Math.abs(dx) <= SWIPE.SLOPE * Math.abs(dy)) {
        this.start = null;
        return false;
      }
      if (Math.abs(dx) < SWIPE.START_PX || Math.abs(dx) <= SWIPE.SLOPE * Math.abs(dy)) return false;
      this.swiping = true;
    }
    this.target.follow(this.offsetOf(dx));
    return true;
  }

  up(event: PointerLike): void {
    const start = this.start;
    this.start = null;
    if (!start || !this.swiping) return;
    this.swiping = false;
    this.swallowClick = true;
    this.target.follow(0);
    const dx = event.clientX - start.x;
    const step = stepOf(dx);
    if (Math.abs(dx) >= SWIPE.MOVE_PX && this.target.can(step)) this.target.move(step);
  }

  cancel(): void {
    this.start = null;
    if (this.swiping) this.target.follow(0);
    this.swiping = false;
  }

  /** Answers whether the click that ends a swipe is to be swallowed (once). */
  takeClick(): boolean {
    const swallow = this.swallowClick;
    this.swallowClick = false;
    return swallow;
  }

  /** Answers whether the wheel event was taken (and its default is to be prevented). */
  wheel(event: WheelLike, now: number): boolean {
    const scale = event.deltaMode === 1 ? SWIPE.LINE_PX : 1;
    const dx = event.deltaX * scale;
    const dy = event.deltaY * scale;
    if (event.ctrlKey || Math.abs(dx) <= SWIPE.SLOPE * Math.abs(dy)) return false;
    const quiet = now < this.quietUntil;
    this.quietUntil = Math.max(this.quietUntil, now);
    if (quiet) {
      this.quietUntil = now + SWIPE.WHEEL_QUIET_MS;
      return true;
    }
    if (now - this.lastWheel > SWIPE.WHEEL_DROP_MS) this.wheelSum = 0;
    this.lastWheel = now;
    // Wheel deltas run the other way round from a finger: scrolling right shows the next item.
    this.wheelSum -= dx;
    if (Math.abs(this.wheelSum) >= SWIPE.MOVE_PX) {
      const step = stepOf(this.wheelSum);
      this.wheelSum = 0;
      this.target.follow(0);
      if (this.target.can(step)) this.target.move(step);
      this.quietUntil = now + SWIPE.WHEEL_QUIET_MS;
      return true;
    }
    this.target.follow(this.offsetOf(this.wheelSum));
    return true;
  }
}

/** The element handlers that feed a swipe tracker. */
export interface SwipeHandlers {
  onPointerDown(event: PointerLike & { target: EventTarget | null }): void;
  onPointerMove(event: PointerLike & { preventDefault(): void }): void;
  onPointerUp(event: PointerLike): void;
  onPointerCancel(): void;
  onClickCapture(event: { preventDefault(): void; stopPropagation(): void }): void;
  onWheel(event: WheelLike & { target: EventTarget | null }): void;
}

/**
 * A swipe tracker over a target that may change each render, with the handlers to spread on its element and how far
 * the content is drawn off its place. Gestures that start inside `ignore` (a nested swipeable) are left to it.
 */
export function useSwipe(target: Omit<SwipeTarget, "follow">, ignore?: string): { offset: number; handlers: SwipeHandlers } {
  const [offset, setOffset] = useState(0);
  const current = useRef(target);
  current.current = target;
  const [tracker] = useState(() => new SwipeTracker({ can: (step) => current.current.can(step), move: (step) => current.current.move(step), follow: setOffset }));
  const rest = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (rest.current) clearTimeout(rest.current);
    },
    [],
  );
  const ignored = (node: EventTarget | null) => Boolean(ignore && node instanceof Element && node.closest(ignore));
  const handlers: SwipeHandlers = {
    onPointerDown: (event) => (ignored(event.target) ? tracker.cancel() : tracker.down(event)),
    onPointerMove: (event) => {
      if (tracker.moveTo(event)) event.preventDefault();
    },
    onPointerUp: (event) => tracker.up(event),
    onPointerCancel: () => tracker.cancel(),
    onClickCapture: (event) => {
      if (!tracker.takeClick()) return;
      event.preventDefault();
      event.stopPropagation();
    },
    onWheel: (event) => {
      if (ignored(event.target) || !tracker.wheel(event, performance.now())) return;
      if (rest.current) clearTimeout(rest.current);
      rest.current = setTimeout(() => setOffset(0), SWIPE.WHEEL_DROP_MS);
    },
  };
  return { offset, handlers };
}
