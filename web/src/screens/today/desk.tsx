// Today at 900 px and wider: the header with its day and week, the band of now and shape cards, the day or week,
// and the aside.
import { useNavigate } from "@tanstack/react-router";
import { memo, useEffect, useState } from "react";
import { weatherView } from "../../client/record-utils.ts";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { onDemand } from "../../kit/on-demand.tsx";
import { useNowOpener } from "../../kit/contexts.ts";
import { PageHeader } from "../../kit/page.tsx";
import { KeyChips } from "../../kit/fields.tsx";
import { JournalButton } from "../../kit/journal/journal-button.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import type { NavIconName } from "../../lib/nav-icons.ts";
import { ConsentBlock } from "../../kit/titles.tsx";
import { useStore } from "../../lib/store.ts";
import { addDays, clockTime, shortDuration, weekStart } from "../../lib/time.ts";
import { Segmented } from "../../kit/segmented.tsx";
import { useNowActions } from "../../services/now.ts";
import { dayTotals } from "../../services/areas/day-totals.ts";
import { greetings as greetingOf } from "../../theme/sky.ts";
import { quickLogKeys } from "../../shell/navigation.ts";
import { screen } from "../../shell/routes.tsx";
import { loadScreen } from "../../shell/screens.ts";
import { nowDetail, progressOf, soFarSentence } from "./model.ts";
import { DayFailed, SyncLine, type TodayData, longDate } from "./data.tsx";
import { NowButtons, NowClock, NowKind, peopleOf } from "./now-parts.tsx";
import { DayGraphic } from "./day-graphic.tsx";
import { CardArea } from "./cards.tsx";
import { AreasSoFar, MeetingsOfTheDay, ThreeThings } from "./desk-aside.tsx";

function isTyping(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  return Boolean(element?.closest?.("input, textarea, select, [contenteditable='true'], [role='dialog']"));
}

const weatherIcons: Record<string, NavIconName> = { clear: "sun", hot: "sun", cloudy: "cloud", rain: "rain", fog: "fog" };

/** The weather beside the date once the weather store has read it; nothing while it is off (as on the desktop). */
const HeaderWeather = memo(function HeaderWeather() {
  const core = useAppCore();
  const weather = useStore(core.weather, (state) => (state.status === "ready" ? state.view : null));
  if (!weather) return null;
  const view = weatherView(weather);
  return (
    <span className="today__weather" title={view.credit}>
      {" · "}
      {view.condition && weatherIcons[view.condition] && <NavIcon name={weatherIcons[view.condition]!} size={14} />}
      {view.short}
    </span>
  );
});

/** The week, which the desk opens only on W or its switch: loaded once the desk is up. */
const loadWeek = () => import("./week.tsx");
const WeekView = onDemand(async () => (await loadWeek()).WeekView);

