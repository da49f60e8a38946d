// The icon sets and the brand mark as inline drawings in the current text colour. Decorative drawings are hidden
// from assistive technology; a drawing with a label is an image with that name.
import type { CSSProperties } from "react";
import {
  actionIcons,
  actionSet,
  areaScreenIcons,
  BRAND_SMALL_MAX_WIDTH,
  brandMark,
  glyphs,
  glyphSet,
  meetingIcons,
  meetingSet,
  navIcons,
  navSet,
  type ActionIconName,
  type AreaScreenIconName,
  type Drawing,
  type GlyphName,
  type MeetingIconName,
  type NavIconName,
} from "../lib/icons.ts";
import { blockTypeWords, type BlockType } from "../lib/vocabulary.ts";
import { cx } from "./class-join.ts";

interface DrawingProps {
  drawing: Drawing;
  viewBox: number;
  stroke: number;
  size: number;
  className: string;
  label?: string | undefined;
  style?: CSSProperties | undefined;
}

/** What assistive technology hears of a drawing: its label as an image, or nothing. */
function imageRole(label: string | null | undefined) {
  return label ? ({ role: "img", "aria-label": label } as const) : ({ "aria-hidden": true } as const);
}

function LineDrawing({ drawing, viewBox, stroke, size, className, label, style }: DrawingProps) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      style={{ width: size, height: size, ...style }}
      viewBox={`0 0 ${viewBox} ${viewBox}`}
      fill="none"
      stroke="currentColor"
      strokeWidth={stroke}
      strokeLinecap="round"
      strokeLinejoin="round"
      focusable="false"
      {...imageRole(label)}
    >
      <path d={drawing.d} strokeDasharray={drawing.dash} />
    </svg>
  );
}

export type IconName = ActionIconName | AreaScreenIconName;

/** A 24-pixel action icon (or one of the areas screens' trio). */
export function Icon({ name, size = 20, className }: { name: IconName; size?: number; className?: string }) {
  const drawing = name in actionIcons ? actionIcons[name as ActionIconName] : areaScreenIcons[name as AreaScreenIconName];
  return <LineDrawing drawing={drawing} viewBox={actionSet.size} stroke={actionSet.stroke} size={size} className={cx("icon", className)} />;
}

/** An icon of the meeting window. */
export function MeetingIcon({ name, size = 20, className }: { name: MeetingIconName; size?: number; className?: string }) {
  return <LineDrawing drawing={meetingIcons[name]} viewBox={meetingSet.size} stroke={meetingSet.stroke} size={size} className={cx("icon", className)} />;
}

/** A 16-pixel glyph of a block type, a relation or a counted item. */
export function Glyph({ name, size = 12, className }: { name: GlyphName; size?: number; className?: string }) {
  return <LineDrawing drawing={glyphs[name]} viewBox={glyphSet.size} stroke={glyphSet.stroke} size={size} className={cx("glyph", className)} />;
}

export function BlockGlyph({ type, size = 12, className }: { type: BlockType; size?: number; className?: string }) {
  return <Glyph name={blockTypeWords[type].glyph} size={size} className={className} />;
}

/** A navigation icon, drawn heavier when it marks the current place. */
export function NavIcon({ name, size = 20, strong = false, label }: { name: NavIconName; size?: number; strong?: boolean; label?: string }) {
  return (
    <LineDrawing
      drawing={navIcons[name]}
      viewBox={navSet.size}
      stroke={strong ? navSet.strongStroke : navSet.stroke}
      size={size}
      className="nx-icon"
      label={label}
    />
  );
}

/** The brand mark at a height; the small cut serves narrow drawings. Labelled only where it carries meaning. */
export function BrandMark({ height = 24, tone = "brand", label }: { height?: number; tone?: "brand" | "quiet"; label?: string }) {
  const small = height * (brandMark.master.width / brandMark.master.height) <= BRAND_SMALL_MAX_WIDTH;
  const cut = small ? brandMark.small : brandMark.master;
  const width = Math.round(((height * cut.width) / cut.height) * 100) / 100;
  return (
    <svg
      className="quv-mark"
      data-cut={small ? "small" : "master"}
      data-tone={tone === "quiet" ? "quiet" : undefined}
      width={width}
      height={height}
      viewBox={`0 0 ${cut.width} ${cut.height}`}
      focusable="false"
      {...imageRole(label)}
    >
      <path d={cut.lines} fill="currentColor" />
      <path d={cut.dot} style={{ fill: "var(--mark-dot)" }} />
    </svg>
  );
}
