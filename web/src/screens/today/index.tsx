// The home screen: what runs now, how the day went so far and what comes next, with the one card through which
// QUV asks something. A narrow column below 900 px, a desk layout from 900 px; both read one data model.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useId, useMemo, useState, type ReactNode } from "react";
import { weatherView } from "../../client/data-sources.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useComingPlans, useDay, useMeetingsAhead } from "../../core/day-data.ts";
import { syncStatusLine } from "../../core/sync.ts";
import { Button } from "../../kit/button.tsx";
import { useNowOpener } from "../../kit/contexts.ts";
import { PageHeader } from "../../kit/page.tsx";
import { KeyChips } from "../../kit/fields.tsx";
import { useMedia } from "../../kit/hooks.ts";
import { JournalButton } from "../../kit/journal/journal-button.tsx";
import { BlockGlyph, NavIcon } from "../../kit/icons.tsx";
import type { NavIconName } from "../../lib/icons.ts";
import { areaPalette } from "../../kit/log/rows.ts";
import { TimerPill, TypeGlyph } from "../../kit/now/now-bar.tsx";
import { QuestionDock } from "../../kit/today/dock.tsx";
import { ConsentBlock } from "../../kit/titles.tsx";
import { MicButton } from "../../kit/voice/voice-ring.tsx";
import { useStore } from "../../lib/store.ts";
import { blockTitle, nameList, typeLabel } from "../../lib/labels.ts";
import { addDays, clockDuration, clockTime, dayOf, dayRange, shortDuration, weekStart } from "../../lib/time.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { Segmented } from "../../kit/segmented.tsx";
import { useJournalRecorder } from "../../services/journal/hooks.ts";
import { useRecorder } from "../../services/logs/hooks.ts";
import { useMeetingsList } from "../../services/meetings/data.ts";
import { useNow, useNowActions, type NowModel, type Shown } from "../../services/now.ts";
import { awayTitle, useClosing, type Closing } from "../../services/today/closing.ts";
import { useRhythm, useTodayQueue, type TodayQueue } from "../../services/today/queue-hook.ts";
import { dayTotals } from "../../services/areas/areas-model.ts";
import { useLook } from "../../theme/look.ts";
import { greetings as greetingOf, type GreetingPhase } from "../../theme/sky.ts";
import { quickLogKeys } from "../../shell/navigation.ts";
import { screen } from "../../shell/routes.tsx";
import {
  arcPath,
  arcPoint,
  areaShares,
  dayStretches,
  moonPath,
  moonShape,
  durationText,
  dayMeetings,
  hatchedGaps,
  heroOf,
  morningItems,
  morningShows,
  nowDetail,
  nextItems,
  readMorningAnswers,
  progressOf,
  soFar,
  soFarSentence,
  weekColumns,
  weekHours,
  type NextItem,
  type SoFarItem,
} from "./model.ts";
import "./today.css";

const WIDE_QUERY = "(min-width: 900px)";
const SEEN_DELAY_MS = 1_500;
const MINUTE_MS = 60_000;
const weekdays = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const months = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

const shortClock = (at: number, zone: string) => clockTime(at, zone).replace(/\s?[AP]M$/, "");

function weekdayOf(day: string): string {
  const [year, month, date] = day.split("-").map(Number) as [number, number, number];
  return weekdays[new Date(Date.UTC(year, month - 1, date)).getUTCDay()]!;
}

function longDate(day: string): string {
  const [, month, date] = day.split("-").map(Number) as [number, number, number];
  return `${weekdayOf(day)}, ${date} ${months[month - 1]}`;
}

/** Reports the day as seen once per date for the life of the core, 1.5 s after the screen is first ready. */
const seenDays = new WeakMap<AppCore, Set<string>>();
function useSeenReport(ready: boolean, day: string) {
  const core = useAppCore();
  useEffect(() => {
    if (!ready) return;
    const done = seenDays.get(core) ?? new Set<string>();
    seenDays.set(core, done);
    if (done.has(day)) return;
    const timer = core.timers.setTimeout(() => {
      done.add(day);
      core.api.patchRhythm({ seen: day }).catch(() => done.delete(day));
    }, SEEN_DELAY_MS);
    return () => core.timers.clearTimeout(timer);
  }, [core, ready, day]);
}

