// The picture of an area's day, drawn in a 600 by 200 box stretched to its frame: what fits the kind of area, solid for
// what was logged, dashed or hatched for guesses and plans, with a dot at the current minute for today.
import { useId } from "react";
import { shortDuration } from "../../lib/time.ts";
import { initialsOf, nameList } from "../../lib/labels.ts";
import type { AreaDay } from "../../services/areas/area-day.ts";
import { blockAreaId, type AreaEntry } from "../../services/areas/areas-model.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import { useWeekSpread } from "../../services/insights/figures.ts";
import {
  DESK_CAPTIONS,
  WEEK_CAPTION,
  DEFAULT_BED_MIN,
  DEFAULT_WAKE_MIN,
  DAY_END_MIN,
  DAY_START_MIN,
  clockHeight,
  coins,
  deskClock,
  deskDiscSize,
  hourBars,
  peopleDiscs,
  pictureCaption,
  pictureLogs,
  sleepEdges,
  weekBars,
  weekBarsLabel,
  xOf,
  type PictureLog,
  type SleepEdges,
} from "../../services/areas/pictures.ts";
import { minuteClock } from "../../services/insights/texts.ts";
import { useUsualDay } from "../../services/you/hooks.ts";

const dashed = (log: PictureLog) => log.state === "pencil" || log.state === "plan";
const stroke = (log: PictureLog) => (dashed(log) ? "4 3" : undefined);

export interface PictureProps {
  area: AreaEntry;
  logs: readonly PictureLog[];
  /** The current minute of the day, for today. */
  nowMinute: number | null;
  sleep: SleepEdges;
  personName(id: string): string;
  large?: boolean;
  caption?: boolean;
}

/** What the picture tells a screen reader. */
export function pictureLabel({ area, logs, sleep, personName }: Pick<PictureProps, "area" | "logs" | "sleep" | "personName">): string {
  const done = logs.filter((log) => log.state !== "plan");
  switch (area.key) {
    case "work": {
      const ms = done.reduce((sum, log) => sum + (log.end - log.start) * 60_000, 0);
      return `An hour a bar from 6 AM. ${shortDuration(ms)} in this area today.`;
    }
    case "health": {
      const wake = minuteClock(sleep.wake ?? DEFAULT_WAKE_MIN);
      return `Your body clock today: up at ${wake}${sleep.bed !== null ? `, bed at ${minuteClock(sleep.bed)}` : ""}. ${done.length} logs on it.`;
    }
    case "relationships": {
      const people = [...new Set(done.flatMap((log) => log.people.map((id) => id.toLowerCase())))];
      return people.length > 0 ? `Today with ${nameList(people.map(personName))}.` : "No one yet today.";
    }
    case "finance": {
      const amounts = coins(done);
      return amounts.length > 0 ? `${amounts.length} amounts today: ${amounts.map((coin) => coin.label).join(", ")}.` : "No amounts yet today.";
    }
    case "knowledge":
      return done.length > 0 ? `${done.length} things you took in today.` : "Nothing yet today.";
    default:
      return done.length > 0 ? `${done.length} logs on today's line.` : "Nothing yet today.";
  }
}

