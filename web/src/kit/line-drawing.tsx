// A drawing of an icon set in the current text colour: decorative drawings are hidden from assistive technology; a
// drawing with a label is an image with that name.
import type { CSSProperties } from "react";
import type { Drawing } from "../lib/icons.ts";

interface DrawingProps {
  drawing: Drawing;
  viewBox: number;
  stroke: number;
  size: number;
  className: string;
  label?: string | undefined;
  style?: CSSProperties | undefined;
}

/** What assistive technology hears of a drawing: its label as an image, or nothing. */
export function imageRole(label: string | null | undefined) {
  return label ? ({ role: "img", "aria-label": label } as const) : ({ "aria-hidden": true } as const);
}

export function LineDrawing({ drawing, viewBox, stroke, size, className, label, style }: DrawingProps) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      style={{ width: size, height: size, ...style }}
      viewBox={`0 0 ${viewBox} ${viewBox}`}
      fill="none"
      stroke="currentColor"
      strokeWidth={stroke}
      strokeLinecap="round"
      strokeLinejoin="round"
      focusable="false"
      {...imageRole(label)}
    >
      <path d={drawing.d} strokeDasharray={drawing.dash} />
    </svg>
  );
}
