// The desk's day on Today: the timeline's lanes side by side (Main, Laptop, Phone, Plan) at a fixed scale from 6 AM to
// midnight, with the hours, a rule each half hour and the now line. The lanes, their names and their pieces are the
// timeline's own model; this grid only places them, each lane as wide as what it holds asks. A finished block in ink
// can be made longer or shorter from the grip at its end. A piece opens its detail in the place Today gives it (its
// aside), with the timeline's sheets.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type ComponentType, type CSSProperties } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import type { MeetingAhead } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { cx } from "../../kit/class-join.ts";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { onFirstOpen } from "../../kit/on-demand.tsx";
import type { LegendDay } from "../../kit/legend-sheet.tsx";
import { areaTint, type AreaLike } from "../../kit/tints.ts";
import { blockTitle } from "../../lib/labels.ts";
import { useStore } from "../../lib/store.ts";
import { clockTime, dayRange, hoursDuration } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { blockTypeWords, deviceLanes, isBlockType } from "../../lib/vocabulary.ts";
import { legendDayOf, useDayTimeline } from "./day-rows.ts";
import { DESK_DAY, deskHours, deskPlace, deskScrollTop, deskY, gripEnd } from "./desk.ts";
import { samePieceProps, type Lane, type Piece } from "./model.ts";
import { laneColumns } from "./lane-widths.ts";
import { afterParts, fitLook, labelFit, PieceLabel, pieceClass, showWhole } from "./piece-look.tsx";
import "./desk-day.css";

/** A detail sheet's own props, and where it opens: Today's aside, given as its sheets' host. */
type Opened<P> = Omit<P, "onClose"> & { open: boolean; onOpenChange(open: boolean): void; host: HTMLElement };

/** A sheet of a piece's detail, drawn in the aside while its piece is open; its code loads when a piece first opens one. */
function detailSheet<P extends { onClose(): void }>(load: () => Promise<ComponentType<P>>) {
  return onFirstOpen<Opened<P>>(async () => {
    const [{ SheetHostContext }, Sheet] = await Promise.all([import("../../kit/sheet.tsx"), load()]);
    return function DetailSheet({ open, onOpenChange, host, ...props }: Opened<P>) {
      if (!open) return null;
      return (
        <SheetHostContext.Provider value={host}>
          <Sheet {...(props as unknown as P)} onClose={() => onOpenChange(false)} />
        </SheetHostContext.Provider>
      );
    };
  });
}

// The sheets and the key load when first opened: the lanes draw without them, and most days open few or none.
const BlockSheet = detailSheet(async () => (await import("./block-sheet.tsx")).BlockSheet);
const PlanSheet = detailSheet(async () => (await import("./plan-sheet.tsx")).PlanSheet);
const MeetingSheet = detailSheet(async () => (await import("./sheets.tsx")).MeetingSheet);
const AppGroupSheet = detailSheet(async () => (await import("./sheets.tsx")).AppGroupSheet);
const LegendSheet = onFirstOpen(async () => {
  const { LegendSheet: Legend } = await import("../../kit/legend-sheet.tsx");
  return function DayLegend({ open, onOpenChange, day }: { open: boolean; onOpenChange(open: boolean): void; day: LegendDay }) {
    return <Legend open={open} day={day} onClose={() => onOpenChange(false)} />;
  };
});

/**
 * The block edits that save a grip's new end, loaded when a grip is first taken: the lanes draw without them. A load
 * that fails is tried afresh by the next.
 */
const loadBlockEdits = async (core: AppCore) => (await import("../../services/blocks/block-edits.ts")).blockEdits(core);

const MINUTE_MS = 60_000;
/** The desk's four lanes, by the names the timeline gives them. */
const COLUMNS: readonly { key: Lane["key"]; name: string }[] = [
  { key: "main", name: "Main" },
  { key: "laptop", name: deviceLanes.laptop },
  { key: "phone", name: deviceLanes.phone },
  { key: "plan", name: "Plan" },
];

export interface DeskDayProps {
  /** Where a piece's detail opens: Today's aside, which the detail replaces while it is open. */
  detailHost: HTMLElement | null;
  onDetailChange(open: boolean): void;
}

type Detail = { kind: "block"; id: string } | { kind: "plan"; id: string } | { kind: "meeting"; meeting: MeetingAhead } | { kind: "group"; piece: Piece };

