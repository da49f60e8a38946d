// Beside the desk's day: three things for the morning, the day's meetings and the time by area.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useState } from "react";
import { Button } from "../../kit/button.tsx";
import { areaPalette } from "../../kit/tints.ts";
import { clockTime, dayRange, shortDuration } from "../../lib/time.ts";
import { useMeetingsList } from "../../services/meetings/list.ts";
import { useRhythm } from "../../services/today/rhythm.ts";
import { dayTotals } from "../../services/areas/day-totals.ts";
import { areaRows, FIRST_LOG_TEXT, NO_AREA_TEXT, UNDER_A_MINUTE } from "./model.ts";
import { dayMeetings, morningItems, morningShows, readMorningAnswers } from "./model.ts";
import { MINUTE_MS, type TodayData, shortClock } from "./data.tsx";
import { areaColour } from "./day-graphic.tsx";

const storage = () => {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
};

/** "3 things for today": the morning's plans and meetings, each kept or let go for the day. */
export function ThreeThings({ data }: { data: TodayData }) {
  const navigate = useNavigate();
  const rhythm = useRhythm();
  const storeKey = `quv.three.${data.today}`;
  const [answers, setAnswers] = useState(() => readMorningAnswers(storage()?.getItem(storeKey) ?? null));
  useEffect(() => setAnswers(readMorningAnswers(storage()?.getItem(storeKey) ?? null)), [storeKey]);
  const from = dayRange(data.today, data.zone).from;
  const first = data.day.view.blocks.filter((block) => block.type !== "sleep").map((block) => Date.parse(block.start_at))[0];
  const firstMinute = first === undefined ? null : Math.floor((Math.max(first, from) - from) / MINUTE_MS);
  const items = morningItems(data.next, (at) => clockTime(at, data.zone));
  if (!morningShows(rhythm.data?.advice?.morning ?? false, data.minute, firstMinute, items, answers)) return null;
  const answer = (key: string, value: "yes" | "no") => {
    const next = { ...answers, [key]: value };
    setAnswers(next);
    try {
      storage()?.setItem(storeKey, JSON.stringify(next));
    } catch {
      // kept for this page only
    }
  };
  return (
    <section className="today__three" aria-label="3 things for today">
      <h2 className="today__heading">3 things for today</h2>
      <p className="xs muted">
        from {clockTime(first!, data.zone)} to 11:00 · From your plans and meetings. Yes keeps one; Not today lets it go.
      </p>
      <ul>
        {items.map((item) => (
          <li key={item.key} className="today__three-item">
            <p className="small">
              {item.lead && <span className="muted">{item.lead} </span>}
              {item.title}
            </p>
            <p className="xs muted">{item.sub}</p>
            {answers[item.key] ? (
              <span className="xs">{answers[item.key] === "yes" ? "Kept" : "Not today"}</span>
            ) : (
              <span className="today__actions">
                <Button size="sm" variant="ghost" onClick={() => answer(item.key, "no")}>
                  Not today
                </Button>
                <Button size="sm" onClick={() => answer(item.key, "yes")}>
                  Yes
                </Button>
              </span>
            )}
          </li>
        ))}
      </ul>
      <button type="button" className="today__link xs press" onClick={() => void navigate({ to: "/plans" } as never)}>
        All plans
      </button>
    </section>
  );
}

export function MeetingsOfTheDay({ data }: { data: TodayData }) {
  const navigate = useNavigate();
  const { meetings: captured } = useMeetingsList("all");
  const range = dayRange(data.today, data.zone);
  const rows = dayMeetings(data.day.view.blocks, captured, data.meetingsAhead, range.from, range.to, data.now);
  if (rows.length === 0) return null;
  return (
    <section className="today__meetings" aria-label="Meetings">
      <h2 className="today__heading">
        Meetings{" "}
        <button type="button" className="today__link xs press" onClick={() => void navigate({ to: "/meetings" } as never)}>
          All
        </button>
      </h2>
      <ul>
        {rows.map((row) => (
          <li key={row.key}>
            <button
              type="button"
              className="today__next-row press"
              disabled={!row.meetingId}
              onClick={() => row.meetingId && void navigate({ to: "/meetings/$meetingId", params: { meetingId: row.meetingId } } as never)}
            >
              <span className="num small">{shortClock(row.start, data.zone)}</span>
              <span className="today__next-title">{row.title}</span>
              {row.state && <span className="xs muted">{row.state}</span>}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function AreasSoFar({ data }: { data: TodayData }) {
  const { now, model } = data;
  const { byArea, total } = dayTotals(data.day.view.blocks, data.day.range.from, now);
  const rows = areaRows(byArea, total);
  return (
    <section className="today__areas" aria-label="Today so far">
      <h2 className="today__heading">Today so far</h2>
      {rows.length === 0 ? (
        <p className="small muted">{model.shown ? UNDER_A_MINUTE : FIRST_LOG_TEXT}</p>
      ) : (
        <ul>
          {rows.map(({ areaId, ms }) => {
            const area = areaId ? model.catalog.area(areaId) : undefined;
            return (
              <li key={areaId ?? "none"} className="small">
                <span className="today__swatch" style={{ background: areaColour(areaPalette(area), null, "") }} aria-hidden="true" />{" "}
                {areaId ? (area?.name ?? "Area") : NO_AREA_TEXT} <span className="num muted">{shortDuration(ms)}</span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
