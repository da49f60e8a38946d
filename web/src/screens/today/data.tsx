// Today's data: the day, the now model, the questions and the closing flow as one object both layouts read, the
// report that the day was seen, and the lines of words both layouts share.
import { useNavigate } from "@tanstack/react-router";
import { memo, useEffect, useMemo } from "react";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useDay, useMeetingsAhead } from "../../core/day-data.ts";
import { useComingPlans } from "../../core/coming-plans.ts";
import { syncStatusLine } from "../../core/sync.ts";
import { Failed } from "../../kit/page-view.tsx";
import { useStore } from "../../lib/store.ts";
import { addDays, clockTime, dayOf, dayRange } from "../../lib/time.ts";
import { useNow } from "../../services/now.ts";
import { useClosing } from "../../services/today/closing.ts";
import { useRhythm } from "../../services/today/rhythm.ts";
import { useTodayQueue } from "../../services/today/queue-hook.ts";
import { useLook } from "../../theme/look.ts";
import { phaseAndGreeting } from "../../theme/sky.ts";
import { durationText, nextItems, soFar, soFarSentence, type SoFarItem } from "./model.ts";

export const WIDE_QUERY = "(min-width: 900px)";

const SEEN_DELAY_MS = 1_500;

export const MINUTE_MS = 60_000;

const weekdays = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

const months = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

export const shortClock = (at: number, zone: string) => clockTime(at, zone).replace(/\s?[AP]M$/, "");

export function weekdayOf(day: string): string {
  const [year, month, date] = day.split("-").map(Number) as [number, number, number];
  return weekdays[new Date(Date.UTC(year, month - 1, date)).getUTCDay()]!;
}

export function longDate(day: string): string {
  const [, month, date] = day.split("-").map(Number) as [number, number, number];
  return `${weekdayOf(day)}, ${date} ${months[month - 1]}`;
}

/** Reports the day as seen once per date for the life of the core, 1.5 s after the screen is first ready. */
const seenDays = new WeakMap<AppCore, Set<string>>();

function useSeenReport(ready: boolean, day: string) {
  const core = useAppCore();
  useEffect(() => {
    if (!ready) return;
    const done = seenDays.get(core) ?? new Set<string>();
    seenDays.set(core, done);
    if (done.has(day)) return;
    const timer = core.timers.setTimeout(() => {
      done.add(day);
      core.api.patchRhythm({ seen: day }).catch(() => done.delete(day));
    }, SEEN_DELAY_MS);
    return () => core.timers.clearTimeout(timer);
  }, [core, ready, day]);
}

/** Everything both layouts read. */
export function useToday() {
  const core = useAppCore();
  const zone = useTimeZone();
  const navigate = useNavigate();
  const model = useNow();
  const now = model.now;
  const today = dayOf(now, zone);
  const tomorrow = addDays(today, 1);
  const day = useDay(today, zone);
  const range = dayRange(today, zone);
  const minute = Math.floor((now - range.from) / MINUTE_MS);
  const rhythm = useRhythm();
  const closedToday = rhythm.data?.closed?.day === today;
  const queue = useTodayQueue({ view: day.view, today: true, closedToday });
  const closing = useClosing({
    today,
    minute,
    zone,
    queueHasCard: queue.card !== null,
    closing: queue.closing,
    closedToday,
    closeSeen: queue.closeSeen,
    rhythm: rhythm.data ?? null,
    seeDay: (filled) => void navigate({ to: `/day/${filled}` } as never),
  });
  const meetings = useMeetingsAhead(today, zone);
  const days = useMemo(() => [today, tomorrow], [today, tomorrow]);
  const coming = useComingPlans(days, zone);
  const look = useLook({ prefs: core.prefs, weather: core.weather, now: () => core.now() }, zone);
  const projectName = (id: string) => model.catalog.project(id)?.name;

  const so = soFar(day.view.blocks, now, projectName);
  const next = nextItems(day.view.plans, meetings.data ?? [], now);
  const plansToday = (coming.grouped.get(today) ?? []).length;
  const plansTomorrow = (coming.grouped.get(tomorrow) ?? []).length;
  const firstDay = day.status === "ready" && day.view.blocks.length === 0 && day.view.plans.length === 0 && (meetings.data ?? []).length === 0 && !model.shown && !model.pause;
  const loading = day.status === "loading" || model.status === "loading";
  useSeenReport(!loading && day.status === "ready", today);
  // The hero greets by the time of day where the user is, whatever sky a fixed theme paints.
  const nowMinute = Math.floor(now / MINUTE_MS);
  const phase = useMemo(() => phaseAndGreeting(nowMinute * MINUTE_MS, zone).phase, [nowMinute, zone]);
  return { core, zone, model, now, today, day, minute, queue, closing, next, so, meetingsAhead: meetings.data ?? [], plansToday, plansTomorrow, firstDay, loading, look, phase };
}

export type TodayData = ReturnType<typeof useToday>;

/** A day that did not load: the day's own failure with "Try again", in place of the day. */
export function DayFailed({ data }: { data: TodayData }) {
  return <Failed text="Something went wrong. Try again." retry={data.day.retry} />;
}

export const SyncLine = memo(function SyncLine() {
  const core = useAppCore();
  const line = useStore(core.sync, syncStatusLine);
  return line ? (
    <p className={`today__sync xs ${line.tone === "down" ? "today__sync--down" : "muted"}`} role="status">
      {line.text}
    </p>
  ) : null;
});

export function SoFarLine({ items, label }: { items: SoFarItem[]; label: string }) {
  if (items.length === 0) return <p className="today__sofar small">Nothing logged yet today.</p>;
  return (
    <p className="today__sofar small" aria-label={soFarSentence(label, items)}>
      <span aria-hidden="true">
        {label}:{" "}
        {items.map((item, index) => (
          <span key={item.name}>
            {index > 0 && ", "}
            {item.name} <b>{durationText(item.ms)}</b>
          </span>
        ))}
        .
      </span>
    </p>
  );
}
