// The usual day as a picture: the arc from waking to sleep with work and moves on it, and the 24-hour strip.
import { clock12, dayArc, dayBands, usualDayLine, type UsualDay } from "../../services/you/texts.ts";

const pct = (minute: number) => `${(minute / 1_440) * 100}%`;

/** The strip's ticks, each under its hour. */
const TICKS = [
  [360, "6 AM"],
  [720, "Noon"],
  [1_080, "6 PM"],
] as const;

// The arc spans the top half of a circle, from waking on the left to sleep on the right.
const ARC = { cx: 100, cy: 96, r: 88 } as const;
const arcPoint = (along: number) => {
  const angle = Math.PI * (1 - along);
  return { x: ARC.cx + ARC.r * Math.cos(angle), y: ARC.cy - ARC.r * Math.sin(angle) };
};
const arcPath = (from: number, to: number) => {
  const start = arcPoint(from);
  const end = arcPoint(to);
  return `M ${start.x.toFixed(2)} ${start.y.toFixed(2)} A ${ARC.r} ${ARC.r} 0 0 1 ${end.x.toFixed(2)} ${end.y.toFixed(2)}`;
};

function RhythmArc({ day }: { day: UsualDay }) {
  const { work, moves } = dayArc(day);
  return (
    <svg className="you-arc" viewBox="0 0 200 104" aria-hidden="true">
      <path className="you-arc__day" d={arcPath(0, 1)} />
      {work && <path className="you-arc__work" d={arcPath(work.from, work.to)} />}
      {moves.map((along, index) => {
        const { x, y } = arcPoint(along);
        return <circle key={index} className="you-arc__move" cx={x} cy={y} r={4} />;
      })}
    </svg>
  );
}

export function RhythmPicture({ day }: { day: UsualDay }) {
  if ((day.days ?? 0) < 7) return <p className="small muted">Your usual day shows here once a week of days has logs on it.</p>;
  return (
    <figure className="you-rhythm" role="img" aria-label={usualDayLine(day)}>
      <RhythmArc day={day} />
      <div className="you-strip">
        {dayBands(day).map((band, index) => (
          <span key={index} className={`you-band you-band--${band.kind}`} style={{ left: pct(band.from), width: pct(band.to - band.from) }} />
        ))}
      </div>
      <div className="you-ticks xs muted" aria-hidden="true">
        {TICKS.map(([minute, label]) => (
          <span key={minute} style={{ left: pct(minute) }}>
            {label}
          </span>
        ))}
      </div>
      <dl className="you-times small">
        {day.wake && (
          <>
            <dt>Up</dt>
            <dd>{clock12(day.wake)}</dd>
          </>
        )}
        {day.work && (
          <>
            <dt>Work</dt>
            <dd>
              {clock12(day.work.start)} to {clock12(day.work.end)}
            </dd>
          </>
        )}
        {(day.move ?? []).length > 0 && (
          <>
            <dt>Move</dt>
            <dd>{day.move!.map(clock12).join(", ")}</dd>
          </>
        )}
        {day.sleep && (
          <>
            <dt>Sleep</dt>
            <dd>{clock12(day.sleep)}</dd>
          </>
        )}
      </dl>
    </figure>
  );
}
