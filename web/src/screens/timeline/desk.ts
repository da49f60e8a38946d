// The geometry of the desk's day on Today: the timeline's lanes on a fixed grid from 6 AM to midnight, and the
// grip that moves a block's end in 5-minute steps.
const MINUTE_MS = 60_000;

/** The desk's day grid: 1.6 px a minute from 6 AM to midnight, first scrolled so that now sits 260 px down. */
export const DESK_DAY = {
  PX_PER_MINUTE: 1.6,
  FROM_MINUTE: 360,
  TO_MINUTE: 1_440,
  SCROLL_LEAD_PX: 260,
  STEP_MINUTES: 5,
  SMALL_PX: 30,
  TINY_PX: 14,
  /** A piece's label is lines of this height, as many as the piece holds. */
  LINE_PX: 14,
  /** An hour's word closer to the now line than a line of its text would lie under the line's time, so it gives way. */
  NOW_TIME_CLEAR_PX: 20,
} as const;

/** The grid's offset of a minute of the day. */
export const deskY = (minute: number) => (minute - DESK_DAY.FROM_MINUTE) * DESK_DAY.PX_PER_MINUTE;

/** Where the grid first scrolls to. */
export const deskScrollTop = (nowMinute: number) => Math.max(0, deskY(nowMinute) - DESK_DAY.SCROLL_LEAD_PX);

export interface DeskPlace {
  top: number;
  height: number;
  size: "small" | "tiny" | null;
}

/**
 * Where a piece of the timeline's model sits on the grid: its minutes count from the model's window start, which
 * can lie before 6 AM; null when nothing of it lies between 6 AM and midnight.
 */
export function deskPlace(piece: { s: number; e: number }, windowFrom: number, dayFrom: number): DeskPlace | null {
  const offset = (windowFrom - dayFrom) / MINUTE_MS;
  const from = Math.max(DESK_DAY.FROM_MINUTE, piece.s + offset);
  const to = Math.min(DESK_DAY.TO_MINUTE, piece.e + offset);
  if (to <= from) return null;
  const height = (to - from) * DESK_DAY.PX_PER_MINUTE;
  return { top: deskY(from), height, size: height < DESK_DAY.TINY_PX ? "tiny" : height < DESK_DAY.SMALL_PX ? "small" : null };
}

/**
 * A block's end after the grip travelled so many pixels: in 5-minute steps, at least 5 minutes after its start and
 * never past the limit (now, or midnight on a day without now). A block too young for both keeps its end.
 */
export function gripEnd(start: number, end: number, travelPx: number, limit: number): number {
  const step = DESK_DAY.STEP_MINUTES * MINUTE_MS;
  const earliest = start + step;
  if (limit < earliest) return end;
  const wanted = end + Math.round(travelPx / DESK_DAY.PX_PER_MINUTE / DESK_DAY.STEP_MINUTES) * step;
  return Math.min(limit, Math.max(earliest, wanted));
}


/** The timeline model's hour marks as minutes of the day, between 6 AM and midnight. */
export function deskHours(model: { from: number; hours: readonly { m: number; word: string }[] }, dayFrom: number): { minute: number; word: string }[] {
  const offset = (model.from - dayFrom) / MINUTE_MS;
  return model.hours
    .map((hour) => ({ minute: hour.m + offset, word: hour.word }))
    .filter((hour) => hour.minute >= DESK_DAY.FROM_MINUTE && hour.minute <= DESK_DAY.TO_MINUTE);
}
