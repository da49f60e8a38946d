// The areas screens: the list of the user's life areas with today's or this week's share of each (below 900 pixels),
// the areas desk (wider windows), an area's page, and the list of logs of an area or of every area.
import { Link, useNavigate } from "@tanstack/react-router";
import { useEffect } from "react";
import { AskField } from "../../kit/ask-field.tsx";
import { Button } from "../../kit/button.tsx";
import { cx } from "../../kit/class-join.ts";
import { EmptyState } from "../../kit/empty-state.tsx";
import { areaTint } from "../../kit/log/rows.ts";
import { Page, SplitView } from "../../kit/page.tsx";
import { useTimeZone } from "../../core/context.tsx";
import { shortDuration, weekStart } from "../../lib/time.ts";
import { areaDescription } from "../../lib/vocabulary.ts";
import { useSwitchArea } from "../../services/areas/area-day.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import type { AreaEntry } from "../../services/areas/areas-model.ts";
import { MondayCard, NewAreaCard, ReviewList, useReview } from "../../kit/insights/review.tsx";
import { reviewSubLine } from "../../services/insights/texts.ts";
import { eveningLine, useDayInsights, useInsightsRefresh } from "../../services/insights/figures.ts";
import { workNumberList } from "./area-figures.ts";
import { AreaPage } from "./area-page.tsx";
import { pageKey } from "./keys.ts";
import { DayPicture, DeskPicture, WeekPicture } from "./pictures.tsx";
import { AREAS_TEXT, AreaIcon, EVERY_LOG_SUB, Figure, GroupBalanceSection, INSIGHTS_LINK_DAY, INSIGHTS_LINK_WEEK, PeriodSwitch, periodSearch, SharesStrip, tileTexts, usePeriodData, type PeriodData, type RoutePeriod } from "./parts.tsx";
import "./areas.css";

export { AreaLogsScreen } from "./logs.tsx";

interface AreasProps {
  areaId?: string;
  period: RoutePeriod;
}

const sameId = (a: string | undefined, b: string) => a !== undefined && a.toLowerCase() === b.toLowerCase();

