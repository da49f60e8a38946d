// Insights: the day's and the week's figures worked out from the account's own records, and the weekly review with
// the answers to its findings, which move a finding's status (and back on undo). Tests that set the figures
// themselves install a fake of their own over the service's (`installInsights`).
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import { isGuessedArea } from "../../client/record-utils.ts";
import { journalOf } from "./journal.ts";
import type { FakeService, Handler } from "./service.ts";
import { areaOf, failure, notFound, ok, type AccountState } from "./state.ts";
import { logsOf } from "./voice-logs.ts";
import { addDays, dayIn, mondayOf, partsIn } from "./zones.ts";

type Finding = Record<string, unknown> & { id: string; status: string };

export interface InsightsFake {
  review: { week_start: string; written_at: string | null; insights: Finding[]; new_area: Finding | null };
  day: Record<string, unknown>;
  week: Record<string, unknown>;
  /** The week's time by area and by person, day by day. */
  weekAreas: Record<string, unknown>;
  weekPeople: Record<string, unknown>;
  /** Plan items a try makes. */
  planItems: Record<string, unknown>[];
  /** The area a created proposal makes. */
  madeArea: Record<string, unknown> | null;
}

export function installInsights(service: FakeService, weekStart: string): InsightsFake {
  const fake: InsightsFake = { review: { week_start: weekStart, written_at: null, insights: [], new_area: null }, day: {}, week: {}, weekAreas: {}, weekPeople: {}, planItems: [], madeArea: null };
  const find = (id: string | undefined) =>
    [...fake.review.insights, ...(fake.review.new_area ? [fake.review.new_area] : [])].find((entry) => entry.id.toLowerCase() === String(id).toLowerCase());
  const moved: Record<string, string> = { try: "tried", not_now: "dismissed", create: "created", keep: "kept" };

  service.on("insightsReview", () => ok(fake.review));
  service.on("insightsDay", () => ok(fake.day));
  service.on("insightsWeek", () => ok(fake.week));
  service.on("insightsWeekAreas", () => ok(fake.weekAreas));
  service.on("insightsWeekPeople", () => ok(fake.weekPeople));
  service.on("answerInsight", (request) => {
    const finding = find(request.params.id);
    if (!finding) return notFound("insight");
    if (finding.status !== "open") return { status: 409, json: { error: "already_answered", message: "Already answered." } };
    const body = request.body as { answer: string; item_id?: string };
    finding.status = moved[body.answer] ?? finding.status;
    if (body.answer === "try") finding.plan_item_id = body.item_id ?? null;
    return ok({ insight: finding, plan_items: body.answer === "try" ? fake.planItems : [], life_area: body.answer === "create" ? fake.madeArea : null, blocks: [] });
  });
  service.on("undoInsightAnswer", (request) => {
    const finding = find(request.params.id);
    if (!finding) return notFound("insight");
    finding.status = "open";
    finding.plan_item_id = null;
    return ok({ insight: finding, made_area: null });
  });
  return fake;
}

// ---- the service's own figures: worked out from the account's blocks, plans and journal as they stand ----

/** The week's review as the account keeps it: written each Monday about the week before. */
export interface ReviewStore {
  review: InsightsFake["review"] | null;
}

export function reviewOf(account: AccountState): ReviewStore {
  return areaOf(account, "insights", () => ({ review: null }));
}

const lengthOf = (block: Block) => Math.max(0, Date.parse(block.end_at) - Date.parse(block.start_at));
/** The area a block's time counts under; sleep counts under none, as the figures are of the waking day. */
const mainArea = (block: Block) => (block.type === "sleep" ? null : (block.areas.find((area) => area.role === "main")?.area_id ?? null));

/**
 * The account's live blocks that start on the days [from, to] (in its zone), in time order; what runs is measured to
 * the clock itself, not to the minute its end last moved to.
 */
function blocksOn(account: AccountState, from: string, to: string, now: number): Block[] {
  const zone = account.user.time_zone;
  const running = logsOf(account).running;
  const measured = (block: Block): Block =>
    running.has(block.id.toLowerCase()) ? { ...block, end_at: new Date(Math.max(now, Date.parse(block.start_at))).toISOString() } : block;
  return [...account.blocks.values()]
    .filter((block) => block.deleted_at === null)
    .filter((block) => {
      const day = dayIn(zone, Date.parse(block.start_at));
      return day >= from && day <= to;
    })
    .map(measured)
    .sort((a, b) => a.start_at.localeCompare(b.start_at));
}

/** Kinds of time that carry no area: sleep is counted on its own, the others are gaps or the phone's. */
const NO_AREA_TYPES = new Set(["sleep", "untracked", "away", "phone"]);

