// The shapes every drawing is made of, as path data, in a module of their own: the brand mark draws with them
// without bringing an icon set along.

/** A drawing: its path, and the dash pattern when its line is dashed. */
export interface Drawing {
  d: string;
  dash?: string;
}

export const circle = (cx: number, cy: number, r: number) => `M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0`;
export const roundRect = (x: number, y: number, w: number, h: number, r: number) =>
  `M${x + r} ${y}h${w - 2 * r}a${r} ${r} 0 0 1 ${r} ${r}v${h - 2 * r}a${r} ${r} 0 0 1 ${-r} ${r}h${-(w - 2 * r)}` +
  `a${r} ${r} 0 0 1 ${-r} ${-r}v${-(h - 2 * r)}a${r} ${r} 0 0 1 ${r} ${-r}z`;
export const path = (...parts: string[]): Drawing => ({ d: parts.join("") });
