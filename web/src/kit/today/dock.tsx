// The card through which Today asks one thing at a time ("QUV needs you"), with the slips of the cards waiting
// behind it, and the inline form that answers a log in words. The answer sheets it opens (what it was, last night's
// sleep, a time wheel, who a call was with) are in ./dock-sheets.tsx and load when the first of them opens.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";

import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { useStore } from "../../lib/store.ts";
import { useConsent } from "../../core/consent.ts";
import { useRecorder } from "../../services/logs/hooks.ts";
import { callView, type Answer, type CallChip, type Card, type Piece } from "../../services/today/queue.ts";
import { useLikelyPeople, type TodayQueue, type WhatChoice } from "../../services/today/queue-hook.ts";
import { Button } from "../button.tsx";
import { cx } from "../class-join.ts";
import { useReducedMotion } from "../hooks.ts";
import { onDemand, onFirstOpen } from "../on-demand.tsx";
import { useSwipe } from "./swipe.ts";

import "./dock.css";

const LEAVE_MS = 200;

// The form that answers a card in words opens on a tap: it loads once a card shows, before that tap.
const loadForm = () => import("./dock-form.tsx");
const WordsForm = onDemand(async () => (await loadForm()).WordsForm);

/** A sheet about one card: open while it has one. */
interface CardSheet {
  card: Card | null;
  open: boolean;
  onOpenChange(open: boolean): void;
}

// Most cards are answered with a tap on the card itself; the sheets load when the first of them opens.
const sheets = () => import("./dock-sheets.tsx");
const WhatSheet = onFirstOpen(async () => {
  const { WhatSheet: Loaded } = await sheets();
  return ({ card, onOpenChange, onChoose }: CardSheet & { onChoose(card: Card, choice: WhatChoice): void }) => <Loaded open={card} onClose={() => onOpenChange(false)} onChoose={onChoose} />;
});
const SleepSheet = onFirstOpen(async () => {
  const { SleepSheet: Loaded } = await sheets();
  return ({ card, onOpenChange, onSave }: CardSheet & { onSave(card: Card, span: { from: number; to: number }): void }) => <Loaded open={card} onClose={() => onOpenChange(false)} onSave={onSave} />;
});
const TimeSheet = onFirstOpen(async () => {
  const { TimeSheet: Loaded } = await sheets();
  return ({ card, onOpenChange, onAdd }: CardSheet & { onAdd(card: Card, at: number): void }) => <Loaded open={card} onClose={() => onOpenChange(false)} onAdd={onAdd} />;
});
const WhoSheet = onFirstOpen(async () => {
  const { WhoSheet: Loaded } = await sheets();
  return ({ card, onOpenChange, chips, onPick }: CardSheet & { chips: readonly CallChip[]; onPick(chosen: { personId: string; name: string } | string): void }) => (
    <Loaded open={card} onClose={() => onOpenChange(false)} chips={chips} onPick={onPick} />
  );
});

function Words({ pieces }: { pieces: Piece[] }) {
  return (
    <>
      {pieces.map((piece, index) => (
        <span key={index} className={piece.said ? "dock__said" : undefined}>
          {piece.said ? `“${piece.text}”` : piece.text}
        </span>
      ))}
    </>
  );
}

type Open = { kind: "what" | "sleep" | "time" | "say" | "type"; card: Card } | null;

export interface DockProps {
  queue: TodayQueue;
  /** Shown above the card: the check-in's name, the count, and "Skip the rest" while closing. */
  head?: ReactNode;
  /** How the cards waiting behind read: "{n} more", or on the desk beside the day "{n} more after this". */
  more?: (count: number) => string;
}

const moreCards = (count: number) => `${count} more`;

const sheetOf = (open: Open, kind: "what" | "sleep" | "time", setOpen: (open: Open) => void): CardSheet => {
  const card = open?.kind === kind ? open.card : null;
  return { card, open: card !== null, onOpenChange: (next) => !next && setOpen(null) };
};

