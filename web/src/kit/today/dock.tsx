// The card through which Today asks one thing at a time ("QUV needs you"), with the slips of the cards waiting
// behind it, and the answer sheets it opens: what it was, last night's sleep, and a time wheel; plus the inline form
// that answers a log in words.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";

import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { useStore } from "../../lib/store.ts";
import { clockTime, dayRange, dayOf, longDuration, timeRange } from "../../lib/time.ts";
import { useConsent } from "../../core/consent.ts";
import { useRecorder } from "../../services/logs/hooks.ts";
import { callView, recentTitles, stepSleep, timeSteps, type Answer, type CallChip, type Card, type Piece } from "../../services/today/queue.ts";
import { useLikelyPeople, type TodayQueue, type WhatChoice } from "../../services/today/queue-hook.ts";
import { MicButton } from "../voice/voice-ring.tsx";
import { Button } from "../button.tsx";
import { cx } from "../class-join.ts";
import { useReducedMotion } from "../hooks.ts";
import { BlockGlyph } from "../icons.tsx";
import { Sheet } from "../sheet.tsx";
import { useSwipe } from "./swipe.ts";
import { TextField } from "../fields.tsx";

import "./dock.css";

const TEXT_MAX = 1_000;
const TITLE_MAX = 200;
const WHEEL_ROW_PX = 44;
const WHEEL_SETTLE_MS = 80;
const LEAVE_MS = 200;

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
      <WhatSheet open={open?.kind === "what" ? open.card : null} onClose={() => setOpen(null)} onChoose={(entry, choice) => void queue.answerWhat(entry, choice).then(() => setOpen(null))} />
      <SleepSheet open={open?.kind === "sleep" ? open.card : null} onClose={() => setOpen(null)} onSave={(entry, span) => void queue.answerSleep(entry, span).then(() => setOpen(null))} />
      <TimeSheet open={open?.kind === "time" ? open.card : null} onClose={() => setOpen(null)} onAdd={(entry, at) => void queue.answerTime(entry, at).then(() => setOpen(null))} />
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

const FORM_WORDS = {
  say: { label: "Say or type it", placeholder: "Say or type it", send: "Send" },
  type: { label: "Type it", placeholder: "Type it", send: "Send" },
  call: { label: "What was the call about?", placeholder: "Type it as you'd say it", send: "Save" },
} as const;

/** The microphone of a card: records a log that answers it; the card settles once the log is on its way. */
function useCardRecorder(card: Card, queue: TodayQueue, context: { answers?: string; aboutCall?: string }) {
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

function WordsForm({ kind, card, queue, onSend, onCancel }: { kind: keyof typeof FORM_WORDS; card: Card; queue: TodayQueue; onSend(text: string): Promise<void>; onCancel(): void }) {
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const words = FORM_WORDS[kind];
  const voice = useCardRecorder(card, queue, { answers: card.log?.id });
  return (
    <form
      className="dock__form"
      onSubmit={(event) => {
        event.preventDefault();
        if (!text.trim() || sending) return;
        setSending(true);
        void onSend(text.trim()).finally(() => setSending(false));
      }}
    >
      <TextField aria-label={words.label} placeholder={words.placeholder} maxLength={TEXT_MAX} value={text} autoFocus onChange={(event) => setText(event.target.value)} />
      {kind === "say" && card.log && (
        <MicButton
          size="tray"
          phase={voice.phase}
          label={voice.listening ? "Listening… tap to send" : "Answer by voice"}
          disabled={voice.blocked}
          start={voice.start}
          stop={voice.stop}
        />
      )}
      <Button type="submit" size="sm" variant="primary" disabled={!text.trim() || sending}>
        {words.send}
      </Button>
      <Button
        size="sm"
        variant="quiet"
        onClick={() => {
          voice.cancel();
          onCancel();
        }}
      >
        Cancel
      </Button>
    </form>
  );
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
        open={who ? card : null}
        chips={view.chips}
        onClose={() => setWho(false)}
        onPick={(chosen) => {
          setWho(false);
          void (typeof chosen === "string" ? queue.answerCallNamed(card, chosen) : queue.answerCall(card, chosen));
        }}
      />
    </>
  );
}

const NAME_MAX = 100;

