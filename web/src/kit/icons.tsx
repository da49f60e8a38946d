// The icon sets as inline drawings in the current text colour (see line-drawing.tsx); the navigation and meeting icons
// and the brand mark are drawn in modules of their own, so a window loads only the sets it draws.
import {
  actionIcons,
  actionSet,
  areaScreenIcons,
  glyphs,
  glyphSet,
  type ActionIconName,
  type AreaScreenIconName,
  type GlyphName,
} from "../lib/icons.ts";
import { blockTypeWords, type BlockType } from "../lib/vocabulary.ts";
import { cx } from "./class-join.ts";
import { LineDrawing } from "./line-drawing.tsx";

export type IconName = ActionIconName | AreaScreenIconName;

/** A 24-pixel action icon (or one of the areas screens' trio). */
export function Icon({ name, size = 20, className }: { name: IconName; size?: number; className?: string }) {
  const drawing = name in actionIcons ? actionIcons[name as ActionIconName] : areaScreenIcons[name as AreaScreenIconName];
  return <LineDrawing drawing={drawing} viewBox={actionSet.size} stroke={actionSet.stroke} size={size} className={cx("icon", className)} />;
}

/** A 16-pixel glyph of a block type, a relation or a counted item. */
export function Glyph({ name, size = 12, className }: { name: GlyphName; size?: number; className?: string }) {
  return <LineDrawing drawing={glyphs[name]} viewBox={glyphSet.size} stroke={glyphSet.stroke} size={size} className={cx("glyph", className)} />;
}

export function BlockGlyph({ type, size = 12, className }: { type: BlockType; size?: number; className?: string }) {
  return <Glyph name={blockTypeWords[type].glyph} size={size} className={className} />;
}