function Marks({ area, logs, sleep, large, nowMinute }: Pick<PictureProps, "area" | "logs" | "sleep" | "large" | "nowMinute">) {
  const hatch = useId();
  switch (area.key) {
    case "work": {
      const column = 568 / 18;
      const nowHour = nowMinute === null ? null : Math.floor(nowMinute / 60);
      return (
        <>
          <defs>
            <pattern id={hatch} width={6} height={6} patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
              <rect width={3} height={6} className="area-picture__hatch" />
            </pattern>
          </defs>
          {hourBars(logs).map((bar, index) => {
            const x = 16 + index * column;
            let bottom = 170;
            return (
              <g key={bar.hour}>
                {bar.hour === nowHour && <rect x={x} y={30} width={column} height={140} className="area-picture__now-hour" />}
                {bar.parts.map((part, at) => {
                  const height = (part.minutes / 60) * 136;
                  bottom -= height;
                  return (
                    <rect
                      key={at}
                      x={x + 2}
                      y={bottom}
                      width={column - 4}
                      height={height}
                      rx={3}
                      style={part.fill === "pencil" ? { fill: `url(#${hatch})` } : undefined}
                      className={`area-picture__bar area-picture__bar--${part.fill}`}
                    />
                  );
                })}
                {large && bar.meeting && <rect x={x + column / 2 - 5} y={22} width={10} height={7} rx={1.5} className="area-picture__meeting" />}
              </g>
            );
          })}
        </>
      );
    }
    case "health": {
      const wake = sleep.wake ?? DEFAULT_WAKE_MIN;
      const bed = sleep.bed ?? DEFAULT_BED_MIN;
      const points = Array.from({ length: 41 }, (_, index) => {
        const minute = wake + ((bed - wake) * index) / 40;
        return `${xOf(minute)},${clockHeight(minute, wake, bed)}`;
      }).join(" ");
      return (
        <>
          <polyline points={points} fill="none" className="area-picture__arch" />
          {logs.map((log) =>
            log.end - log.start >= 4 ? (
              <line key={log.id} x1={xOf(log.start)} x2={xOf(log.end)} y1={clockHeight(log.start, wake, bed)} y2={clockHeight(log.end, wake, bed)} strokeWidth={8} strokeDasharray={stroke(log)} className="area-picture__mark" />
            ) : (
              <circle key={log.id} cx={xOf(log.start)} cy={clockHeight(log.start, wake, bed)} r={5} className="area-picture__dot" />
            ),
          )}
        </>
      );
    }
    case "relationships":
      return (
        <>
          {peopleDiscs(logs, !large).map((disc, index, all) => (
            <circle key={disc.personId} cx={((index + 1) * 600) / (all.length + 1)} cy={100} r={disc.radius} strokeDasharray={disc.guessed ? "4 3" : undefined} className="area-picture__disc" />
          ))}
        </>
      );
    case "finance":
      return (
        <>
          {coins(logs).map((coin) => (
            <circle key={coin.id} cx={coin.x} cy={120} r={coin.radius} className="area-picture__disc" />
          ))}
        </>
      );
    case "knowledge": {
      const nodes = logs.map((log, index) => ({ log, x: xOf(log.start), y: 40 + ((index * 53) % 120), ai: ["chatgpt", "claude", "ai"].includes(log.type) }));
      return (
        <>
          <polyline points={nodes.map((node) => `${node.x},${node.y}`).join(" ")} fill="none" className="area-picture__arch" />
          {nodes.map((node) => (
            <circle key={node.log.id} cx={node.x} cy={node.y} r={node.ai ? 9 : 5} strokeDasharray={stroke(node.log)} className="area-picture__dot" />
          ))}
        </>
      );
    }
    default:
      return (
        <>
          <line x1={16} x2={584} y1={120} y2={120} className="area-picture__axis" />
          {logs.map((log) =>
            log.end - log.start >= 10 ? (
              <line key={log.id} x1={xOf(log.start)} x2={xOf(log.end)} y1={120} y2={120} strokeWidth={14} strokeDasharray={stroke(log)} className="area-picture__mark" />
            ) : (
              <circle key={log.id} cx={xOf(log.start)} cy={120} r={6} strokeDasharray={stroke(log)} className="area-picture__dot" />
            ),
          )}
        </>
      );
  }
}

/** What the pictures read of the day the areas model counted. */
export function pictureInput(day: AreaDay, areaId: string) {
  return {
    blocks: day.view.blocks,
    moments: day.view.moments,
    plans: day.view.plans,
    dayFrom: day.dayFrom,
    now: day.now,
    areaId,
    momentArea: day.momentArea,
    blockArea: blockAreaId,
    projects: day.catalog.projects,
  };
}

/** The picture of an area over the day the areas model counted. */
export function DayPicture({ day, area, large = false, caption = false, withPlans = false }: { day: AreaDay; area: AreaEntry; large?: boolean; caption?: boolean; withPlans?: boolean }) {
  const names = useCatalogueNames();
  const logs = pictureLogs({ ...pictureInput(day, area.id), withPlans });
  return (
    <AreaPicture
      area={area}
      logs={logs}
      nowMinute={Math.floor((day.now - day.dayFrom) / 60_000)}
      sleep={sleepEdges(day.view.blocks, day.dayFrom)}
      personName={(id) => names.person(id) ?? "someone"}
      large={large}
      caption={caption}
    />
  );
}

/** Where a minute of the day falls across the picture, as a share of its width. */
const across = (minute: number) => `${(xOf(minute) / 600) * 100}%`;

/**
 * How far down the body clock's now dot sits, as a share of the height, or null when now is off its arch: before
 * waking, after bed, and before 6 AM, where the drawing has no place (an early riser's dot at 5 AM drew at 6 AM).
 */
export function clockNowDepth(nowMinute: number, wake: number, bed: number): number | null {
  const onLine = nowMinute >= DAY_START_MIN && nowMinute <= DAY_END_MIN;
  return onLine && nowMinute >= wake && nowMinute <= bed ? clockHeight(nowMinute, wake, bed) / 200 : null;
}

