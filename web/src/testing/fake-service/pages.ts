// The page of a person, group, project, life area, place, type or tag, worked out from the account's records as
// the service does: this week's time with it up to now beside the same stretch of the earlier weeks (the usual),
// its recent stretches and moments, what is open (promises and plans to come), and who and what it is usually with.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Block, Moment, PlanItem } from "../../client/schemas/timeline.ts";
import type { Handler } from "./service.ts";
import { notFound, ok, type AccountState } from "./state.ts";
import { followClock } from "./voice-logs.ts";
import { addDays, dayIn, mondayOf, zonedInstant } from "./zones.ts";

type Row = Record<string, unknown>;
type Kind = "person" | "group" | "project" | "area" | "place" | "type" | "tag";

/** How many earlier weeks the usual is drawn from. */
const USUAL_WEEKS = 4;
const RECENT_MAX = 12;
const USUALLY_WITH_MAX = 5;
const WEEK_MS = 7 * 24 * 3_600_000;

const COLLECTIONS: Record<Kind, string> = {
  person: "people",
  group: "groups",
  project: "projects",
  area: "life_areas",
  place: "places",
  type: "types",
  tag: "tags",
};

const same = (a: string | null | undefined, b: string) => typeof a === "string" && a.toLowerCase() === b.toLowerCase();

/** The catalogue record a page is of. */
function subjectOf(account: AccountState, kind: Kind, id: string): Row | undefined {
  const rows = account.catalogue.get(COLLECTIONS[kind]);
  return rows ? [...rows.values()].find((row) => same(String(row.id), id)) : undefined;
}

/** Whether a record with these links belongs on the page. */
function linkTest(account: AccountState, kind: Kind, id: string, subject: Row) {
  const projectsOfArea = new Set(
    [...(account.catalogue.get("projects")?.values() ?? [])].filter((project) => same(project.area_id as string | null, id)).map((project) => String(project.id).toLowerCase()),
  );
  const members = new Set(((subject.person_ids as string[] | undefined) ?? []).map((member) => member.toLowerCase()));
  return (record: { project_id: string | null; people_ids: string[]; place_id?: string | null | undefined; areas?: Block["areas"]; log?: { type: string | null; tags: { id: string }[] } | undefined }) => {
    switch (kind) {
      case "person":
        return record.people_ids.some((person) => same(person, id));
      case "group":
        return record.people_ids.some((person) => members.has(person.toLowerCase()));
      case "project":
        return same(record.project_id, id);
      case "area":
        return (record.areas ?? []).some((area) => same(area.area_id, id)) || (record.project_id !== null && projectsOfArea.has(record.project_id.toLowerCase()));
      case "place":
        return same(record.place_id, id);
      case "type":
        return same(record.log?.type, id);
      case "tag":
        return (record.log?.tags ?? []).some((tag) => same(tag.id, id));
    }
  };
}

/** The time of blocks within [from, to). */
function timeWithin(blocks: readonly Block[], from: number, to: number): number {
  return blocks.reduce((sum, block) => sum + Math.max(0, Math.min(Date.parse(block.end_at), to) - Math.max(Date.parse(block.start_at), from)), 0);
}

function nameOf(account: AccountState, collection: string, id: string): string | null {
  const row = [...(account.catalogue.get(collection)?.values() ?? [])].find((entry) => same(String(entry.id), id));
  return row && typeof row.name === "string" ? row.name : null;
}

/** Who (people) and what (projects) the page's blocks were with, most time first. */
function usuallyWith(account: AccountState, kind: Kind, id: string, blocks: readonly Block[], weekOf: (block: Block) => number) {
  const found = new Map<string, { kind: "person" | "project"; id: string; ms: number; stretches: number; weeks: Set<number> }>();
  const add = (entryKind: "person" | "project", entryId: string, block: Block) => {
    const key = `${entryKind}:${entryId.toLowerCase()}`;
    const entry = found.get(key) ?? { kind: entryKind, id: entryId, ms: 0, stretches: 0, weeks: new Set<number>() };
    entry.ms += Math.max(0, Date.parse(block.end_at) - Date.parse(block.start_at));
    entry.stretches += 1;
    entry.weeks.add(weekOf(block));
    found.set(key, entry);
  };
  for (const block of blocks) {
    if (kind !== "project" && block.project_id !== null) add("project", block.project_id, block);
    if (kind !== "group") for (const person of block.people_ids) if (!(kind === "person" && same(person, id))) add("person", person, block);
  }
  return [...found.values()]
    .map((entry) => ({ ...entry, name: nameOf(account, entry.kind === "person" ? "people" : "projects", entry.id) }))
    .filter((entry): entry is typeof entry & { name: string } => entry.name !== null)
    .sort((a, b) => b.ms - a.ms || a.name.localeCompare(b.name))
    .slice(0, USUALLY_WITH_MAX)
    .map((entry) => ({ kind: entry.kind, id: entry.id, name: entry.name, ms: entry.ms, stretches: entry.stretches, weeks: entry.weeks.size }));
}

