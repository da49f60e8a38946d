// Which of the eight colour categories an area's stored colour belongs to. The service stores any colour; the
// interface paints areas only in its own categories, so every stored colour is brought to the nearest one.
import { parseHex, toOklch } from "./color.ts";
import { categoryTokens } from "./tokens.ts";
import { colorCategories, defaultAreaCategory, isDefaultAreaKey, type ColorCategory } from "./vocabulary.ts";

/** The colour a default area starts with: its category's light edge colour. */
export function defaultAreaColor(key: string | null | undefined): string | null {
  return isDefaultAreaKey(key) ? categoryTokens[defaultAreaCategory[key]].light.edge : null;
}

const sameColor = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

const hueDistance = (a: number, b: number) => {
  const turn = Math.abs(a - b) % 360;
  return Math.min(turn, 360 - turn);
};

export function categoryOfAreaColor(
  color: string | null | undefined,
  key: string | null | undefined,
  defaultColor: string | null | undefined = defaultAreaColor(key),
): ColorCategory {
  if (isDefaultAreaKey(key) && (!color || (defaultColor && sameColor(color, defaultColor)))) {
    return defaultAreaCategory[key];
  }
  if (!color) return "slate";
  for (const category of colorCategories) {
    const { light, dark } = categoryTokens[category];
    if (sameColor(color, light.edge) || sameColor(color, dark.edge)) return category;
  }
  const rgb = parseHex(color);
  if (!rgb) return "slate";
  const { c, h } = toOklch(rgb);
  if (c < 0.03) return "slate";
  let nearest: ColorCategory = "blue";
  let distance = Infinity;
  for (const category of colorCategories) {
    if (category === "slate") continue;
    const candidate = hueDistance(h, toOklch(parseHex(categoryTokens[category].light.edge)!).h);
    if (candidate < distance) [nearest, distance] = [category, candidate];
  }
  return nearest;
}
