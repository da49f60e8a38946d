// The words of the moment sheet: where the moment happened, its summary, the lines that say why it is there and what
// its footer offers.
import type { Block, Moment, PlanItem } from "../../client/schemas/timeline.ts";
import { blockTitle } from "../../lib/labels.ts";
import { clockTime, whenLabel } from "../../lib/time.ts";
import { isOpenPromise, momentLabel } from "./marks.ts";

/** A block that ended at most this long before a moment is what the moment came right after. */
export const RIGHT_AFTER_MS = 5 * 60_000;

type Namer = (id: string) => string | null | undefined;

/** "9:05 AM, in Deep work", "9:05 AM, right after Standup", or the time alone. */
export function momentPlace(moment: Moment, blocks: Iterable<Block>, zone: string, projectName?: Namer): string {
  const at = Date.parse(moment.at);
  const time = clockTime(at, zone);
  if (moment.kind === "count") return time;
  let after: Block | null = null;
  for (const block of blocks) {
    if (block.deleted_at !== null) continue;
    const start = Date.parse(block.start_at);
    const end = Date.parse(block.end_at);
    if (start <= at && at < end) return `${time}, in ${blockTitle(block, projectName)}`;
    if (block.type !== "untracked" && end <= at && at - end <= RIGHT_AFTER_MS && (!after || end > Date.parse(after.end_at))) after = block;
  }
  return after ? `${time}, right after ${blockTitle(after, projectName)}` : time;
}

export function momentSummary(moment: Moment, place: string): string {
  const parts = [moment.status === "suggested" ? "In pencil" : null, place];
  if (moment.voice_log_id) parts.push("From a log");
  else if (moment.source === "share") parts.push("Shared to QUV");
  return parts.filter((part): part is string => part !== null).join(" · ");
}

export interface LineContext {
  /** The plan a promise has, when the day knows it. */
  plan: PlanItem | null;
  /** The page an open promise waits on (a person, a project, or Today). */
  page: string;
  zone: string;
  now: number;
}

export function momentLines(moment: Moment, context: LineContext): string[] {
  const pencil = moment.status === "suggested";
  if (moment.kind === "count") {
    const counted = `Counted because ${momentLabel(moment)} is on in You → Things you count. Only you see it. Nothing on Today adds them up.`;
    return pencil ? ["In pencil until you say it looks right.", counted] : [counted];
  }
  if (isOpenPromise(moment)) {
    const lines = pencil ? ["QUV heard a promise in what you said. It stays in pencil until you say it looks right."] : [];
    if (moment.plan_item_id) {
      lines.push(context.plan ? `Its plan, in pencil: ${whenLabel(Date.parse(context.plan.start_at), context.now, context.zone)}.` : "It has a plan in pencil.");
    }
    lines.push(`It’s under What’s open on ${context.page} until you say it’s done.`);
    return lines;
  }
  if (moment.kind === "promise") return ["You said it’s done."];
  const lines = pencil ? ["In pencil until you say it looks right."] : [];
  lines.push(moment.source === "share" ? "Kept as you shared it." : "Kept in your words.");
  if (moment.people_ids.length > 0 || moment.project_id) lines.push("It shows on the pages of who and what it’s about.");
  return lines;
}

export type MomentPrimary = "Looks right" | "I’ve done it" | "Done";

/** The footer's main button, and whether "I’ve done it" also stands among the quiet ones. */
export function momentFooter(moment: Moment): { primary: MomentPrimary; alsoDone: boolean } {
  const pencil = moment.status === "suggested";
  const open = isOpenPromise(moment);
  if (pencil) return { primary: "Looks right", alsoDone: open };
  return { primary: open ? "I’ve done it" : "Done", alsoDone: false };
}
