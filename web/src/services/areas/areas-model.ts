// The areas model: what the areas and insights screens compute from the day's blocks and moments for each life area
// (time, guessed time, logs, people, money, mood, top project), and the words they show for it.
import type { LifeArea, Project } from "../../client/schemas/catalogue.ts";
import { DEFAULT_LIFE_AREAS } from "../../client/life-areas.ts";
import type { Block, Moment } from "../../client/schemas/timeline.ts";
import { hoursDuration } from "../../lib/time.ts";
import { blockAreaId, isLoggedTime, loggedMs } from "./day-totals.ts";

export { blockAreaId, dayTotals, isLoggedTime, loggedMs } from "./day-totals.ts";

export const NEW_AREA_NAME_MAX_CHARS = 24;
const FIXED_AREAS = new Set(["work", "health", "relationships"]);
const DEFAULT_ORDER: readonly string[] = DEFAULT_LIFE_AREAS.map((area) => area.key);

export interface AreaEntry {
  id: string;
  key: string | null;
  name: string;
  /** Archived: its time is kept but not shown. */
  off: boolean;
  canTurnOff: boolean;
}

/** The areas in the default order (areas of the user's own after them), then by name. */
export function areaList(areas: readonly LifeArea[]): AreaEntry[] {
  const place = (key: string | null) => {
    const index = key === null ? -1 : DEFAULT_ORDER.indexOf(key);
    return index < 0 ? DEFAULT_ORDER.length : index;
  };
  return areas
    .map((area) => ({ id: area.id, key: area.key, name: area.name, off: area.archived, canTurnOff: !(area.key !== null && FIXED_AREAS.has(area.key)) }))
    .sort((a, b) => place(a.key) - place(b.key) || a.name.localeCompare(b.name));
}

const rupeeFormat = new Intl.NumberFormat("en-IN", { maximumFractionDigits: 0 });

/** "₹1,20,000": whole rupees in Indian digit grouping. */
export function rupees(amount: number): string {
  return `₹${rupeeFormat.format(Math.round(amount))}`;
}

/** A new area's name as it is made: trimmed, spaces collapsed, cut to the limit, first letter in upper case. */
export function newAreaName(text: string): string {
  const cut = text.trim().replace(/\s+/g, " ").slice(0, NEW_AREA_NAME_MAX_CHARS).trim();
  return cut.charAt(0).toUpperCase() + cut.slice(1);
}

export function isAreaNameTaken(name: string, areas: readonly Pick<LifeArea, "name">[]): boolean {
  const wanted = name.trim().toLowerCase();
  return areas.some((area) => area.name.trim().toLowerCase() === wanted);
}

/** "tired" from "Feeling tired!". */
export function moodWord(text: string): string {
  return text
    .trim()
    .replace(/^(feeling|felt|i feel|i felt)\b\s*/i, "")
    .replace(/[.!]+$/, "")
    .toLowerCase();
}

export interface AreaFigures {
  ms: number;
  pencilMs: number;
  logs: number;
  people: number;
  money: number;
  moneyCount: number;
  mood: string | null;
  topProject: string | null;
  movedMs: number;
  ai: number;
}

const MOVING_TYPES = new Set(["workout", "running"]);
const AI_TYPES = new Set(["chatgpt", "claude", "ai"]);

const emptyFigures = (): AreaFigures => ({ ms: 0, pencilMs: 0, logs: 0, people: 0, money: 0, moneyCount: 0, mood: null, topProject: null, movedMs: 0, ai: 0 });
const isRupees = (unit: string | null | undefined) => unit?.toLowerCase() === "inr";

/** A moment's area: its project's, else the usual area of its log type (by key), else none. */
export function momentAreaId(
  moment: Pick<Moment, "project_id" | "log">,
  projects: readonly Pick<Project, "id" | "area_id">[],
  areas: readonly Pick<LifeArea, "id" | "key">[],
  usualAreaKey: (logType: string) => string | null,
): string | null {
  const project = moment.project_id ? projects.find((entry) => entry.id.toLowerCase() === moment.project_id!.toLowerCase()) : undefined;
  if (project?.area_id) return project.area_id.toLowerCase();
  const type = moment.log?.type;
  const key = type ? usualAreaKey(type) : null;
  return (key && areas.find((area) => area.key === key)?.id.toLowerCase()) || null;
}

export interface FiguresInput {
  blocks: Iterable<Block>;
  moments: Iterable<Moment>;
  /** Every area's id: each starts at zero. */
  areaIds: readonly string[];
  /** The start of the day or week: time before it belongs to the period before. */
  from?: number;
  now: number;
  momentArea(moment: Moment): string | null;
}

