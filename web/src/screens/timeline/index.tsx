// The timeline page: one day as lanes of time, with the day's header and arrows, the lane and zoom switches on
// narrow pages, the list of QUV's guesses to check on wide ones, and the sheets its pieces open. It sets the day
// navigator on the core while it is shown, so that other screens can open a block on it.
import { useNavigate, useRouterState } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState } from "react";
import type { Block, PlanItem } from "../../client/schemas/timeline.ts";
import { lengthText } from "../../services/plans/length.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import type { Day } from "../../core/day.ts";
import { useCatalog, type MeetingAhead } from "../../core/day-data.ts";
import { blockRunningAt } from "../../core/continue-offer.ts";
import { createDayNavigator } from "../../core/navigator.ts";
import { undoToast } from "../../core/toasts.ts";
import { useStore } from "../../lib/store.ts";
import { blockEdits } from "../../services/blocks/block-edits.ts";
import { Button } from "../../kit/button.tsx";
import { cx } from "../../kit/class-join.ts";
import { useMedia, useReducedMotion } from "../../kit/hooks.ts";
import { useSwipe, type SwipeStep } from "../../kit/today/swipe.ts";
import { Icon } from "../../kit/icons.tsx";
import { KeySheet, LegendSheet } from "../../kit/legend-sheet.tsx";
import { MomentSheet, useSwitches } from "../../kit/moments.tsx";
import { marginMarks } from "../../services/moments/marks.ts";
import { Page } from "../../kit/page.tsx";
import { Segmented } from "../../kit/segmented.tsx";
import { blockTitle } from "../../lib/labels.ts";
import { clockTime, dayOf } from "../../lib/time.ts";
import { DayTimeline } from "./day-timeline.tsx";
import { blocksToCheck, minuteY, scaleFor, type Lane, type Piece, type Zoom } from "./model.ts";
import { BlockSheet } from "./block-sheet.tsx";
import { PlanSheet } from "./plan-sheet.tsx";
import { AppGroupSheet, CheckSheet, MeetingSheet } from "./sheets.tsx";
import { useWifiQuestion, WifiPlaceDock } from "./wifi-dock.tsx";
import { useAvailableHeight } from "./available-height.ts";
import { legendDayOf, useDayRows, useModel } from "./day-rows.ts";
import { QuestionDock } from "../../kit/today/dock.tsx";
import { useRhythm } from "../../services/today/rhythm.ts";
import { useTodayQueue } from "../../services/today/queue-hook.ts";
import "./timeline.css";

export { DayTimeline } from "./day-timeline.tsx";
export { BlockSheet } from "./block-sheet.tsx";
export { PlanSheet } from "./plan-sheet.tsx";
export { buildTimeline, blocksToCheck, scaleFor, type Piece, type TimelineModel, type Zoom } from "./model.ts";

export const TIMELINE_TEXT = {
  back: "Today",
  previous: "Previous day",
  next: "Next day",
  key: "Key",
  lanes: "Lanes",
  zoom: "How much of the day shows",
  wholeDay: "Whole day",
  hours: "Hours",
  failed: "Something went wrong. Try again.",
  retry: "Try again",
  loading: "Loading the day",
  guesses: "QUV's guesses",
  checkAll: "Check them, one at a time",
  nothingToCheck: "Nothing to check",
  allInk: "Every block is in ink: yours.",
  thisDay: "This day",
  pastInk: "In ink: what you said, and what you said looks right.",
  aheadPencil: "Plans stay in pencil until you say they look right.",
  reading: "Reading your day",
  noData: "No data means QUV wasn't recording on any of your devices.",
  keepRunning: "Keep QUV running to fill in your day.",
  firstDevice: "Nothing has come in from your devices yet. Keep QUV running on this computer and your day fills in here.",
  addPlan: "Plan something",
} as const;

export const toCheckText = (count: number) => `${count} to check`;

const WIDE_PAGE = "(min-width: 860px)";
/** A lane or zoom chosen on one day carries over to the next when the move happens within this time. */
const CARRY_MS = 1_000;
/** The old day slides out for the fast motion time before the new one comes. */
const SLIDE_OUT_MS = 140;