/** "Who was it with?": QUV's likely people and the user's own, filtered by what is typed, or a new name. */
export function WhoSheet({ open, chips, onClose, onPick }: { open: Card | null; chips: readonly CallChip[]; onClose(): void; onPick(chosen: { personId: string; name: string } | string): void }) {
  const zone = useTimeZone();
  const catalog = useCatalog();
  const [typed, setTyped] = useState("");
  useEffect(() => setTyped(""), [open?.key]);
  const find = typed.replace(/\s+/g, " ").trim();
  const fits = (name: string) => name.toLowerCase().includes(find.toLowerCase());
  const chipIds = new Set(chips.map((chip) => chip.personId.toLowerCase()));
  const likely = chips.filter((chip) => fits(chip.name));
  const yours = catalog.people
    .filter((person) => !person.archived && !chipIds.has(person.id.toLowerCase()) && fits(person.name))
    .sort((a, b) => a.name.localeCompare(b.name));
  const exact = catalog.people.some((person) => !person.archived && person.name.trim().toLowerCase() === find.toLowerCase());
  const span = spanText(open?.span ?? null, zone);
  const row = (personId: string, name: string, why: string | null) => (
    <li key={personId}>
      <button type="button" className="what-sheet__choice press" onClick={() => onPick({ personId, name })}>
        <span>{name}</span>
        {why && <span className="xs muted">{why}</span>}
      </button>
    </li>
  );
  const nobody = catalog.people.filter((person) => !person.archived).length === 0 && chips.length === 0;
  return (
    <Sheet open={open !== null} onOpenChange={(next) => !next && onClose()} label="Who was it with?" title="Who was it with?" summary={`${span ?? ""}. Android tells QUV a call happened, not who.`}>
      <form
        className="what-sheet__form"
        onSubmit={(event) => {
          event.preventDefault();
          if (find && !exact) onPick(find);
        }}
      >
        <TextField type="search" aria-label="Find or add a name" placeholder="Find or add a name" maxLength={NAME_MAX} value={typed} onChange={(event) => setTyped(event.target.value)} />
        <Button type="submit" variant="primary" disabled={!find || exact}>
          {find ? `Add “${find}”` : "Add"}
        </Button>
      </form>
      {likely.length > 0 && (
        <section aria-label="Likely">
          <h3 className="small muted">Likely</h3>
          <ul className="what-sheet__list">{likely.map((chip) => row(chip.personId, chip.name, chip.why))}</ul>
        </section>
      )}
      {yours.length > 0 && (
        <section aria-label="Your people">
          <h3 className="small muted">Your people</h3>
          <ul className="what-sheet__list">{yours.map((person) => row(person.id, person.name, null))}</ul>
        </section>
      )}
      {nobody && !find ? (
        <p className="small muted">No people yet. Type a name to add one.</p>
      ) : (
        find && likely.length === 0 && yours.length === 0 && <p className="small muted">No one with that name yet.</p>
      )}
    </Sheet>
  );
}

const spanText = (span: { from: number; to: number } | null, zone: string) => (span ? timeRange(clockTime(span.from, zone), clockTime(span.to, zone)) : null);

