// The count kinds and the catalogue of counted items, plain data beside the moment schemas: the screens that only
// read them need no schema code.

export const countKinds = ["caffeine", "smoke", "chew", "alcohol", "water"] as const;

/** A known drink or tobacco item: the count kinds it carries, its sizes (units) and the most one moment may hold. */
export interface CountItem {
  kinds: readonly (typeof countKinds)[number][];
  sizes: readonly string[];
  max: number;
}

/**
 * The catalogue of known drink and tobacco items. The screens that own the counts fill it; until then only the
 * count kinds and the user's own items ("own:" and a lower-case UUID) name an item, and a lower-case item key of a
 * newer catalogue is carried through unchecked.
 */
export const COUNT_ITEMS: Readonly<Record<string, CountItem>> = {};
