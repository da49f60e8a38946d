// The log glyph, its tinted tile, and the one-line log row of the lists of areas, types, tags, people and more.
import { logGlyphs, logGlyphSet, type LogGlyphName } from "../../lib/log-glyphs.ts";
import { clockTime, timeRange } from "../../lib/time.ts";
import { cx } from "../class-join.ts";
import { Icon } from "../icons.tsx";
import type { TintStyle } from "../tints.ts";
import { areaTint, rowData, typeGlyph, type RowData, type RowItem, type RowLookups } from "./rows.ts";

export function LogGlyph({ name, size = 20 }: { name: LogGlyphName; size?: number }) {
  return (
    <svg
      className="lg-glyph"
      width={size}
      height={size}
      viewBox={`0 0 ${logGlyphSet.size} ${logGlyphSet.size}`}
      fill="none"
      stroke="currentColor"
      strokeWidth={logGlyphSet.stroke}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {logGlyphs[name].map((shape, index) => (
        <path key={index} d={shape.d} fill={shape.filled ? "currentColor" : undefined} stroke={shape.filled ? "none" : undefined} />
      ))}
    </svg>
  );
}

const glyphSizes = { sm: 16, md: 18, lg: 40 } as const;

export function Tile({ glyph, tint, pencil = false, size = "md" }: { glyph: LogGlyphName; tint: TintStyle; pencil?: boolean; size?: "sm" | "md" | "lg" }) {
  return (
    <span className={cx("lg-tile", `lg-tile--${size}`, pencil && "lg-tile--pencil")} style={tint}>
      <LogGlyph name={glyph} size={glyphSizes[size]} />
    </span>
  );
}

export interface LogRowProps {
  item: RowItem;
  lookups?: RowLookups;
  /** The user's zone, for the clock time. */
  timeZone: string;
  /** A day label in place of the clock time (lists across days), or nothing to keep the time. */
  dayLabel?: (start: number) => string | null | undefined;
  /** A stretch shows its time range, not only its start. */
  withRange?: boolean;
  /** The sub-line in place of the row's own (its type and place). */
  subLine?: (row: RowData, item: RowItem) => string;
  /** The glyph in place of the row's type's, where a list draws its logs by something else. */
  glyph?: (row: RowData, item: RowItem) => LogGlyphName;
  open: (item: RowItem) => void;
}

export function LogRow({ item, lookups, timeZone, dayLabel, withRange = false, subLine, glyph: glyphOf, open }: LogRowProps) {
  const data = rowData(item, lookups);
  if (!data) return null;
  const row = subLine ? { ...data, sub: subLine(data, item) } : data;
  const start = clockTime(row.start, timeZone);
  const time = dayLabel?.(row.start) || (withRange && "block" in item ? timeRange(start, clockTime(Date.parse(item.block.end_at), timeZone)) : start);
  const typeName = lookups?.typeName;
  const glyph = glyphOf ? glyphOf(row, item) : typeGlyph(row.typeId, typeName && ((type) => Boolean(typeName(type))));
  // A sub-line that says the guess already needs no second mention of it.
  const guess = row.pencil && !row.sub.includes("QUV's guess") && "QUV's guess";
  const name = [row.title, row.sub, time, row.end, guess].filter(Boolean).join(", ");
  return (
    <li>
      <button type="button" className={cx("lg-row press", withRange && "lg-row--range")} aria-label={name} onClick={() => open(item)}>
        <span className="lg-row__time">{time}</span>
        <Tile glyph={glyph} tint={areaTint(row.area)} pencil={row.pencil} />
        <span className="lg-row__text">
          <span className="lg-row__title">{row.title}</span>
          {row.sub && <span className="lg-row__sub">{row.sub}</span>}
        </span>
        {row.end ? <span className="lg-row__end">{row.end}</span> : <span />}
        <Icon name="chevronRight" size={16} className="lg-row__chevron" />
      </button>
    </li>
  );
}
