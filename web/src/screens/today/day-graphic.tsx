// The day drawn from 6 AM to midnight: the arc of the newer look, the strip of the classic one.
import { useNavigate } from "@tanstack/react-router";
import { useId } from "react";
import { areaPalette } from "../../kit/tints.ts";
import { blockTitle } from "../../lib/labels.ts";
import { clockTime, dayRange } from "../../lib/time.ts";
import { arcPath, arcPoint, areaShares, dayStretches, moonPath, moonShape, hatchedGaps } from "./model.ts";
import { MINUTE_MS, type TodayData } from "./data.tsx";

/** The picture's first minute: 6 AM. */
const DAY_START = 360;

const MIXES = { arc: { done: 45, plan: 60 }, strip: { done: 55, plan: 50 } } as const;

/** An area's colour mixed with the ground (full for what runs now). */
export function areaColour(palette: string, percent: number | null, ground: string): string {
  const colour = `var(--n-area-${palette}-graphic)`;
  return percent === null ? colour : `color-mix(in srgb, ${colour} ${percent}%, ${ground})`;
}

/** The day from 6 AM to midnight: the arc (aura look) or the strip (classic look). */
export function DayGraphic({ data, label, hatched = false }: { data: TodayData; label: string; hatched?: boolean }) {
  const navigate = useNavigate();
  const hatch = useId();
  const { now, zone, day, look, model } = data;
  const from = dayRange(data.today, zone).from;
  const minuteOf = (at: number) => (at - from) / MINUTE_MS;
  const projectName = (id: string) => model.catalog.project(id)?.name;
  const stretches = dayStretches({
    blocks: day.view.blocks,
    next: data.next,
    moments: day.view.moments,
    now,
    runningId: model.shown?.block?.id ?? null,
    clock: (at) => clockTime(at, zone),
    title: (block) => blockTitle(block, projectName),
  });
  const palette = (id: string | null) => areaPalette(id ? model.catalog.area(id) : null);
  const lines = stretches.filter((stretch) => stretch.kind !== "moment");
  const nowMinute = minuteOf(now);
  // What lies before 6 AM is off the line the day is drawn along: a mark at its start would say it was 6 AM. A stretch
  // that began before shows from 6 AM on; one that ended before, a moment before, and now before show nothing.
  const nowOnLine = nowMinute >= DAY_START;
  const onLine = lines.filter((stretch) => minuteOf(stretch.to) > DAY_START);
  const moments = stretches.filter((stretch) => stretch.kind === "moment" && minuteOf(stretch.from) >= DAY_START);
  const open = () => void navigate({ to: "/timeline" });
  const aria = `Today from 6 AM to midnight. ${label}`;
  const pieces = (mixes: { done: number; plan: number }, ground: string) =>
    onLine.flatMap((stretch) =>
      areaShares(Math.max(DAY_START, minuteOf(stretch.from)), minuteOf(stretch.to), stretch.areas).map((share, index) => ({
        key: `${stretch.key}:${index}`,
        ...share,
        kind: stretch.kind,
        label: stretch.label,
        stroke: areaColour(palette(share.area), stretch.kind === "running" ? null : stretch.kind === "plan" ? mixes.plan : mixes.done, ground),
      })),
    );
  if (look.aura) {
    const { sky, day: skyDay } = look.sky;
    const sun = arcPoint(nowMinute);
    const moonLine = moonPath(skyDay.moonrise, skyDay.moonset);
    const moonAt = arcPoint(Math.min(Math.max(nowMinute, skyDay.moonrise), skyDay.moonset), 9);
    return (
      <button type="button" className="today__graphic press" aria-label={aria} onClick={open}>
        <svg viewBox="0 0 368 112" width="100%" aria-hidden="true">
          <path d={arcPath(360, 1440)} className="arc__ground" fill="none" />
          {moonLine.length > 0 && (
            <path d={moonLine.map((point, index) => `${index ? "L" : "M"}${point.x.toFixed(1)} ${point.y.toFixed(1)}`).join(" ")} className="arc__moon-path" fill="none" />
          )}
          {pieces(MIXES.arc, "var(--quv-color-surface)").map((piece) => (
            <path key={piece.key} d={arcPath(piece.from, piece.to)} className={`arc__${piece.kind}`} style={{ stroke: piece.stroke }} fill="none">
              <title>{piece.label}</title>
            </path>
          ))}
          {moments.map((moment) => {
            const point = arcPoint(minuteOf(moment.from));
            return (
              <circle key={moment.key} cx={point.x} cy={point.y} r={4} style={{ fill: areaColour(palette(moment.areas[0] ?? null), null, "") }}>
                <title>{moment.label}</title>
              </circle>
            );
          })}
          {nowOnLine && (
            <>
              <circle cx={sun.x} cy={sun.y} r={17} className="arc__glow" opacity={sky.sunUp} />
              <circle cx={sun.x} cy={sun.y} r={5.5} className="arc__sun" opacity={sky.sunUp} />
              <circle cx={sun.x} cy={sun.y} r={4.5} className="arc__ring" fill="none" opacity={1 - sky.sunUp} />
            </>
          )}
          {moonLine.length > 0 && (
            <path d={moonShape(moonAt.x, moonAt.y, 4.5, skyDay.lit, skyDay.waxing)} className="arc__moon" opacity={sky.moonUp * (0.55 + 0.45 * sky.night)} />
          )}
          <text x={12} y={104} className="arc__label">
            6 AM
          </text>
          <text x={356} y={104} textAnchor="end" className="arc__label">
            Midnight
          </text>
        </svg>
      </button>
    );
  }
  const x = (minute: number) => 12 + (Math.min(1440, Math.max(360, minute)) - 360) * (344 / 1080);
  // The desk's strip shows, hatched, the stretches nothing explains.
  const done = lines.filter((stretch) => stretch.kind !== "plan").map((stretch) => ({ from: minuteOf(stretch.from), to: minuteOf(stretch.to) }));
  const gaps = hatched ? hatchedGaps(done, nowMinute, lines.some((stretch) => stretch.kind === "running")) : [];
  return (
    <button type="button" className="today__graphic press" aria-label={aria} onClick={open}>
      <svg viewBox="0 0 368 62" width="100%" aria-hidden="true">
        {gaps.length > 0 && (
          <defs>
            <pattern id={hatch} width={4} height={4} patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
              <line x1={0} y1={0} x2={0} y2={4} className="strip__hatch" />
            </pattern>
          </defs>
        )}
        <line x1={12} x2={356} y1={24} y2={24} className="strip__ground" />
        {gaps.map((gap) => (
          <rect key={gap.from} x={x(gap.from)} y={19} width={Math.max(0, x(gap.to) - x(gap.from))} height={10} fill={`url(#${hatch})`} className="strip__gap" />
        ))}
        {[720, 1080].map((minute) => (
          <line key={minute} x1={x(minute)} x2={x(minute)} y1={18} y2={30} className="strip__tick" />
        ))}
        {pieces(MIXES.strip, "var(--quv-color-surface-raised)").map((piece) => (
          <line key={piece.key} x1={x(piece.from)} x2={x(piece.to)} y1={24} y2={24} className={`strip__${piece.kind}`} style={{ stroke: piece.stroke }}>
            <title>{piece.label}</title>
          </line>
        ))}
        {moments.map((moment) => (
          <circle key={moment.key} cx={x(minuteOf(moment.from))} cy={24} r={4} style={{ fill: areaColour(palette(moment.areas[0] ?? null), null, "") }}>
            <title>{moment.label}</title>
          </circle>
        ))}
        {nowOnLine && <circle cx={x(nowMinute)} cy={24} r={7} className="strip__now" />}
        {[
          [360, "6 AM", "start"],
          [720, "Noon", "middle"],
          [1080, "6 PM", "middle"],
          [1440, "Midnight", "end"],
        ].map(([minute, text, anchor]) => (
          <text key={text as string} x={x(minute as number)} y={52} textAnchor={anchor as "start"} className="strip__label">
            {text}
          </text>
        ))}
      </svg>
    </button>
  );
}