const detailKey = (detail: Detail): string => {
  if (detail.kind === "meeting") return `meeting:${detail.meeting.id.toLowerCase()}`;
  return detail.kind === "group" ? detail.piece.key : `${detail.kind}:${detail.id}`;
};

/** The type's word on a main-lane piece: the block's or plan's type, "Meeting" for the calendar's. */
function typeWord(piece: Piece): string | null {
  if (piece.kind !== "block") return null;
  if (piece.meeting) return "Meeting";
  const type = piece.block?.type ?? piece.plan?.type;
  return isBlockType(type) ? blockTypeWords[type].label : null;
}

/** The handle at a block's end: dragging it moves the end in 5-minute steps; release saves it. */
function EndGrip({ block, limit, onGrab, onMove, onEnd }: {
  block: Block;
  limit(): number;
  onGrab(): void;
  onMove(end: number | null): void;
  onEnd(end: number): void;
}) {
  const start = Date.parse(block.start_at);
  const end = Date.parse(block.end_at);
  const drag = useRef<{ y: number; end: number } | null>(null);
  return (
    <span
      className="tl-desk__grip"
      aria-hidden="true"
      data-testid="end-grip"
      onPointerDown={(event) => {
        event.preventDefault();
        event.stopPropagation();
        event.currentTarget.setPointerCapture?.(event.pointerId);
        drag.current = { y: event.clientY, end };
        onGrab();
        onMove(end);
      }}
      onPointerMove={(event) => {
        const state = drag.current;
        if (!state) return;
        state.end = gripEnd(start, end, event.clientY - state.y, limit());
        onMove(state.end);
      }}
      onPointerUp={() => {
        const state = drag.current;
        drag.current = null;
        onMove(null);
        if (state && state.end !== end) onEnd(state.end);
      }}
      onPointerCancel={() => {
        drag.current = null;
        onMove(null);
      }}
    />
  );
}

/** What a piece asks of the day; one object for the day's life, so a piece that did not change is not drawn again. */
interface PieceActions {
  select(piece: Piece): void;
  /** A grip was taken: what saves its end starts loading. */
  grab(): void;
  move(key: string, end: number | null): void;
  end(block: Block, end: number): void;
  /** The latest a block may end now. */
  limit(): number;
}

interface DeskPieceProps {
  piece: Piece;
  lane: Lane["key"];
  /** The model's window start and the day's start. */
  from: number;
  dayFrom: number;
  area: AreaLike | null | undefined;
  zone: string;
  /** The end the grip is being dragged to, while this piece's grip is held. */
  movingEnd: number | null;
  selected: boolean;
  actions: PieceActions;
}

const DeskPiece = memo(
  function DeskPiece({ piece, lane, from, dayFrom, area, zone, movingEnd, selected, actions }: DeskPieceProps) {
    const shown = movingEnd !== null ? { ...piece, e: (movingEnd - from) / MINUTE_MS } : piece;
    const place = deskPlace(shown, from, dayFrom);
    if (!place) return null;
    const block = piece.block;
    const grip = lane === "main" && piece.kind === "block" && piece.ink === "ink" && !piece.running && block !== undefined && !piece.plan;
    // On the main lane the type's word goes with how long, after the title: the title is what says which piece it is.
    const after = lane === "main" ? [typeWord(piece), piece.flagMeta].filter((part): part is string => Boolean(part)) : afterParts(piece.meta);
    // The desk has no flags: a piece too short for a label of its own opens it on hover and focus.
    const fit = labelFit(place.height, DESK_DAY.LINE_PX);
    const look = fitLook(fit);
    return (
      <li className={cx("tl-desk__item", place.size && `tl-desk__item--${place.size}`)} style={{ top: place.top, height: place.height }}>
        <button
          type="button"
          className={pieceClass(piece, look.className, piece.group && `tl-desk__piece--${piece.group.fit}`)}
          style={{ ...areaTint(area), ...look.style }}
          aria-label={piece.spoken}
          aria-pressed={selected}
          data-key={piece.key}
          onClick={() => actions.select(piece)}
          onPointerEnter={showWhole}
          onFocus={showWhole}
        >
          <PieceLabel piece={piece} lines={fit?.lines ?? 1} glyph={lane === "main"} after={after} />
        </button>
        {grip && <EndGrip block={block} limit={actions.limit} onGrab={actions.grab} onMove={(end) => actions.move(piece.key, end)} onEnd={(end) => actions.end(block, end)} />}
        {grip && movingEnd !== null && (
          <span className="tl-desk__tip xs" role="status">
            Ends {clockTime(movingEnd, zone)} · {hoursDuration(movingEnd - Date.parse(block.start_at))}
          </span>
        )}
      </li>
    );
  },
  samePieceProps,
);