/** Everything both layouts read. */
function useToday() {
  const core = useAppCore();
  const zone = useTimeZone();
  const model = useNow();
  const now = model.now;
  const today = dayOf(now, zone);
  const tomorrow = addDays(today, 1);
  const day = useDay(today, zone);
  const range = dayRange(today, zone);
  const minute = Math.floor((now - range.from) / MINUTE_MS);
  const rhythm = useRhythm();
  const closedToday = rhythm.data?.closed?.day === today;
  const queue = useTodayQueue({ view: day.view, today: true, closedToday });
  const closing = useClosing({
    today,
    minute,
    zone,
    queueHasCard: queue.card !== null,
    closing: queue.closing,
    closedToday,
    closeSeen: queue.closeSeen,
    rhythm: rhythm.data ?? null,
  });
  const meetings = useMeetingsAhead(today, zone);
  const days = useMemo(() => [today, tomorrow], [today, tomorrow]);
  const coming = useComingPlans(days, zone);
  const look = useLook({ prefs: core.prefs, weather: core.weather, now: () => core.now() }, zone);
  const projectName = (id: string) => model.catalog.project(id)?.name;

  const so = soFar(day.view.blocks, now, projectName);
  const next = nextItems(day.view.plans, meetings.data ?? [], now);
  const plansToday = (coming.grouped.get(today) ?? []).length;
  const plansTomorrow = (coming.grouped.get(tomorrow) ?? []).length;
  const firstDay = day.status === "ready" && day.view.blocks.length === 0 && day.view.plans.length === 0 && (meetings.data ?? []).length === 0 && !model.shown && !model.pause;
  const loading = day.status === "loading" || model.status === "loading";
  useSeenReport(!loading && day.status === "ready", today);
  return { core, zone, model, now, today, day, minute, queue, closing, next, so, meetingsAhead: meetings.data ?? [], plansToday, plansTomorrow, firstDay, loading, look, phase: look.sky.phase as GreetingPhase };
}

type TodayData = ReturnType<typeof useToday>;

export function TodayScreen() {
  const wide = useMedia(WIDE_QUERY);
  const data = useToday();
  return wide ? <DeskToday data={data} /> : <NarrowToday data={data} />;
}

// ---- shared pieces ----

function SyncLine() {
  const core = useAppCore();
  const line = useStore(core.sync, syncStatusLine);
  return line ? (
    <p className={`today__sync xs ${line.tone === "down" ? "today__sync--down" : "muted"}`} role="status">
      {line.text}
    </p>
  ) : null;
}

function SoFarLine({ items, label }: { items: SoFarItem[]; label: string }) {
  if (items.length === 0) return <p className="today__sofar small">Nothing logged yet today.</p>;
  return (
    <p className="today__sofar small" aria-label={soFarSentence(label, items)}>
      <span aria-hidden="true">
        {label}:{" "}
        {items.map((item, index) => (
          <span key={item.name}>
            {index > 0 && ", "}
            {item.name} <b>{durationText(item.ms)}</b>
          </span>
        ))}
        .
      </span>
    </p>
  );
}