export function pageOf(account: AccountState, kind: Kind, id: string, now: number) {
  followClock(account, now);
  const subject = subjectOf(account, kind, id);
  if (!subject) return undefined;
  const belongs = linkTest(account, kind, id, subject);
  const zone = account.user.time_zone;
  const weekStart = mondayOf(dayIn(zone, now));
  const weekFrom = zonedInstant(weekStart, "00:00", zone);

  const all = [...account.blocks.values()].filter((block) => block.deleted_at === null && Date.parse(block.start_at) < now);
  const blocks = all.filter(belongs);
  const ms = timeWithin(blocks, weekFrom, now);

  // The same stretch of each earlier week (Monday to this point of the week), for weeks the account logged in.
  const earlier = Array.from({ length: USUAL_WEEKS }, (_, index) => {
    const from = zonedInstant(addDays(weekStart, -7 * (index + 1)), "00:00", zone);
    return { from, to: from + (now - weekFrom) };
  }).filter((week) => all.some((block) => Date.parse(block.start_at) < week.from + WEEK_MS && Date.parse(block.end_at) > week.from));
  const usual = earlier.map((week) => timeWithin(blocks, week.from, week.to));
  const usualMs = usual.length > 0 ? Math.round(usual.reduce((sum, value) => sum + value, 0) / usual.length) : 0;
  const low = usual.length > 0 ? Math.min(...usual) : 0;
  const high = usual.length > 0 ? Math.max(...usual) : 0;

  const moments = [...account.moments.values()].filter((moment) => moment.deleted_at === null && belongs(moment));
  const recent: { at: number; entry: { stretch?: Block; moment?: Moment } }[] = [
    ...blocks.map((block) => ({ at: Date.parse(block.start_at), entry: { stretch: block } })),
    ...moments.filter((moment) => Date.parse(moment.at) <= now).map((moment) => ({ at: Date.parse(moment.at), entry: { moment } })),
  ];
  recent.sort((a, b) => b.at - a.at);
  const lastAt = recent.length > 0 ? Math.max(...blocks.map((block) => Math.min(Date.parse(block.end_at), now)), ...moments.map((moment) => Date.parse(moment.at)).filter((at) => at <= now)) : null;

  const promises = moments.filter((moment) => moment.kind === "promise" && moment.done_at === null);
  const plans = [...account.planItems.values()].filter((item: PlanItem) => item.deleted_at === null && item.status === "planned" && Date.parse(item.end_at) > now && belongs(item));
  const open = [
    ...promises.map((moment) => ({ at: Date.parse(moment.at), entry: { moment } as { moment?: Moment; plan_item?: PlanItem } })),
    ...plans.map((item) => ({ at: Date.parse(item.start_at), entry: { plan_item: item } as { moment?: Moment; plan_item?: PlanItem } })),
  ].sort((a, b) => a.at - b.at);

  const weekOf = (block: Block) => Math.floor((Date.parse(block.start_at) - weekFrom) / WEEK_MS);
  return {
    kind,
    id: String(subject.id),
    name: String(subject.name ?? ""),
    archived: subject.archived === true,
    week_start: weekStart,
    time_zone: zone,
    time: { ms, usual_ms: usualMs, usual_weeks: usual.length, low_ms: low, high_ms: high, unusual: usual.length >= USUAL_WEEKS && (ms > high || ms < low) },
    last_at: lastAt === null ? null : new Date(lastAt).toISOString(),
    recent: recent.slice(0, RECENT_MAX).map((item) => item.entry),
    open: open.map((item) => item.entry),
    usually_with: usuallyWith(account, kind, id, blocks, weekOf),
  };
}

export const pageHandlers: Partial<Record<ApiMethodName, Handler>> = {
  page: (request, account, service) => {
    const page = pageOf(account, request.params.kind as Kind, request.params.id!, service.now());
    return page ? ok(page) : notFound("page");
  },
};
