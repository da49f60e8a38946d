// What the nudges section reads and computes: the kinds of nudge with their titles, the budget presets, times of day
// in 12-hour words, and moving a check-in by half an hour.
import { checkinTimesSchema, nudgeKinds, type Settings } from "../../client/schemas/account.ts";

export type NudgeKind = (typeof nudgeKinds)[number];

export const NUDGE_KINDS: Readonly<Record<NudgeKind, { title: string; example: string }>> = {
  "N-meet-over": { title: "A meeting ran past its end", example: "“Still in Sprint review?”" },
  "N-meet-start": { title: "A meeting has started", example: "“Joining Sprint review?”" },
  "N-phone-work": { title: "Phone picked up during focus", example: "“Paused abc?”" },
  "N-phone-meeting": { title: "Phone during a meeting", example: "“Still in the meeting?”" },
  "N-long-silent": { title: "Long block, other work on screen", example: "“Still on abc?”" },
  "N-gap": { title: "Untracked time with activity", example: "“2:00–2:40: VS Code + Slack. abc?”" },
  "N-idle-end": { title: "Still at it?", example: "“Still in Client call?” after a long quiet stretch" },
  "N-day-end": { title: "End of the day review", example: "“6 h 40 m tracked, 2 gaps. Review?”" },
  "N-sleep-confirm": { title: "Morning sleep check", example: "“Slept 11:40 PM – 7:10 AM?”" },
  "N-plan-next": { title: "A planned item starts", example: "“Write the deck is up next”" },
};

export type BudgetLevel = "less" | "usual" | "more";

export const BUDGETS: Readonly<Record<BudgetLevel, { hour: number; day: number }>> = {
  less: { hour: 1, day: 7 },
  usual: { hour: 2, day: 10 },
  more: { hour: 3, day: 15 },
};

export const MAX_PER_HOUR = BUDGETS.more.hour;
export const MAX_PER_DAY = BUDGETS.more.day;
export const DEFAULT_QUIET_HOURS = { start: "22:00", end: "08:00" } as const;

/** The preset the limits match, or null for limits of the user's own. */
export function budgetLevel(hour: number, day: number): BudgetLevel | null {
  return (Object.keys(BUDGETS) as BudgetLevel[]).find((level) => BUDGETS[level].hour === hour && BUDGETS[level].day === day) ?? null;
}

export const limitsText = (hour: number, day: number) => `At most ${hour} an hour and ${day} a day.`;

/** How many kinds may come; a kind the rules leave out counts as on. */
export function kindsOn(rules: Settings["nudges"]["rules"]): number {
  return nudgeKinds.filter((kind) => rules[kind] !== false).length;
}

/** "22:00" → "10 PM", "09:30" → "9:30 AM"; a text of another form stays as it is. */
export function hourWords(clock: string): string {
  const parts = /^(\d{2}):(\d{2})$/.exec(clock);
  if (!parts) return clock;
  const hour = Number(parts[1]);
  const shown = hour % 12 === 0 ? 12 : hour % 12;
  return `${shown}${parts[2] === "00" ? "" : `:${parts[2]}`} ${hour < 12 ? "AM" : "PM"}`;
}

/** "a", "a and b", "a, b and c". */
export function joinedWithAnd(items: readonly string[]): string {
  return items.length <= 1 ? (items[0] ?? "") : `${items.slice(0, -1).join(", ")} and ${items.at(-1)!}`;
}

const clockOf = (minutes: number) => {
  const whole = ((minutes % 1_440) + 1_440) % 1_440;
  return `${String(Math.floor(whole / 60)).padStart(2, "0")}:${String(whole % 60).padStart(2, "0")}`;
};

/** The check-in times with one moved by the given minutes round the clock, sorted; null when the list would not hold. */
export function movedCheckins(times: readonly string[], index: number, byMinutes: number): string[] | null {
  const from = times[index];
  if (from === undefined) return null;
  const moved = clockOf(Number(from.slice(0, 2)) * 60 + Number(from.slice(3, 5)) + byMinutes);
  const next = times.map((time, at) => (at === index ? moved : time)).sort();
  return checkinTimesSchema.safeParse(next).success ? next : null;
}
