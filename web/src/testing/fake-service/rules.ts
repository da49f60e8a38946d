// The account's rules (what an app, site, keyword, project or person is labelled as), and their test on today: the
// stretches and screen layers of today a rule would change, before and after, as the service works it out.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Rule } from "../../client/schemas/catalogue.ts";
import type { Block, Layer } from "../../client/schemas/timeline.ts";
import type { Handler } from "./service.ts";
import { areaOf, notFound, ok, type AccountState } from "./state.ts";
import { addDays, dayIn, zonedInstant } from "./zones.ts";

type Match = { app?: string; domain?: string; keyword?: string; during_type?: string; project_id?: string; person_id?: string };
type Effect = { project_id?: string; relation?: Layer["relation"]; area_id?: string };

export function rulesOf(account: AccountState): Map<string, Rule> {
  return areaOf(account, "rules", () => new Map<string, Rule>());
}

const same = (a: string | null | undefined, b: string | undefined) => typeof a === "string" && typeof b === "string" && a.toLowerCase() === b.toLowerCase();
const contains = (text: string | null | undefined, part: string) => (text ?? "").toLowerCase().includes(part.toLowerCase());

function layerFits(layer: Layer, match: Match): boolean {
  if (match.app !== undefined && !same(layer.app, match.app)) return false;
  if (match.domain !== undefined && !(layer.domain !== null && (same(layer.domain, match.domain) || layer.domain.toLowerCase().endsWith(`.${match.domain.toLowerCase()}`)))) return false;
  if (match.keyword !== undefined && !layer.title_keywords.some((word) => contains(word, match.keyword!))) return false;
  return match.app !== undefined || match.domain !== undefined || match.keyword !== undefined;
}

function blockFits(block: Block, layers: readonly Layer[], match: Match): boolean {
  if (match.during_type !== undefined && block.type !== match.during_type) return false;
  if (match.project_id !== undefined && !same(block.project_id, match.project_id)) return false;
  if (match.person_id !== undefined && !block.people_ids.some((person) => same(person, match.person_id))) return false;
  if (match.app !== undefined || match.domain !== undefined) return layers.some((layer) => same(layer.block_id, block.id) && layerFits(layer, { app: match.app, domain: match.domain }));
  if (match.keyword !== undefined) return contains(block.title, match.keyword);
  return match.project_id !== undefined || match.person_id !== undefined;
}

const mainArea = (block: Block) => block.areas.find((area) => area.role === "main")?.area_id ?? null;

function sketch(block: Block, effect: Effect | null) {
  return {
    id: block.id,
    start_at: block.start_at,
    end_at: block.end_at,
    type: block.type,
    title: block.title,
    project_id: effect?.project_id ?? block.project_id,
    origin: block.origin,
    status: block.status,
    main_area_id: effect?.area_id ?? mainArea(block),
  };
}

/** What a rule would change today in the account's zone. */
export function ruleTest(account: AccountState, match: Match, effect: Effect, now: number) {
  const zone = account.user.time_zone;
  const today = dayIn(zone, now);
  const from = zonedInstant(today, "00:00", zone);
  const to = zonedInstant(addDays(today, 1), "00:00", zone);
  const inToday = <T extends { start_at: string; end_at: string; deleted_at: string | null }>(record: T) =>
    record.deleted_at === null && Date.parse(record.start_at) < to && Date.parse(record.end_at) > from;
  const layers = [...account.layers.values()].filter(inToday);
  const blocks = effect.relation === undefined ? [...account.blocks.values()].filter(inToday).filter((block) => blockFits(block, layers, match)) : [];
  const changed = blocks
    .filter((block) => (effect.project_id !== undefined && !same(block.project_id, effect.project_id)) || (effect.area_id !== undefined && !same(mainArea(block), effect.area_id)))
    .sort((a, b) => a.start_at.localeCompare(b.start_at));
  const relation = effect.relation;
  const changedLayers =
    relation === undefined
      ? []
      : layers.filter((layer) => layerFits(layer, match) && layer.relation !== relation).sort((a, b) => a.start_at.localeCompare(b.start_at));
  return {
    from: new Date(from).toISOString(),
    to: new Date(to).toISOString(),
    blocks: changed.map((block) => ({ before: [sketch(block, null)], after: [sketch(block, effect)] })),
    layers: changedLayers.map((layer) => ({
      device_id: layer.device_id,
      lane: layer.lane,
      app: layer.app,
      domain: layer.domain,
      start_at: layer.start_at,
      end_at: layer.end_at,
      before: layer.relation,
      after: relation!,
    })),
  };
}

/**
 * The relation the account's rules give a screen layer where it falls (`block`, the one under it, if any): the newest
 * rule that labels layers and fits both; null when none does.
 */
export function ruledRelation(account: AccountState, layer: Layer, block: Block | undefined): Layer["relation"] | null {
  const fitting = [...rulesOf(account).values()]
    .filter((rule) => {
      const match = rule.match as Match;
      const relation = (rule.effect as Effect).relation;
      if (relation === undefined || !layerFits(layer, match)) return false;
      if (match.during_type !== undefined && block?.type !== match.during_type) return false;
      if (match.project_id !== undefined && !same(block?.project_id, match.project_id)) return false;
      return match.person_id === undefined || (block?.people_ids ?? []).some((person) => same(person, match.person_id));
    })
    .sort((a, b) => b.created_at.localeCompare(a.created_at));
  return (fitting[0]?.effect as Effect | undefined)?.relation ?? null;
}

const findRule = (account: AccountState, id: string | undefined) => rulesOf(account).get(String(id).toLowerCase());

export const ruleHandlers: Partial<Record<ApiMethodName, Handler>> = {
  rules: (_request, account) => ok({ rules: [...rulesOf(account).values()].sort((a, b) => b.created_at.localeCompare(a.created_at)) }),
  createRule: (request, account, service) => {
    const body = request.body as { match: Match; effect: Effect };
    const now = service.isoNow();
    const rule: Rule = { id: service.newId(), match: body.match, effect: body.effect, origin: "manual", hit_count: 0, created_at: now, updated_at: now };
    rulesOf(account).set(rule.id.toLowerCase(), rule);
    return ok({ rule }, 201);
  },
  updateRule: (request, account, service) => {
    const rule = findRule(account, request.params.id);
    if (!rule) return notFound("rule");
    const changes = Object.fromEntries(Object.entries(request.body as Partial<Rule>).filter(([, value]) => value !== undefined));
    const next: Rule = { ...rule, ...changes, updated_at: service.isoNow() };
    rulesOf(account).set(next.id.toLowerCase(), next);
    return ok({ rule: next });
  },
  deleteRule: (request, account) => (rulesOf(account).delete(String(request.params.id).toLowerCase()) ? { status: 204 } : notFound("rule")),
  testRule: (request, account, service) => {
    const body = request.body as { match: Match; effect: Effect };
    return ok(ruleTest(account, body.match, body.effect, service.now()));
  },
  testStoredRule: (request, account, service) => {
    const rule = findRule(account, request.params.id);
    return rule ? ok(ruleTest(account, rule.match as Match, rule.effect as Effect, service.now())) : notFound("rule");
  },
};