function RunningClock({ model }: { model: NowModel }) {
  if (!model.shown) return null;
  const elapsed = model.now - model.shown.since;
  const seconds = Math.floor(elapsed / 1_000);
  const text = seconds >= 3_600 ? clockDuration(elapsed).replace(/:\d\d$/, "") : `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
  return <span className="today__clock num">{text}</span>;
}

function NowButtons({ model, withPause = true }: { model: NowModel; withPause?: boolean }) {
  const actions = useNowActions();
  const block = model.shown?.block ?? null;
  if (model.paused) {
    return (
      <Button size="sm" variant="primary" disabled={actions.busy !== null} onClick={() => void actions.resume()}>
        Resume
      </Button>
    );
  }
  return (
    <>
      {withPause && (
        <Button size="sm" title="Pause (P)" disabled={actions.busy !== null} onClick={() => void actions.pause()}>
          Pause
        </Button>
      )}
      {block && (
        <Button size="sm" title="Stop (S)" disabled={actions.busy !== null} onClick={() => void actions.stop(block, model.shown!.title)}>
          Stop
        </Button>
      )}
    </>
  );
}

/** The names of the people with the running block. */
function peopleOf(model: NowModel): string[] {
  const ids = model.shown?.block?.people_ids ?? [];
  return ids.map((id) => model.catalog.person(id)?.name).filter((name): name is string => Boolean(name));
}

/** What runs, as both now cards head it: the kind with its icon, then the area, and on the narrow card its start. */
function NowKind({ shown, since }: { shown: Shown; since?: string }) {
  return (
    <p className="today__kind xs muted">
      <TypeGlyph type={shown.type} size={14} />
      {[typeLabel(shown.type), shown.area, since && `since ${since}`].filter(Boolean).join(" · ")}
    </p>
  );
}

/** The running time as hours, two-digit minutes and seconds. */
function NowClock({ model }: { model: NowModel }) {
  return model.shown ? <p className="today__clock num">{clockDuration(model.now - model.shown.since)}</p> : null;
}

/** The narrow column's now card (classic look, something running): it stands in place of the hero. */
function NowCard({ model, zone }: { model: NowModel & { shown: Shown }; zone: string }) {
  const opener = useNowOpener();
  const { shown } = model;
  const detail = nowDetail(shown.project, peopleOf(model));
  return (
    <section className="today__card" aria-label="Now">
      <NowKind shown={shown} since={clockTime(shown.since, zone)} />
      <button type="button" className="today__now-open press" onClick={opener.openNow}>
        <span className="today__bold">{shown.title}</span>
        {detail && <span className="small">{detail}</span>}
      </button>
      <NowClock model={model} />
      <div className="today__actions">
        <NowButtons model={model} />
      </div>
    </section>
  );
}

function Hero({ data }: { data: TodayData }) {
  const { model, zone, phase } = data;
  const opener = useNowOpener();
  const navigate = useNavigate();
  const recorder = useRecorder();
  const shown = model.shown;
  const hero = heroOf({
    firstDay: data.firstDay,
    paused: model.paused !== null,
    running: shown !== null,
    phase,
    closing: data.queue.closing,
    closingLeft: data.queue.closing ? data.queue.more + (data.queue.card ? 1 : 0) : null,
    draftSet: Boolean(data.closing.draftSet),
    plansToday: data.plansToday,
    plansTomorrow: data.plansTomorrow,
    left: data.next.length,
  });
  const talk = () => (opener.talk ?? opener.type)();
  let body: ReactNode;
  if (hero.kind === "first") {
    body = (
      <>
        <p className="today__hello">Welcome.</p>
        <p className="today__bold">Say what you’re doing.</p>
        <p className="small muted">Tap the mic and talk, like “starting the pitch deck”. QUV fills in the time, the place and the people.</p>
      </>
    );
  } else if (hero.kind === "paused") {
    body = (
      <>
        <p className="today__bold">Tracking is paused.</p>
        {model.paused?.since != null && <p className="small muted">Since {clockTime(model.paused.since, zone)}. Your logs still work.</p>}
      </>
    );
  } else if (hero.kind === "running" && shown) {
    const people = peopleOf(model);
    const sub = [people.length ? `with ${nameList(people)}` : null, shown.target !== null ? `since ${clockTime(shown.since, zone)}, till ${clockTime(shown.target, zone)}` : `since ${clockTime(shown.since, zone)}`]
      .filter(Boolean)
      .join(" · ");
    body = (
      <>
        <p className="today__hello">{greetingOf[phase]}</p>
        <p className="small muted">{shown.type === "meeting" ? "You’re in" : "You’re on"}</p>
        <p className="today__bold">{shown.title}.</p>
        <button type="button" className="today__sub small muted press" onClick={opener.openNow}>
          {sub}
        </button>
      </>
    );
  } else if (hero.kind === "closing" || hero.kind === "words") {
    body = (
      <>
        <p className="today__hello">{greetingOf[phase]}</p>
        <p className="today__bold">{hero.bold}</p>
        {hero.sub && <p className="small muted">{hero.sub}</p>}
      </>
    );
  } else {
    body = (
      <>
        <p className="today__hello">{greetingOf[phase]}</p>
        <p className="today__bold">Nothing running.</p>
        <p className="small muted">Say what you’re doing, or QUV fills it in from your phone and laptop.</p>
      </>
    );
  }
  const timerRow = shown !== null || model.paused !== null;
  return (
    <section className="today__hero" aria-label="Now">
      <MicButton
        className="today__mic"
        phase={recorder.phase}
        start={talk}
        stop={() => void recorder.stop()}
        // Held, the main microphone talks to the journal instead of logging.
        onLongPress={() => void navigate({ to: "/journal", search: { talk: true } } as never)}
      />
      {body}
      {timerRow && (
        <div className="today__timer-row">
          {model.paused ? <span className="small">Tracking is paused.</span> : <RunningClock model={model} />}
          {model.timer?.countdown && <TimerPill model={model} />}
          <NowButtons model={model} />
        </div>
      )}
    </section>
  );
}

const MIXES = { arc: { done: 45, plan: 60 }, strip: { done: 55, plan: 50 } } as const;

/** An area's colour mixed with the ground (full for what runs now). */
function areaColour(palette: string, percent: number | null, ground: string): string {
  const colour = `var(--n-area-${palette}-graphic)`;
  return percent === null ? colour : `color-mix(in srgb, ${colour} ${percent}%, ${ground})`;
}

/** The day from 6 AM to midnight: the arc (aura look) or the strip (classic look). */
function DayGraphic({ data, label, hatched = false }: { data: TodayData; label: string; hatched?: boolean }) {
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
  const moments = stretches.filter((stretch) => stretch.kind === "moment");
  const nowMinute = minuteOf(now);
  const open = () => void navigate({ to: "/timeline" });
  const aria = `Today from 6 AM to midnight. ${label}`;
  const pieces = (mixes: { done: number; plan: number }, ground: string) =>
    lines.flatMap((stretch) =>
      areaShares(minuteOf(stretch.from), minuteOf(stretch.to), stretch.areas).map((share, index) => ({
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
          <circle cx={sun.x} cy={sun.y} r={17} className="arc__glow" opacity={sky.sunUp} />
          <circle cx={sun.x} cy={sun.y} r={5.5} className="arc__sun" opacity={sky.sunUp} />
          <circle cx={sun.x} cy={sun.y} r={4.5} className="arc__ring" fill="none" opacity={1 - sky.sunUp} />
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
        <circle cx={x(nowMinute)} cy={24} r={7} className="strip__now" />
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

function NextSection({ items, zone, golden }: { items: NextItem[]; zone: string; golden: boolean }) {
  const navigate = useNavigate();
  return (
    <section className="today__next" aria-label={golden ? "Left today" : "Next"}>
      <h2 className="today__heading">{golden ? "Left today" : "Next"}</h2>
      {items.length === 0 ? (
        <p className="small muted">Nothing planned for the rest of today.</p>
      ) : (
        <ul>
          {items.slice(0, 3).map((item) => (
            <li key={item.key}>
              <button
                type="button"
                className="today__next-row press"
                onClick={() =>
                  item.planId ? void navigate({ to: "/timeline/plan/$itemId", params: { itemId: item.planId } } as never) : void navigate({ to: "/timeline" })
                }
              >
                <span className="num small">{shortClock(item.start, zone)}</span>
                {isBlockType(item.type) ? <BlockGlyph type={item.type} size={16} /> : <NavIcon name="plan" size={16} />}
                <span className="today__next-title">{item.title}</span>
                <span className="xs muted">
                  {[item.kind === "plan" ? "Plan" : "Meeting", clockTime(item.start, zone), durationText(item.end - item.start)].join(" · ")}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function DraftSection({ data, closing }: { data: TodayData; closing: Closing }) {
  const navigate = useNavigate();
  const [all, setAll] = useState(false);
  const card = closing.draft;
  if (!card) return null;
  const { draft, tomorrow } = card;
  const rows = all ? draft.items : draft.items.slice(0, 3);
  const dayPath = tomorrow ? `/day/${draft.day}` : "/timeline";
  const reason = (source: string) => (source === "calendar" ? "from your calendar" : source === "usual" ? "your usual" : "planned");
  return (
    <section className="today__draft" aria-label={tomorrow ? "Tomorrow, a draft" : "Today, a draft"}>
      <h2 className="today__heading">
        <button type="button" className="press" onClick={() => void navigate({ to: dayPath } as never)}>
          {tomorrow ? "Tomorrow, a draft" : "Today, a draft"}
        </button>{" "}
        <span className="xs muted">in pencil</span>
      </h2>
      <ul>
        {rows.map((item) => {
          const start = Date.parse(item.start_at);
          const end = Date.parse(item.end_at);
          return (
            <li key={item.key} className="today__next-row">
              <span className="num small">{shortClock(start, data.zone)}</span>
              <span className="today__next-title">{item.title ?? typeLabel(item.type)}</span>
              <span className="xs muted">{[clockTime(start, data.zone), durationText(end - start), reason(item.source)].join(" · ")}</span>
            </li>
          );
        })}
      </ul>
      {draft.items.length > 3 && (
        <Button size="sm" variant="quiet" onClick={() => setAll((value) => !value)}>
          {all ? "Show fewer" : `Show ${draft.items.length - 3} more`}
        </Button>
      )}
      <p className="small muted">In pencil until you say it looks right.</p>
      <div className="today__actions">
        <Button size="sm" variant="primary" onClick={() => void closing.saveDraft(draft, tomorrow)}>
          Looks right
        </Button>
      </div>
    </section>
  );
}

function OfferAnswers({ closing, feature }: { closing: Closing; feature: "write_page" | "meeting_capture" }) {
  return (
    <>
      <Button size="sm" variant="primary" onClick={() => void closing.answerOffer(feature, true)}>
        Turn on
      </Button>
      <Button size="sm" variant="ghost" onClick={() => void closing.answerOffer(feature, false)}>
        Not now
      </Button>
    </>
  );
}

/** The closing flow's own card, when it has one. */
function ClosingCardView({ data, closing, onSayPage }: { data: TodayData; closing: Closing; onSayPage(): void }) {
  const navigate = useNavigate();
  const card = closing.card;
  if (!card || card.kind === "draft") return null;
  let title: string;
  let context: string | null = null;
  let actions: ReactNode;
  switch (card.kind) {
    case "away":
      title = awayTitle(card.away);
      actions = (
        <>
          <Button size="sm" variant="primary" onClick={() => void closing.answerAway(true)}>
            Fill them in
          </Button>
          <Button size="sm" variant="ghost" onClick={() => void closing.answerAway(false)}>
            Skip these days
          </Button>
        </>
      );
      break;
    case "close":
      title = "That's the day.";
      context = `${closing.sentence ? `${closing.sentence} ` : ""}Sleep well.`;
      actions = (
        <Button size="sm" variant="primary" onClick={() => void closing.done()}>
          Done
        </Button>
      );
      break;
    case "page":
      title = "Write today's page";
      context = "A few lines in your words, how today went. Only you see it.";
      actions = (
        <>
          <Button size="sm" variant="primary" onClick={onSayPage}>
            Say it
          </Button>
          <Button size="sm" variant="ghost" onClick={() => void navigate({ to: "/journal" } as never)}>
            Write
          </Button>
          <Button size="sm" variant="ghost" onClick={() => void closing.notTonight()}>
            Not tonight
          </Button>
        </>
      );
      break;
    case "offer_page":
      title = "Write a few lines each evening?";
      actions = <OfferAnswers closing={closing} feature="write_page" />;
      break;
    case "offer_capture":
      title = card.title ? `Capture ${card.title}?` : "Capture your next call?";
      context = `It starts at ${card.at !== null ? clockTime(card.at, data.zone) : "its time"}. QUV writes it down from the call's captions, and a brief comes after. Only you see it.`;
      actions = <OfferAnswers closing={closing} feature="meeting_capture" />;
      break;
  }
  return (
    <section className="dock" aria-label="QUV needs you">
      <article className="dock__card">
        <p className="dock__title">{title}</p>
        {context && <p className="dock__context small muted">{context}</p>}
        <div className="dock__answers">{actions}</div>
      </article>
    </section>
  );
}