export function DeskToday({ data }: { data: TodayData }) {
  const core = useAppCore();
  const navigate = useNavigate();
  const opener = useNowOpener();
  const actions = useNowActions();
  const { model, zone, now, look, phase } = data;
  const shown = model.shown;
  // While tracking is paused the running block is not shown, but it can still be stopped.
  const runningBlock = model.state.kind === "running" ? model.state.block : null;
  const stoppable = shown?.block ? { block: shown.block, title: shown.title } : model.paused && runningBlock ? { block: runningBlock, title: model.paused.what ?? "" } : null;
  // The day/week choice and the week shown live in the screen only; T or "Today" resets them.
  const [view, setView] = useState<"day" | "week">("day");
  const [weekOffset, setWeekOffset] = useState(0);
  // A piece of the day opens its detail in place of the aside.
  const [detailOpen, setDetailOpen] = useState(false);
  const [detailHost, setDetailHost] = useState<HTMLElement | null>(null);
  const quickLog = quickLogKeys(core.platform);
  const detail = shown ? nowDetail(shown.project, peopleOf(model)) : "";

  const move = (step: -1 | 1) => {
    if (view === "week") setWeekOffset((offset) => offset + step);
    else void navigate({ to: `/day/${addDays(data.today, step)}` } as never);
  };
  const backToToday = () => {
    setView("day");
    setWeekOffset(0);
    void navigate({ to: "/today" });
  };
  const stop = () => {
    if (stoppable) void actions.stop(stoppable.block, stoppable.title);
  };

  // The day's lanes are drawn by a module of the timeline's, which starts loading with the desk, while the day loads.
  // Once it is in, they draw at once: the lazy piece is made only while it is still on its way.
  const DeskDay = screen("timeline/desk-day", "DeskDay");
  useEffect(() => void loadScreen("timeline/desk-day").catch(() => {}), []);
  useEffect(() => void loadWeek().catch(() => {}), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.altKey || event.metaKey || isTyping(event.target)) return;
      const key = event.key.toLowerCase();
      if (key === "p") {
        if (model.paused) void actions.resume();
        else if (shown) void actions.pause();
        else return;
      } else if (key === "s") {
        if (!stoppable) return;
        stop();
      } else if (key === "t") {
        backToToday();
      } else if (key === "d") {
        setView("day");
      } else if (key === "w") {
        setView("week");
      } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        move(event.key === "ArrowLeft" ? -1 : 1);
      } else {
        return;
      }
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const tracked = dayTotals(data.day.view.blocks, data.day.range.from, now).total;

  return (
    <div className="page page--full today today--desk" data-screen="today">
      <PageHeader
        title="Today"
        titleSmall={
          <>
            {longDate(data.today)}
            <HeaderWeather />
            <JournalButton day={data.today} />
          </>
        }
        actions={
          <>
            <Button size="sm" variant="quiet" icon aria-label={view === "week" ? "Previous week" : "Previous day"} onClick={() => move(-1)}>
              <NavIcon name="chevL" size={16} />
            </Button>
            <Button size="sm" variant="quiet" onClick={backToToday}>
              Today
            </Button>
            <Button size="sm" variant="quiet" icon aria-label={view === "week" ? "Next week" : "Next day"} onClick={() => move(1)}>
              <NavIcon name="chevR" size={16} />
            </Button>
            <Segmented
              label="Day or week"
              value={view}
              options={[
                { value: "day", label: "Day", ariaLabel: "Day (D)" },
                { value: "week", label: "Week", ariaLabel: "Week (W)" },
              ]}
              onChange={setView}
              quiet
            />
          </>
        }
      />
      <SyncLine />
      <ConsentBlock onlyWhenWaiting />
      {data.loading ? (
        <div className="today__skeletons" aria-hidden="true">
          <span className="skeleton today__band-skeleton" />
          <span className="skeleton today__band-skeleton" />
          {Array.from({ length: 8 }, (_, index) => (
            <span key={index} className="skeleton today__row-skeleton" />
          ))}
        </div>
      ) : data.day.status === "error" ? (
        <DayFailed data={data} />
      ) : (
        <div className="today__desk">
          <div className="today__band">
            <section className="today__card today__card--now" aria-label="Now">
              {model.paused ? (
                <>
                  <p className="today__bold">Paused {model.paused.what ?? ""}</p>
                  {model.paused.since !== null && <p className="small muted">Paused at {clockTime(model.paused.since, zone)}</p>}
                  <div className="today__actions">
                    <NowButtons model={model} withPause={false} />
                    {stoppable && (
                      <Button size="sm" title="Stop (S)" disabled={actions.busy !== null} onClick={stop}>
                        Stop
                      </Button>
                    )}
                  </div>
                </>
              ) : shown ? (
                <>
                  {look.aura ? (
                    <p className="small muted">
                      You’ve been on <b>{shown.title}</b> since {clockTime(shown.since, zone)}.
                    </p>
                  ) : (
                    <p className="today__bold">{shown.title}</p>
                  )}
                  <NowKind shown={shown} />
                  {detail && <p className="small">{detail}</p>}
                  <NowClock model={model} />
                  <div className="today__actions">
                    <NowButtons model={model} />
                  </div>
                  {shown.target !== null && (
                    <div className="today__progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(progressOf(shown.since, shown.target, now))}>
                      <span style={{ width: `${progressOf(shown.since, shown.target, now)}%` }} />
                    </div>
                  )}
                </>
              ) : (
                <>
                  <p className="today__bold">
                    {greetingOf[phase]} {look.aura ? "What are you on?" : "Nothing running"}
                  </p>
                  <p className="small muted">Say it, or type it.</p>
                  <Button size="sm" variant="primary" onClick={() => (opener.talk ?? opener.type)()}>
                    Log
                    {quickLog && <KeyChips keys={quickLog} />}
                  </Button>
                </>
              )}
            </section>
            <section className="today__card" aria-label="So far">
              <p className="small">
                {/* The idle now card greets already: beside it, the shape card says what it counts. */}
                {look.aura && (model.paused || shown) ? greetingOf[phase] : "So far"} <b className="num">{shortDuration(tracked)}</b>
              </p>
              <DayGraphic data={data} label={data.so.length ? soFarSentence("So far", data.so) : "Nothing logged yet today."} hatched />
            </section>
          </div>
          <div className="today__main">
            {view === "week" ? (
              <WeekView data={data} monday={addDays(weekStart(data.today), weekOffset * 7)} />
            ) : (
              <DeskDay detailHost={detailHost} onDetailChange={setDetailOpen} />
            )}
          </div>
          <aside className="today__aside" aria-label={detailOpen ? "Detail" : "Beside the day"}>
            {detailOpen ? (
              <div ref={setDetailHost} className="today__detail" />
            ) : (
              <>
                <ThreeThings data={data} />
                {/* The card's dock counts what waits behind it; a second count here would read as a second queue. */}
                <CardArea data={data} more={(count) => `${count} more after this`} draftAsCard />
                <AreasSoFar data={data} />
                <MeetingsOfTheDay data={data} />
              </>
            )}
          </aside>
        </div>
      )}
    </div>
  );
}