/** The figures of each area (by id in lower case) over the blocks and moments up to now. */
export function areaFigures({ blocks, moments, areaIds, from = -Infinity, now, momentArea }: FiguresInput): Map<string, AreaFigures> {
  const figures = new Map(areaIds.map((id) => [id.toLowerCase(), emptyFigures()]));
  const people = new Map<string, Set<string>>();
  const projects = new Map<string, Map<string, number>>();
  const figuresOf = (id: string) => {
    let entry = figures.get(id);
    if (!entry) figures.set(id, (entry = emptyFigures()));
    return entry;
  };
  const meet = (id: string, ids: readonly string[]) => {
    const seen = people.get(id) ?? new Set<string>();
    for (const person of ids) seen.add(person.toLowerCase());
    people.set(id, seen);
  };

  for (const block of blocks) {
    const areaId = blockAreaId(block);
    const start = Date.parse(block.start_at);
    if (!isLoggedTime(block) || areaId === null || start > now) continue;
    const ms = loggedMs(block, from, now);
    const entry = figuresOf(areaId);
    const type = block.log?.type ?? null;
    entry.ms += ms;
    entry.logs += 1;
    if (block.status === "suggested" && block.locked_fields.length === 0) entry.pencilMs += ms;
    if (type && MOVING_TYPES.has(type)) entry.movedMs += ms;
    if (type && AI_TYPES.has(type)) entry.ai += 1;
    if (type === "mood" && block.title?.trim()) entry.mood = moodWord(block.title);
    if (block.log?.amount && isRupees(block.log.amount.unit)) {
      entry.money += block.log.amount.value;
      entry.moneyCount += 1;
    }
    if (block.project_id) {
      const totals = projects.get(areaId) ?? new Map<string, number>();
      totals.set(block.project_id, (totals.get(block.project_id) ?? 0) + ms);
      projects.set(areaId, totals);
    }
    meet(areaId, block.people_ids);
  }

  for (const moment of moments) {
    if (moment.deleted_at !== null || Date.parse(moment.at) > now) continue;
    const areaId = momentArea(moment);
    if (areaId === null) continue;
    const entry = figuresOf(areaId.toLowerCase());
    const type = moment.log?.type ?? null;
    entry.logs += 1;
    if (type === "mood" && moment.text?.trim()) entry.mood = moodWord(moment.text);
    if (moment.amount !== null && isRupees(moment.unit)) {
      entry.money += moment.amount;
      entry.moneyCount += 1;
    }
    if (type && AI_TYPES.has(type)) entry.ai += 1;
    meet(areaId.toLowerCase(), moment.people_ids);
  }

  for (const [id, entry] of figures) {
    entry.people = people.get(id)?.size ?? 0;
    let best: [string, number] | null = null;
    for (const total of projects.get(id) ?? []) if (!best || total[1] > best[1]) best = total;
    entry.topProject = best?.[0] ?? null;
  }
  return figures;
}

