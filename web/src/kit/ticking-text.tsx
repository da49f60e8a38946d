// Text that changes every second, such as a running clock, drawn so that the change costs the engine only the text's
// own box. Without this, WebKitGTK lays out every grid around a changed text again and repaints each grid item whole:
// one digit changing on Today repainted the whole main column, about 80 ms of CPU a second while the window was shown.
// Here the text sits in a box of fixed size (size and layout containment), which ends the layout there; the box
// takes its size from a hidden copy of the text with every digit a zero, which with tabular figures is exactly as
// wide and changes only when the text's shape does (9:59 to 10:00).
import { useEffect, useLayoutEffect, useRef, type Ref } from "react";
import { untilNextTick, useAppCore } from "../core/context.tsx";
import { usePageVisible } from "../lib/visibility.ts";
import { cx } from "./class-join.ts";

const shapeOf = (text: string) => text.replace(/\d/g, "0");

export function TickingText({
  text,
  className,
  boxRef,
  textRef,
}: {
  text: string;
  className?: string;
  /** The outer box, whose shape follows the text's. */
  boxRef?: Ref<HTMLSpanElement>;
  /** The element holding the text itself. */
  textRef?: Ref<HTMLSpanElement>;
}) {
  return (
    <span ref={boxRef} className={cx("ticking", className)} data-shape={shapeOf(text)}>
      <span className="ticking__box">
        <span ref={textRef} className="ticking__text">
          {text}
        </span>
      </span>
    </span>
  );
}

const SECOND_MS = 1_000;

/**
 * Ticking text that follows the core's clock on its own: `text` gives what it reads at an instant, never earlier
 * than `floor`. Each second the text is written straight into the page, not rendered: a render of React costs
 * a round of its scheduler, which in WebKitGTK sends a message through the engine's network process and wakes three
 * of its threads, besides the render itself. A render (a new `text`, a minute going by) draws the time of its own
 * instant. Nothing runs while the page is hidden; once it shows, the text catches up at once.
 */
export function SecondsText({ text, floor = 0, className }: { text: (now: number) => string; floor?: number; className?: string }) {
  const core = useAppCore();
  const visible = usePageVisible();
  const box = useRef<HTMLSpanElement>(null);
  const content = useRef<HTMLSpanElement>(null);
  const latest = useRef({ text, floor });
  useLayoutEffect(() => {
    latest.current = { text, floor };
  });
  useEffect(() => {
    if (!visible) return;
    const write = () => {
      const value = latest.current.text(Math.max(core.now(), latest.current.floor));
      const shape = shapeOf(value);
      if (box.current && box.current.dataset.shape !== shape) box.current.dataset.shape = shape;
      const node = content.current;
      if (!node || node.textContent === value) return;
      // The text node React made stays, so that a later render finds it as it left it.
      if (node.firstChild instanceof Text && node.childNodes.length === 1) node.firstChild.data = value;
      else node.textContent = value;
    };
    write();
    let handle: unknown;
    const schedule = () => {
      handle = core.timers.setTimeout(() => {
        write();
        schedule();
      }, untilNextTick(core.now(), SECOND_MS));
    };
    schedule();
    return () => core.timers.clearTimeout(handle);
  }, [core, visible]);
  return <TickingText text={text(Math.max(core.now(), floor))} className={className} boxRef={box} textRef={content} />;
}