interface Carried {
  lane: Lane["key"];
  zoom: Zoom;
  at: number;
  /** The way the day moved, for the new day to slide in from; none with reduced motion. */
  slide: SwipeStep | null;
}
const carried = new WeakMap<AppCore, Carried>();

/** The base path of the day the page shows, from its address: the sheets of blocks and plans open below it. */
function useBase(date: string | undefined, day: Day): string {
  const path = useRouterState({ select: (state) => state.location.pathname });
  if (date) return `/day/${day.day}`;
  return path.startsWith("/today") ? "/today" : "/timeline";
}

export interface TimelineScreenProps {
  date?: string;
  blockId?: string;
  itemId?: string;
}

const typing = (target: EventTarget | null) =>
  target instanceof HTMLElement &&
  (target.isContentEditable || Boolean(target.closest("input, textarea, select, [role=listbox], [role=slider], [role=dialog], dialog")));

export function TimelineScreen({ date, blockId, itemId }: TimelineScreenProps) {
  const core = useAppCore();
  const navigate = useNavigate();
  const dayRows = useDayRows(date);
  const { zone, now, today, day, data, catalog, firstReport } = dayRows;
  const rhythm = useRhythm();
  const queue = useTodayQueue({ view: data.view, today: day.kind === "today", closedToday: rhythm.data?.closed?.day === today });
  const model = useModel(dayRows, queue.card?.tie ?? null);
  const network = useWifiQuestion();
  const base = useBase(date, day);
  const wide = useMedia(WIDE_PAGE);
  const [bodyRef, availableHeight] = useAvailableHeight<HTMLDivElement>();

  const memory = carried.get(core);
  const fresh = memory && core.now() - memory.at <= CARRY_MS ? memory : null;
  const [lane, setLane] = useState<Lane["key"]>(fresh?.lane ?? "main");
  const [zoom, setZoom] = useState<Zoom>(fresh?.zoom ?? "day");
  const switches = useSwitches();
  const marks = useMemo(() => marginMarks(data.view.moments, switches, zone), [data.view.moments, switches, zone]);
  const [sheet, setSheet] = useState<{ kind: "key" } | { kind: "legend" } | { kind: "check" } | { kind: "moment"; id: string } | { kind: "meeting"; meeting: MeetingAhead } | { kind: "group"; piece: Piece } | null>(null);

  const scale = scaleFor(zoom, availableHeight ?? window.innerHeight, model.minutes);
  const toCheck = useMemo(() => (day.kind === "today" ? blocksToCheck(data.view.blocks, now) : []), [data.view.blocks, day.kind, now]);

  // The old day slides out the way the day moves, then the new one slides in; with reduced motion it swaps at once.
  const reduced = useReducedMotion();
  const [leaving, setLeaving] = useState<SwipeStep | null>(null);
  const slideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    setLeaving(null);
    return () => {
      if (slideTimer.current) clearTimeout(slideTimer.current);
    };
  }, [day.day]);
  const goToDay = (step: SwipeStep) => {
    const target = step < 0 ? day.previous : day.next;
    if (!target || leaving !== null) return;
    const go = () => {
      carried.set(core, { lane, zoom, at: core.now(), slide: reduced ? null : step });
      void navigate({ to: target === today ? "/timeline" : `/day/${target}` });
    };
    if (reduced) return go();
    setLeaving(step);
    slideTimer.current = setTimeout(go, SLIDE_OUT_MS);
  };
  const swipe = useSwipe({ can: (step) => (step < 0 ? day.previous : day.next) !== null, move: goToDay }, ".dock, .tl-grip");

  // The navigator opens blocks on this page while it is shown.
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  useEffect(() => {
    const navigator = createDayNavigator({
      timeline: core.timeline,
      timers: core.timers,
      open: (block) => {
        const blockDay = dayOf(Date.parse(block.start_at), zone);
        void navigateRef.current({ to: `/day/${blockDay}/blocks/${block.id.toLowerCase()}` });
      },
      showDay: (at) => void navigateRef.current({ to: `/day/${dayOf(at, zone)}` }),
    });
    core.setNavigator(navigator);
    return () => {
      navigator.cancel();
      core.setNavigator(null);
    };
  }, [core, zone]);

  // The arrow keys move a day, unless the user is typing or working a list, slider or dialog.
  const arrowsRef = useRef<(event: KeyboardEvent) => void>(() => {});
  arrowsRef.current = (event) => {
    if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey || typing(event.target)) return;
    if (event.key === "ArrowLeft") goToDay(-1);
    else if (event.key === "ArrowRight") goToDay(1);
  };
  useEffect(() => {
    const listener = (event: KeyboardEvent) => arrowsRef.current(event);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);

  // In hours zoom on today, now starts 45 % down the visible area.
  const scroller = useRef<HTMLDivElement>(null);
  const drawn = data.status === "ready" && availableHeight !== null;
  useEffect(() => {
    if (!drawn || zoom !== "hours" || model.now === null || !scroller.current) return;
    const element = scroller.current;
    element.scrollTop = Math.max(0, minuteY(model.now, scale) - element.clientHeight * 0.45);
    // Only when the day is first drawn, or the zoom or the day changes, not on each minute.
  }, [drawn, zoom, day.day]);

  const select = (piece: Piece) => {
    if (piece.plan) void navigate({ to: `${base}/plan/${piece.plan.id.toLowerCase()}` });
    else if (piece.block) void navigate({ to: `${base}/blocks/${piece.block.id.toLowerCase()}` });
    else if (piece.meeting) setSheet({ kind: "meeting", meeting: piece.meeting });
    else if (piece.group) setSheet({ kind: "group", piece });
  };
  const openBlock = (block: Block) => {
    setSheet(null);
    void navigate({ to: `${base}/blocks/${block.id.toLowerCase()}` });
  };
  const rows = useStore(core.timeline, (state) => state.rows);
  const detailBlock = blockId
    ? blockId === "now"
      ? blockRunningAt(rows.blocks.values(), now)
      : (rows.blocks.get(blockId.toLowerCase()) ?? null)
    : null;
  const openPlan = itemId ? (rows.plans.get(itemId.toLowerCase()) ?? null) : null;
  const highlight = useStore(core.view, (state) => state.highlight);
  // An opened block that lies out of view is scrolled to.
  const detailKey = detailBlock ? `block:${detailBlock.id.toLowerCase()}` : null;
  useEffect(() => {
    if (!detailKey) return;
    document.querySelector<HTMLElement>(`[data-key="${detailKey}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [detailKey]);
  // A guess that turns to ink (a card's answer confirmed it) is scrolled to, so the user sees what changed.
  const pencilled = useRef<Set<string>>(new Set());
  useEffect(() => {
    const blocks = data.view.blocks;
    const inked = blocks.find((entry) => entry.status !== "suggested" && pencilled.current.has(entry.id.toLowerCase()));
    pencilled.current = new Set(blocks.filter((entry) => entry.status === "suggested").map((entry) => entry.id.toLowerCase()));
    if (inked) document.querySelector<HTMLElement>(`[data-key="block:${inked.id.toLowerCase()}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [data.view.blocks]);
  const closeDetail = () => void navigate({ to: base });
  // The drafting sheet takes the place of any detail open on the day.
  const draftPlan = () => {
    if (blockId || itemId) closeDetail();
    core.plans.drafting.openNew();
  };
  const planAction = (shown: Lane) =>
    shown.key === "plan" ? (
      <Button variant="quiet" size="sm" icon aria-label={TIMELINE_TEXT.addPlan} onClick={draftPlan}>
        <Icon name="plus" size={14} />
      </Button>
    ) : null;
  const commitPlanEnd = (item: PlanItem, end: number) => {
    const before = Date.parse(item.end_at);
    void core.plans.endAt(item, end);
    const minutes = Math.round((end - Date.parse(item.start_at)) / 60_000);
    undoToast(core.toasts, { tone: "info", text: `${item.title}: ${lengthText(minutes)}, till ${clockTime(end, zone)}.` }, () =>
      core.plans.endAt(core.timeline.getState().rows.plans.get(item.id.toLowerCase()) ?? item, before),
    );
  };
  const selectedKey = detailBlock ? `block:${detailBlock.id.toLowerCase()}` : blockId ? `block:${blockId.toLowerCase()}` : itemId ? `plan:${itemId.toLowerCase()}` : null;

  const legendDay = legendDayOf(model, data.view.blocks, marks, { cardWaits: queue.card !== null, laneBars: false });

  const title = day.title ?? day.dateText;
  const note = day.kind === "today" ? `${day.dateText} · ${clockTime(now, zone)}` : day.title ? day.dateText : undefined;
  const header = (
    <div className="tl-head__actions">
      <Button icon variant="ghost" aria-label={TIMELINE_TEXT.previous} onClick={() => goToDay(-1)}>
        <Icon name="chevronLeft" size={18} />
      </Button>
      <Button icon variant="ghost" aria-label={TIMELINE_TEXT.next} disabled={day.next === null} onClick={() => goToDay(1)}>
        <Icon name="chevronRight" size={18} />
      </Button>
      <Button variant="ghost" size="sm" onClick={() => setSheet({ kind: "legend" })}>
        {TIMELINE_TEXT.key}
      </Button>
    </div>
  );

  const laneOptions = model.lanes.map((entry) => ({ value: entry.key, label: entry.name }));
  const zoomSwitch = (
    <Segmented
      label={TIMELINE_TEXT.zoom}
      value={zoom}
      options={[
        { value: "day", label: TIMELINE_TEXT.wholeDay },
        { value: "hours", label: TIMELINE_TEXT.hours },
      ]}
      onChange={setZoom}
      quiet
    />
  );

  let body: React.ReactNode;
  if (data.status === "error") {
    body = (
      <div className="tl-failed" role="alert">
        <p>{TIMELINE_TEXT.failed}</p>
        <Button onClick={data.retry}>{TIMELINE_TEXT.retry}</Button>
      </div>
    );
  } else if (data.status === "loading") {
    body = <p className="small muted" role="status">{TIMELINE_TEXT.loading}</p>;
  } else {
    body = (
      <div ref={scroller} className={cx("tl-scroll", zoom === "hours" && "tl-scroll--hours")}>
        {drawn && (
          <DayTimeline
            model={model}
            scale={scale}
            lanes={wide ? undefined : [lane]}
            selectedKey={selectedKey}
            highlightIds={highlight?.ids}
            area={catalog.area}
            onSelect={select}
            onNight={model.top.block ? () => openBlock(model.top.block!) : undefined}
            onPlanEnd={zoom === "hours" ? commitPlanEnd : undefined}
            laneAction={day.kind === "today" ? planAction : undefined}
            marks={marks}
            selectedMomentId={sheet?.kind === "moment" ? sheet.id : null}
            onMoment={(mark) => setSheet({ kind: "moment", id: mark.moment.id })}
            nowText={day.kind === "today" ? clockTime(now, zone) : undefined}
          />
        )}
      </div>
    );
  }

  // Today's cards lead; the Wi-Fi question waits until no card is shown.
  const cards =
    day.kind !== "today" ? null : queue.card ? <QuestionDock queue={queue} /> : network ? <WifiPlaceDock key={network} network={network} /> : null;

  const below = data.status === "ready" && !day.planOnly && (
    <div className="tl-below small muted">
      {model.noData.some((span) => span.to > model.from && span.from < model.to) ? (
        <p>
          {TIMELINE_TEXT.noData} {TIMELINE_TEXT.keepRunning}
        </p>
      ) : (
        firstReport === null && <p>{TIMELINE_TEXT.firstDevice}</p>
      )}
    </div>
  );

  return (
    <Page title={title} note={note} back={{ to: "/today", label: TIMELINE_TEXT.back }} actions={header} measure="full" className="tl-page">
      <div ref={bodyRef} className={cx("tl-body", wide && "tl-body--wide")}>
        {!wide && (
          <Segmented label={TIMELINE_TEXT.lanes} value={lane} options={laneOptions} onChange={setLane} fill className="tl-lane-switch" />
        )}
        <div
          key={day.day}
          className={cx(
            "tl-main",
            leaving !== null ? `tl-main--out tl-main--${leaving < 0 ? "to-previous" : "to-next"}` : fresh?.slide && `tl-main--in tl-main--${fresh.slide < 0 ? "to-previous" : "to-next"}`,
          )}
          style={swipe.offset ? { transform: `translateX(${swipe.offset}px)` } : undefined}
          {...swipe.handlers}
        >
          {!wide && cards}
          {body}
          {below}
        </div>
        {wide ? (
          <aside className="tl-aside" aria-label={toCheckText(toCheck.length)}>
            {cards}
            {zoomSwitch}
            <CheckSummary day={day} blocks={toCheck} zone={zone} onOpen={openBlock} onCheck={() => setSheet({ kind: "check" })} />
            <Button variant="ghost" onClick={() => setSheet({ kind: "key" })}>
              {TIMELINE_TEXT.reading}
            </Button>
          </aside>
        ) : (
          <div className="tl-foot">
            {zoomSwitch}
            <Button variant="ghost" size="sm" disabled={toCheck.length === 0} onClick={() => setSheet({ kind: "check" })}>
              {toCheckText(toCheck.length)}
            </Button>
          </div>
        )}
      </div>
      <KeySheet open={sheet?.kind === "key"} onClose={() => setSheet(null)} />
      <LegendSheet open={sheet?.kind === "legend"} day={legendDay} onClose={() => setSheet(null)} />
      <CheckSheet
        open={sheet?.kind === "check"}
        blocks={toCheck}
        zone={zone}
        onOpen={openBlock}
        onConfirm={(block) => blockEdits(core).looksRight(block)}
        onClose={() => setSheet(null)}
      />
      {detailBlock && (
        <BlockSheet key={detailBlock.id} block={detailBlock} dayBlocks={data.view.blocks} dayLayers={data.view.layers} catalog={catalog} zone={zone} onClose={closeDetail} />
      )}
      {openPlan && <PlanSheet key={openPlan.id} item={openPlan} zone={zone} onClose={closeDetail} />}
      {sheet?.kind === "moment" && <MomentSheet momentId={sheet.id} day={day.day} zone={zone} onClose={() => setSheet(null)} />}
      {sheet?.kind === "meeting" && <MeetingSheet meeting={sheet.meeting} zone={zone} onClose={() => setSheet(null)} />}
      {sheet?.kind === "group" && <AppGroupSheet piece={sheet.piece} laneName={laneOf(model.lanes, sheet.piece)} zone={zone} onClose={() => setSheet(null)} />}
    </Page>
  );
}

const laneOf = (lanes: readonly Lane[], piece: Piece) => lanes.find((lane) => lane.pieces.includes(piece))?.name ?? "";

function CheckSummary({ day, blocks, zone, onOpen, onCheck }: { day: Day; blocks: Block[]; zone: string; onOpen(block: Block): void; onCheck(): void }) {
  const catalog = useCatalog();
  if (blocks.length === 0) {
    const [head, text] =
      day.kind === "today"
        ? [TIMELINE_TEXT.nothingToCheck, TIMELINE_TEXT.allInk]
        : [TIMELINE_TEXT.thisDay, day.kind === "past" ? TIMELINE_TEXT.pastInk : TIMELINE_TEXT.aheadPencil];
    return (
      <section className="tl-check">
        <h2 className="tl-check__head">{head}</h2>
        <p className="small muted">{text}</p>
      </section>
    );
  }
  return (
    <section className="tl-check">
      <h2 className="tl-check__head">{toCheckText(blocks.length)}</h2>
      <p className="xs muted">{TIMELINE_TEXT.guesses}</p>
      <ul className="tl-check__list">
        {blocks.map((block) => (
          <li key={block.id}>
            <button type="button" className="tl-check__row press" onClick={() => onOpen(block)}>
              <span>{blockTitle(block, (id) => catalog.project(id)?.name)}</span>
              <span className="xs muted">{clockTime(Date.parse(block.start_at), zone)}</span>
            </button>
          </li>
        ))}
      </ul>
      <Button onClick={onCheck}>{TIMELINE_TEXT.checkAll}</Button>
    </section>
  );
}

