// The demo account's catalogue: its life areas, projects, people (and a group of them), tags and places. The ids
// are fixed so the other seeds can point at them.
import type { AccountState } from "../state.ts";
import type { SeedContext } from "./context.ts";
import type { Seed } from "./index.ts";

type Row = Record<string, unknown> & { id: string };

/** Ids of the catalogue's records, by name, for the other seeds. */
export function catalogueIds(context: SeedContext) {
  const area = (n: number) => context.uuid(1, n);
  const project = (n: number) => context.uuid(2, n);
  const person = (n: number) => context.uuid(3, n);
  return {
    area: { work: area(1), health: area(2), family: area(3), learning: area(4), home: area(5) },
    project: { launch: project(1), onboarding: project(2), hiring: project(3), garden: project(4), spanish: project(5) },
    person: { priya: person(1), tom: person(2), lena: person(3), arjun: person(4), sofia: person(5), dad: person(6) },
    group: { design: context.uuid(4, 1), running: context.uuid(4, 2) },
    tag: { deep: context.uuid(5, 1), review: context.uuid(5, 2), call: context.uuid(5, 3) },
    place: { home: context.uuid(6, 1), office: context.uuid(6, 2), gym: context.uuid(6, 3) },
  };
}

function put(account: AccountState, kind: string, rows: Row[]): void {
  let map = account.catalogue.get(kind);
  if (!map) account.catalogue.set(kind, (map = new Map()));
  for (const row of rows) map.set(row.id.toLowerCase(), row);
}

export const seedCatalogue: Seed = (account, context) => {
  const ids = catalogueIds(context);
  const made = context.at(-60, "09:00");
  const times = { created_at: made, updated_at: made };
  put(account, "life_areas", [
    { id: ids.area.work, key: "work", name: "Work", color: "#3B82F6", is_default: true, archived: false, created_at: made },
    { id: ids.area.health, key: "health", name: "Health", color: "#10B981", is_default: true, archived: false, created_at: made },
    { id: ids.area.family, key: "family", name: "Family", color: "#F59E0B", is_default: true, archived: false, created_at: made },
    { id: ids.area.learning, key: null, name: "Learning", color: "#8B5CF6", is_default: false, archived: false, created_at: made },
    { id: ids.area.home, key: null, name: "Home", color: "#EC4899", is_default: false, archived: false, created_at: made },
  ]);
  const project = (id: string, name: string, area: string, color: string | null, aliases: string[] = []) => ({
    id,
    name,
    color,
    aliases,
    area_id: area,
    archived: false,
    ...times,
  });
  put(account, "projects", [
    project(ids.project.launch, "Spring launch", ids.area.work, "#2563EB", ["launch"]),
    project(ids.project.onboarding, "Onboarding redesign", ids.area.work, "#0EA5E9"),
    project(ids.project.hiring, "Hiring", ids.area.work, null),
    project(ids.project.garden, "Garden beds", ids.area.home, "#16A34A"),
    project(ids.project.spanish, "Spanish", ids.area.learning, "#A855F7", ["español"]),
  ]);
  const person = (id: string, name: string, relationship: string, area: string | null, email: string | null = null) => ({
    id,
    name,
    aliases: [],
    email,
    relationship,
    area_id: area,
    archived: false,
    ...times,
  });
  put(account, "people", [
    person(ids.person.priya, "Priya Raman", "colleague", ids.area.work, "priya@quv.example"),
    person(ids.person.tom, "Tom Becker", "colleague", ids.area.work),
    person(ids.person.lena, "Lena Ortiz", "manager", ids.area.work, "lena@quv.example"),
    person(ids.person.arjun, "Arjun Mehta", "friend", ids.area.health),
    person(ids.person.sofia, "Sofia Fernandes", "partner", ids.area.family),
    person(ids.person.dad, "Dad", "family", ids.area.family),
  ]);
  put(account, "groups", [
    { id: ids.group.design, name: "Design crew", aliases: [], origin: "you", person_ids: [ids.person.priya, ids.person.tom, ids.person.lena], archived: false, icon: null, about: "Launch design reviews", ...times },
    { id: ids.group.running, name: "Sunday runners", aliases: ["runners"], origin: "you", person_ids: [ids.person.arjun, ids.person.sofia], archived: false, icon: null, about: null, ...times },
  ]);
  put(account, "tags", [
    { id: ids.tag.deep, name: "deep work", origin: "you", project_id: null, archived: false, ...times },
    { id: ids.tag.review, name: "review", origin: "quv", project_id: ids.project.launch, archived: false, ...times },
    { id: ids.tag.call, name: "call", origin: "quv", project_id: null, archived: false, ...times },
  ]);
  put(account, "places", [
    { id: ids.place.home, name: "Home", wifi_names: ["Fernandes-Home"], radius_m: 150, archived: false, ...times },
    { id: ids.place.office, name: "Office", wifi_names: ["Tallow-Guest", "Tallow-5G"], radius_m: 200, archived: false, ...times },
    { id: ids.place.gym, name: "Gym", wifi_names: [], radius_m: 100, archived: false, ...times },
  ]);
  account.notPlaces = ["Airport-Free-WiFi"];
};
