// The design tokens as code reads them where it computes colours itself (the looks, the sky's area hues, the
// category of an area colour), and the names of the stylesheet's custom properties. The values come from the
// stylesheet's own token tables, so the code and the sheet never disagree.
import {
  areaTexts,
  blockKinds,
  brand,
  categories,
  colors,
  fontStacks,
  relations,
  shadows,
} from "../host/styles/tokens.ts";
import type { BlockType, ColorCategory, Relation } from "./vocabulary.ts";

export type Scheme = "light" | "dark";
const schemeIndex: Record<Scheme, 0 | 1> = { light: 0, dark: 1 };

/** "surfaceRaised" → "surface-raised": the custom property form of a camelCase key. */
export function kebab(key: string): string {
  return key.replace(/[A-Z]/g, (capital) => `-${capital.toLowerCase()}`);
}

const camel = (name: string) => name.replace(/-([a-z])/g, (_, letter: string) => letter.toUpperCase());

/** "--quv-color-surface-raised" from ("color", "surfaceRaised"); any number of name parts. */
export function quvProperty(family: string, ...parts: string[]): string {
  return ["--quv", family, ...parts].map(kebab).join("-");
}

/** `var(--quv-…)` of the same name. */
export function quvVar(family: string, ...parts: string[]): string {
  return `var(${quvProperty(family, ...parts)})`;
}

export type ColorKey =
  | "bg"
  | "surface"
  | "surfaceSunken"
  | "surfaceRaised"
  | "overlay"
  | "text"
  | "textMuted"
  | "textDisabled"
  | "border"
  | "borderStrong"
  | "primary"
  | "primaryHover"
  | "primarySoft"
  | "primaryText"
  | "onPrimary"
  | "focusRing"
  | "recording"
  | `${"success" | "warning" | "danger" | "info"}${"Text" | "Soft" | "Solid"}`
  | `on${"Success" | "Warning" | "Danger" | "Info"}`;

function colorsOf(scheme: Scheme): Record<ColorKey, string> {
  const entries = Object.entries(colors).map(([name, pair]) => [camel(name), pair[schemeIndex[scheme]]]);
  return Object.fromEntries(entries) as Record<ColorKey, string>;
}

export const colorTokens: Record<Scheme, Record<ColorKey, string>> = { light: colorsOf("light"), dark: colorsOf("dark") };

export interface BlockColors {
  fill: string;
  edge: string;
  text: string;
}
export interface RelationColors extends BlockColors {
  pattern: string;
}
export interface CategoryColors extends BlockColors {
  tile: string;
}

const byScheme = <T>(make: (scheme: Scheme) => T): Record<Scheme, T> => ({ light: make("light"), dark: make("dark") });

/** A table of colour lists (light and dark) as named parts per scheme: ["#fff", "#000"] → {fill, edge}. */
function namedParts<Part extends string>(
  table: Record<string, { light: readonly string[]; dark: readonly string[] }>,
  parts: readonly Part[],
): Record<string, Record<Scheme, Record<Part, string>>> {
  return Object.fromEntries(
    Object.entries(table).map(([name, values]) => [
      name,
      byScheme((scheme) => Object.fromEntries(parts.map((part, index) => [part, values[scheme][index] ?? ""])) as Record<Part, string>),
    ]),
  );
}

export const blockTokens = namedParts(blockKinds, ["fill", "edge", "text"]) as Record<BlockType, Record<Scheme, BlockColors>>;
export const relationTokens = namedParts(relations, ["fill", "edge", "text", "pattern"]) as Record<Relation, Record<Scheme, RelationColors>>;
export const categoryTokens = namedParts(categories, ["fill", "edge", "text", "tile"]) as Record<ColorCategory, Record<Scheme, CategoryColors>>;

export type ShadowSize = "xs" | "sm" | "md" | "lg";
export const shadowTokens = byScheme(
  (scheme) => Object.fromEntries(Object.entries(shadows).map(([size, pair]) => [size, pair[schemeIndex[scheme]]])) as Record<ShadowSize, string>,
);

export const brandTokens = byScheme(
  (scheme) => Object.fromEntries(Object.entries(brand).map(([part, pair]) => [part, pair[schemeIndex[scheme]]])) as Record<
    "background" | "lines" | "dot",
    string
  >,
);

export { fontStacks };

/** The text colour of each area category in a scheme. */
export const areaTextTokens = byScheme((scheme) => Object.fromEntries(Object.entries(areaTexts).map(([category, pair]) => [category, pair[schemeIndex[scheme]]])) as Record<ColorCategory, string>);
