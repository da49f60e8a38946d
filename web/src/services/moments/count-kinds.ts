// The kinds a count moment counts and their names, which the evening check reads without the rest of the marks.
import { COUNT_ITEMS, countKinds } from "../../client/counts.ts";
import type { Moment } from "../../client/schemas/timeline.ts";

export type CountKind = (typeof countKinds)[number];

export const COUNT_NAMES: Record<CountKind, string> = {
  caffeine: "Chai or coffee",
  smoke: "A smoke",
  chew: "Chewing tobacco",
  alcohol: "A drink",
  water: "Water",
};

const isCountKind = (value: string | null): value is CountKind => value !== null && (countKinds as readonly string[]).includes(value);

/** The count kinds a count moment carries: its item's, when the item is a kind or a known item. */
export function countKindsOf(moment: Pick<Moment, "item">): CountKind[] {
  if (isCountKind(moment.item)) return [moment.item];
  const known = moment.item !== null && Object.hasOwn(COUNT_ITEMS, moment.item) ? COUNT_ITEMS[moment.item]! : null;
  return known ? [...known.kinds] : [];
}
