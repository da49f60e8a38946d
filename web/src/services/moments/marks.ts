// Moments as the day shows them: their labels, the amount of a count, the marks in the timeline's margin and where
// those marks sit so that none covers another.
import type { Switches } from "../../client/schemas/account.ts";
import type { Moment } from "../../client/schemas/timeline.ts";
import type { GlyphName } from "../../lib/icons.ts";
import { clockTime } from "../../lib/time.ts";
import { COUNT_NAMES, countKindsOf, type CountKind } from "./count-kinds.ts";

export { COUNT_NAMES, countKindsOf, type CountKind };

export const COUNT_GLYPHS: Record<CountKind, GlyphName> = { caffeine: "chai", smoke: "smoke", chew: "chew", alcohol: "drink", water: "water" };

const WORD_KINDS: Record<string, string> = {
  note: "A note",
  idea: "An idea",
  learning: "Something you learned",
  decision: "A decision",
  promise: "A promise",
};

export const MARGIN_LABEL = "Moments";

export function momentLabel(moment: Pick<Moment, "kind" | "item">): string {
  if (moment.kind === "count") {
    // The catalogue of known items carries their kinds but no names yet: a known item reads as its first kind.
    const [kind] = countKindsOf(moment);
    if (kind) return COUNT_NAMES[kind];
  }
  return WORD_KINDS[moment.kind] ?? WORD_KINDS.note!;
}

const UNIT_NAMES: Record<string, [string, string]> = {
  cup: ["cup", "cups"],
  cutting: ["cutting", "cuttings"],
  shot: ["shot", "shots"],
  can: ["can", "cans"],
  stick: ["stick", "sticks"],
  puff: ["puff", "puffs"],
  session: ["session", "sessions"],
  pack: ["pack", "packs"],
  pouch: ["pouch", "pouches"],
  pinch: ["pinch", "pinches"],
  peg_30ml: ["small peg", "small pegs"],
  peg_60ml: ["large peg", "large pegs"],
  quarter_180ml: ["quarter", "quarters"],
  beer_330ml: ["small beer", "small beers"],
  beer_650ml: ["large beer", "large beers"],
  wine_glass: ["glass of wine", "glasses of wine"],
  glass: ["glass", "glasses"],
  bottle: ["bottle", "bottles"],
  piece: ["piece", "pieces"],
  cocktail: ["cocktail", "cocktails"],
};

/** "None today", "2 cups", "1 to 2 small pegs". */
export function countAmountText(amount: number, upper: number | null, unit: string | null): string {
  if (amount === 0 && !upper) return "None today";
  const ranged = upper !== null && upper > amount;
  const number = ranged ? `${amount} to ${upper}` : `${amount}`;
  if (!unit) return number;
  const [one, many] = UNIT_NAMES[unit] ?? [unit, unit];
  return `${number} ${(ranged ? upper : amount) === 1 ? one : many}`;
}

export interface MarginMark {
  moment: Moment;
  at: number;
  glyph: GlyphName;
  /** QUV's guess, not yet confirmed. */
  pencil: boolean;
  /** A promise not yet kept. */
  open: boolean;
  label: string;
}

export const isOpenPromise = (moment: Pick<Moment, "kind" | "done_at">) => moment.kind === "promise" && moment.done_at === null;

/** The marks of a day's moments: counts only while one of their kinds is counted, and only with an amount. */
export function marginMarks(moments: Iterable<Moment>, switches: Switches | undefined, zone: string): MarginMark[] {
  const marks: MarginMark[] = [];
  for (const moment of moments) {
    if (moment.deleted_at !== null) continue;
    let glyph: GlyphName;
    if (moment.kind === "count") {
      const on = countKindsOf(moment).find((kind) => switches?.count[kind] === true);
      if (!on || !((moment.amount ?? 0) > 0 || (moment.amount_max ?? 0) > 0)) continue;
      glyph = COUNT_GLYPHS[on];
    } else if (Object.hasOwn(WORD_KINDS, moment.kind)) {
      glyph = "words";
    } else continue;
    const at = Date.parse(moment.at);
    const pencil = moment.status === "suggested";
    const open = isOpenPromise(moment);
    const label = `${momentLabel(moment)}, ${clockTime(at, zone)}${pencil ? ", in pencil" : open ? ", still open" : ""}`;
    marks.push({ moment, at, glyph, pencil, open, label });
  }
  return marks.sort((a, b) => a.at - b.at || a.moment.id.localeCompare(b.moment.id));
}

/**
 * Centres for marks wanted at the given positions (in order) in a lane of the given height: going down, each at
 * least size + gap below the one before; going up from the last (which stays half a mark inside the end), each at
 * least size + gap above the next; finally none less than half a mark from the top.
 */
export function layoutMargin(wanted: readonly number[], size: number, gap: number, height: number): number[] {
  const pitch = size + gap;
  const placed: number[] = [];
  for (const [index, position] of wanted.entries()) placed.push(index === 0 ? position : Math.max(position, placed[index - 1]! + pitch));
  for (let index = placed.length - 1; index >= 0; index -= 1) {
    const limit = index === placed.length - 1 ? height - size / 2 : placed[index + 1]! - pitch;
    placed[index] = Math.min(placed[index]!, limit);
  }
  return placed.map((position) => Math.max(position, size / 2));
}
