// Plain data beside the catalogue's schemas, so a screen that only sorts areas needs no schema code.

/** The life areas every account starts with, in their sort order; the first three can't be archived. */
export const DEFAULT_LIFE_AREAS = [
  { key: "work", name: "Work", color: "#3B82F6" },
  { key: "health", name: "Health", color: "#22C55E" },
  { key: "relationships", name: "Relationships", color: "#F59E0B" },
  { key: "finance", name: "Finance", color: "#8A6A1E" },
  { key: "knowledge", name: "Knowledge", color: "#2F716B" },
  { key: "private", name: "Private", color: "#7A5193" },
  { key: "misc", name: "Miscellaneous", color: "#5C6573" },
] as const;
