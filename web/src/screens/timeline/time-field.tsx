// A time field of the detail sheets: it takes a typed time ("Type a time, like 2:45 PM") when the user leaves it or
// presses Enter, and ↑ or ↓ step it. What a typed text or a step means is the caller's rule; when the rule says
// nothing changes, the field shows the old time again.
import { useEffect, useState, type KeyboardEvent } from "react";
import { clockTime } from "../../lib/time.ts";
import "./sheets.css";

export interface TimeFieldProps {
  label: string;
  value: number;
  zone: string;
  /** The instant a typed text means, or null to put the old time back. */
  onType(text: string): number | null;
  onStep(direction: 1 | -1): number | null;
  onCommit(at: number): void;
}

export function TimeField({ label, value, zone, onType, onStep, onCommit }: TimeFieldProps) {
  const shown = clockTime(value, zone);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const take = () => {
    if (text.trim() === shown) return;
    const at = onType(text);
    setText(shown);
    if (at !== null) onCommit(at);
  };
  const step = (event: KeyboardEvent<HTMLInputElement>, direction: 1 | -1) => {
    event.preventDefault();
    const at = onStep(direction);
    if (at !== null) onCommit(at);
  };
  return (
    <input
      className="tl-time"
      aria-label={label}
      title="Type a time, like 2:45 PM"
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={take}
      onKeyDown={(event) => {
        if (event.key === "Enter") take();
        else if (event.key === "ArrowUp") step(event, -1);
        else if (event.key === "ArrowDown") step(event, 1);
      }}
    />
  );
}