/** The card of today's page while it is spoken. */
function PageListening({ recorder }: { recorder: ReturnType<typeof useJournalRecorder> }) {
  return (
    <section className="dock" aria-label="QUV needs you">
      <article className="dock__card">
        <p className="dock__title" role="status">
          Listening for today's page…
        </p>
        <p className="dock__context small muted">Say how today went. Done keeps it on today's page; only you see it.</p>
        <div className="dock__answers">
          <Button size="sm" variant="primary" disabled={recorder.phase !== "listening"} onClick={() => void recorder.stop()}>
            Done
          </Button>
          <Button size="sm" variant="ghost" onClick={() => void recorder.cancel()}>
            Cancel
          </Button>
        </div>
      </article>
    </section>
  );
}

/** The card area: today's page being spoken, else the closing's own card, else the question dock with its head. */
function CardArea({ data }: { data: TodayData }) {
  const { queue, closing } = data;
  const core = useAppCore();
  const recorder = useJournalRecorder(data.today);
  const nothingHeard = recorder.nothingHeard;
  useEffect(() => {
    if (nothingHeard) core.toasts.push({ tone: "info", text: "Nothing heard. Say it again, or write it.", durationMs: 6_000 });
  }, [core, nothingHeard]);
  if (recorder.phase === "starting" || recorder.phase === "listening") return <PageListening recorder={recorder} />;
  if (closing.card && closing.card.kind !== "draft") return <ClosingCardView data={data} closing={closing} onSayPage={() => void recorder.start()} />;
  return <QuestionDock queue={queue} head={<DockHead queue={queue} closing={closing} />} />;
}