function Failed({ onRetry }: { onRetry: () => void }) {
  return (
    <div className="card areas-failed" role="alert">
      <p>{AREAS_TEXT.failed}</p>
      <Button size="sm" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
}

/** An account without any life area: nothing to count yet, and where to add one. */
function NoAreas() {
  return (
    <EmptyState
      title={AREAS_TEXT.none}
      body={AREAS_TEXT.noneBody}
      action={
        <Link to="/settings/$section" params={{ section: "areas" }} className="btn btn--primary press">
          {AREAS_TEXT.noneAction}
        </Link>
      }
    />
  );
}

function Skeleton({ cells }: { cells: readonly string[] }) {
  return (
    <div className="areas-skeleton" aria-busy="true">
      <span className="sr-only" role="status">
        {AREAS_TEXT.loading}
      </span>
      <div className="areas-skeleton__line" aria-hidden="true" />
      <div className="areas-skeleton__line areas-skeleton__line--short" aria-hidden="true" />
      <div className="areas-skeleton__strip" aria-hidden="true" />
      <div className="areas-skeleton__cells" aria-hidden="true">
        {cells.map((size, index) => (
          <div key={index} className={cx("areas-skeleton__cell", `areas-cell--${size}`)} />
        ))}
      </div>
    </div>
  );
}

function TurnOn({ area }: { area: AreaEntry }) {
  const switchArea = useSwitchArea();
  return (
    <Button size="sm" onClick={() => void switchArea(area, false)}>
      Turn on<span className="sr-only"> {area.name}</span>
    </Button>
  );
}

function OffTile({ area, className }: { area: AreaEntry; className?: string }) {
  return (
    <div className={cx("areas-tile areas-tile--off", className)}>
      <AreaIcon area={area} />
      <span className="areas-tile__name">{area.name}</span>
      <span className="small muted">{areaDescription(area.key)}</span>
      <TurnOn area={area} />
    </div>
  );
}

function Links({ period, day }: { period: RoutePeriod; day: string }) {
  const zone = useTimeZone();
  const names = useCatalogueNames();
  const insights = useDayInsights(day, zone);
  const evening = insights.data?.evening ?? null;
  return (
    <>
      <Link to="/areas/insights" search={periodSearch(period) as never} className="areas-link press">
        <span className="areas-link__title">Insights</span>
        <span className="small muted">{period === "week" ? INSIGHTS_LINK_WEEK : evening ? eveningLine(evening, names, zone) : INSIGHTS_LINK_DAY}</span>
      </Link>
      <Link to="/logs" className="areas-link press">
        <span className="areas-link__title">Every log</span>
        <span className="small muted">{EVERY_LOG_SUB}</span>
      </Link>
    </>
  );
}

function Lead({ data }: { data: PeriodData }) {
  return (
    <div className="areas-lead">
      <p className="areas-lead__sentence">
        {data.lead.lead} <b>{data.lead.main}</b>
      </p>
      <p className="small muted">{data.lead.sub}</p>
    </div>
  );
}

// ---- the list (narrow windows) ----

function AreasList({ period, openId }: { period: RoutePeriod; openId: string | undefined }) {
  const data = usePeriodData(period);
  const names = useCatalogueNames();
  const navigate = useNavigate();
  const review = useReview();
  const zone = useTimeZone();
  const monday = weekStart(data.day.day) === data.day.day;

  return (
    <div className="areas-list">
      <AskField />
      <PeriodSwitch period={period} />
      {data.status === "error" ? (
        <Failed onRetry={data.retry} />
      ) : data.status === "loading" ? (
        <Skeleton cells={["square", "square", "square", "square", "square", "square", "square"]} />
      ) : data.day.order.length === 0 ? (
        <NoAreas />
      ) : (
        <>
          <Lead data={data} />
          <SharesStrip data={data} areaOf={(id) => names.catalog.area(id)} />
          {period === "week" && (
            <section aria-label="Monday's review" className="areas-review">
              <h2 className="quv-heading">Monday's review</h2>
              <p className="small muted">{reviewSubLine(review.data ?? null, zone)}</p>
              <ReviewList usualWeeks={data.week?.usualWeeks} />
              <NewAreaCard />
            </section>
          )}
          {period === "today" && monday && <MondayCard />}
          <ul className="areas-tiles">
            {data.day.order.map((area) => {
              if (area.off)
                return (
                  <li key={area.id}>
                    <OffTile area={area} />
                  </li>
                );
              const texts = tileTexts(area, data, (id) => names.project(id));
              return (
                <li key={area.id}>
                  <button
                    type="button"
                    className="areas-tile press"
                    aria-label={texts.label}
                    aria-current={sameId(openId, area.id) ? "true" : undefined}
                    style={areaTint(names.catalog.area(area.id) ?? null)}
                    onClick={() => void navigate({ to: "/areas/$areaId", params: { areaId: area.id }, search: periodSearch(period) } as never)}
                  >
                    <AreaIcon area={names.catalog.area(area.id)} />
                    <span className="areas-tile__name">{area.name}</span>
                    <Figure text={texts.figure} className="areas-tile__figure" />
                    <span className="small muted">{texts.line}</span>
                    {period === "week" ? <WeekPicture day={data.day} area={area} letters /> : <DayPicture day={data.day} area={area} />}
                  </button>
                </li>
              );
            })}
          </ul>
          {period === "week" && <GroupBalanceSection groups={data.week?.groups ?? []} />}
          <nav className="areas-links">
            <Links period={period} day={data.day.day} />
          </nav>
        </>
      )}
    </div>
  );
}

export function AreasScreen({ areaId, period }: AreasProps) {
  useInsightsRefresh();
  const open = areaId !== undefined;
  return (
    <Page title="Areas" hideTitle measure="full">
      <SplitView listLabel="Areas" open={open} list={<AreasList period={period} openId={areaId} />}>
        {open && <AreaPage areaId={areaId} period={period} />}
      </SplitView>
    </Page>
  );
}

// ---- the desk (wide windows) ----

const CELL_SIZES: Record<string, string> = { work: "xl", health: "wide", misc: "wide" };
const cellSize = (area: AreaEntry) => (area.key && CELL_SIZES[area.key]) || "square";

function Hero({ data, names }: { data: PeriodData; names: ReturnType<typeof useCatalogueNames> }) {
  const total = [...data.figures.values()].reduce((sum, entry) => sum + entry.ms, 0);
  const on = data.day.order.filter((area) => !area.off);
  const top = on.reduce<AreaEntry | null>((best, area) => {
    const ms = data.figures.get(area.id.toLowerCase())?.ms ?? 0;
    return best === null || ms > (data.figures.get(best.id.toLowerCase())?.ms ?? 0) ? area : best;
  }, null);
  const topMs = top ? (data.figures.get(top.id.toLowerCase())?.ms ?? 0) : 0;
  return (
    <section aria-label="The balance" className="areas-hero">
      {total > 0 && top ? (
        <>
          <p className="areas-hero__sentence">
            {data.period === "week" ? "This week," : "Today so far,"} <b>most went to {top.name}.</b>
          </p>
          <p className="small muted">
            {data.period === "week"
              ? `${shortDuration(topMs)} of the ${shortDuration(total)} you logged awake since Monday.`
              : `${shortDuration(topMs)} of your ${shortDuration(total)} awake and logged.${data.day.pencilMs > 0 ? ` ${shortDuration(data.day.pencilMs)} is QUV’s guess.` : ""}`}
          </p>
        </>
      ) : (
        <Lead data={data} />
      )}
      <div className="areas-ribbon">
        {data.shares.map((entry) => {
          const area = data.day.order.find((candidate) => sameId(entry.id, candidate.id))!;
          const time = shortDuration(data.figures.get(entry.id.toLowerCase())?.ms ?? 0);
          return (
            <Link
              key={entry.id}
              to="/areas/$areaId"
              params={{ areaId: entry.id } as never}
              search={periodSearch(data.period === "week" ? "week" : "today") as never}
              className="areas-ribbon__part press"
              style={{ ...areaTint(names.catalog.area(entry.id) ?? null), flexGrow: entry.share }}
              aria-label={`${area.name}, ${time}`}
            >
              {entry.share > 0.09 && (
                <>
                  <span>{area.name}</span> <span>{time}</span>
                </>
              )}
            </Link>
          );
        })}
      </div>
    </section>
  );
}

export function AreasDesk({ period }: AreasProps) {
  useInsightsRefresh();
  const data = usePeriodData(period);
  const names = useCatalogueNames();
  const navigate = useNavigate();
  const order = data.day.order;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!pageKey(event) || !/^[1-7]$/.test(event.key)) return;
      const area = order[Number(event.key) - 1];
      if (!area) return;
      event.preventDefault();
      void navigate({ to: "/areas/$areaId", params: { areaId: area.id }, search: periodSearch(period) } as never);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [order, navigate, period]);

  return (
    <Page title="Areas" measure="full" actions={<PeriodSwitch period={period} quiet />}>
      {data.status === "error" ? (
        <Failed onRetry={data.retry} />
      ) : data.status === "loading" ? (
        <Skeleton cells={["xl", "wide", "square", "square", "square", "square", "wide"]} />
      ) : order.length === 0 ? (
        <NoAreas />
      ) : (
        <>
          <Hero data={data} names={names} />
          <section aria-label="Your areas" className="areas-grid">
            {order.map((area, index) => {
              if (area.off) return <OffTile key={area.id} area={area} className={`areas-cell--${cellSize(area)}`} />;
              const texts = tileTexts(area, data, (id) => names.project(id));
              const story = period === "week" ? `${shortDuration(data.day.facts.get(area.id.toLowerCase())?.ms ?? 0)} today` : texts.line;
              return (
                <button
                  key={area.id}
                  type="button"
                  className={cx("areas-tile areas-cell press", `areas-cell--${cellSize(area)}`)}
                  style={areaTint(names.catalog.area(area.id) ?? null)}
                  aria-label={`${area.name}, ${texts.figure ?? "nothing yet"}, ${story}`}
                  aria-keyshortcuts={index < 7 ? String(index + 1) : undefined}
                  onClick={() => void navigate({ to: "/areas/$areaId", params: { areaId: area.id }, search: periodSearch(period) } as never)}
                >
                  <span className="areas-cell__head">
                    <AreaIcon area={names.catalog.area(area.id)} />
                    <span className="areas-tile__name">{area.name}</span>
                    {index < 7 && (
                      <kbd className="kbd areas-cell__key" aria-hidden="true">
                        {index + 1}
                      </kbd>
                    )}
                    <span aria-hidden="true">→</span>
                  </span>
                  <Figure text={texts.figure} className="areas-tile__figure" />
                  <span className={cx("small muted", cellSize(area) === "square" && "areas-cell__story--nowrap")}>{story}</span>
                  <DeskPicture day={data.day} area={area} week={period === "week"} large={cellSize(area) === "xl"} />
                  {area.key === "work" && period !== "week" && (
                    <span className="areas-cell__numbers">
                      {workNumberList(data.day, area.id).map((entry) => (
                        <span key={entry.label} className="areas-cell__number">
                          <span className="xs muted">{entry.label}</span>
                          <Figure text={entry.value} />
                        </span>
                      ))}
                    </span>
                  )}
                </button>
              );
            })}
          </section>
          <nav aria-label="More from your areas" className="areas-links">
            <Links period={period} day={data.day.day} />
          </nav>
        </>
      )}
    </Page>
  );
}

export function AreaDesk({ areaId, period }: AreasProps) {
  return <AreaPage areaId={areaId ?? ""} period={period} desk />;
}