export function DeskDay({ detailHost, onDetailChange }: DeskDayProps) {
  const core = useAppCore();
  const { zone, today, data, catalog, model } = useDayTimeline(undefined);
  const scroller = useRef<HTMLDivElement>(null);
  const [moving, setMoving] = useState<{ key: string; end: number } | null>(null);
  const [detail, setDetail] = useState<Detail | null>(null);
  const [keyOpen, setKeyOpen] = useState(false);
  const rows = useStore(core.timeline, (state) => state.rows);
  const now = core.now();
  const dayFrom = dayRange(today, zone).from;
  const nowMinute = (now - dayFrom) / MINUTE_MS;
  const hours = deskHours(model, dayFrom);
  const showsNow = model.now !== null && nowMinute >= DESK_DAY.FROM_MINUTE && nowMinute <= DESK_DAY.TO_MINUTE;
  // Blocks cannot end in the future; a day without now reaches to midnight.
  const limit = model.now !== null ? now : dayFrom + DESK_DAY.TO_MINUTE * MINUTE_MS;

  // Once, when the day first shows: now a little below the top.
  useLayoutEffect(() => {
    if (scroller.current) scroller.current.scrollTop = deskScrollTop(nowMinute);
    // Only on mount: the grid must not jump back while the user scrolls it.
  }, []);
  // A tall piece's label keeps in sight under the lanes' names while the piece is, so a stretch that began above
  // the scrolled view (the night, a long gap without data) still says what it is.
  const head = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const box = head.current;
    const scroll = scroller.current;
    if (!box || !scroll || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(() => scroll.style.setProperty("--tl-desk-head", `${box.offsetHeight}px`));
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  const detailBlock = detail?.kind === "block" ? (rows.blocks.get(detail.id) ?? null) : null;
  const detailPlan = detail?.kind === "plan" ? (rows.plans.get(detail.id) ?? null) : null;
  const detailOpen = detailBlock !== null || detailPlan !== null || detail?.kind === "meeting" || detail?.kind === "group";
  useEffect(() => onDetailChange(detailOpen), [detailOpen, onDetailChange]);
  // Leaving the day view gives the aside back.
  useEffect(() => () => onDetailChange(false), [onDetailChange]);
  const closeDetail = () => setDetail(null);
  const detailClosed = (open: boolean) => {
    if (!open) closeDetail();
  };
  const select = (piece: Piece) => {
    if (piece.plan) setDetail({ kind: "plan", id: piece.plan.id.toLowerCase() });
    else if (piece.block) setDetail({ kind: "block", id: piece.block.id.toLowerCase() });
    else if (piece.meeting) setDetail({ kind: "meeting", meeting: piece.meeting });
    else if (piece.group) setDetail({ kind: "group", piece });
  };
  const endBlock = (block: Block, end: number) => {
    const title = blockTitle(block, (id) => catalog.project(id)?.name);
    loadBlockEdits(core).then(
      (edits) => void edits.patch(block, { end_at: new Date(end).toISOString() }, { note: `${title} now ends ${clockTime(end, zone)}` }),
      () => core.toasts.push({ tone: "danger", text: "That didn't save. Check your connection and try again.", durationMs: TIMING.NOTICE_TOAST_MS }),
    );
  };
  const selectedKey = detail && detailOpen ? detailKey(detail) : null;
  const latest = useRef({ select, endBlock, limit });
  useLayoutEffect(() => {
    latest.current = { select, endBlock, limit };
  });
  const actions = useMemo<PieceActions>(
    () => ({
      select: (piece) => latest.current.select(piece),
      grab: () => void loadBlockEdits(core).catch(() => {}),
      move: (key, end) => setMoving(end === null ? null : { key, end }),
      end: (block, end) => latest.current.endBlock(block, end),
      limit: () => latest.current.limit,
    }),
    [core],
  );

  if (data.status === "error") {
    return (
      <div className="tl-failed" role="alert">
        <p>Something went wrong. Try again.</p>
        <Button onClick={data.retry}>Try again</Button>
      </div>
    );
  }
  const lanes = COLUMNS.map((column) => {
    const lane = model.lanes.find((entry) => entry.key === column.key) ?? null;
    return { key: column.key, name: lane?.name ?? column.name, lane };
  });
  const columns = laneColumns(lanes.map(({ lane }) => lane ?? { pieces: [] }));
  return (
    <section className="tl-desk" aria-label="Day" style={{ "--tl-desk-columns": `3.5em ${columns}` } as CSSProperties}>
      <div ref={scroller} className="tl-desk__scroll">
        <div ref={head} className="tl-desk__head">
          <span />
          {lanes.map(({ key, name }) => (
            <div key={key} className="tl-desk__name">
              <span className="xs">{name}</span>
              {/* The key reads the whole day, not the Plan lane: it stands at the row's end, apart from the lanes' names. */}
              {key === "plan" && (
                <Button size="sm" variant="quiet" className="tl-desk__key" onClick={() => setKeyOpen(true)}>
                  <NavIcon name="help" size={14} />
                  Key
                </Button>
              )}
            </div>
          ))}
        </div>
        <div className="tl-desk__grid" style={{ height: deskY(DESK_DAY.TO_MINUTE) }}>
          <ol className="tl-desk__hours" aria-hidden="true">
            {hours.filter((hour) => !showsNow || Math.abs(deskY(hour.minute) - deskY(nowMinute)) >= DESK_DAY.NOW_TIME_CLEAR_PX).map((hour) => (
              <li key={hour.minute} className="xs muted" style={{ top: deskY(hour.minute) }}>
                {hour.word}
              </li>
            ))}
          </ol>
          {lanes.map(({ key, name, lane }) => (
            <ol key={key} className={cx("tl-desk__lane", `tl-desk__lane--${key}`)} aria-label={name}>
              {lane && lane.pieces.length === 0 && lane.empty && <li className="xs muted tl-desk__empty">{lane.empty}</li>}
              {(lane?.pieces ?? []).map((piece) => {
                const area = catalog.area(piece.area);
                return (
                  <DeskPiece
                    key={piece.key}
                    piece={piece}
                    lane={key}
                    from={model.from}
                    dayFrom={dayFrom}
                    area={area}
                    zone={zone}
                    movingEnd={moving?.key === piece.key ? moving.end : null}
                    selected={selectedKey === piece.key}
                    actions={actions}
                  />
                );
              })}
            </ol>
          ))}
          {showsNow && (
            <div className="tl-desk__now" role="presentation" style={{ top: deskY(nowMinute) }} data-testid="desk-now">
              <span className="xs num">{clockTime(now, zone)}</span>
            </div>
          )}
        </div>
      </div>
      <LegendSheet
        open={keyOpen}
        day={legendDayOf(model, data.view.blocks, [], { cardWaits: false, laneBars: false })}
        onOpenChange={setKeyOpen}
      />
      {detailOpen && detailHost && (
        <>
          {detailBlock && (
            <BlockSheet
              key={detailBlock.id}
              open
              onOpenChange={detailClosed}
              host={detailHost}
              block={detailBlock}
              dayBlocks={data.view.blocks}
              dayLayers={data.view.layers}
              catalog={catalog}
              zone={zone}
              offTimeline
            />
          )}
          {detailPlan && <PlanSheet key={detailPlan.id} open onOpenChange={detailClosed} host={detailHost} item={detailPlan} zone={zone} />}
          {detail?.kind === "meeting" && <MeetingSheet open onOpenChange={detailClosed} host={detailHost} meeting={detail.meeting} zone={zone} />}
          {detail?.kind === "group" && (
            <AppGroupSheet
              open
              onOpenChange={detailClosed}
              host={detailHost}
              piece={detail.piece}
              laneName={model.lanes.find((lane) => lane.pieces.some((piece) => piece.key === detail.piece.key))?.name ?? ""}
              zone={zone}
            />
          )}
        </>
      )}
    </section>
  );
}