const NUMBER_WORDS = ["No", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"];

/** Below ten as a word ("No", "One", … "Nine"), else the digits. */
export function numberWord(count: number): string {
  return count < 10 ? NUMBER_WORDS[count]! : String(count);
}

const counted = (count: number, word: string, plural = `${word}s`) => (count === 1 ? word : plural);

export type Period = "day" | "week";
const periodText = (period: Period) => (period === "day" ? "today" : "this week");

export interface AreaLike {
  key: string | null;
  off: boolean;
}

/** The one line under an area's name. */
export function summaryLine(area: AreaLike, figures: AreaFigures, period: Period, projectName: (id: string) => string | undefined): string {
  if (area.off) return "Off";
  const when = periodText(period);
  if (figures.logs === 0) return `Nothing yet ${when}`;
  const logs = `${numberWord(figures.logs)} ${counted(figures.logs, "log")} ${when}`;
  switch (area.key) {
    case "work": {
      const top = figures.topProject ? projectName(figures.topProject) : undefined;
      return top ? `Mostly ${top}` : logs;
    }
    case "health":
      return figures.movedMs > 0 ? `Moving ${when}` : logs;
    case "relationships":
      if (figures.people === 0) return logs;
      return figures.people === 1 ? "With one person" : `With ${numberWord(figures.people).toLowerCase()} people`;
    case "finance":
      return figures.moneyCount > 0 ? `${numberWord(figures.moneyCount)} ${counted(figures.moneyCount, "spend")} ${when}` : logs;
    case "knowledge":
      if (figures.ai === 0) return `Things you took in ${when}`;
      if (figures.ai === figures.logs) return "All with AI";
      return `${numberWord(figures.ai)} with AI`;
    case "private":
      return figures.mood ? "How you felt" : `${numberWord(figures.logs)} ${counted(figures.logs, "note")} ${when}`;
    case "misc":
      return figures.logs === 1 ? "One loose end" : `${numberWord(figures.logs)} loose ends`;
    default:
      return logs;
  }
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** The big value of an area's tile, or null when there is nothing to show. */
export function tileValue(area: AreaLike, figures: AreaFigures): string | null {
  if (area.off || figures.logs === 0) return null;
  if (area.key === "finance" && figures.moneyCount > 0) return rupees(figures.money);
  if (area.key === "knowledge" && figures.ms === 0) return `${figures.logs} ${counted(figures.logs, "thing")}`;
  if (area.key === "private" && figures.mood) return capitalised(figures.mood);
  if (figures.ms > 0) return hoursDuration(figures.ms);
  return `${figures.logs} ${counted(figures.logs, "log")}`;
}

/** Each area that is on and has time, with its share of the total time. */
export function areaShares(areas: readonly (AreaLike & { id: string })[], figures: ReadonlyMap<string, AreaFigures>): { id: string; share: number }[] {
  const timed = areas.filter((area) => !area.off && (figures.get(area.id.toLowerCase())?.ms ?? 0) > 0);
  const total = timed.reduce((sum, area) => sum + figures.get(area.id.toLowerCase())!.ms, 0);
  return total === 0 ? [] : timed.map((area) => ({ id: area.id, share: figures.get(area.id.toLowerCase())!.ms / total }));
}

export interface LeadSentence {
  lead: string;
  main: string;
  sub: string;
}

/** The sentence over the areas: where the time went, so far or in a past period. */
export function leadSentence(
  areas: readonly (AreaLike & { id: string; name: string })[],
  figures: ReadonlyMap<string, AreaFigures>,
  period: Period,
  past: boolean,
): LeadSentence {
  const on = areas.filter((area) => !area.off);
  if (on.length === 0) {
    return { lead: "Seven areas.", main: "Turn on the ones you want.", sub: "Each fills in as you log. Nothing you log is lost while one is off." };
  }
  const lead = period === "day" ? (past ? "That day," : "Today so far,") : past ? "That week," : "This week so far,";
  const of = (area: { id: string }) => figures.get(area.id.toLowerCase()) ?? emptyFigures();
  if (on.every((area) => of(area).logs === 0)) {
    return {
      lead,
      main: period === "day" ? "nothing logged yet." : "nothing logged yet this week.",
      sub: "Say what you're doing, or let your devices fill it in.",
    };
  }
  const top = on.reduce((best, area) => (of(area).ms > of(best).ms || (of(area).ms === of(best).ms && of(area).logs > of(best).logs) ? area : best));
  const total = on.reduce((sum, area) => sum + of(area).ms, 0);
  const guessed = on.reduce((sum, area) => sum + of(area).pencilMs, 0);
  return {
    lead,
    main: period === "day" ? `most went to ${top.name}.` : `${top.name} took the most.`,
    sub: `${hoursDuration(of(top).ms)} of your ${hoursDuration(total)}.${guessed > 0 ? ` ${hoursDuration(guessed)} is QUV's guess.` : ""}`,
  };
}

/** The sentence of an area for today: a bold first part and the rest. */
export function todaySentence(area: AreaLike, figures: AreaFigures, projectName: (id: string) => string | undefined): [string, string] {
  if (area.off) return ["Off.", " Turn it on to see its time again."];
  if (figures.logs === 0) return ["Nothing yet", " today."];
  if (area.key === "finance" && figures.moneyCount > 0) return [rupees(figures.money), " spent today."];
  if (area.key === "private" && figures.mood) return [figures.mood, ", you said you felt."];
  const logs = `${numberWord(figures.logs).toLowerCase()} ${counted(figures.logs, "log")}.`;
  if (figures.ms > 0) {
    const top = figures.topProject ? projectName(figures.topProject) : undefined;
    return [hoursDuration(figures.ms), top ? ` today, mostly ${top}.` : ` today, in ${logs}`];
  }
  return [`${numberWord(figures.logs)} ${counted(figures.logs, "log")}`, " today."];
}

const USUAL_MARK = 0.62;
const NO_USUAL_SCALE_MS = 10 * 3_600_000;

/** An area's time bar: how full it is, where the usual sits, and the line under it. */
export function timeBar(ms: number, usualMs: number | null, lastWeeksMs: readonly number[]): { fill: number; usualAt: number; sub: string } {
  const fill = Math.min(1, usualMs ? ms / (usualMs / USUAL_MARK) : ms / NO_USUAL_SCALE_MS);
  let sub: string;
  if (lastWeeksMs.length > 0 && ms > Math.max(...lastWeeksMs)) sub = "More than any of your last 4 weeks";
  else if (lastWeeksMs.length > 0 && ms < Math.min(...lastWeeksMs)) sub = "Less than any of your last 4 weeks";
  else sub = usualMs !== null ? `Your usual by now: about ${hoursDuration(usualMs)}` : "No usual yet";
  return { fill, usualAt: USUAL_MARK, sub };
}
