// Tints as style objects: each sets the short local properties the kit's classes read (--bf for a block's fill and
// so on) to the stylesheet's custom properties, so one class serves every type, relation and category.
import type { CSSProperties } from "react";
import { categoryOfAreaColor } from "../lib/area-color.ts";
import { quvVar } from "../lib/tokens.ts";
import type { BlockType, ColorCategory, Relation } from "../lib/vocabulary.ts";

export type TintStyle = CSSProperties & Record<`--${string}`, string>;

export function blockTint(type: BlockType): TintStyle {
  return { "--bf": quvVar("block", type, "fill"), "--be": quvVar("block", type, "edge"), "--bt": quvVar("block", type, "text") };
}

export function relationTint(relation: Relation): TintStyle {
  const part = (name: string) => quvVar("relation", relation, name);
  return { "--rf": part("fill"), "--re": part("edge"), "--rt": part("text"), "--rp": part("pattern") };
}

export function categoryTint(category: ColorCategory): TintStyle {
  const part = (name: string) => quvVar("category", category, name);
  return { "--cf": part("fill"), "--ce": part("edge"), "--ct": part("text"), "--ctile": part("tile") };
}

/** The tint of a type or of a category, under the same three names. */
export function tint(of: { type: BlockType } | { category: ColorCategory }): TintStyle {
  const [family, name] = "type" in of ? ["block", of.type] : ["category", of.category];
  return { "--tf": quvVar(family, name, "fill"), "--te": quvVar(family, name, "edge"), "--tt": quvVar(family, name, "text") };
}

/** The fields of a life area its colour category reads. */
export interface AreaLike {
  color?: string | null;
  key?: string | null;
}

/** The category an area is painted in: slate without an area, else that of its colour (or its key's default). */
export function areaCategory(area: AreaLike | null | undefined): ColorCategory {
  return area ? categoryOfAreaColor(area.color, area.key) : "slate";
}

/** The palette of an area's tint: its colour's category, or misc without an area. */
export function areaPalette(area: AreaLike | null | undefined): string {
  return area ? areaCategory(area) : "misc";
}

/** An area's colours as the custom properties a tinted piece reads: its graphic, text, tint and glow. */
export function areaTint(area: AreaLike | null | undefined): TintStyle {
  const palette = areaPalette(area);
  const part = (name: string) => `var(--n-area-${palette}-${name})`;
  return { "--a": part("graphic"), "--a-text": part("text"), "--a-tint": part("tint"), "--a-glow": part("glow") };
}
