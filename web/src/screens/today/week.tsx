// The desk's week (W): seven days from Monday, what was done and the plans ahead. It loads once the desk is up, so
// the day, which the desk opens on, does not wait on it.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import type { Block } from "../../client/schemas/timeline.ts";
import { useAppCore } from "../../core/context.tsx";
import { useStore } from "../../lib/store.ts";
import { addDays, dayRange } from "../../lib/time.ts";
import { ARC, durationText } from "./model.ts";
import { MINUTE_MS, type TodayData } from "./data.tsx";

export interface WeekColumn {
  day: string;
  head: string;
  note: string;
  future: boolean;
  /** Tracked time of a past day (or today so far); null for days ahead. */
  tracked: number | null;
}

const SHORT_DAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const SHORT_MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const NOT_TRACKED: ReadonlySet<string> = new Set(["sleep", "away", "untracked"]);

/** The seven columns of a week from its Monday: heads, notes ("Today", "Plans only" ahead, else the month) and totals. */
export function weekColumns(monday: string, today: string, blocksOf: (day: string) => readonly Block[], rangeOf: (day: string) => { from: number; to: number }, now: number): WeekColumn[] {
  return Array.from({ length: 7 }, (_, index) => {
    const [year, month, date] = monday.split("-").map(Number) as [number, number, number];
    const utc = new Date(Date.UTC(year, month - 1, date + index));
    const day = utc.toISOString().slice(0, 10);
    const future = day > today;
    const range = rangeOf(day);
    const end = Math.min(range.to, now);
    const tracked = future
      ? null
      : blocksOf(day)
          .filter((block) => block.deleted_at === null && !NOT_TRACKED.has(block.type))
          .reduce((sum, block) => sum + Math.max(0, Math.min(Date.parse(block.end_at), end) - Math.max(Date.parse(block.start_at), range.from)), 0);
    return {
      day,
      head: `${SHORT_DAYS[utc.getUTCDay()]} ${utc.getUTCDate()}`,
      note: day === today ? "Today" : future ? "Plans only" : SHORT_MONTHS[utc.getUTCMonth()]!,
      future,
      tracked,
    };
  });
}

/** The week's hour labels, every 2 hours from 6 AM to midnight, as minutes of the day. */
export function weekHours(): { minute: number; word: string }[] {
  return Array.from({ length: 10 }, (_, index) => {
    const minute = ARC.FROM_MINUTE + index * 120;
    const hour = (minute / 60) % 24;
    const word = hour === 0 ? "Midnight" : hour === 12 ? "Noon" : `${hour % 12} ${hour < 12 ? "AM" : "PM"}`;
    return { minute, word };
  });
}

const WEEK_PX_PER_MINUTE = 0.62;

const WEEK_FROM_MINUTE = 360;

/** The height of a day's lane: 6 AM to midnight. */
export const WEEK_LANE_PX = (1440 - WEEK_FROM_MINUTE) * WEEK_PX_PER_MINUTE;

/**
 * Where a stretch sits in its day's lane (instants in ms, `dayFrom` the day's midnight): clipped to 6 AM and midnight,
 * at least 2 px high; null when none of it lies on the lane. A night's sleep that runs past midnight ends at the lane's
 * foot, and a stretch of the small hours leaves no mark at 6 AM.
 */
export function weekBar(start: number, end: number, dayFrom: number): { top: number; height: number } | null {
  const y = (at: number) => ((at - dayFrom) / MINUTE_MS - WEEK_FROM_MINUTE) * WEEK_PX_PER_MINUTE;
  const top = Math.max(0, y(start));
  const bottom = Math.min(WEEK_LANE_PX, y(end));
  if (bottom <= 0 || top >= WEEK_LANE_PX) return null;
  return { top, height: Math.max(2, bottom - top) };
}

/** Seven days from Monday: what was done (up to now today), the plans ahead dashed, and each past day's total. */
export function WeekView({ data, monday }: { data: TodayData; monday: string }) {
  const core = useAppCore();
  const navigate = useNavigate();
  const { zone, now } = data;
  const from = dayRange(monday, zone).from;
  const to = dayRange(addDays(monday, 6), zone).to;
  const week = useQuery({
    queryKey: ["today", "week", monday, zone],
    queryFn: async () => {
      const answer = await core.api.timeline({ from: new Date(from).toISOString(), to: new Date(to).toISOString() });
      core.timeline.merge(answer);
      return true;
    },
  });
  const rows = useStore(core.timeline, (state) => state.rows);
  const blocksOf = (day: string) => {
    const range = dayRange(day, zone);
    return [...rows.blocks.values()].filter((block) => block.deleted_at === null && block.type !== "untracked" && Date.parse(block.start_at) < range.to && Date.parse(block.end_at) > range.from && Date.parse(block.start_at) < now);
  };
  const columns = weekColumns(monday, data.today, blocksOf, (day) => dayRange(day, zone), now);
  const height = WEEK_LANE_PX;
  return (
    <section className="today__week" aria-label="Week" aria-busy={week.isPending}>
      <div className="today__week-grid" style={{ gridTemplateRows: `auto ${height}px auto` }}>
        <div className="today__week-gutter">
          <span />
          <span className="today__week-lane today__week-hours" aria-hidden="true">
            {weekHours().map((hour) => (
                <span key={hour.minute} className="xs muted" style={{ top: (hour.minute - WEEK_FROM_MINUTE) * WEEK_PX_PER_MINUTE }}>
                  {hour.word}
                </span>
              ))}
          </span>
          <span className="xs muted">Tracked</span>
        </div>
        {columns.map((column) => {
          const plans = column.day >= data.today ? [...rows.plans.values()].filter((plan) => plan.day === column.day && plan.deleted_at === null && plan.status === "planned" && Date.parse(plan.end_at) > now) : [];
          return (
            <button
              key={column.day}
              type="button"
              className="today__week-day press"
              aria-label={`${column.head}, ${column.note}`}
              onClick={() => void navigate({ to: column.day === data.today ? "/today" : `/day/${column.day}` } as never)}
            >
              <span className="xs">
                {column.head} <span className="muted">{column.note}</span>
              </span>
              <span className="today__week-lane">
                {blocksOf(column.day).map((block) => {
                  const bar = weekBar(Date.parse(block.start_at), Math.min(Date.parse(block.end_at), now), dayRange(column.day, zone).from);
                  return bar && <span key={block.id} className="today__week-block" style={bar} />;
                })}
                {plans.map((plan) => {
                  const bar = weekBar(Date.parse(plan.start_at), Date.parse(plan.end_at), dayRange(column.day, zone).from);
                  return bar && <span key={plan.id} className="today__week-block today__week-block--plan" style={bar} />;
                })}
              </span>
              <span className="xs num">{column.tracked === null ? "—" : durationText(column.tracked)}</span>
            </button>
          );
        })}
      </div>
    </section>
  );
}
