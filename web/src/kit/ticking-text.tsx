// Text that changes every second, such as a running clock, drawn so that the change costs the engine only the text's
// own box. Without this, WebKitGTK lays out every grid around a changed text again and repaints each grid item whole:
// one digit changing on Today repainted the whole main column, about 80 ms of CPU a second while the window was shown.
// Here the text sits in a box of fixed size (size and layout containment), which ends the layout there; the box
// takes its size from a hidden copy of the text with every digit a zero, which with tabular figures is exactly as
// wide and changes only when the text's shape does (9:59 to 10:00).
import { cx } from "./class-join.ts";

export function TickingText({ text, className }: { text: string; className?: string }) {
  return (
    <span className={cx("ticking", className)} data-shape={text.replace(/\d/g, "0")}>
      <span className="ticking__box">
        <span className="ticking__text">{text}</span>
      </span>
    </span>
  );
}
