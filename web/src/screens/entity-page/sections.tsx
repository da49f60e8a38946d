// The entity page's sections: this week's time against the usual, the recent stretches and moments (each opening
// where it lives), and what is still open.
import { Link } from "@tanstack/react-router";
import { useState, type CSSProperties } from "react";
import type { Moment, PlanItem } from "../../client/schemas/timeline.ts";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { BlockGlyph, Glyph } from "../../kit/icons.tsx";
import { MomentSheet } from "../../kit/moments.tsx";
import { blockTitle } from "../../lib/labels.ts";
import { dayWord, itemPath } from "../../lib/page-links.ts";
import { clockTime, dayOf, shortDuration } from "../../lib/time.ts";
import { openText, PAGE_TEXT, timeFigures, type PageAnswer } from "../../services/entity-page/page.ts";
import { momentLabel } from "../../services/moments/marks.ts";
import { pageEmpty } from "../../services/people/page-view.ts";

export function WeekTime({ time, empty }: { time: PageAnswer["time"]; empty: string }) {
  const figures = timeFigures(time);
  if (!figures) return <p className="small muted">{empty}</p>;
  return (
    <div className="pg-week">
      <p className="pg-week__figure">
        <span className="small muted">{PAGE_TEXT.thisWeek}</span> <span className="num">{shortDuration(time.ms)}</span>
      </p>
      <div className="pg-bar" role="img" aria-label={`${PAGE_TEXT.thisWeek}: ${shortDuration(time.ms)}. ${figures.line}`}>
        <span className="pg-bar__fill" style={{ "--fill": figures.fill } as CSSProperties} />
        {figures.mark !== null && <span className="pg-bar__usual" style={{ "--mark": figures.mark } as CSSProperties} />}
      </div>
      <p className="small muted">{figures.line}</p>
    </div>
  );
}

/** Opens a moment in its sheet; the sheet reads it from the rows store, where a moment of another day may not be. */
function useMomentSheet(zone: string) {
  const core = useAppCore();
  const [open, setOpen] = useState<{ id: string; day: string } | null>(null);
  return {
    show(moment: Moment) {
      core.timeline.merge({ moments: [moment] });
      setOpen({ id: moment.id, day: dayOf(Date.parse(moment.at), zone) });
    },
    sheet: open && <MomentSheet momentId={open.id} day={open.day} zone={zone} onClose={() => setOpen(null)} />,
  };
}

type Recent = PageAnswer["recent"][number];
const recentAt = (item: Recent) => Date.parse(item.stretch?.start_at ?? item.moment?.at ?? "");

export function RecentList({ recent, now, zone, empty }: { recent: Recent[]; now: number; zone: string; empty: string }) {
  const catalog = useCatalog();
  const moments = useMomentSheet(zone);
  const items = recent.filter((item) => Number.isFinite(recentAt(item))).sort((a, b) => recentAt(b) - recentAt(a));
  if (items.length === 0) return <p className="small muted">{empty}</p>;
  const today = dayOf(now, zone);
  const when = (at: number) => `${dayWord(dayOf(at, zone), today)}, ${clockTime(at, zone)}`;
  return (
    <>
      <ul className="pv-rows">
        {items.map((item) => {
          const at = recentAt(item);
          if (item.stretch) {
            const block = item.stretch;
            return (
              <li key={block.id}>
                <Link to={itemPath("blocks", block.id, at, now, zone)} className="pv-item press">
                  <BlockGlyph type={block.type} />
                  <span className="pg-item__text">
                    {blockTitle(block, (projectId) => catalog.project(projectId)?.name)}
                    <span className="small muted"> · {when(at)}</span>
                  </span>
                </Link>
              </li>
            );
          }
          const moment = item.moment!;
          return (
            <li key={moment.id}>
              <button type="button" className="pv-item press" onClick={() => moments.show(moment)}>
                <Glyph name="words" />
                <span className="pg-item__text">
                  {moment.text?.trim() || momentLabel(moment)}
                  <span className="small muted"> · {when(at)}</span>
                </span>
              </button>
            </li>
          );
        })}
      </ul>
      {moments.sheet}
    </>
  );
}

export function OpenList({ open, now, zone }: { open: PageAnswer["open"]; now: number; zone: string }) {
  const moments = useMomentSheet(zone);
  if (open.length === 0) return <p className="small muted">{pageEmpty.open}</p>;
  const plans = open.flatMap((item) => (item.plan_item ? [item.plan_item as PlanItem] : []));
  return (
    <>
      <ul className="pv-rows">
        {open.map((item, index) => {
          const text = openText(item, plans, now, zone);
          if (item.plan_item) {
            const plan = item.plan_item;
            return (
              <li key={plan.id}>
                <Link to={itemPath("plan", plan.id, Date.parse(plan.start_at), now, zone)} className="pv-item press">
                  {text}
                </Link>
              </li>
            );
          }
          return item.moment ? (
            <li key={item.moment.id}>
              <button type="button" className="pv-item press" onClick={() => moments.show(item.moment!)}>
                {text}
              </button>
            </li>
          ) : (
            <li key={index} className="pv-item">
              {text}
            </li>
          );
        })}
      </ul>
      {moments.sheet}
    </>
  );
}
