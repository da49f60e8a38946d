// Plan lengths as the length controls see them: whole minutes in steps of a quarter hour, within a working day.
import { PLAN_LIMITS, TIME_MS } from "../../client/constants.ts";
import type { PlanItem } from "../../client/schemas/timeline.ts";

export const LENGTH_STEP_MINUTES = 15;
export const LENGTH_MIN_MINUTES = 15;
export const LENGTH_MAX_MINUTES = PLAN_LIMITS.MAX_MINUTES;
export const MINUTE_MS = TIME_MS.MINUTE;

/** A plan's length as its controls read it: "45 min", "2 h", "1 h 30 m". */
export function lengthText(minutes: number): string {
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} h` : `${hours} h ${rest} m`;
}

/** The plan's length in whole minutes. */
export function planMinutes(item: Pick<PlanItem, "start_at" | "end_at">): number {
  return Math.floor((Date.parse(item.end_at) - Date.parse(item.start_at)) / MINUTE_MS);
}

/** A length kept within the range every plan length control keeps to, whether stepped, dragged or typed. */
export function keptMinutes(minutes: number): number {
  return Math.min(LENGTH_MAX_MINUTES, Math.max(LENGTH_MIN_MINUTES, minutes));
}

/** The length after the given number of steps, kept within the controls' range. */
export function steppedMinutes(minutes: number, steps: number): number {
  return keptMinutes(minutes + steps * LENGTH_STEP_MINUTES);
}

/** Whether one whole step in that direction stays within the controls' range. */
export function canStep(minutes: number, direction: 1 | -1): boolean {
  const next = minutes + direction * LENGTH_STEP_MINUTES;
  return next >= LENGTH_MIN_MINUTES && next <= LENGTH_MAX_MINUTES;
}
