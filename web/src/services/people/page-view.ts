// What person, group, project and area pages share: the texts for what is empty, the hint under a person's or a
// group's page, and the time of stretches within a span.

export type PageKind = "person" | "group" | "project" | "area";

export const pageEmpty = {
  time: (kind: PageKind, first?: string) =>
    kind === "person" && first
      ? `No time together yet. It fills in as you log time with ${first}.`
      : kind === "person" || kind === "group"
        ? "No time together yet. It fills in as you log time."
        : "No time on it yet. It fills in as you log time.",
  recent: (first?: string) => (first ? `Nothing yet. Say “chai with ${first}” and it shows here.` : "Nothing yet. It shows here as you log time."),
  open: "Nothing open. Promises and plans show here.",
  onlyYou: "Only you see this group. Nobody is added or told.",
} as const;

/** The hint under a person's or a group's page. */
export function pageHint(kind: "person" | "group", parts: { first: string; group?: string | null; member?: string | null }): string | null {
  if (kind === "person") return parts.group ? `Say “${parts.first} is in ${parts.group} too” to add them to a group.` : `Say “${parts.first} is in family” to make a group.`;
  return parts.member && parts.group ? `Say “${parts.member} isn’t in ${parts.group}” to take someone out.` : null;
}

/** The time of stretches that falls inside [from, to). */
export function timeWithin(stretches: readonly { start_at: string; end_at: string }[], from: number, to: number): number {
  let total = 0;
  for (const stretch of stretches) {
    const start = Math.max(from, Date.parse(stretch.start_at));
    const end = Math.min(to, Date.parse(stretch.end_at));
    if (end > start) total += end - start;
  }
  return total;
}