/** The question dock: the head card, its answers, the slips behind it and how many more wait. */
export function QuestionDock({ queue, head, more = moreCards }: DockProps) {
  const navigate = useNavigate();
  const reduced = useReducedMotion();
  const section = useRef<HTMLElement>(null);
  const [open, setOpen] = useState<Open>(null);
  const [leaving, setLeaving] = useState<Card | null>(null);
  const previous = useRef<Card | null>(null);
  const hadFocus = useRef(false);

  // Swipes and wheel gestures look through the waiting cards; an answer brings the head card back.
  const list = useMemo(() => (queue.card ? [queue.card, ...queue.waiting] : []), [queue.card, queue.waiting]);
  const [browse, setBrowse] = useState(0);
  useEffect(() => setBrowse(0), [queue.card?.key]);
  const browsed = Math.min(browse, Math.max(0, list.length - 1));
  const swipe = useSwipe({ can: (step) => browsed + step >= 0 && browsed + step < list.length, move: (step) => setBrowse(browsed + step) });

  useEffect(() => {
    if (queue.card) void loadForm().catch(() => {});
  }, [queue.card !== null]);

  // A card that leaves plays "leaving" once, then the next one rises; with reduced motion the swap is at once.
  const card = list[browsed] ?? null;
  useLayoutEffect(() => {
    const before = previous.current;
    previous.current = card;
    if (!before || before.key === card?.key) return;
    hadFocus.current = section.current?.contains(document.activeElement) ?? false;
    if (!reduced) setLeaving(before);
  }, [card, reduced]);
  useEffect(() => {
    if (!leaving) return;
    const timer = setTimeout(() => setLeaving(null), LEAVE_MS);
    return () => clearTimeout(timer);
  }, [leaving]);
  useEffect(() => {
    if (!hadFocus.current || leaving) return;
    hadFocus.current = false;
    const next = section.current?.querySelector<HTMLElement>(".dock__answers .btn--primary");
    (next ?? document.getElementById("main"))?.focus();
  }, [card?.key, leaving]);

  const choose = (entry: Card, chosen: Answer) => {
    const act = chosen.act.kind;
    if (act === "what") setOpen({ kind: "what", card: entry });
    else if (act === "sleep_adjust") setOpen({ kind: "sleep", card: entry });
    else if (act === "add_time") setOpen({ kind: "time", card: entry });
    else if (act === "say") setOpen({ kind: "say", card: entry });
    else if (act === "type_it") setOpen({ kind: "type", card: entry });
    else void queue.answer(entry, chosen);
  };

  const shownCard = leaving ?? card;
  if (!shownCard) return head ? <section className="dock" aria-label="QUV needs you">{head}</section> : null;
  const showIt = (blockId: string) => void navigate({ to: "/timeline/blocks/$blockId", params: { blockId } } as never);
  return (
    <section
      className="dock"
      aria-label="QUV needs you"
      ref={section}
      {...swipe.handlers}
    >
      {head}
      <div className="dock__stack" style={swipe.offset ? { transform: `translateX(${swipe.offset}px)` } : undefined}>
        {queue.slips.map((slip, index) => (
          <div key={slip.key} className={`dock__slip dock__slip--${index + 1}`} aria-hidden="true" />
        ))}
        <article key={shownCard.key} className={cx("dock__card", leaving ? "dock__card--leaving" : "dock__card--rises")} aria-busy={queue.busy === shownCard.key}>
          {shownCard.kind === "call" ? (
            <CallBody
              card={shownCard}
              queue={queue}
              locked={queue.busy !== null || leaving !== null}
              typing={open?.card.key === shownCard.key && open.kind === "type"}
              onType={(typing) => setOpen(typing ? { kind: "type", card: shownCard } : null)}
              onShow={showIt}
            />
          ) : (
            <CardWords card={shownCard} title={shownCard.title} context={shownCard.context} onShow={showIt} />
          )}
          {shownCard.kind === "call" ? null : open?.card.key === shownCard.key && (open.kind === "say" || open.kind === "type") ? (
            <WordsForm
              kind={open.kind}
              card={shownCard}
              queue={queue}
              onCancel={() => setOpen(null)}
              onSend={async (text) => {
                await queue.answerText(shownCard, text);
                setOpen(null);
              }}
            />
          ) : (
            <div className="dock__answers">
              {shownCard.answers.map((entry) => (
                <Button
                  key={entry.key}
                  size="sm"
                  variant={entry.key === "likely" ? "primary" : "ghost"}
                  disabled={queue.busy !== null || leaving !== null}
                  onClick={() => choose(shownCard, entry)}
                >
                  {entry.label}
                </Button>
              ))}
            </div>
          )}
        </article>
      </div>
      {list.length - 1 - browsed > 0 && <p className="xs muted dock__more">{more(list.length - 1 - browsed)}</p>}
      <WhatSheet {...sheetOf(open, "what", setOpen)} onChoose={(entry, choice) => void queue.answerWhat(entry, choice).then(() => setOpen(null))} />
      <SleepSheet {...sheetOf(open, "sleep", setOpen)} onSave={(entry, span) => void queue.answerSleep(entry, span).then(() => setOpen(null))} />
      <TimeSheet {...sheetOf(open, "time", setOpen)} onAdd={(entry, at) => void queue.answerTime(entry, at).then(() => setOpen(null))} />
    </section>
  );
}

