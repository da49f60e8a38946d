// The words of the day: block types, how an app relates to its block, colour categories, device lanes and the
// default life areas. Screens show these labels and draw these glyphs; they never spell them out again.

export const blockTypes = ["focus", "meeting", "break", "phone", "personal", "untracked", "away", "sleep"] as const;
export type BlockType = (typeof blockTypes)[number];

export type BlockGlyphName = "target" | "pair" | "cup" | "phone" | "heart" | "dashedRing" | "idle" | "moon";

export interface BlockTypeWords {
  label: string;
  /** The name of a total of this type ("Meetings"). */
  total: string;
  glyph: BlockGlyphName;
  border: "solid" | "dashed";
  purpose: string;
}

export const blockTypeWords: Record<BlockType, BlockTypeWords> = {
  focus: {
    label: "Focus",
    total: "Focus",
    glyph: "target",
    border: "solid",
    purpose: "Deep work on one thing. A ring with a centre: one point of attention.",
  },
  meeting: {
    label: "Meeting",
    total: "Meetings",
    glyph: "pair",
    border: "solid",
    purpose: "Calendar meetings and calls. Two overlapping rings: people together.",
  },
  break: { label: "Break", total: "Breaks", glyph: "cup", border: "solid", purpose: "Rest, coffee, a walk. A cup." },
  phone: {
    label: "Phone",
    total: "Phone",
    glyph: "phone",
    border: "solid",
    purpose: "Time when the phone was the main activity. A phone outline.",
  },
  personal: {
    label: "Personal",
    total: "Personal",
    glyph: "heart",
    border: "solid",
    purpose: "Meals, family, errands: life outside work. A heart.",
  },
  untracked: {
    label: "Untracked",
    total: "Untracked",
    glyph: "dashedRing",
    border: "dashed",
    purpose: "A gap with no label yet: a dashed block with a suggestion chip.",
  },
  away: {
    label: "Away",
    total: "Away",
    glyph: "idle",
    border: "solid",
    purpose: "Every device idle or locked, and nothing logged. A ring with a level line: idle.",
  },
  sleep: {
    label: "Sleep",
    total: "Sleep",
    glyph: "moon",
    border: "solid",
    purpose: "Sleep, from voice or the overnight stretch. A crescent moon.",
  },
};

/** The types a person can pick for a block. */
export const pickableBlockTypes: readonly BlockType[] = ["focus", "meeting", "break", "phone", "personal", "sleep"];

export function isBlockType(value: unknown): value is BlockType {
  return typeof value === "string" && (blockTypes as readonly string[]).includes(value);
}

export const deviceLanes = {
  laptop: "Laptop",
  monitor_2: "2nd monitor",
  other_computer: "Other computer",
  phone: "Phone",
} as const;
export type DeviceLane = keyof typeof deviceLanes;

export const relations = ["supporting", "distracting", "neutral"] as const;
export type Relation = (typeof relations)[number];

export interface RelationWords {
  label: string;
  short: string;
  pattern: "solid" | "hatch" | "outline";
  glyph: "check" | "alert" | null;
  purpose: string;
}

export const relationWords: Record<Relation, RelationWords> = {
  supporting: {
    label: "Supporting",
    short: "Helped",
    pattern: "solid",
    glyph: "check",
    purpose: "Part of the main activity (notes in a meeting). Solid tint and a tick.",
  },
  distracting: {
    label: "Distracting",
    short: "Distracted",
    pattern: "hatch",
    glyph: "alert",
    purpose: "Pulled away from it (Instagram in a meeting). Diagonal hatch and an exclamation mark.",
  },
  neutral: {
    label: "Neutral",
    short: "Unrelated",
    pattern: "outline",
    glyph: null,
    purpose: "Neither (a short phone check). Outline only.",
  },
};

/** The colours of areas and projects, in the order pickers show them. */
export const colorCategories = ["slate", "blue", "teal", "green", "amber", "orange", "rose", "plum"] as const;
export type ColorCategory = (typeof colorCategories)[number];

export function isColorCategory(value: unknown): value is ColorCategory {
  return typeof value === "string" && (colorCategories as readonly string[]).includes(value);
}

/** The service's default life areas and the colour each starts with. */
export const defaultAreaCategory = { work: "blue", health: "green", relationships: "rose" } as const satisfies Record<
  string,
  ColorCategory
>;
export type DefaultAreaKey = keyof typeof defaultAreaCategory;

export function isDefaultAreaKey(key: unknown): key is DefaultAreaKey {
  return typeof key === "string" && Object.hasOwn(defaultAreaCategory, key);
}

const areaDescriptions: Record<string, string> = {
  work: "Your work, its projects and meetings.",
  health: "Sleep, movement, food and how you feel.",
  relationships: "Time with the people who matter to you.",
  finance: "What you spend, save, pay and lend.",
  knowledge: "What you read, learn and ask AI about.",
  private: "Your journal and how you felt. Only you see it.",
  misc: "Everything that fits nowhere else.",
};

export function areaDescription(key: string | null | undefined): string {
  return (key && Object.hasOwn(areaDescriptions, key) && areaDescriptions[key]) || "Your own area.";
}
