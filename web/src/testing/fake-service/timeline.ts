// Default answers of the fake service for the timeline, its changes and the blocks: writes take the account's next
// change sequence, a stale version is a conflict that carries the current block, a deleted block says so.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import { CLIENT_LIMITS } from "../../client/constants.ts";
import type { Handler } from "./service.ts";
import { block as fixtureBlock } from "../fixtures/records.ts";
import { capturedOf, meetingsOf } from "./meetings.ts";
import { followClock, runOnAs } from "./voice-logs.ts";
import { changedSince, nextVersion, notFound, ok, overlaps, stamp, versionConflict, within, type AccountState } from "./state.ts";

type Body = Record<string, unknown>;

/** The fields a patch locks when it changes them. */
const LOCKING: readonly Block["locked_fields"][number][] = ["title", "start_at", "end_at", "type", "project_id", "people_ids", "areas"];

function findBlock(account: AccountState, id: string) {
  return account.blocks.get(id.toLowerCase());
}

/** The block a write names, or the answer that refuses the write. */
function writable(account: AccountState, id: string, baseVersion: number) {
  const block = findBlock(account, id);
  if (!block) return { refusal: notFound("block") };
  if (block.deleted_at !== null) return { refusal: { status: 404, json: { error: "deleted", message: "It was deleted.", block, by: "you" } } };
  if (block.version !== baseVersion) return { refusal: versionConflict("block", block) };
  return { block };
}

const save = (account: AccountState, block: Block, now: string) => nextVersion(account, account.blocks, block, now);

type LogsQuery = { from: string; to: string; area_id?: string; type?: string; tag_id?: string; person_id?: string; project_id?: string; limit?: string | number };

/** Every log between two times, newest first, narrowed as asked; a page ends where the next one starts (`next_to`). */
function logsOf(account: AccountState, query: LogsQuery) {
  const same = (a: string | null | undefined, b: string) => a?.toLowerCase() === b.toLowerCase();
  const blocks = [...account.blocks.values()]
    .filter((block) => block.deleted_at === null && block.type !== "sleep" && within(block.start_at, query.from, query.to))
    .filter((block) => !query.area_id || block.areas.some((area) => same(area.area_id, query.area_id!)))
    .filter((block) => !query.type || block.type === query.type)
    .map((block) => ({ log: { block }, at: Date.parse(block.start_at), ms: Date.parse(block.end_at) - Date.parse(block.start_at), parts: block }));
  // Moments belong to no area here, and their type is the one their log was given.
  const moments = [...account.moments.values()]
    .filter((moment) => moment.deleted_at === null && within(moment.at, query.from, query.to) && !query.area_id)
    .filter((moment) => !query.type || moment.log?.type === query.type)
    .map((moment) => ({ log: { moment }, at: Date.parse(moment.at), ms: 0, parts: moment }));
  const matching = [...blocks, ...moments]
    .filter(({ parts }) => !query.tag_id || (parts.log?.tags ?? []).some((tag) => same(tag.id, query.tag_id!)))
    .filter(({ parts }) => !query.person_id || parts.people_ids.some((person) => same(person, query.person_id!)))
    .filter(({ parts }) => !query.project_id || same(parts.project_id, query.project_id))
    .sort((a, b) => b.at - a.at);
  const page = matching.slice(0, Number(query.limit ?? 50));
  const ms = page.reduce((sum, entry) => sum + entry.ms, 0);
  return { logs: page.map((entry) => entry.log), ms, next_to: matching.length > page.length ? new Date(page.at(-1)!.at).toISOString() : null };
}

/** The timeline answer of a span: its records as the clock leaves them now, and the cursor that takes them in. */
export function dayAnswer(account: AccountState, from: string, to: string, now: number) {
  followClock(account, now);
  const inRange = <T extends { start_at: string; end_at: string }>(records: Iterable<T>) =>
    [...records].filter((record) => overlaps(record.start_at, record.end_at, from, to));
  return {
    blocks: inRange(account.blocks.values()),
    layers: inRange(account.layers.values()),
    plan_items: inRange(account.planItems.values()),
    meetings: [],
    moments: [...account.moments.values()].filter((moment) => within(moment.at, from, to)),
    captures: [...account.captures.values()].filter((capture) => within(capture.started_at, from, to)),
    cursor: account.seq.toString(),
  };
}

