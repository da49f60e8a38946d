// The page view that person, group, project and area pages share: the sub-line, the time figures with their bar and
// usual, and the texts for what is empty. Pure, from a page answer and the catalogue.
import { shortDuration } from "../../lib/time.ts";
import { nameList } from "../../lib/labels.ts";

export type PageKind = "person" | "group" | "project" | "area";

const MINUTE_MS = 60_000;
const FIVE_MINUTES_MS = 5 * MINUTE_MS;
const NO_USUAL_SCALE_MS = 10 * 60 * MINUTE_MS;
/** Where the usual sits on the bar. */
export const USUAL_MARK = 0.6;

export function pageSubLine(kind: PageKind, parts: { groups?: string[]; members?: number; area?: string | null; archived?: boolean }): string {
  const line =
    kind === "person"
      ? parts.groups && parts.groups.length > 0
        ? `In ${nameList(parts.groups)}`
        : "In no group yet"
      : kind === "group"
        ? `${parts.members ?? 0} ${parts.members === 1 ? "person" : "people"}`
        : kind === "project"
          ? parts.area
            ? `A project in ${parts.area}`
            : "A project"
          : "A life area";
  return parts.archived ? `${line} · Archived` : line;
}

export function timeHeading(kind: PageKind): string {
  return kind === "person" || kind === "group" ? "Time together" : kind === "area" ? "Time in it" : "Time on it";
}

/** "about 2 h 05 m": the usual rounded to five minutes (at least five), a bare " 00 m" dropped. */
export function aboutUsual(usualMs: number): string {
  const rounded = Math.max(FIVE_MINUTES_MS, Math.round(usualMs / FIVE_MINUTES_MS) * FIVE_MINUTES_MS);
  return `about ${shortDuration(rounded).replace(/ 00 m$/, "")}`;
}

export interface PageTime {
  ms: number;
  usual_ms: number;
  low_ms: number;
  high_ms: number;
  unusual: boolean;
}

/** The bar and the line under it; null when there is neither time nor a usual. */
export function timeFigures(time: PageTime): { fill: number; mark: number | null; line: string } | null {
  if (time.ms <= 0 && time.usual_ms <= 0) return null;
  const scale = time.usual_ms > 0 ? time.usual_ms / USUAL_MARK : NO_USUAL_SCALE_MS;
  const fill = Math.min(1, time.ms / scale);
  const line =
    time.unusual && time.ms > time.high_ms
      ? "More than any of your last 4 weeks"
      : time.unusual && time.ms < time.low_ms
        ? "Less than any of your last 4 weeks"
        : time.usual_ms > 0
          ? `Usually ${aboutUsual(time.usual_ms)} by now`
          : "New, so no usual yet";
  return { fill, mark: time.usual_ms > 0 ? USUAL_MARK : null, line };
}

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