/** The stretches whose area QUV is not sure of: none at all, or one it guessed. */
const pencilIds = (blocks: Block[], now: number) =>
  blocks
    .filter((block) => !NO_AREA_TYPES.has(block.type) && Date.parse(block.start_at) <= now)
    .filter((block) => {
      const main = block.areas.find((area) => area.role === "main");
      return !main || isGuessedArea(main);
    })
    .map((block) => block.id);

/** Sums each block's length under the keys it gives. */
function totals(blocks: Block[], keys: (block: Block) => (string | null)[]): Map<string, number> {
  const sums = new Map<string, number>();
  for (const block of blocks) for (const key of keys(block)) if (key) sums.set(key.toLowerCase(), (sums.get(key.toLowerCase()) ?? 0) + lengthOf(block));
  return sums;
}

const ofType = (blocks: Block[], type: string) => blocks.filter((block) => block.type === type).reduce((sum, block) => sum + lengthOf(block), 0);

function longestFocus(blocks: Block[]) {
  const focus = blocks.filter((block) => block.type === "focus").sort((a, b) => lengthOf(b) - lengthOf(a))[0];
  return focus ? { block_id: focus.id, title: focus.title, project_id: focus.project_id, type: focus.type, start_at: focus.start_at, ms: lengthOf(focus) } : null;
}

function journalPages(account: AccountState, from: string, to: string) {
  return [...journalOf(account).entries.values()]
    .filter((entry) => entry.deleted_at === null && entry.day >= from && entry.day <= to)
    .sort((a, b) => a.day.localeCompare(b.day))
    .map((entry) => ({ date: entry.day, text: entry.text, word: entry.word }));
}

function dayFigures(account: AccountState, date: string, now: number) {
  const blocks = blocksOn(account, date, date, now);
  return {
    date,
    focus_ms: ofType(blocks, "focus"),
    meeting_ms: ofType(blocks, "meeting"),
    phone_ms: 0,
    areas: [...totals(blocks, (block) => [mainArea(block)])].map(([area_id, ms]) => ({ area_id, ms })),
    pencil_ids: pencilIds(blocks, now),
    evening: longestFocus(blocks),
    journal: journalPages(account, date, date),
    counts: [],
    not_logged: [],
  };
}

/** The weeks before `monday` (up to four) logged on most of their days: what "usual" rests on. */
function usualWeeks(account: AccountState, monday: string, now: number): string[] {
  const zone = account.user.time_zone;
  const daysLogged = (start: string) => new Set(blocksOn(account, start, addDays(start, 6), now).map((block) => dayIn(zone, Date.parse(block.start_at)))).size;
  return [1, 2, 3, 4].map((back) => addDays(monday, -7 * back)).filter((start) => daysLogged(start) >= 5);
}

function usualOf(account: AccountState, weeks: string[], sum: (blocks: Block[]) => Map<string, number>, now: number): Map<string, number> {
  const all = new Map<string, number>();
  for (const start of weeks) for (const [key, ms] of sum(blocksOn(account, start, addDays(start, 6), now))) all.set(key, (all.get(key) ?? 0) + ms);
  return new Map([...all].map(([key, ms]) => [key, Math.round(ms / weeks.length)]));
}

function weekFigures(account: AccountState, monday: string, today: string, now: number) {
  const sunday = addDays(monday, 6);
  const blocks = blocksOn(account, monday, sunday, now);
  const weeks = usualWeeks(account, monday, now);
  const byArea = (list: Block[]) => totals(list, (block) => [mainArea(block)]);
  const byProject = (list: Block[]) => totals(list, (block) => [block.project_id]);
  const areaUsual = weeks.length > 0 ? usualOf(account, weeks, byArea, now) : null;
  const projectUsual = weeks.length > 0 ? usualOf(account, weeks, byProject, now) : null;
  const work = blocks.filter((block) => block.type === "focus" || block.type === "meeting");
  const focusMs = ofType(blocks, "focus");
  const meetingMs = ofType(blocks, "meeting");
  const longest = longestFocus(blocks);
  const plans = [...account.planItems.values()].filter((item) => item.deleted_at === null && item.day >= monday && item.day <= sunday && item.day < today);
  const zone = account.user.time_zone;
  const starts = work.map((block) => partsIn(zone, Date.parse(block.start_at))).map((parts) => parts.hour * 60 + parts.minute);
  return {
    week_start: monday,
    so_far: today <= sunday,
    usual_weeks: weeks,
    history_days: weeks.length * 7,
    areas: [...byArea(blocks)].map(([area_id, ms]) => ({ area_id, ms, usual_ms: areaUsual ? (areaUsual.get(area_id) ?? 0) : null })),
    projects: [...byProject(blocks)].map(([project_id, ms]) => ({ project_id, ms, usual_ms: projectUsual ? (projectUsual.get(project_id) ?? 0) : null })),
    groups: [],
    notices: [],
    pencil_ids: pencilIds(blocks, now),
    journal: journalPages(account, monday, sunday),
    numbers:
      work.length === 0
        ? null
        : {
            work: { ms: focusMs + meetingMs, pencil_ms: 0 },
            meetings: { share: meetingMs / (focusMs + meetingMs) },
            longest_focus: longest ? { ms: longest.ms } : {},
            plans: plans.length === 0 ? {} : { done: plans.filter((item) => item.status === "done").length, of: plans.length },
          },
    health: null,
    focus:
      work.length === 0
        ? null
        : {
            focus_ms: focusMs,
            meeting_ms: meetingMs,
            longest: longest ? { ms: longest.ms, title: longest.title, start_at: longest.start_at, broken_by: null } : null,
            start_minute: Math.min(...starts),
            workdays: new Set(work.map((block) => dayIn(zone, Date.parse(block.start_at)))).size,
            share: meetingMs / (focusMs + meetingMs),
          },
  };
}

