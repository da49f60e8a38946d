// The insights screen: the user's day or week in plain figures. The day shows focus, meetings and the phone, how the
// waking day divided among the areas, the stretches whose area is still a guess, what the user counts and the journal's
// words; the week shows Monday's review, the week in numbers, health, the balance by area against each area's usual with
// the new-area proposal, and focus and meetings when the numbers are not there.
import { useNavigate } from "@tanstack/react-router";
import { Suspense, useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { AreaMark } from "../../kit/area-mark.tsx";
import { Button } from "../../kit/button.tsx";
import { JournalSheet } from "../../kit/journal/journal-sheet.tsx";
import { FigureBar } from "../../kit/insights/figure-bar.tsx";
import { InsightsError, InsightsSkeleton, NewAreaCard, ReviewList, useReview } from "../../kit/insights/review.tsx";
import { Page } from "../../kit/page.tsx";
import { Segmented } from "../../kit/segmented.tsx";
import { useSlide } from "../../kit/slide.ts";
import { themeDurationMs } from "../../lib/motion.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { addDays, dayOf, hourOf, shortDayLabel, spentDuration, weekLabel, weekStart } from "../../lib/time.ts";
import { areaList } from "../../services/areas/areas-model.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import { balanceBars, eveningLine, useDayFigures, useInsightsRefresh, useWeekFigures, type JournalPage } from "../../services/insights/figures.ts";
import { reviewSubLine, weekdayOf } from "../../services/insights/texts.ts";
import { DayCountsSection, FocusSection, HealthSection, NumbersSection } from "./figure-cards.tsx";
import { PencilRow, PencilSheet } from "./pencil.tsx";
import { SearchArea } from "./search-area.tsx";
import { screen } from "../../shell/routes.tsx";
import "./insights.css";
import { pageRoute } from "../../lib/page-links.ts";

// The timesheet's own section and its jump, from the timesheet screen's module.
const TimesheetSection = screen("timesheet", "TimesheetSection");
const TimesheetJump = screen("timesheet", "TimesheetJump");

const EVENING_HOUR = 18;
const MINUTE_MS = 60_000;

type View = "day" | "week";

function PeriodTabs({ view }: { view: View }) {
  const navigate = useNavigate();
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);
  const choose = (next: View, focus = false) => {
    void navigate({ to: "/areas/insights", search: (next === "week" ? { view: "week" } : {}) as never, replace: true } as never);
    if (focus) tabs.current[next === "day" ? 0 : 1]?.focus();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    choose(view === "day" ? "week" : "day", true);
  };
  return (
    <div role="tablist" aria-label="Period" className="seg insights-tabs" onKeyDown={onKey}>
      {(["day", "week"] as const).map((tab, index) => (
        <button
          key={tab}
          ref={(element) => void (tabs.current[index] = element)}
          type="button"
          role="tab"
          aria-selected={view === tab}
          tabIndex={view === tab ? 0 : -1}
          className="press"
          onClick={() => choose(tab)}
        >
          {tab === "day" ? "Day" : "Week"}
        </button>
      ))}
    </div>
  );
}

// ---- the day ----

function Figure({ label, ms }: { label: string; ms: number }) {
  return (
    <div className="insights-figure">
      <span className="small muted">{label}</span>
      <span className="insights-figure__value">{spentDuration(ms)}</span>
    </div>
  );
}

