// The You pages: the profile (name and a line about you), what the account tells about itself (city, working
// hours, languages), its goals with how this and last week went, what QUV knows from the catalogue and the blocks
// (and what was forgotten), and the year so far in figures.
import type { ApiMethodName } from "../../client/api/table.ts";
import { uuidV7 } from "./sessions.ts";
import type { Handler } from "./service.ts";
import { areaOf, notFound, ok, type AccountState } from "./state.ts";
import { journalOf } from "./journal.ts";
import { addDays, dayIn, mondayOf, zonedInstant } from "./zones.ts";

type Row = Record<string, unknown>;

export interface YouStore {
  profile: { name: string | null; line: string | null; photo: { version: string } | null };
  about: { city: string | null; working_hours: { start: string; end: string; days: number[] } | null; languages: string[] };
  goals: Map<string, Row & { id: string; words: string; removed: boolean }>;
  /** Catalogue ids QUV was told to forget. */
  forgotten: Set<string>;
}

export function youOf(account: AccountState): YouStore {
  return areaOf(account, "you", () => ({
    profile: { name: account.user.name, line: null, photo: null },
    about: { city: null, working_hours: null, languages: [...account.user.languages] },
    goals: new Map(),
    forgotten: new Set(),
  }));
}

const GOAL_TYPES: [RegExp, string][] = [
  [/\brun/i, "running"],
  [/\bjournal|page/i, "journal"],
  [/\bgym|workout/i, "workout"],
];

/** How many runs (blocks) or journal pages of a goal's kind each week held, this one and the last. */
function goalWeeks(account: AccountState, words: string, now: number) {
  const type = GOAL_TYPES.find(([pattern]) => pattern.test(words))?.[1] ?? null;
  const zone = account.user.time_zone;
  const today = dayIn(zone, now);
  const monday = mondayOf(today);
  if (type === "journal") {
    const days = [...journalOf(account).entries.values()].filter((entry) => entry.deleted_at === null).map((entry) => entry.day);
    const count = (from: string, to: string) => days.filter((day) => day >= from && day <= to).length;
    return { measure: { type }, unit: null, this_week: { count: count(monday, today) }, last_week: { count: count(addDays(monday, -7), addDays(monday, -1)) } };
  }
  const thisWeek = zonedInstant(monday, "00:00", zone);
  const lastWeek = thisWeek - 7 * 86_400_000;
  const matching = [...account.blocks.values()].filter((block) => block.deleted_at === null && type === "running" && /run/i.test(block.title ?? ""));
  const count = (from: number, to: number) => matching.filter((block) => Date.parse(block.start_at) >= from && Date.parse(block.start_at) < to).length;
  return { measure: { type }, unit: null, this_week: { count: count(thisWeek, now) }, last_week: { count: count(lastWeek, thisWeek) } };
}

function goalsOf(account: AccountState, now: number) {
  return [...youOf(account).goals.values()].filter((goal) => !goal.removed).map((goal) => ({ ...goal, ...goalWeeks(account, goal.words, now) }));
}

/** What QUV knows of the account, from its catalogue and the apps of its days, less what it was told to forget. */
function knows(account: AccountState) {
  const { forgotten } = youOf(account);
  const named = (kind: string) =>
    [...(account.catalogue.get(kind)?.values() ?? [])]
      .filter((row) => !row.archived && !forgotten.has(String(row.id).toLowerCase()))
      .map((row) => ({ id: String(row.id), name: String(row.name), means: null }));
  const apps = [...new Set([...account.layers.values()].map((layer) => layer.app).filter((app): app is string => app !== null))];
  return {
    people: named("people"),
    places: named("places"),
    projects: named("projects"),
    words: [],
    apps: apps.map((app, index) => ({ id: `00000000-0000-4000-8000-${String(index + 1).padStart(12, "0")}`, name: app, means: null })),
  };
}

function year(account: AccountState, now: number) {
  const zone = account.user.time_zone;
  const today = dayIn(zone, now);
  const from = `${today.slice(0, 4)}-01-01`;
  const blocks = [...account.blocks.values()].filter((block) => block.deleted_at === null && dayIn(zone, Date.parse(block.start_at)) >= from);
  const hours = (type: string) => Math.round(blocks.filter((block) => block.type === type).reduce((sum, block) => sum + Date.parse(block.end_at) - Date.parse(block.start_at), 0) / 3_600_000);
  const days = new Set(blocks.map((block) => dayIn(zone, Date.parse(block.start_at)))).size;
  const focus = hours("focus");
  const sentences = days === 0 ? [] : [{ text: `You logged ${days} days so far, ${focus} hours of them in focus.`, figure: `${days} days` }];
  return {
    year: Number(today.slice(0, 4)),
    from,
    to: today,
    sentences,
    numbers: days === 0 ? [] : [
      { label: "Days logged", value: days },
      { label: "Hours in focus", value: focus },
      { label: "Hours in meetings", value: hours("meeting") },
    ],
  };
}

export const youHandlers: Partial<Record<ApiMethodName, Handler>> = {
  profile: (_request, account) => ok({ profile: youOf(account).profile }),
  updateProfile: (request, account) => {
    const store = youOf(account);
    const changes = Object.fromEntries(Object.entries(request.body as Row).filter(([key, value]) => value !== undefined && (key === "name" || key === "line")));
    store.profile = { ...store.profile, ...changes };
    return ok({ profile: store.profile });
  },
  about: (_request, account) => ok({ about: youOf(account).about }),
  updateAbout: (request, account) => {
    const store = youOf(account);
    const changes = Object.fromEntries(Object.entries(request.body as Row).filter(([, value]) => value !== undefined));
    store.about = { ...store.about, ...changes };
    return ok({ about: store.about });
  },
  goals: (_request, account, service) => ok({ goals: goalsOf(account, service.now()) }),
  addGoal: (request, account, service) => {
    const words = String((request.body as Row).words ?? "").trim();
    const goal = { id: uuidV7(service.now()), words, removed: false };
    youOf(account).goals.set(goal.id.toLowerCase(), goal);
    return ok({ goal: { ...goal, ...goalWeeks(account, words, service.now()) } }, 201);
  },
  updateGoal: (request, account, service) => {
    const goal = youOf(account).goals.get(String(request.params.id).toLowerCase());
    if (!goal || goal.removed) return notFound("goal");
    if (typeof (request.body as Row).words === "string") goal.words = String((request.body as Row).words).trim();
    return ok({ goal: { ...goal, ...goalWeeks(account, goal.words, service.now()) } });
  },
  removeGoal: (request, account) => {
    const goal = youOf(account).goals.get(String(request.params.id).toLowerCase());
    if (!goal) return notFound("goal");
    goal.removed = true;
    return { status: 204 };
  },
  restoreGoal: (request, account, service) => {
    const goal = youOf(account).goals.get(String(request.params.id).toLowerCase());
    if (!goal) return notFound("goal");
    goal.removed = false;
    return ok({ goal: { ...goal, ...goalWeeks(account, goal.words, service.now()) } });
  },
  knows: (_request, account) => ok({ knows: knows(account) }),
  forget: (request, account) => {
    const id = (request.body as Row).id;
    if (typeof id !== "string") return { status: 400, json: { error: "invalid_request", message: "Name what to forget." } };
    youOf(account).forgotten.add(id.toLowerCase());
    return ok({ forgotten: { id } });
  },
  unforget: (request, account) => {
    youOf(account).forgotten.delete(String(request.params.id).toLowerCase());
    return { status: 204 };
  },
  year: (_request, account, service) => ok({ year: year(account, service.now()) }),
};
