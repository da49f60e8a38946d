// Default answers of the fake service for the catalogue (life areas, projects, people, tags, groups, places and
// not-places) and for source imports, whose items count as added once per external id.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { FakeService, Handler } from "./service.ts";
import { notFound, ok, type AccountState } from "./state.ts";

type Row = Record<string, unknown>;

function collection(account: AccountState, kind: string): Map<string, Row> {
  let rows = account.catalogue.get(kind);
  if (!rows) account.catalogue.set(kind, (rows = new Map()));
  return rows;
}

/** The list, create and update answers of one kind of catalogue record. */
function kind(plural: string, singular: string, defaults: (service: FakeService) => Row) {
  const list: Handler = (_request, account) => ok({ [plural]: [...collection(account, plural).values()] });
  const create: Handler = (request, account, service) => {
    const now = service.isoNow();
    const row = { ...defaults(service), ...(request.body as Row), id: service.newId(), created_at: now, updated_at: now };
    collection(account, plural).set(String(row.id), row);
    return ok({ [singular]: row }, 201);
  };
  const update: Handler = (request, account, service) => {
    const rows = collection(account, plural);
    const id = [...rows.keys()].find((key) => key.toLowerCase() === request.params.id!.toLowerCase());
    if (id === undefined) return notFound(singular.replace("_", " "));
    const changes = Object.fromEntries(Object.entries(request.body as Row).filter(([, value]) => value !== undefined));
    const row = { ...rows.get(id)!, ...changes, updated_at: service.isoNow() };
    rows.set(id, row);
    return ok({ [singular]: row });
  };
  return { list, create, update };
}

const lifeAreas = kind("life_areas", "life_area", () => ({ key: null, is_default: false, archived: false }));
const projects = kind("projects", "project", () => ({ color: null, aliases: [], area_id: null, archived: false }));
const people = kind("people", "person", () => ({ aliases: [], email: null, relationship: null, area_id: null, archived: false }));
const tags = kind("tags", "tag", () => ({ origin: "you", project_id: null, archived: false }));
const groups = kind("groups", "group", () => ({ aliases: [], origin: "you", archived: false }));
const places = kind("places", "place", () => ({ wifi_names: [], radius_m: 150, archived: false }));

export const catalogueHandlers: Partial<Record<ApiMethodName, Handler>> = {
  lifeAreas: lifeAreas.list,
  createLifeArea: lifeAreas.create,
  updateLifeArea: lifeAreas.update,
  projects: projects.list,
  createProject: projects.create,
  updateProject: projects.update,
  people: people.list,
  createPerson: people.create,
  updatePerson: people.update,
  tags: tags.list,
  createTag: tags.create,
  updateTag: tags.update,
  groups: groups.list,
  createGroup: groups.create,
  updateGroup: groups.update,
  places: (_request, account) => ok({ places: [...collection(account, "places").values()], not_places: account.notPlaces }),
  createPlace: places.create,
  updatePlace: places.update,
  updateNotPlaces: (request, account) => {
    const { add, remove } = request.body as { add: string[]; remove: string[] };
    const gone = new Set(remove.map((name) => name.toLowerCase()));
    account.notPlaces = [...new Set([...account.notPlaces, ...add])].filter((name) => !gone.has(name.toLowerCase()));
    return ok({ not_places: account.notPlaces });
  },
  sourceImports: (_request, account) => ok({ imports: [...account.imports.values()].map((entry) => entry.record) }),
  createSourceImport: (request, account, service) => {
    const record = { id: service.newId(), source: (request.body as Row).source, status: "open", added: 0, skipped: 0, created_at: service.isoNow() };
    account.imports.set(record.id, { record, externalIds: new Set() });
    return ok({ import: record }, 201);
  },
  addSourceImportItems: (request, account) => {
    const entry = account.imports.get(request.params.id!.toLowerCase());
    if (!entry) return notFound("import");
    const seen = new Set([...account.imports.values()].flatMap((other) => [...other.externalIds]));
    let added = 0;
    for (const item of (request.body as { items: { external_id: string }[] }).items) {
      if (seen.has(item.external_id)) continue;
      seen.add(item.external_id);
      entry.externalIds.add(item.external_id);
      added += 1;
    }
    const skipped = (request.body as { items: unknown[] }).items.length - added;
    entry.record.added = Number(entry.record.added) + added;
    entry.record.skipped = Number(entry.record.skipped) + skipped;
    return ok({ added, skipped });
  },
  undoSourceImport: (request, account) => {
    if (!account.imports.delete(request.params.id!.toLowerCase())) return notFound("import");
    return { status: 204 };
  },
};