function Journal({ pages, week }: { pages: readonly JournalPage[]; week: boolean }) {
  const core = useAppCore();
  const [openDay, setOpenDay] = useState<string | null>(null);
  // What was written or changed in the sheet shows here once it closes.
  const close = (open: boolean) => {
    if (open) return;
    setOpenDay(null);
    void core.queryClient.invalidateQueries({ queryKey: queryKeys.insights() });
  };
  return (
    <section aria-label="In your journal" className="insights-section" data-movable="journal">
      <h2 className="quv-heading">In your journal</h2>
      <p className="small muted">{week ? "The days you wrote, in your own words." : "Your own words for this day."}</p>
      {pages.length === 0 ? (
        <p className="small muted">{week ? "No pages in your journal this week." : "No page in your journal for this day."}</p>
      ) : (
        <ul className="insights-journal">
          {pages.map((page) => {
            const day = week ? weekdayOf(page.date) : shortDayLabel(page.date);
            const said = /[.!?…]$/.test(page.text.trim()) ? page.text.trim() : `${page.text.trim()}.`;
            return (
              <li key={page.date}>
                <button
                  type="button"
                  className="press insights-journal__row"
                  aria-label={`${day}: ${said}${page.word ? ` Word for the day: ${page.word}` : ""}`}
                  onClick={() => setOpenDay(page.date)}
                >
                  {week && <span className="small muted">{day}</span>} “{page.text.trim()}” {page.word && <b>{page.word}</b>}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {openDay && <JournalSheet day={openDay} open onOpenChange={close} />}
    </section>
  );
}

function DayBody({ day, zone, onPencil }: { day: string; zone: string; onPencil(ids: readonly string[]): void }) {
  const core = useAppCore();
  const { insights, data, waiting } = useDayFigures(day, zone);
  const names = useCatalogueNames();
  const navigate = useNavigate();
  if (insights.isPending || waiting) return <InsightsSkeleton cards={3} />;
  if (insights.isError || !data) return <InsightsError error={insights.error} onRetry={() => void insights.refetch()} />;
  const order = areaList(names.catalog.areas);
  const rows = order.filter((area) => (data.areas.get(area.id.toLowerCase()) ?? 0) > 0);
  const total = rows.reduce((sum, area) => sum + (data.areas.get(area.id.toLowerCase()) ?? 0), 0);
  const empty = total === 0 && data.focusMs + data.meetingMs + data.phoneMs === 0;
  const finished = day !== dayOf(core.now(), zone);

  if (empty) {
    return (
      <>
        <div className="card insights-empty" data-movable="empty">
          <p className="insights-empty__title">Nothing recorded today yet</p>
          <p className="small muted">Your day adds itself up here as your logs, laptop and phone fill it.</p>
        </div>
        <DayCountsSection health={data.health} zone={zone} />
        <Journal pages={data.journal} week={false} />
      </>
    );
  }
  const focus = data.evening;
  return (
    <>
      {focus && (
        <div className="card insights-evening" data-movable="evening">
          <p>{eveningLine(focus, names, zone)}</p>
          <Button
            variant="quiet"
            size="sm"
            flush
            onClick={() => {
              const focusDay = dayOf(Date.parse(focus.startAt), zone);
              void navigate(
                (focusDay === dayOf(core.now(), zone)
                  ? { to: "/today/blocks/$blockId", params: { blockId: focus.blockId } }
                  : { to: "/day/$date/blocks/$blockId", params: { date: focusDay, blockId: focus.blockId } }) as never,
              );
            }}
          >
            Show it on Today
          </Button>
        </div>
      )}
      <div className="insights-figures" data-movable="figures">
        <Figure label="Focus" ms={data.focusMs} />
        <Figure label="Meetings" ms={data.meetingMs} />
        <Figure label="Phone" ms={data.phoneMs} />
      </div>
      <section aria-label="By life area" className="insights-section" data-movable="By life area">
        <h2 className="quv-heading">By life area</h2>
        <p className="small muted">{finished ? "Your waking day. Every stretch has an area." : "Your waking day so far. Every stretch has an area."}</p>
        <ul className="insights-bars">
          {rows.map((area) => {
            const ms = data.areas.get(area.id.toLowerCase()) ?? 0;
            return (
              <FigureBar
                key={area.id}
                name={
                  <>
                    <AreaMark area={names.catalog.area(area.id)} /> {area.name}
                  </>
                }
                time={spentDuration(ms)}
                fill={ms / total}
                usualAt={null}
              />
            );
          })}
        </ul>
        <PencilRow ids={data.pencilIds} onOpen={() => onPencil(data.pencilIds)} />
      </section>
      <DayCountsSection health={data.health} zone={zone} />
      <Journal pages={data.journal} week={false} />
    </>
  );
}

// ---- the week ----

type BalanceBy = "areas" | "groups" | "projects";

const BALANCE_SUBS: Record<BalanceBy, [string, string]> = {
  areas: ["This week so far, each area against its own usual.", "That week, each area against its own usual."],
  groups: ["Time you logged with two or more of a group's people.", "Time you logged with two or more of a group's people."],
  projects: ["Time on each project. Time without one isn't counted.", "Time on each project. Time without one isn't counted."],
};

function WeekBody({ label, onPencil }: { label: string; onPencil(ids: readonly string[]): void }) {
  const week = useWeekFigures(true, true);
  const review = useReview();
  const names = useCatalogueNames();
  const zone = useTimeZone();
  const navigate = useNavigate();
  const [by, setBy] = useState<BalanceBy>("areas");
  const order = areaList(names.catalog.areas).filter((area) => !area.off);
  const data = week.data;
  const groups = data?.groups ?? [];
  const projects = data?.projects ?? [];
  const entries =
    by === "areas"
      ? order.map((area) => ({ id: area.id, ms: data?.areas.get(area.id.toLowerCase())?.ms ?? 0, usualMs: data?.areas.get(area.id.toLowerCase())?.usualMs ?? null }))
      : by === "groups"
        ? groups.map((group) => ({ id: group.groupId, ms: group.ms, usualMs: group.usualMs }))
        : projects;
  const bars = data ? balanceBars(entries, data.usualWeeks, data.soFar) : [];
  const hasTime = data !== undefined && [...data.areas.values()].some((area) => area.ms > 0);
  const pencil = data?.pencilIds ?? [];
  const anyUsual = bars.some((bar) => bar.usualAt !== null);
  const finished = data?.soFar === false;
  const nameOf = (id: string) =>
    by === "areas" ? (names.area(id) ?? "An area") : by === "groups" ? (groups.find((group) => group.groupId === id)?.name ?? names.group(id) ?? "A group") : (names.project(id) ?? "A project");
  const empty =
    by === "areas"
      ? "Nothing recorded this week yet. Your areas fill in as your days do."
      : by === "groups"
        ? "No time with a group yet. A stretch counts for a group when it names two or more of its people."
        : "No time on a project yet.";
  return (
    <>
      <section aria-label="Monday's review" className="insights-section" data-movable="Monday's review">
        <h2 className="quv-heading">Monday's review</h2>
        <p className="small muted">{reviewSubLine(review.data ?? null, zone)}</p>
        <ReviewList usualWeeks={data?.usualWeeks} />
      </section>
      {data && hasTime && <NumbersSection week={data} label={label} names={names} />}
      {data && <HealthSection week={data} label={label} />}
      <section aria-label="Balance" className="insights-section" data-movable="Balance">
        <h2 className="quv-heading">Balance</h2>
        {(groups.length > 0 || projects.length > 0) && (
          <Segmented
            label="Balance by"
            value={by}
            options={[
              { value: "areas", label: "Life areas" },
              { value: "groups", label: "Groups" },
              { value: "projects", label: "Projects" },
            ]}
            onChange={setBy}
          />
        )}
        <p className="small muted">{BALANCE_SUBS[by][finished ? 1 : 0]}</p>
        {anyUsual && (
          <p className="xs muted insights-key">
            <span className="insights-key__usual">{finished ? "your usual" : "your usual by now"}</span>
          </p>
        )}
        {week.isPending ? (
          <InsightsSkeleton />
        ) : week.isError ? (
          <InsightsError error={week.error} onRetry={() => void week.refetch()} />
        ) : bars.length === 0 ? (
          <p className="small muted">{empty}</p>
        ) : (
          <>
            <ul className="insights-bars">
              {bars.map((bar) => (
                <FigureBar
                  key={bar.id}
                  name={
                    by === "areas" ? (
                      <>
                        <AreaMark area={names.catalog.area(bar.id)} /> {nameOf(bar.id)}
                      </>
                    ) : (
                      <button
                        type="button"
                        className="link"
                        onClick={() => void navigate(pageRoute(by === "groups" ? "group" : "project", bar.id) as never)}
                      >
                        {nameOf(bar.id)}
                      </button>
                    )
                  }
                  time={spentDuration(bar.ms)}
                  fill={bar.fill}
                  usualAt={bar.usualAt}
                  sub={bar.sub}
                />
              ))}
            </ul>
            {by === "areas" && !anyUsual && <p className="small muted">No usual yet: QUV compares with your own earlier weeks once it has 2.</p>}
            {by === "areas" && <PencilRow ids={pencil} onOpen={() => onPencil(pencil)} />}
          </>
        )}
        <NewAreaCard />
      </section>
      {data && hasTime && !data.numbers && <FocusSection week={data} zone={zone} />}
      {data && <Journal pages={data.journal} week />}
      <Suspense fallback={null}>
        <div data-movable="timesheet">
          <TimesheetSection lead={review.data !== undefined && !review.data.insights.some((insight) => insight.status === "open")} />
        </div>
      </Suspense>
    </>
  );
}

// ---- the screen ----

/** The period the body shows: on a change the old body fades out for the fast duration before the new one comes in. */
function usePeriodChange(view: View): { shown: View; leaving: boolean } {
  const { timers } = useAppCore();
  const [shown, setShown] = useState(view);
  const wait = shown === view ? 0 : themeDurationMs("fast");
  useEffect(() => {
    if (shown === view) return;
    if (wait <= 0) {
      setShown(view);
      return;
    }
    const handle = timers.setTimeout(() => setShown(view), wait);
    return () => timers.clearTimeout(handle);
  }, [view, shown, wait, timers]);
  // With no duration the new period shows at once, without a frame of the old one.
  return wait > 0 ? { shown, leaving: true } : { shown: view, leaving: false };
}

/** One period's body: its sections and cards slide to their new places as its figures change. */
function PeriodBody({ leaving, children }: { leaving: boolean; children: ReactNode }) {
  const body = useRef<HTMLDivElement>(null);
  useSlide(body);
  return (
    <div className="insights-body" ref={body} data-leaving={leaving || undefined}>
      {children}
    </div>
  );
}

export function InsightsScreen({ view: requested }: { view?: string }) {
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  const view: View = requested === "week" ? "week" : "day";
  const { shown, leaving } = usePeriodChange(view);
  const today = dayOf(now, zone);
  const monday = weekStart(today) === today;
  const [pencil, setPencil] = useState<readonly string[] | null>(null);
  useInsightsRefresh();

  let sub: string;
  if (view === "day") sub = `${shortDayLabel(today)}${hourOf(now, zone) < EVENING_HOUR ? ", so far" : ""}`;
  else sub = monday ? `${weekLabel(addDays(today, -7))} · last week` : weekLabel(today);

  const span = view === "day" ? { from: today, to: addDays(today, 1) } : { from: weekStart(monday ? addDays(today, -7) : today), to: addDays(weekStart(monday ? addDays(today, -7) : today), 7) };
  const iso = (day: string) => new Date(Date.parse(`${day}T00:00:00Z`)).toISOString();

  return (
    <Page
      title="Insights"
      sub={sub}
      // The screen's own search over the user's words sits at its top: a second one in the header would be one too many.
      search={false}
      measure="full"
      {...(view === "week"
        ? {
            actions: (
              <Suspense fallback={null}>
                <TimesheetJump />
              </Suspense>
            ),
          }
        : {})}
    >
      <SearchArea />
      <PeriodTabs view={view} />
      <PeriodBody key={shown} leaving={leaving}>
        {shown === "day" ? <DayBody day={today} zone={zone} onPencil={setPencil} /> : <WeekBody label={monday ? weekLabel(addDays(today, -7)) : weekLabel(today)} onPencil={setPencil} />}
      </PeriodBody>
      {pencil && <PencilSheet ids={pencil} from={iso(addDays(span.from, -1))} to={iso(addDays(span.to, 1))} onClose={() => setPencil(null)} />}
    </Page>
  );
}
