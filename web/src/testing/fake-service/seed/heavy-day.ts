// A heavy day for the cost benchmarks: today, from midnight up to now, cut into many short blocks (some with an app
// layer) with moments among them, in place of today's own blocks and moments. Asked for through the control API,
// never part of the demo account's seeds.
import type { Block, Layer, Moment } from "../../../client/schemas/timeline.ts";
import { moment as fixtureMoment } from "../../fixtures/records.ts";
import { nextVersion, stamp, type AccountState } from "../state.ts";
import { logsOf } from "../voice-logs.ts";
import { catalogueIds } from "./catalogue.ts";
import type { SeedContext } from "./context.ts";

export interface HeavyDay {
  blocks: number;
  moments: number;
}

/** What the benchmarks measure: a day of hundreds of pieces. */
export const HEAVY_DAY: HeavyDay = { blocks: 300, moments: 50 };

const TYPES: Block["type"][] = ["focus", "meeting", "personal", "focus", "break"];
const TITLES = ["Launch copy", "Design crew sync", "Errands", "Onboarding flows", "Coffee"];
const APPS = [
  { app: "Code", category: "work", relation: "supporting" },
  { app: "Firefox", category: "entertainment", relation: "distracting" },
  { app: "Slack", category: "chat", relation: "neutral" },
] as const;
const MOMENT_KINDS: Moment["kind"][] = ["note", "count", "idea"];

/**
 * Lays `blocks` blocks and `moments` moments over today up to `context.now` (each block four fifths of its share of
 * the day, so gaps stay between them), after ending today's own blocks and moments as deleted. When something of
 * today ran, the last block runs instead. Answers the ids of the blocks laid.
 */
export function seedHeavyDay(account: AccountState, context: SeedContext, day: HeavyDay = HEAVY_DAY): string[] {
  const midnight = Date.parse(context.at(0, "00:00"));
  const share = (context.now - midnight) / Math.max(day.blocks, 1);
  const iso = (ms: number) => new Date(Math.round(ms)).toISOString();
  const nowIso = iso(context.now);
  const today = (at: string) => Date.parse(at) >= midnight;
  const running = logsOf(account).running;
  const ranToday = [...running].some((id) => {
    const block = account.blocks.get(id);
    return block !== undefined && today(block.start_at);
  });
  for (const block of [...account.blocks.values()]) {
    if (block.deleted_at !== null || !today(block.start_at)) continue;
    running.delete(block.id.toLowerCase());
    nextVersion(account, account.blocks, { ...block, deleted_at: nowIso }, nowIso);
  }
  for (const moment of [...account.moments.values()]) {
    if (moment.deleted_at === null && today(moment.at)) nextVersion(account, account.moments, { ...moment, deleted_at: nowIso }, nowIso);
  }

  const ids = catalogueIds(context);
  const projects = Object.values(ids.project);
  const areas = Object.values(ids.area);
  const laid: string[] = [];
  for (let index = 0; index < day.blocks; index += 1) {
    const start = midnight + index * share;
    const last = index === day.blocks - 1;
    const end = last && ranToday ? context.now : start + share * 0.8;
    const id = context.v7(40, index + 1);
    const withLayer = index % 3 === 0;
    const block: Block = {
      id,
      start_at: iso(start),
      end_at: iso(end),
      type: TYPES[index % TYPES.length]!,
      title: `${TITLES[index % TITLES.length]} ${index + 1}`,
      project_id: projects[index % projects.length] ?? null,
      people_ids: [],
      origin: withLayer ? "device" : "voice",
      status: "confirmed",
      confidence: withLayer ? 0.8 : null,
      locked_fields: [],
      calendar_event_id: null,
      voice_log_id: null,
      also: null,
      place_id: null,
      areas: [{ area_id: areas[index % areas.length]!, role: "main", reason: null, origin: "voice" }],
      version: 1,
      change_seq: "0",
      updated_at: iso(end),
      deleted_at: null,
    };
    account.blocks.set(id.toLowerCase(), stamp(account, block));
    laid.push(id);
    if (withLayer) {
      const use = APPS[(index / 3) % APPS.length]!;
      const layer: Layer = {
        id: context.uuid(41, index + 1),
        block_id: id,
        device_id: account.deviceId,
        lane: "laptop",
        start_at: block.start_at,
        end_at: block.end_at,
        app: use.app,
        domain: null,
        title_keywords: [],
        category: use.category,
        relation: use.relation,
        reason: use.relation === "distracting" ? "mismatch" : null,
        version: 1,
        change_seq: "0",
        deleted_at: null,
      };
      account.layers.set(layer.id.toLowerCase(), stamp(account, layer));
    }
    if (last && ranToday) running.add(id.toLowerCase());
  }

  for (let index = 0; index < day.moments; index += 1) {
    const at = iso(midnight + ((index + 0.5) * (context.now - midnight)) / Math.max(day.moments, 1));
    const kind = MOMENT_KINDS[index % MOMENT_KINDS.length]!;
    const moment = fixtureMoment({
      id: context.v7(42, index + 1),
      kind,
      at,
      text: kind === "count" ? null : `Moment ${index + 1}`,
      item: kind === "count" ? "water" : null,
      amount: kind === "count" ? 1 : null,
      unit: kind === "count" ? "glass" : null,
      device_id: account.deviceId,
      change_seq: "0",
      created_at: at,
      updated_at: at,
    }) as Moment;
    account.moments.set(moment.id.toLowerCase(), stamp(account, moment));
  }
  return laid;
}