/** "What was 2:00 – 3:00 PM?": recent titles to pick, or a typed one (saved as focus). */
export function WhatSheet({ open, onClose, onChoose }: { open: Card | null; onClose(): void; onChoose(card: Card, choice: WhatChoice): void }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const catalog = useCatalog();
  const blocks = useStore(core.timeline, (state) => state.rows.blocks);
  const recent = useMemo(() => (open ? recentTitles(blocks.values(), open.block ?? null) : []), [blocks, open]);
  const [typed, setTyped] = useState("");
  useEffect(() => setTyped(""), [open?.key]);
  const span = spanText(open?.span ?? null, zone);
  return (
    <Sheet
      open={open !== null}
      onOpenChange={(next) => !next && onClose()}
      label={span ? `What was ${span}?` : "What it was"}
      title={span ? `What was ${span}?` : "What it was"}
      summary="Pick one, or say or type it."
    >
      <ul className="what-sheet__list">
        {recent.map((entry) => {
          const project = entry.projectId ? catalog.project(entry.projectId)?.name : undefined;
          return (
            <li key={`${entry.title}|${entry.projectId ?? ""}`}>
              <button type="button" className="what-sheet__choice press" onClick={() => open && onChoose(open, { title: entry.title, type: entry.type, projectId: entry.projectId })}>
                <BlockGlyph type={entry.type} size={16} />
                <span>{entry.title}</span>
                {project && project !== entry.title && <span className="xs muted">{project}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      <form
        className="what-sheet__form"
        onSubmit={(event) => {
          event.preventDefault();
          const title = typed.trim();
          if (open && title) onChoose(open, { title, type: "focus", projectId: null });
        }}
      >
        <TextField aria-label="Type what it was" placeholder="Type what it was" maxLength={TITLE_MAX} value={typed} onChange={(event) => setTyped(event.target.value)} />
        <Button type="submit" variant="primary" disabled={!typed.trim()}>
          Save
        </Button>
      </form>
    </Sheet>
  );
}

/** "Last night": move either end by 15 minutes, never past this minute nor under 15 minutes. */
export function SleepSheet({ open, onClose, onSave }: { open: Card | null; onClose(): void; onSave(card: Card, span: { from: number; to: number }): void }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const [span, setSpan] = useState(open?.span ?? null);
  useEffect(() => setSpan(open?.span ?? null), [open?.key, open?.span]);
  const step = (edge: "from" | "to", direction: -1 | 1) => (span ? stepSleep(span, edge, direction, core.now()) : null);
  const stepper = (edge: "from" | "to", label: string) =>
    span && (
      <div className="sleep-sheet__row" role="group" aria-label={label}>
        <span>{label}</span>
        <span className="num">{clockTime(span[edge], zone)}</span>
        <Button size="sm" variant="ghost" disabled={!step(edge, -1)} onClick={() => setSpan(step(edge, -1) ?? span)}>
          Earlier
        </Button>
        <Button size="sm" variant="ghost" disabled={!step(edge, 1)} onClick={() => setSpan(step(edge, 1) ?? span)}>
          Later
        </Button>
      </div>
    );
  return (
    <Sheet open={open !== null} onOpenChange={(next) => !next && onClose()} label="Last night" title="Last night" summary="Move either time by 15 minutes.">
      {stepper("from", "Fell asleep")}
      {stepper("to", "Woke")}
      {span && <p className="small">{longDuration(span.to - span.from)} of sleep</p>}
      <Button variant="primary" disabled={!span} onClick={() => open && span && onSave(open, span)}>
        Save
      </Button>
    </Sheet>
  );
}

/** A wheel of 15-minute times from the start of the log's day to when it was said, starting on the last one. */
export function TimeSheet({ open, onClose, onAdd }: { open: Card | null; onClose(): void; onAdd(card: Card, at: number): void }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const recorded = open?.log ? Date.parse(open.log.recorded_at) : null;
  const steps = useMemo(
    () => (recorded === null ? [] : timeSteps(dayRange(dayOf(recorded, zone), zone).from, recorded, core.now())),
    [recorded, zone, core],
  );
  const [index, setIndex] = useState(0);
  const wheel = useRef<HTMLDivElement>(null);
  useEffect(() => setIndex(Math.max(0, steps.length - 1)), [steps]);
  useEffect(() => {
    const node = wheel.current;
    if (node) node.scrollTop = index * WHEEL_ROW_PX;
  }, [index, open]);
  const settle = useRef<ReturnType<typeof setTimeout> | null>(null);
  const onScroll = () => {
    if (settle.current) clearTimeout(settle.current);
    settle.current = setTimeout(() => {
      const node = wheel.current;
      if (node) setIndex(Math.min(steps.length - 1, Math.max(0, Math.round(node.scrollTop / WHEEL_ROW_PX))));
    }, WHEEL_SETTLE_MS);
  };
  const onKey = (event: KeyboardEvent) => {
    const moves: Record<string, number> = { ArrowUp: -1, ArrowDown: 1, PageUp: -4, PageDown: 4, Home: -Infinity, End: Infinity };
    const move = moves[event.key];
    if (move === undefined) return;
    event.preventDefault();
    setIndex((current) => Math.min(steps.length - 1, Math.max(0, current + move)));
  };
  const title = open?.title.map((piece) => piece.text).join("") ?? "";
  const chosen = steps[index];
  return (
    <Sheet open={open !== null} onOpenChange={(next) => !next && onClose()} label={title || "Pick a time"} title={title} summary="Scroll to when it started.">
      <div
        className="time-wheel"
        role="listbox"
        aria-label="Pick a time"
        tabIndex={0}
        ref={wheel}
        aria-activedescendant={chosen !== undefined ? `time-${index}` : undefined}
        onKeyDown={onKey}
        onScroll={onScroll}
      >
        {steps.map((at, position) => (
          <div key={at} id={`time-${position}`} role="option" aria-selected={position === index} className="time-wheel__row num" style={{ height: WHEEL_ROW_PX }} onClick={() => setIndex(position)}>
            {clockTime(at, zone)}
          </div>
        ))}
      </div>
      <Button variant="primary" disabled={chosen === undefined} onClick={() => open && chosen !== undefined && onAdd(open, chosen)}>
        Add it
      </Button>
    </Sheet>
  );
}

