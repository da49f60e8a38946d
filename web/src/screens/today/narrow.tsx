// Today in a narrow window: one column from the hero down to what comes next.
import { useNavigate } from "@tanstack/react-router";
import { JournalButton } from "../../kit/journal/journal-button.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { ConsentBlock } from "../../kit/titles.tsx";
import { clockTime } from "../../lib/time.ts";
import { isDaylight } from "../../theme/sky.ts";
import { soFarSentence } from "./model.ts";
import { DayFailed, SoFarLine, SyncLine, type TodayData, weekdayOf } from "./data.tsx";
import { Hero, NowCard } from "./now-parts.tsx";
import { DayGraphic } from "./day-graphic.tsx";
import { CardArea, DraftSection, NextSection } from "./cards.tsx";

export function NarrowToday({ data }: { data: TodayData }) {
  const navigate = useNavigate();
  const { zone, now, look, phase } = data;
  const label = phase === "night" ? "Today" : "So far";
  // A fixed theme paints one sky all day; the date line's sun or moon tells the hour where the user is.
  const moon = look.sky.fixed ? !isDaylight(now, zone) : look.sky.sky.night > 0.5;
  return (
    <div className="page page--full today today--narrow" data-screen="today">
      <h1 className="sr-only">Today</h1>
      <p className="today__date small muted">
        <NavIcon name={moon ? "moon" : "sun"} size={16} /> {weekdayOf(data.today)}, {clockTime(now, zone)}
        <JournalButton day={data.today} />
      </p>
      <SyncLine />
      <ConsentBlock onlyWhenWaiting />
      {data.loading ? (
        <div className="today__skeletons" aria-hidden="true">
          <span className="skeleton today__skeleton" />
          <span className="skeleton today__skeleton" />
        </div>
      ) : (
        <>
          {!look.aura && data.model.shown && !data.model.paused ? <NowCard model={{ ...data.model, shown: data.model.shown }} zone={zone} /> : <Hero data={data} />}
          {data.day.status === "error" ? (
            <DayFailed data={data} />
          ) : data.firstDay ? (
            <p className="small muted">Your first day. It fills in as you log and as your devices run.</p>
          ) : (
            <>
              <DayGraphic data={data} label={data.so.length ? soFarSentence(label, data.so) : "Nothing logged yet today."} />
              <SoFarLine items={data.so} label={label} />
              <button type="button" className="today__link small press" onClick={() => void navigate({ to: "/timeline" })}>
                See the whole day
              </button>
              <CardArea data={data} />
              {data.closing.draft ? <DraftSection data={data} closing={data.closing} /> : <NextSection items={data.next} zone={zone} golden={phase === "golden"} />}
            </>
          )}
        </>
      )}
    </div>
  );
}
