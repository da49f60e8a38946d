// Today's cards: what comes next, the draft plan, the closing of the day and the question dock's head.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useState, type ReactNode } from "react";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { BlockGlyph } from "../../kit/icons.tsx";
import { SayChangeButton } from "../../kit/log-entry.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { QuestionDock } from "../../kit/today/dock.tsx";
import { typeLabel } from "../../lib/labels.ts";
import { clockTime, holdDurations } from "../../lib/time.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { useJournalRecorder } from "../../services/journal/recorder.ts";
import { awayKept, awayTitle, draftContext, draftSayExample, type Closing, type Draft, type DraftItem } from "../../services/today/closing.ts";
import { type TodayQueue } from "../../services/today/queue-hook.ts";
import { durationText, type NextItem } from "./model.ts";
import { type TodayData, shortClock } from "./data.tsx";

export function NextSection({ items, zone, golden }: { items: NextItem[]; zone: string; golden: boolean }) {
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

/** Where the draft's day opens: today's timeline, or tomorrow's day. */
const draftDayPath = (draft: Draft, tomorrow: boolean) => (tomorrow ? `/day/${draft.day}` : "/timeline");

/**
 * Where a draft row opens: its plan on the draft's day. A row that is no plan yet (from the calendar, or a usual
 * not yet set) opens the day it sits in.
 */
function draftRowTarget(draft: Draft, item: DraftItem, tomorrow: boolean) {
  if (!item.plan_id) return { to: draftDayPath(draft, tomorrow) };
  return tomorrow
    ? { to: "/day/$date/plan/$itemId", params: { date: draft.day, itemId: item.plan_id } }
    : { to: "/timeline/plan/$itemId", params: { itemId: item.plan_id } };
}
const draftTitle = (tomorrow: boolean) => (tomorrow ? "Tomorrow, a draft" : "Today, a draft");

/** The draft's spoken change: an ordinary voice log, which the service reads against the draft's day. */
function DraftSayChange({ data, draft }: { data: TodayData; draft: Draft }) {
  return <SayChangeButton example={draftSayExample(draft, data.now, data.zone)} className="today__draft-say" />;
}

/** The narrow screen's draft: its rows in full, under what comes next. */
export function DraftSection({ data, closing }: { data: TodayData; closing: Closing }) {
  const navigate = useNavigate();
  const [all, setAll] = useState(false);
  const card = closing.draft;
  if (!card) return null;
  const { draft, tomorrow } = card;
  const rows = all ? draft.items : draft.items.slice(0, 3);
  const dayPath = draftDayPath(draft, tomorrow);
  const reason = (source: string) => (source === "calendar" ? "from your calendar" : source === "usual" ? "your usual" : "planned");
  return (
    <section className="today__draft" aria-label={draftTitle(tomorrow)}>
      <h2 className="today__heading">
        <button type="button" className="press" onClick={() => void navigate({ to: dayPath } as never)}>
          {draftTitle(tomorrow)}
        </button>{" "}
        <span className="xs muted">in pencil</span>
      </h2>
      <ul>
        {rows.map((item) => {
          const start = Date.parse(item.start_at);
          const end = Date.parse(item.end_at);
          return (
            <li key={item.key}>
              <button type="button" className="today__next-row press" onClick={() => void navigate(draftRowTarget(draft, item, tomorrow) as never)}>
                <span className="num small">{shortClock(start, data.zone)}</span>
                <span className="today__next-title">{item.title ?? typeLabel(item.type)}</span>
                <span className="xs muted">{[clockTime(start, data.zone), durationText(end - start), reason(item.source)].join(" · ")}</span>
              </button>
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
      <DraftSayChange data={data} draft={draft} />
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
  if (!card) return null;
  let title: string;
  let context: string | null = null;
  let actions: ReactNode;
  let after: ReactNode = null;
  switch (card.kind) {
    case "draft":
      title = draftTitle(card.tomorrow);
      context = draftContext(card.draft, data.now, data.zone);
      actions = (
        <>
          <Button size="sm" variant="primary" onClick={() => void closing.saveDraft(card.draft, card.tomorrow)}>
            Looks right
          </Button>
          <Button size="sm" variant="ghost" onClick={() => void navigate({ to: draftDayPath(card.draft, card.tomorrow) } as never)}>
            Show me
          </Button>
        </>
      );
      after = <DraftSayChange data={data} draft={card.draft} />;
      break;
    case "away":
      title = awayTitle(card.away);
      context = awayKept(card.away);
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
        {context && <p className="dock__context small muted">{holdDurations(context)}</p>}
        <div className="dock__answers">{actions}</div>
        {after}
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

/**
 * The card area: today's page being spoken, else the closing's own card, else the question dock with its head. The
 * draft is a card here only where the screen does not show it as a section of its own (`draftAsCard`).
 */
export function CardArea({ data, more, draftAsCard = false }: { data: TodayData; more?: (count: number) => string; draftAsCard?: boolean }) {
  const { queue, closing } = data;
  const core = useAppCore();
  const recorder = useJournalRecorder(data.today);
  const nothingHeard = recorder.nothingHeard;
  useEffect(() => {
    if (nothingHeard) core.toasts.push({ tone: "info", text: "Nothing heard. Say it again, or write it.", durationMs: 6_000 });
  }, [core, nothingHeard]);
  if (recorder.phase === "starting" || recorder.phase === "listening") return <PageListening recorder={recorder} />;
  if (closing.card && (closing.card.kind !== "draft" || draftAsCard)) return <ClosingCardView data={data} closing={closing} onSayPage={() => void recorder.start()} />;
  return <QuestionDock queue={queue} head={<DockHead queue={queue} closing={closing} />} more={more} />;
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
        <Button size="sm" variant="quiet" flush={!queue.checkin && !queue.count} onClick={() => void closing.skipRest()}>
          Skip the rest
        </Button>
      )}
    </div>
  );
}