/** The card's words: a button that shows the block it is about on the timeline. */
function CardWords({ card, title, context, onShow }: { card: Card; title: Piece[]; context: Piece[]; onShow(blockId: string): void }) {
  const tied = card.tie;
  const spoken = `${title.map((piece) => (piece.said ? `“${piece.text}”` : piece.text)).join("")} ${context.map((piece) => (piece.said ? `“${piece.text}”` : piece.text)).join("")}`.trim();
  return (
    <button type="button" className="dock__words press" aria-label={tied ? `${spoken} Show it on the timeline.` : spoken} onClick={() => tied && onShow(tied)}>
      <span className="dock__title">
        <Words pieces={title} />
      </span>
      <span className="dock__context small muted">
        <Words pieces={context} />
      </span>
    </button>
  );
}

/** The microphone of a card: records a log that answers it; the card settles once the log is on its way. */
export function useCardRecorder(card: Card, queue: TodayQueue, context: { answers?: string; aboutCall?: string }) {
  const core = useAppCore();
  const consent = useConsent();
  const recorder = useRecorder({ onSent: (result) => queue.answered(card, result) });
  const answering = useStore(core.view, (state) => state.answering);
  const target = context.answers ?? context.aboutCall ?? null;
  const mine = target !== null && answering?.toLowerCase() === target.toLowerCase();
  const phase = mine ? recorder.phase : "idle";
  return {
    phase,
    listening: phase === "starting" || phase === "listening",
    // Another recording (a log, a page) holds the microphone until it ends.
    blocked: !recorder.available || (!mine && recorder.phase !== "idle"),
    start: () => void recorder.start(consent.state === "needed", context),
    stop: () => void recorder.stop(),
    cancel: () => void (mine && recorder.phase !== "idle" && recorder.cancel()),
  };
}

/** The call card: who it was with (QUV's likely people, or someone else), what it was about, or skip it. */
function CallBody({ card, queue, locked, typing, onType, onShow }: { card: Card; queue: TodayQueue; locked: boolean; typing: boolean; onType(typing: boolean): void; onShow(blockId: string): void }) {
  const catalog = useCatalog();
  const eventId = card.call?.eventId ?? "";
  const likely = useLikelyPeople(eventId);
  const picked = card.call?.picked ?? null;
  const view = callView(card, likely, (id) => catalog.person(id)?.name, picked);
  const voice = useCardRecorder(card, queue, { aboutCall: eventId });
  const [who, setWho] = useState(false);
  return (
    <>
      <CardWords card={card} title={view.title} context={view.context} onShow={onShow} />
      {typing ? (
        <WordsForm
          kind="call"
          card={card}
          queue={queue}
          onCancel={() => onType(false)}
          onSend={async (text) => {
            await queue.answerText(card, text);
            onType(false);
          }}
        />
      ) : (
        <div className="dock__answers">
          {view.chips.map((chip, index) => (
            <Button
              key={chip.personId}
              size="sm"
              variant={index === 0 ? "primary" : "ghost"}
              aria-pressed={chip.picked}
              disabled={locked}
              onClick={() => void queue.answerCall(card, { personId: chip.personId, name: chip.name })}
            >
              {chip.guess ? `${chip.name}, QUV's guess` : chip.name}
            </Button>
          ))}
          <Button size="sm" variant={view.chips.length ? "ghost" : "primary"} disabled={locked} onClick={() => setWho(true)}>
            Someone else
          </Button>
          <Button size="sm" variant="ghost" disabled={locked || voice.blocked} aria-pressed={voice.listening} onClick={voice.listening ? voice.stop : voice.start}>
            {voice.listening ? "Listening… tap to send" : "Say it"}
          </Button>
          <Button size="sm" variant="ghost" disabled={locked} onClick={() => onType(true)}>
            Type
          </Button>
          <Button size="sm" variant="ghost" disabled={locked} onClick={() => void queue.answerCall(card, "skip")}>
            Skip
          </Button>
        </div>
      )}
      <WhoSheet
        card={who ? card : null}
        open={who}
        onOpenChange={setWho}
        chips={view.chips}
        onPick={(chosen) => {
          setWho(false);
          void (typeof chosen === "string" ? queue.answerCallNamed(card, chosen) : queue.answerCall(card, chosen));
        }}
      />
    </>
  );
}

