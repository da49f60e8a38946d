// The pieces the areas list and the areas desk share: the period and its switch, the figures of each area for the
// period, the lead sentence, the strip of shares, the tile texts, the group balance and the links onwards.
import { useNavigate } from "@tanstack/react-router";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import { FigureBar } from "../../kit/insights/figure-bar.tsx";
import { Segmented } from "../../kit/segmented.tsx";
import { cx } from "../../kit/class-join.ts";
import { LogGlyph } from "../../kit/log/log-row.tsx";
import { areaGlyph, areaTint } from "../../kit/log/rows.ts";
import { shortDuration } from "../../lib/time.ts";
import { useAreaDay, useWeekFigures, type AreaDay, type GroupBalance, type WeekFigures } from "../../services/areas/area-day.ts";
import { areaShares, leadSentence, summaryLine, tileValue, timeBar, type AreaEntry, type AreaFigures, type LeadSentence, type Period } from "../../services/areas/areas-model.ts";

export type RoutePeriod = "today" | "week";
export const AREAS_TEXT = {
  loading: "Loading your areas",
  failed: "Your areas didn't load.",
  none: "No life areas yet",
  noneBody: "Each log of your day falls into a life area. Add the ones you want, and they fill in as you log.",
  noneAction: "Add life areas",
  period: "Today or this week",
} as const;

const NO_FIGURES: AreaFigures = { ms: 0, pencilMs: 0, logs: 0, people: 0, money: 0, moneyCount: 0, mood: null, topProject: null, movedMs: 0, ai: 0 };

/** The figures of the period: today's counted here, the week's as the service sums them. */
export interface PeriodData {
  period: Period;
  day: AreaDay;
  week: WeekFigures | undefined;
  figures: Map<string, AreaFigures>;
  status: "loading" | "ready" | "error";
  lead: LeadSentence;
  shares: { id: string; share: number }[];
  retry(): void;
}

function weekFigures(order: readonly AreaEntry[], week: WeekFigures | undefined): Map<string, AreaFigures> {
  return new Map(
    order.map((area) => {
      const ms = week?.areas.get(area.id.toLowerCase())?.ms ?? 0;
      return [area.id.toLowerCase(), { ...NO_FIGURES, ms, logs: ms > 0 ? 1 : 0 }];
    }),
  );
}

export function usePeriodData(routePeriod: RoutePeriod): PeriodData {
  const day = useAreaDay();
  const week = useWeekFigures();
  const period: Period = routePeriod === "week" ? "week" : "day";
  const figures = period === "day" ? day.facts : weekFigures(day.order, week.data);
  const status = period === "day" ? day.status : day.status === "loading" || week.isPending ? "loading" : week.isError || day.status === "error" ? "error" : "ready";
  return {
    period,
    day,
    week: week.data,
    figures,
    status,
    lead: leadSentence(day.order, figures, period, period === "week" && week.data?.soFar === false),
    shares: areaShares(day.order, figures),
    retry: () => {
      day.retry();
      void week.refetch();
    },
  };
}

/** The area's figure and its line for the period, and the label of its button. */
export function tileTexts(area: AreaEntry, data: PeriodData, projectName: (id: string) => string | undefined): { figure: string | null; line: string; label: string } {
  const figures = data.figures.get(area.id.toLowerCase()) ?? NO_FIGURES;
  let figure: string | null;
  let line: string;
  if (data.period === "week") {
    figure = figures.ms > 0 ? shortDuration(figures.ms) : null;
    line = figures.ms > 0 ? "This week" : "Nothing here yet";
  } else {
    figure = tileValue(area, figures);
    line = summaryLine(area, figures, "day", projectName);
  }
  return { figure, line, label: `${area.name}, ${figure ?? "nothing yet"}, ${line}` };
}

/** A figure whose digits are drawn larger than its units: "1 h 05 m". */
export function Figure({ text, className }: { text: string | null; className?: string }) {
  // Nothing to count: the dash is a quiet mark of absence, not a figure.
  if (text === null) return <span className={cx(className, "muted")}>–</span>;
  return (
    <span className={className}>
      {text.split(/(\d[\d,.]*)/).map((part, index) =>
        part === "" ? null : /^\d/.test(part) ? (
          <span key={index} className="area-figure__digits">
            {part}
          </span>
        ) : (
          <span key={index} className="area-figure__unit">
            {part}
          </span>
        ),
      )}
    </span>
  );
}

export function AreaIcon({ area, size = 20 }: { area: Pick<LifeArea, "key" | "color"> | AreaEntry | undefined; size?: number }) {
  return (
    <span className="area-icon" style={areaTint(area ?? null)} aria-hidden="true">
      <LogGlyph name={areaGlyph(area?.key)} size={size} />
    </span>
  );
}

export function PeriodSwitch({ period, quiet }: { period: RoutePeriod; quiet?: boolean }) {
  const navigate = useNavigate();
  return (
    <Segmented
      label={AREAS_TEXT.period}
      value={period}
      quiet={quiet ?? false}
      options={[
        { value: "today", label: "Today" },
        { value: "week", label: "This week" },
      ]}
      onChange={(next) =>
        void navigate({ to: ".", search: (next === "week" ? { view: "week" } : {}) as never, replace: true, resetScroll: false } as never)
      }
    />
  );
}

export const periodSearch = (period: RoutePeriod) => (period === "week" ? { view: "week" } : {});

/** The strip of the period's shares, each part as wide as its share and in its area's colour. */
export function SharesStrip({ data, areaOf }: { data: PeriodData; areaOf: (id: string) => LifeArea | undefined }) {
  return (
    <div className="areas-strip" aria-hidden="true">
      {data.shares.map((entry) => (
        <span key={entry.id} className="areas-strip__part" style={{ ...areaTint(areaOf(entry.id) ?? null), flexGrow: entry.share }} />
      ))}
    </div>
  );
}

/** The track of a group's week: how full, where the usual sits, and its line. */
export function groupTrack(group: GroupBalance): { fill: number; usualAt: number | null; sub: string } {
  const bar = timeBar(group.ms, group.usualMs, []);
  let sub = bar.sub;
  if (group.unusual === "more") sub = "More than any of your last 4 weeks";
  else if (group.unusual === "less") sub = "Less than any of your last 4 weeks";
  return { fill: bar.fill, usualAt: group.usualMs ? bar.usualAt : null, sub };
}

export function GroupBalanceSection({ groups }: { groups: readonly GroupBalance[] }) {
  if (groups.length === 0) return null;
  return (
    <section aria-label="This week with your groups" className="areas-groups">
      <h2 className="quv-heading">This week with your groups</h2>
      <ul className="areas-groups__list">
        {groups.map((group) => {
          const track = groupTrack(group);
          const time = shortDuration(group.ms);
          return (
            <FigureBar key={group.groupId} name={group.name} time={<Figure text={time} />} fill={track.fill} usualAt={track.usualAt} sub={track.sub} label={`${time} this week. ${track.sub}.`} />
          );
        })}
      </ul>
    </section>
  );
}

export const INSIGHTS_LINK_DAY = "Your day in figures, and the time QUV guessed";
export const INSIGHTS_LINK_WEEK = "Your week in figures, Balance and the timesheet";
export const EVERY_LOG_SUB = "In every area, with filters by type, tag or person";
