// A piece of the day as both day views draw it, the timeline's lanes and Today's desk: its look by kind, ink and
// state, the glyph before its title, and its label. The label is whole lines: the title takes as many as the piece
// has room for, and what is said after it (the times, the project) takes the lines that are left, each on its own or
// not at all, so that a title is the last thing to be shortened.
import type { CSSProperties, FocusEvent, PointerEvent, ReactNode } from "react";
import { cx } from "../../kit/class-join.ts";
import { Glyph, Icon } from "../../kit/icons.tsx";
import { FLAG } from "./flags.ts";
import type { Piece } from "./model.ts";
import "./pieces.css";

export const pieceGlyph = (piece: Piece) => {
  if (piece.glyph === "plus") return <Icon name="plus" size={14} />;
  if (piece.glyph === "meeting") return <Glyph name="pair" size={14} />;
  return piece.glyph ? <Glyph name={piece.glyph} size={14} /> : null;
};

/** A piece's look: its kind, ink and plan state, whether it runs or starts before the window, and what else is asked. */
export const pieceClass = (piece: Piece, ...more: (string | false | null | undefined)[]) =>
  cx(
    "tl-piece press",
    `tl-piece--${piece.kind}`,
    `tl-piece--${piece.ink}`,
    piece.running && "tl-piece--running",
    piece.cut && "tl-piece--cut",
    piece.state && `tl-piece--${piece.state}`,
    ...more,
  );

const BORDER_PX = 1.5;
const THIN_BORDER_PX = 1;

export interface LabelFit {
  /** How many lines the label takes. */
  lines: number;
  /** How high each line is: `linePx`, or less on a piece too short for one whole line inside its border. */
  line: number;
  /** The piece draws a 1 px border, so that a short one keeps room for its line. */
  thin: boolean;
}

/**
 * How a piece this tall holds its label, lines of `linePx`: as many as fit with its border and a little slack free.
 * A piece just tall enough for a label of its own takes a thin border and a line only as high as its inner box, so
 * that its title never runs over the border. Null for a piece too short for a label of its own: its name then
 * shows in a flag beside it, or opens out on hover and focus.
 */
export function labelFit(heightPx: number, linePx: number): LabelFit | null {
  if (heightPx < FLAG.OWN_LABEL_PX) return null;
  const thin = heightPx - 2 * BORDER_PX < linePx;
  const inner = heightPx - 2 * (thin ? THIN_BORDER_PX : BORDER_PX);
  return { lines: Math.max(1, Math.floor((heightPx - 4) / linePx)), line: Math.min(linePx, Math.floor(inner)), thin };
}

/**
 * The classes and line height a piece takes for its label's fit. A piece without room for its label, which it keeps
 * to open on hover and focus, is bare; one whose flag says its name draws no label (`labelled` false).
 */
export const fitLook = (fit: LabelFit | null, labelled = true) => ({
  className: fit ? fit.thin && "tl-piece--thin" : labelled && "tl-piece--bare",
  style: fit ? ({ "--tl-line": `${fit.line}px` } as CSSProperties) : undefined,
});

/**
 * The parts of what the model says after a piece's title (its times, its length, its project), which it joins with
 * middle dots: the label sets each part apart, so that a part without room on a line wraps to one of its own.
 */
export const afterParts = (...texts: (string | null | undefined)[]): string[] => texts.flatMap((text) => (text ? text.split(" · ") : []));

/**
 * A piece's label in `lines` lines: the glyph and the title, on a line of their own when there are more, then the
 * parts of `after` side by side (a dot between two on one line) while lines are left. On one line, what follows the
 * title stands beside it when it fits there, and is left out when it does not.
 */
export function PieceLabel({ piece, lines, glyph = true, after, children }: { piece: Piece; lines: number; glyph?: boolean; after: readonly string[]; children?: ReactNode }) {
  return (
    <span className={cx("tl-piece__label", lines <= 1 && "tl-piece__label--one-line")} style={{ "--tl-lines": lines } as CSSProperties}>
      <span className="tl-piece__line">
        {glyph && pieceGlyph(piece)}
        <span className="tl-piece__title">{piece.title}</span>
        {children}
      </span>
      {after.map((text, index) => (
        <span key={index} className="tl-piece__after xs muted num">
          <span>{text}</span>
        </span>
      ))}
    </span>
  );
}

/**
 * On hover and focus, a piece whose label does not show whole says so (`data-whole`), and its label then opens out
 * over the lanes beside it. Measured then, not as the day draws: only the piece a user points at costs a look.
 */
export function showWhole(event: PointerEvent<HTMLElement> | FocusEvent<HTMLElement>) {
  const piece = event.currentTarget;
  // Measured as drawn in its piece: a label already open (hovered while focused) would say it hides nothing.
  piece.removeAttribute("data-whole");
  // The label (lines left out), the title, and each part after it (a part wider than its line ends in an ellipsis).
  const boxes = piece.querySelectorAll<HTMLElement>(".tl-piece__label, .tl-piece__title, .tl-piece__after > span");
  const hides = (box: HTMLElement) => box.scrollHeight > box.clientHeight + 2 || box.scrollWidth > box.clientWidth;
  piece.toggleAttribute("data-whole", Array.from(boxes).some(hides));
}