function DockHead({ queue, closing }: { queue: TodayQueue; closing: Closing }) {
  if (!queue.checkin && !queue.closing) return null;
  return (
    <div className="dock__head xs muted">
      {queue.checkin && <span>{queue.checkin}</span>}
      {queue.count && (
        <span>
          {" "}
          {queue.count.n} of {queue.count.of}
        </span>
      )}
      {queue.closing && queue.card && (
        <Button size="sm" variant="quiet" onClick={() => void closing.skipRest()}>
          Skip the rest
        </Button>
      )}
    </div>
  );
}

// ---- narrow ----

function NarrowToday({ data }: { data: TodayData }) {
  const navigate = useNavigate();
  const { zone, now, look, phase } = data;
  const label = phase === "night" ? "Today" : "So far";
  const moon = look.sky.sky.night > 0.5;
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
            <p className="small">
              Something went wrong.{" "}
              <Button size="sm" onClick={data.day.retry}>
                Try again
              </Button>
            </p>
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

// ---- desk ----

function isTyping(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  return Boolean(element?.closest?.("input, textarea, select, [contenteditable='true'], [role='dialog']"));
}

const weatherIcons: Record<string, NavIconName> = { clear: "sun", hot: "sun", cloudy: "cloud", rain: "rain", fog: "fog" };

/** The weather beside the date once the weather store has read it; nothing while it is off (as on the desktop). */
function HeaderWeather() {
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
}

/** The day's lanes, drawn by the timeline's module (loaded on first use). */
const DeskDay = screen("timeline", "DeskDay");

function DeskToday({ data }: { data: TodayData }) {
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
      ) : (
        <div className="today__desk">
          <div className="today__band">
            <section className="today__card" aria-label="Now">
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
                {look.aura ? greetingOf[phase] : "So far"} <b className="num">{shortDuration(tracked)}</b>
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
                <CardArea data={data} />
                <AreasSoFar data={data} tracked={tracked} />
                <MeetingsOfTheDay data={data} />
                <DraftSection data={data} closing={data.closing} />
              </>
            )}
          </aside>
        </div>
      )}
    </div>
  );
}

