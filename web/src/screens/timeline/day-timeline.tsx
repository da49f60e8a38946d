// The day drawn as lanes of time: hour marks down the side, the night band above, "After midnight" below, the now
// line, and each lane's pieces placed by the model. Short pieces get a flag beside them. Today's screen draws the
// same component, so it takes the day's model and says which piece was chosen; it loads nothing itself.
import { memo, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import { lengthText } from "../../services/plans/length.ts";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import { cx } from "../../kit/class-join.ts";
import { Glyph } from "../../kit/icons.tsx";
import { MomentMargin } from "../../kit/moments.tsx";
import { areaTint } from "../../kit/tints.ts";
import type { MarginMark } from "../../services/moments/marks.ts";
import { placeFlags, type FlagInput } from "./flags.ts";
import { laneColumns } from "./lane-widths.ts";
import { afterParts, fitLook, labelFit, PieceLabel, pieceClass, showWhole } from "./piece-look.tsx";
import { hoursBesideNow, LAYOUT, minuteY, samePieceProps, type Lane, type Piece, type TimelineModel } from "./model.ts";

export interface DayTimelineProps {
  model: TimelineModel;
  scale: number;
  /** The lane keys to draw (all by default). */
  lanes?: readonly Lane["key"][];
  selectedKey?: string | null;
  /** Blocks a log just changed, drawn highlighted for a moment. */
  highlightIds?: readonly string[];
  area(id: string | null | undefined): LifeArea | undefined;
  onSelect(piece: Piece): void;
  onNight?(): void;
  /** Shown beside a lane's name (the plan lane's add button). */
  laneAction?(lane: Lane): React.ReactNode;
  /** In hours zoom: moves the end of a plan still in pencil (the grip at its end). */
  onPlanEnd?(item: PlanItem, end: number): void;
  /** The day's moments, drawn as marks in the margin. */
  marks?: readonly MarginMark[];
  selectedMomentId?: string | null;
  onMoment?(mark: MarginMark): void;
  /** The now line's time, written at its start in the hours' column (today). */
  nowText?: string;
}

/** A piece's own label is lines of this height, as many as the piece holds: its title, then its span and its project. */
const LABEL_LINE_PX = 16;

const GRIP_STEP_MS = 15 * 60_000;
const TAP_PX = 4;

/** The handle at the end of a plan in pencil: drag it, or use ↑ and ↓, a quarter hour a step. */
function PlanGrip({ piece, scale, windowEnd, onPreview, onEnd, onTap }: {
  piece: Piece;
  scale: number;
  windowEnd: number;
  onPreview(end: number | null): void;
  onEnd(end: number): void;
  onTap(): void;
}) {
  const item = piece.plan!;
  const start = Date.parse(item.start_at);
  const end = Date.parse(item.end_at);
  const drag = useRef<{ y: number; moved: number; end: number } | null>(null);
  const held = (wanted: number) => Math.min(windowEnd, Math.max(start + GRIP_STEP_MS, wanted));
  const label = `How long: ${item.title}, ${lengthText(Math.round((end - start) / 60_000))}. Drag the edge, or use the up and down arrow keys, 15 minutes a step`;
  return (
    <button
      type="button"
      className="tl-grip"
      aria-label={label}
      onPointerDown={(event) => {
        event.stopPropagation();
        event.currentTarget.setPointerCapture?.(event.pointerId);
        drag.current = { y: event.clientY, moved: 0, end };
      }}
      onPointerMove={(event) => {
        const state = drag.current;
        if (!state) return;
        const travel = event.clientY - state.y;
        state.moved = Math.max(state.moved, Math.abs(travel));
        const minutes = Math.round(travel / scale / 15) * 15;
        state.end = held(end + minutes * 60_000);
        onPreview(state.end);
      }}
      onPointerUp={() => {
        const state = drag.current;
        drag.current = null;
        onPreview(null);
        if (!state || state.moved <= TAP_PX) onTap();
        else if (state.end !== end) onEnd(state.end);
      }}
      onPointerCancel={() => {
        drag.current = null;
        onPreview(null);
      }}
      onKeyDown={(event) => {
        if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
        event.preventDefault();
        event.stopPropagation();
        const next = held(end + (event.key === "ArrowDown" ? GRIP_STEP_MS : -GRIP_STEP_MS));
        if (next !== end) onEnd(next);
      }}
    />
  );
}

/** What a drawn piece asks of the day; one object for the day's life, so a piece that did not change is not drawn again. */
interface PieceActions {
  select(piece: Piece): void;
  planEnd(item: PlanItem, end: number): void;
  /** The end a plan's grip is being dragged to, or null once it is let go. */
  preview(key: string, end: number | null): void;
}

interface TimelinePieceProps {
  piece: Piece;
  top: number;
  height: number;
  /** Where the piece's flag goes, when it has one. */
  flagTop: number | undefined;
  grip: boolean;
  selected: boolean;
  changed: boolean;
  area: LifeArea | undefined;
  scale: number;
  windowEnd: number;
  actions: PieceActions;
}

const TimelinePiece = memo(function TimelinePiece({ piece, top, height, flagTop, grip, selected, changed, area, scale, windowEnd, actions }: TimelinePieceProps) {
  const fit = labelFit(height, LABEL_LINE_PX);
  // A short piece's flag opens whole on hover and focus; one that found no place for a flag opens its label instead.
  const label = fit !== null || flagTop === undefined;
  const look = fitLook(fit, label);
  return (
    <li className="tl-piece__item" style={{ top, height }}>
      <button
        type="button"
        className={pieceClass(piece, fit && "tl-piece--labelled", look.className, changed && "tl-piece--changed")}
        style={{ ...areaTint(area), ...look.style }}
        aria-label={piece.spoken}
        aria-pressed={selected}
        data-key={piece.key}
        onClick={() => actions.select(piece)}
        onPointerEnter={showWhole}
        onFocus={showWhole}
      >
        {label && (
          <PieceLabel piece={piece} lines={fit?.lines ?? 1} after={afterParts(piece.meta, piece.sub)}>
            {piece.tied && <span className="tl-piece__dot" aria-hidden="true" />}
          </PieceLabel>
        )}
      </button>
      {grip && (
        <PlanGrip
          piece={piece}
          scale={scale}
          windowEnd={windowEnd}
          onPreview={(end) => actions.preview(piece.key, end)}
          onEnd={(end) => actions.planEnd(piece.plan!, end)}
          onTap={() => actions.select(piece)}
        />
      )}
      {flagTop !== undefined && (
        <span className="tl-flag xs" aria-hidden="true" style={{ top: flagTop - top }}>
          <span className="tl-flag__title">{piece.flag}</span>
          {piece.flagMeta && <span className="tl-flag__meta muted">· {piece.flagMeta}</span>}
        </span>
      )}
    </li>
  );
}, samePieceProps);

function LaneColumn({ lane, model, scale, selectedKey, highlighted, area, actions, grips, action }: {
  lane: Lane;
  model: TimelineModel;
  scale: number;
  selectedKey: string | null;
  highlighted: ReadonlySet<string>;
  area: DayTimelineProps["area"];
  actions: Omit<PieceActions, "preview">;
  /** Plans in pencil get a grip at their end (hours zoom). */
  grips: boolean;
  action: React.ReactNode;
}) {
  const [preview, setPreview] = useState<{ key: string; end: number } | null>(null);
  const laneActions = useMemo<PieceActions>(
    () => ({ ...actions, preview: (key, end) => setPreview(end === null ? null : { key, end }) }),
    [actions],
  );
  const endY = minuteY(model.minutes, scale);
  const nowY = model.now === null ? null : minuteY(model.now, scale);
  const flags = useMemo(() => {
    const inputs: FlagInput[] = lane.pieces.map((piece) => ({ piece, top: minuteY(piece.s, scale), bottom: minuteY(piece.e, scale) }));
    return placeFlags(inputs, endY, nowY);
  }, [lane.pieces, scale, endY, nowY]);
  return (
    <section className={cx("tl-lane", `tl-lane--${lane.key}`)} aria-label={lane.name}>
      <h3 className="tl-lane__name xs muted">
        {lane.name}
        {action}
      </h3>
      <ol className="tl-lane__body" style={{ height: endY + LAYOUT.BOTTOM_PX }}>
        {lane.pieces.map((piece) => {
          const e = preview?.key === piece.key ? (preview.end - model.from) / 60_000 : piece.e;
          const blockId = piece.block?.id.toLowerCase();
          return (
            <TimelinePiece
              key={piece.key}
              piece={piece}
              top={minuteY(piece.s, scale)}
              height={Math.max(1, (e - piece.s) * scale)}
              flagTop={flags.get(piece.key)}
              grip={grips && piece.plan !== undefined && piece.plan.status === "planned" && piece.ink === "plan" && !piece.cut}
              selected={selectedKey === piece.key}
              changed={blockId !== undefined && highlighted.has(blockId)}
              area={area(piece.area)}
              scale={scale}
              windowEnd={model.to}
              actions={laneActions}
            />
          );
        })}
      </ol>
      {lane.pieces.length === 0 && lane.empty && <p className="tl-lane__empty small muted">{lane.empty}</p>}
    </section>
  );
}

export function DayTimeline({ model, scale, lanes, selectedKey = null, highlightIds = [], area, onSelect, onNight, laneAction, onPlanEnd, marks, selectedMomentId = null, onMoment, nowText }: DayTimelineProps) {
  const highlighted = useMemo(() => new Set(highlightIds.map((id) => id.toLowerCase())), [highlightIds]);
  // The pieces call the latest handlers through one object that lives as long as the day.
  const latest = useRef({ onSelect, onPlanEnd });
  useLayoutEffect(() => {
    latest.current = { onSelect, onPlanEnd };
  });
  const actions = useMemo(
    () => ({
      select: (piece: Piece) => latest.current.onSelect(piece),
      planEnd: (item: PlanItem, end: number) => latest.current.onPlanEnd?.(item, end),
    }),
    [],
  );
  const shown = lanes ? model.lanes.filter((lane) => lanes.includes(lane.key)) : model.lanes;
  const endY = minuteY(model.minutes, scale);
  const band = model.top;
  const nowY = model.now === null ? null : minuteY(model.now, scale);
  const hours = nowText ? hoursBesideNow(model.hours, model.now, scale) : model.hours;
  const margin = Boolean(marks && marks.length > 0 && onMoment);
  return (
    <div className="tl-day">
      {band.block && onNight ? (
        <button type="button" className={cx("tl-night press", band.pencil && "tl-night--pencil")} aria-label={band.spoken} onClick={onNight}>
          <Glyph name="moon" size={14} />
          <span className="xs muted">Night</span>
          <span className="small">{band.text}</span>
        </button>
      ) : (
        <div className="tl-night">
          <Glyph name="moon" size={14} />
          <span className="xs muted">Night</span>
          <span className="small">{band.text}</span>
        </div>
      )}
      <div className={cx("tl-grid", margin && "tl-grid--margin")} style={{ height: endY + LAYOUT.BOTTOM_PX }}>
        <ol className="tl-hours" aria-hidden="true">
          {hours.map((hour) => (
            <li key={hour.m} className="tl-hours__mark xs muted" style={{ top: minuteY(hour.m, scale) }}>
              {hour.word}
            </li>
          ))}
        </ol>
        <div className="tl-lanes" style={shown.length > 1 ? { gridTemplateColumns: laneColumns(shown) } : undefined}>
          {shown.map((lane) => (
            <LaneColumn
              key={lane.key}
              lane={lane}
              model={model}
              scale={scale}
              selectedKey={selectedKey}
              highlighted={highlighted}
              area={area}
              actions={actions}
              grips={onPlanEnd !== undefined}
              action={laneAction?.(lane) ?? null}
            />
          ))}
        </div>
        {margin && (
          <div className="tl-margin" style={{ top: LAYOUT.TOP_PX }}>
            <MomentMargin
              marks={marks!}
              from={model.from}
              to={model.to}
              laneHeight={model.minutes * scale}
              selectedId={selectedMomentId}
              onOpen={onMoment!}
            />
          </div>
        )}
        {nowY !== null && (
          <div className="tl-now" role="presentation" style={{ top: nowY }} data-testid="now-line">
            {nowText && <span className="tl-now__time xs num">{nowText}</span>}
          </div>
        )}
      </div>
      <div className="tl-after xs muted">{model.bottom}</div>
    </div>
  );
}