export const timelineHandlers: Partial<Record<ApiMethodName, Handler>> = {
  logs: (request, account, service) => {
    followClock(account, service.now());
    return ok(logsOf(account, request.query as LogsQuery));
  },
  timeline: (request, account, service) => {
    const { from, to } = request.query as { from: string; to: string };
    return ok(dayAnswer(account, from, to, service.now()));
  },
  changes: (request, account, service) => {
    followClock(account, service.now());
    const { since, limit } = request.query as { since: string; limit: number };
    // Captured meetings share the account's change order with the day's records.
    const meetings = [...meetingsOf(account).byId.values()]
      .filter((row) => BigInt(row.change_seq) > BigInt(since))
      .map((row) => ({ kind: "captured_meetings" as const, seq: BigInt(row.change_seq), record: capturedOf(row) }));
    const rows = [...changedSince(account, BigInt(since)), ...meetings].sort((a, b) => (a.seq < b.seq ? -1 : a.seq > b.seq ? 1 : 0));
    const page = rows.slice(0, limit ?? CLIENT_LIMITS.CHANGES_PAGE_LIMIT);
    const answer: Record<string, unknown[]> = { blocks: [], layers: [], plan_items: [], moments: [], captures: [], captured_meetings: [] };
    for (const row of page) answer[row.kind]!.push(row.record);
    const last = page.at(-1)?.seq;
    const cursor = last ?? (account.seq > BigInt(since) ? account.seq : BigInt(since));
    return ok({ ...answer, meds: {}, body: {}, cursor: cursor.toString(), has_more: rows.length > page.length });
  },
  createBlock: (request, account, service) => {
    const body = request.body as Body & { id: string };
    const existing = findBlock(account, body.id);
    if (existing) return ok({ block: existing, affected: [] }, 200);
    const now = service.isoNow();
    const { id, start_at, end_at, type, title, project_id, people_ids } = body;
    const made = fixtureBlock({ id, start_at, end_at, type, title, project_id, people_ids, version: 1, updated_at: now });
    const block = stamp(account, made as unknown as Block);
    account.blocks.set(block.id.toLowerCase(), block);
    return ok({ block, affected: [] }, 201);
  },
  patchBlock: (request, account, service) => {
    const { base_version, changes } = request.body as { base_version: number; changes: Body };
    const found = writable(account, request.params.id!, base_version);
    if (found.refusal) return found.refusal;
    const defined = Object.fromEntries(Object.entries(changes).filter(([, value]) => value !== undefined));
    if (Array.isArray(defined.areas)) defined.areas = defined.areas.map((area: Body) => ({ ...area, origin: "manual" }));
    // What the user set by hand stays as they set it: neither the clock nor the desktop's events move it again.
    const locked_fields = [...new Set([...found.block!.locked_fields, ...LOCKING.filter((field) => field in defined)])];
    return ok({ block: save(account, { ...found.block!, ...defined, locked_fields } as Block, service.isoNow()), conflicts: [], affected: [] });
  },
  deleteBlock: (request, account, service) => {
    const { base_version } = request.query as { base_version: number };
    const found = writable(account, request.params.id!, base_version);
    if (found.refusal) return found.refusal;
    const now = service.isoNow();
    return ok({ block: save(account, { ...found.block!, deleted_at: now }, now) });
  },
  splitBlock: (request, account, service) => {
    const { base_version, at } = request.body as { base_version: number; at: string };
    const found = writable(account, request.params.id!, base_version);
    if (found.refusal) return found.refusal;
    const block = found.block!;
    if (!(Date.parse(at) > Date.parse(block.start_at) && Date.parse(at) < Date.parse(block.end_at))) {
      return { status: 400, json: { error: "bad_split", message: "Split inside the block." } };
    }
    const now = service.isoNow();
    const first = save(account, { ...block, end_at: at }, now);
    const second = stamp(account, { ...block, id: service.newId(), start_at: at, version: 1, updated_at: now });
    account.blocks.set(second.id.toLowerCase(), second);
    runOnAs(account, block.id, second.id);
    return ok({ blocks: [first, second] });
  },
  mergeBlock: (request, account, service) => {
    const { base_version, with_id, with_base_version } = request.body as { base_version: number; with_id: string; with_base_version: number };
    const found = writable(account, request.params.id!, base_version);
    if (found.refusal) return found.refusal;
    const other = writable(account, with_id, with_base_version);
    if (other.refusal) return other.refusal;
    const now = service.isoNow();
    const start = [found.block!.start_at, other.block!.start_at].sort()[0]!;
    const end = [found.block!.end_at, other.block!.end_at].sort()[1]!;
    runOnAs(account, other.block!.id, found.block!.id);
    return ok({
      blocks: [save(account, { ...found.block!, start_at: start, end_at: end }, now), save(account, { ...other.block!, deleted_at: now }, now)],
    });
  },
  undoBlockCreate: (request, account, service) => {
    const block = findBlock(account, request.params.id!);
    if (!block) return notFound("block");
    const now = service.isoNow();
    save(account, { ...block, deleted_at: now }, now);
    return { status: 204 };
  },
};