/**
 * How far down the now dot sits, as a share of the height: on the line the picture draws the day along (under the
 * hour bars, on the body clock's arch, on the line of the day). Pictures without a line of the day (people, money,
 * things taken in) have no place for now, so no dot.
 */
export function nowDepth(key: string | null, nowMinute: number, sleep: Pick<SleepEdges, "wake" | "bed">): number | null {
  // Before 6 AM now lies off the line the day is drawn along: a dot at its start would say it was 6 AM.
  const onLine = nowMinute >= DAY_START_MIN && nowMinute <= DAY_END_MIN;
  switch (key) {
    case "work":
      return onLine ? 186 / 200 : null;
    case "health":
      return clockNowDepth(nowMinute, sleep.wake ?? DEFAULT_WAKE_MIN, sleep.bed ?? DEFAULT_BED_MIN);
    case "relationships":
    case "finance":
    case "knowledge":
      return null;
    default:
      return onLine ? 120 / 200 : null;
  }
}

/** The large pictures' hours, over the drawing. */
function Scale() {
  return (
    <div className="area-picture__scale xs muted" aria-hidden="true">
      <span>6 AM</span>
      <span>Noon</span>
      <span>6 PM</span>
      <span>Midnight</span>
    </div>
  );
}

/**
 * The drawing stretches to its frame, so everything that must keep its shape (the words of the scale, the now dot,
 * the health line's words) is laid over it as text and boxes instead of drawn in it.
 */
export function AreaPicture(props: PictureProps) {
  const { area, sleep, nowMinute, large = false, caption = false } = props;
  const wake = sleep.wake ?? DEFAULT_WAKE_MIN;
  const bed = sleep.bed ?? DEFAULT_BED_MIN;
  const depth = nowMinute === null ? null : nowDepth(area.key, nowMinute, sleep);
  return (
    <figure className={large ? "area-picture area-picture--large" : "area-picture"}>
      {large && <Scale />}
      <div className="area-picture__frame">
        <svg viewBox="0 0 600 200" preserveAspectRatio="none" role="img" aria-label={pictureLabel(props)}>
          <Marks {...props} />
        </svg>
        {nowMinute !== null && depth !== null && <span className="area-picture__now" style={{ left: across(nowMinute), top: `${depth * 100}%` }} aria-hidden="true" />}
      </div>
      {large && area.key === "health" && (
        <p className="area-picture__note xs muted">
          {sleep.wake !== null ? `Slept ${shortDuration(sleep.sleptMs)}, up at ${minuteClock(wake)}` : `Up at ${minuteClock(wake)}`} · {sleep.bed !== null ? `Bed, ${minuteClock(bed)}` : "Bed not yet"}
        </p>
      )}
      {caption && <figcaption className="small muted">{pictureCaption(props.area.key)}</figcaption>}
    </figure>
  );
}

/** The week of an area, a day a bar from Monday; empty until the week's spread has come. */
export function WeekPicture({ day, area, large = false, caption = false, letters = false }: { day: AreaDay; area: AreaEntry; large?: boolean; caption?: boolean; letters?: boolean }) {
  const spread = useWeekSpread("areas");
  const entry = spread.data?.byId.get(area.id.toLowerCase());
  const bars = spread.data ? weekBars(spread.data.days, entry?.dayMs ?? [], day.day, letters) : [];
  return (
    <figure className={large ? "area-picture area-picture--large" : "area-picture"}>
      <div className="area-week" role="img" aria-label={weekBarsLabel(area.name, bars)}>
        {bars.map((bar) => (
          <span key={bar.day} className={bar.today ? "area-week__day area-week__day--today" : "area-week__day"} data-ahead={bar.ahead || undefined}>
            <span className="area-week__track">
              <span className="area-week__bar" style={{ height: `${bar.fill * 100}%` }} />
            </span>
            <span className="xs muted">{bar.label}</span>
          </span>
        ))}
      </div>
      {caption && <figcaption className="small muted">{WEEK_CAPTION}</figcaption>}
    </figure>
  );
}