const storage = () => {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
};

/** "3 things for today": the morning's plans and meetings, each kept or let go for the day. */
function ThreeThings({ data }: { data: TodayData }) {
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

const WEEK_PX_PER_MINUTE = 0.62;
const WEEK_FROM_MINUTE = 360;

/** Seven days from Monday: what was done (up to now today), the plans ahead dashed, and each past day's total. */
function WeekView({ data, monday }: { data: TodayData; monday: string }) {
  const core = useAppCore();
  const navigate = useNavigate();
  const { zone, now } = data;
  const from = dayRange(monday, zone).from;
  const to = dayRange(addDays(monday, 6), zone).to;
  const week = useQuery({
    queryKey: ["today", "week", monday, zone],
    queryFn: async () => {
      const answer = await core.api.timeline({ from: new Date(from).toISOString(), to: new Date(to).toISOString() });
      core.timeline.merge(answer);
      return true;
    },
  });
  const rows = useStore(core.timeline, (state) => state.rows);
  const blocksOf = (day: string) => {
    const range = dayRange(day, zone);
    return [...rows.blocks.values()].filter((block) => block.deleted_at === null && block.type !== "untracked" && Date.parse(block.start_at) < range.to && Date.parse(block.end_at) > range.from && Date.parse(block.start_at) < now);
  };
  const columns = weekColumns(monday, data.today, blocksOf, (day) => dayRange(day, zone), now);
  const y = (at: number, day: string) => Math.max(0, ((at - dayRange(day, zone).from) / MINUTE_MS - WEEK_FROM_MINUTE) * WEEK_PX_PER_MINUTE);
  const height = (1440 - WEEK_FROM_MINUTE) * WEEK_PX_PER_MINUTE;
  return (
    <section className="today__week" aria-label="Week" aria-busy={week.isPending}>
      <div className="today__week-grid" style={{ gridTemplateRows: `auto ${height}px auto` }}>
        <div className="today__week-gutter">
          <span />
          <span className="today__week-lane today__week-hours" aria-hidden="true">
            {weekHours().map((hour) => (
                <span key={hour.minute} className="xs muted" style={{ top: (hour.minute - WEEK_FROM_MINUTE) * WEEK_PX_PER_MINUTE }}>
                  {hour.word}
                </span>
              ))}
          </span>
          <span className="xs muted">Tracked</span>
        </div>
        {columns.map((column) => {
          const plans = column.day >= data.today ? [...rows.plans.values()].filter((plan) => plan.day === column.day && plan.deleted_at === null && plan.status === "planned" && Date.parse(plan.end_at) > now) : [];
          return (
            <button
              key={column.day}
              type="button"
              className="today__week-day press"
              aria-label={`${column.head}, ${column.note}`}
              onClick={() => void navigate({ to: column.day === data.today ? "/today" : `/day/${column.day}` } as never)}
            >
              <span className="xs">
                {column.head} <span className="muted">{column.note}</span>
              </span>
              <span className="today__week-lane">
                {blocksOf(column.day).map((block) => {
                  const top = y(Date.parse(block.start_at), column.day);
                  const bottom = y(Math.min(Date.parse(block.end_at), now), column.day);
                  return <span key={block.id} className="today__week-block" style={{ top, height: Math.max(2, bottom - top) }} />;
                })}
                {plans.map((plan) => {
                  const top = y(Date.parse(plan.start_at), column.day);
                  return <span key={plan.id} className="today__week-block today__week-block--plan" style={{ top, height: Math.max(2, y(Date.parse(plan.end_at), column.day) - top) }} />;
                })}
              </span>
              <span className="xs num">{column.tracked === null ? "—" : durationText(column.tracked)}</span>
            </button>
          );
        })}
      </div>
    </section>
  );
}

function MeetingsOfTheDay({ data }: { data: TodayData }) {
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

function AreasSoFar({ data, tracked }: { data: TodayData; tracked: number }) {
  const { now, model } = data;
  const { byArea } = dayTotals(data.day.view.blocks, data.day.range.from, now);
  return (
    <section className="today__areas" aria-label="Today so far">
      <h2 className="today__heading">Today so far</h2>
      {tracked === 0 && !model.shown ? (
        <p className="small muted">Your first log fills this in. Nothing yet, and that’s fine.</p>
      ) : (
        <ul>
          {[...byArea].map(([id, ms]) => {
            const area = model.catalog.area(id);
            return (
              <li key={id} className="small">
                <span className="today__swatch" style={{ background: areaColour(areaPalette(area), null, "") }} aria-hidden="true" /> {area?.name ?? "Area"} <span className="num muted">{shortDuration(ms)}</span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}


