// What runs now on Today: the hero of the narrow column, the now card, its clock, kind and buttons.
import { useNavigate } from "@tanstack/react-router";
import { type ReactNode } from "react";
import { Button } from "../../kit/button.tsx";
import { useNowOpener } from "../../kit/contexts.ts";
import { SecondsText } from "../../kit/ticking-text.tsx";
import { TimerPill, TypeGlyph } from "../../kit/now/now-bar.tsx";
import { MicButton } from "../../kit/voice/voice-ring.tsx";
import { nameList, typeLabel } from "../../lib/labels.ts";
import { clockDuration, clockTime } from "../../lib/time.ts";
import { useRecorder } from "../../services/logs/hooks.ts";
import { useNowActions, type NowModel, type Shown } from "../../services/now.ts";
import { greetings as greetingOf } from "../../theme/sky.ts";
import { heroOf, nowDetail } from "./model.ts";
import { type TodayData } from "./data.tsx";

function RunningClock({ model }: { model: NowModel }) {
  if (!model.shown) return null;
  const { since } = model.shown;
  const text = (now: number) => {
    const elapsed = now - since;
    const seconds = Math.floor(elapsed / 1_000);
    return seconds >= 3_600 ? clockDuration(elapsed).replace(/:\d\d$/, "") : `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
  };
  return <SecondsText className="today__clock num" floor={model.now} text={text} />;
}

export function NowButtons({ model, withPause = true }: { model: NowModel; withPause?: boolean }) {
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
export function peopleOf(model: NowModel): string[] {
  const ids = model.shown?.block?.people_ids ?? [];
  return ids.map((id) => model.catalog.person(id)?.name).filter((name): name is string => Boolean(name));
}

/** What runs, as both now cards head it: the kind with its icon, then the area, and on the narrow card its start. */
export function NowKind({ shown, since }: { shown: Shown; since?: string }) {
  return (
    <p className="today__kind xs muted">
      <TypeGlyph type={shown.type} size={14} />
      {[typeLabel(shown.type), shown.area, since && `since ${since}`].filter(Boolean).join(" · ")}
    </p>
  );
}

/** The running time as hours, two-digit minutes and seconds. */
export function NowClock({ model }: { model: NowModel }) {
  if (!model.shown) return null;
  const { since } = model.shown;
  return (
    <p className="today__clock num">
      <SecondsText floor={model.now} text={(now) => clockDuration(now - since)} />
    </p>
  );
}

/** The narrow column's now card (classic look, something running): it stands in place of the hero. */
export function NowCard({ model, zone }: { model: NowModel & { shown: Shown }; zone: string }) {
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

export function Hero({ data }: { data: TodayData }) {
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