/** The desk's people: a disc with initials per person, sized by the time, dashed while only planned. */
export function PeopleDiscs({ day, area, large = false, caption = false }: { day: AreaDay; area: AreaEntry; large?: boolean; caption?: boolean }) {
  const names = useCatalogueNames();
  const discs = peopleDiscs(pictureLogs({ ...pictureInput(day, area.id), withPlans: true }), !large);
  const name = (id: string) => names.person(id) ?? "someone";
  return (
    <figure className={large ? "area-picture area-picture--large" : "area-picture"}>
      {discs.length === 0 ? (
        <p className="small muted">No one yet today.</p>
      ) : (
        <ul className="area-discs" aria-label={`Today with ${nameList(discs.map((disc) => name(disc.personId)))}.`}>
          {discs.map((disc) => {
            const size = deskDiscSize(disc.minutes, large);
            return (
              <li key={disc.personId} className="area-discs__person">
                <span className="area-discs__disc" data-dashed={disc.guessed || undefined} style={{ width: size, height: size }} aria-hidden="true">
                  {initialsOf(names.person(disc.personId))}
                </span>
                <span className="xs">{name(disc.personId)}</span>
                {large && <span className="xs muted">{shortDuration(disc.minutes * 60_000)}</span>}
              </li>
            );
          })}
        </ul>
      )}
      {caption && <figcaption className="small muted">{DESK_CAPTIONS.relationships}</figcaption>}
    </figure>
  );
}

/** The arch between two minutes as a line of points. */
function archPoints(from: number, to: number, wake: number, bed: number): string {
  return Array.from({ length: 41 }, (_, index) => {
    const minute = from + ((to - from) * index) / 40;
    return `${xOf(minute)},${clockHeight(minute, wake, bed)}`;
  }).join(" ");
}

/**
 * The desk's body clock: the arch from waking to bed (the day's own times, else the user's usual ones), solid up to
 * now and dashed after, the day's logs as thick segments on it and its plans dashed.
 */
export function DeskBodyClock({ day, area, large = false, caption = false }: { day: AreaDay; area: AreaEntry; large?: boolean; caption?: boolean }) {
  const usual = useUsualDay().data;
  const logs = pictureLogs({ ...pictureInput(day, area.id), withPlans: true });
  const clock = deskClock(sleepEdges(day.view.blocks, day.dayFrom), usual);
  const { wake, bed } = clock;
  const minute = Math.floor((day.now - day.dayFrom) / 60_000);
  const now = Math.min(bed, Math.max(wake, minute));
  const on = (at: number) => clockHeight(at, wake, bed);
  const depth = clockNowDepth(minute, wake, bed);
  return (
    <figure className={large ? "area-picture area-picture--large" : "area-picture"}>
      {large && <Scale />}
      <div className="area-picture__frame">
        <svg viewBox="0 0 600 200" preserveAspectRatio="none" role="img" aria-label={clock.caption}>
          <polyline points={archPoints(wake, now, wake, bed)} fill="none" className="area-picture__arch" />
          <polyline points={archPoints(now, bed, wake, bed)} fill="none" strokeDasharray="4 3" className="area-picture__arch" />
          {logs.map((log) =>
            log.end - log.start >= 4 ? (
              <line key={log.id} x1={xOf(log.start)} x2={xOf(log.end)} y1={on(log.start)} y2={on(log.end)} strokeWidth={8} strokeDasharray={stroke(log)} className="area-picture__mark" />
            ) : (
              <circle key={log.id} cx={xOf(log.start)} cy={on(log.start)} r={5} strokeDasharray={stroke(log)} className="area-picture__dot" />
            ),
          )}
        </svg>
        {depth !== null && <span className="area-picture__now" style={{ left: across(minute), top: `${depth * 100}%` }} aria-hidden="true" />}
      </div>
      {large && (
        <p className="area-picture__note xs muted">
          {clock.upText} · {clock.bedText}
        </p>
      )}
      {caption && <figcaption className="small muted">{clock.caption}</figcaption>}
    </figure>
  );
}

/** The desk's picture of an area: the week bars for the week, the people discs for relationships, else the day's. */
export function DeskPicture({ day, area, week, large = false, caption = false }: { day: AreaDay; area: AreaEntry; week: boolean; large?: boolean; caption?: boolean }) {
  if (week) return <WeekPicture day={day} area={area} large={large} caption={caption} letters={!large} />;
  if (area.key === "relationships") return <PeopleDiscs day={day} area={area} large={large} caption={caption} />;
  if (area.key === "health") return <DeskBodyClock day={day} area={area} large={large} caption={caption} />;
  if (area.key === "work" && caption) {
    return (
      <>
        <DayPicture day={day} area={area} large={large} withPlans />
        <p className="small muted">{DESK_CAPTIONS.work}</p>
      </>
    );
  }
  return <DayPicture day={day} area={area} large={large} caption={caption} withPlans />;
}
