// A row with a name, its time and a bar filled against a usual (marked where the usual sits), with a line below.
import type { ReactNode } from "react";
import "./review.css";

export interface FigureBarProps {
  name: ReactNode;
  time: ReactNode;
  /** How full, 0 to 1. */
  fill: number;
  /** Where the usual sits, 0 to 1, or null without one. */
  usualAt: number | null;
  sub?: string | null;
  /** What the bar says to a screen reader; without it the bar is hidden from one. */
  label?: string;
}

export function FigureBar({ name, time, fill, usualAt, sub, label }: FigureBarProps) {
  return (
    <li className="figure-bar">
      <span className="figure-bar__name">{name}</span>
      <span>{time}</span>
      <span className="figure-bar__track" {...(label ? { role: "img", "aria-label": label } : { "aria-hidden": true })}>
        <span className="figure-bar__fill" style={{ width: `${fill * 100}%` }} />
        {usualAt !== null && <span className="figure-bar__usual" style={{ left: `${usualAt * 100}%` }} />}
      </span>
      {sub && <span className="xs muted figure-bar__sub">{sub}</span>}
    </li>
  );
}
