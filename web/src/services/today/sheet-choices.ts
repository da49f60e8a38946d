// What the question dock's answer sheets offer: recent titles to pick, a night's sleep moved by steps, and the times a
// log may be given. Loaded with the sheets.
import type { Block } from "../../client/schemas/timeline.ts";

export const TIME_STEP_MS = 900_000;
const SLEEP_STEP_MS = 900_000;

export interface RecentTitle {
  title: string;
  type: Block["type"];
  projectId: string | null;
}

const NOT_RECENT: ReadonlySet<string> = new Set(["untracked", "away", "sleep", "phone"]);

/** Up to three recent things the user did, by latest end: one per title and project, never QUV's own guess. */
export function recentTitles(blocks: Iterable<Block>, asked: Block | null): RecentTitle[] {
  const list = [...blocks]
    .filter((block) => block.deleted_at === null && !NOT_RECENT.has(block.type) && block.title?.trim())
    .filter((block) => !(block.status === "suggested" && block.locked_fields.length === 0))
    .filter((block) => !asked || block.id.toLowerCase() !== asked.id.toLowerCase())
    .sort((a, b) => Date.parse(b.end_at) - Date.parse(a.end_at));
  const seen = new Set<string>();
  const recent: RecentTitle[] = [];
  for (const block of list) {
    const title = block.title!.trim();
    const key = `${title.toLowerCase()}|${block.project_id?.toLowerCase() ?? ""}`;
    if (seen.has(key)) continue;
    seen.add(key);
    recent.push({ title, type: block.type, projectId: block.project_id });
    if (recent.length === 3) break;
  }
  return recent;
}

/** Moves one edge of a night's sleep by 15 minutes; null when it would end after this minute or leave under 15 minutes. */
export function stepSleep(span: { from: number; to: number }, edge: "from" | "to", direction: -1 | 1, now: number): { from: number; to: number } | null {
  const next = { ...span, [edge]: span[edge] + direction * SLEEP_STEP_MS };
  if (next.to > Math.floor(now / 60_000) * 60_000 || next.to - next.from < SLEEP_STEP_MS) return null;
  return next;
}

/** The times a log may be given: 15-minute steps from the start of its day to its recorded time or now, whichever is earlier. */
export function timeSteps(dayStart: number, recordedAt: number, now: number): number[] {
  const end = Math.min(recordedAt, now);
  const steps: number[] = [];
  for (let at = dayStart; at <= end; at += TIME_STEP_MS) steps.push(at);
  return steps;
}