/** The week's time by area or by person, each day of it. */
function weekSpread(account: AccountState, monday: string, rows: "areas" | "people", now: number) {
  const days = Array.from({ length: 7 }, (_, index) => addDays(monday, index));
  const keys = (block: Block) => (rows === "areas" ? [mainArea(block)] : block.people_ids);
  const byDay = days.map((day) => totals(blocksOn(account, day, day, now), keys));
  const ids = new Set(byDay.flatMap((sums) => [...sums.keys()]));
  const idKey = rows === "areas" ? "area_id" : "person_id";
  return {
    days,
    [rows]: [...ids].map((id) => {
      const dayMs = byDay.map((sums) => sums.get(id) ?? 0);
      return { [idKey]: id, ms: dayMs.reduce((sum, ms) => sum + ms, 0), day_ms: dayMs };
    }),
  };
}

/** The Monday of the week a date names, or of today's week. */
function mondayAsked(request: { query: unknown }, account: AccountState, now: number): string {
  const date = String((request.query as { date?: unknown }).date ?? "");
  return mondayOf(/^\d{4}-\d{2}-\d{2}$/.test(date) ? date : dayIn(account.user.time_zone, now));
}

const findingOf = (store: ReviewStore, id: string | undefined) =>
  [...(store.review?.insights ?? []), ...(store.review?.new_area ? [store.review.new_area] : [])].find((entry) => entry.id.toLowerCase() === String(id).toLowerCase());

const MOVED: Record<string, string> = { try: "tried", not_now: "dismissed", create: "created", keep: "kept" };

export const insightHandlers: Partial<Record<ApiMethodName, Handler>> = {
  insightsDay: (request, account, service) => {
    const date = String((request.query as { date?: unknown }).date ?? "");
    return ok(dayFigures(account, /^\d{4}-\d{2}-\d{2}$/.test(date) ? date : dayIn(account.user.time_zone, service.now()), service.now()));
  },
  insightsWeek: (request, account, service) =>
    ok(weekFigures(account, mondayAsked(request, account, service.now()), dayIn(account.user.time_zone, service.now()), service.now())),
  insightsWeekAreas: (request, account, service) => ok(weekSpread(account, mondayAsked(request, account, service.now()), "areas", service.now())),
  insightsWeekPeople: (request, account, service) => ok(weekSpread(account, mondayAsked(request, account, service.now()), "people", service.now())),
  // A review is written on Mondays once there is a week behind it; until then the week's own start and nothing yet.
  insightsReview: (request, account, service) => {
    const monday = mondayAsked(request, account, service.now());
    const review = reviewOf(account).review;
    return ok(review && review.week_start === monday ? review : { week_start: monday, written_at: null, insights: [], new_area: null });
  },
  answerInsight: (request, account, service) => {
    const store = reviewOf(account);
    const finding = findingOf(store, request.params.id);
    if (!finding) return notFound("insight");
    if (finding.status !== "open") return failure(409, "already_answered", "Already answered.");
    const body = request.body as { answer?: string; item_id?: string };
    finding.status = MOVED[String(body.answer)] ?? finding.status;
    finding.answered_at = service.isoNow();
    if (body.answer === "try") finding.plan_item_id = body.item_id ?? null;
    return ok({ insight: finding, plan_items: [], life_area: null, blocks: [] });
  },
  undoInsightAnswer: (request, account) => {
    const finding = findingOf(reviewOf(account), request.params.id);
    if (!finding) return notFound("insight");
    Object.assign(finding, { status: "open", plan_item_id: null, answered_at: null });
    return ok({ insight: finding, made_area: null });
  },
};
