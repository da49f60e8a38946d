// What the fake service keeps per account: the user, the records of the day with their change sequence, the
// settings, the catalogue, imports, the desktop's uploads and the operation ids it has seen. Each account is apart
// from the others; an area without a field of its own keeps its records under `areas`.
import type { Me, Settings } from "../../client/schemas/account.ts";
import type { Block, CaptureRecord, Layer, Moment, PlanItem } from "../../client/schemas/timeline.ts";
import { device, me, settings, switches, user } from "../fixtures/records.ts";

type Row = Record<string, unknown>;

export interface AccountState {
  user: ReturnType<typeof user>;
  deviceId: string;
  /** The sign-in code the service always accepts for this account (seeded and test accounts), or null. */
  code: string | null;
  me: Me;
  /** The last change sequence given out; every write takes the next. */
  seq: bigint;
  blocks: Map<string, Block>;
  layers: Map<string, Layer>;
  planItems: Map<string, PlanItem>;
  planSaves: Map<string, string[]>;
  moments: Map<string, Moment>;
  captures: Map<string, CaptureRecord>;
  settings: Settings;
  switches: Row;
  devices: Row[];
  catalogue: Map<string, Map<string, Row>>;
  notPlaces: string[];
  imports: Map<string, { record: Row; externalIds: Set<string> }>;
  /** Answers given to operation ids, so that a repeat gets the first answer again. */
  operations: Map<string, { name: string; answer: unknown }>;
  /** Each further area's records, made on first use (see `areaOf`). */
  areas: Map<string, unknown>;
  /** Fills the account on its first use (the seeded accounts); null once done or for a plain account. */
  seed: ((account: AccountState) => void) | null;
}

export interface NewAccountOptions {
  code?: string | null;
  name?: string | null;
  timeZone?: string;
}

export function newAccount(userId: string, deviceId: string, email: string, options: NewAccountOptions = {}): AccountState {
  const account = user({
    id: userId,
    email,
    ...(options.name !== undefined ? { name: options.name } : {}),
    ...(options.timeZone !== undefined ? { time_zone: options.timeZone } : {}),
  });
  return {
    user: account,
    deviceId,
    code: options.code === undefined ? "123456" : options.code,
    me: me({ user: account, device_id: deviceId }),
    seq: 0n,
    blocks: new Map(),
    layers: new Map(),
    planItems: new Map(),
    planSaves: new Map(),
    moments: new Map(),
    captures: new Map(),
    settings: settings(),
    switches: switches(),
    devices: [device({ id: deviceId })],
    catalogue: new Map(),
    notPlaces: [],
    imports: new Map(),
    operations: new Map(),
    areas: new Map(),
    seed: null,
  };
}

/** An area's records of one account, made on first use. */
export function areaOf<T>(account: AccountState, name: string, make: () => T): T {
  if (!account.areas.has(name)) account.areas.set(name, make());
  return account.areas.get(name) as T;
}

/** Gives a record the account's next change sequence. */
export function stamp<T extends { change_seq: string }>(account: AccountState, record: T): T {
  account.seq += 1n;
  record.change_seq = account.seq.toString();
  return record;
}

/** The fields of a record the service has just made: version 1, stamped by `stamp`. */
export function firstVersion(now: string) {
  return { version: 1, change_seq: "0", created_at: now, updated_at: now, deleted_at: null };
}

type Synced = { id: string; version: number; change_seq: string; updated_at: string };

/** Keeps a changed record as its next version, with the account's next change sequence. */
export function nextVersion<T extends Synced>(account: AccountState, records: Map<string, T>, record: T, now: string): T {
  const next = stamp(account, { ...record, version: record.version + 1, updated_at: now });
  records.set(next.id.toLowerCase(), next);
  return next;
}

/** The records of the day in one list, in change order. */
export function changedSince(account: AccountState, since: bigint) {
  const rows: { kind: "blocks" | "layers" | "plan_items" | "moments" | "captures"; seq: bigint; record: Row }[] = [];
  const add = (kind: (typeof rows)[number]["kind"], records: Iterable<{ change_seq: string }>) => {
    for (const record of records) {
      const seq = BigInt(record.change_seq);
      if (seq > since) rows.push({ kind, seq, record: record as unknown as Row });
    }
  };
  add("blocks", account.blocks.values());
  add("layers", account.layers.values());
  add("plan_items", account.planItems.values());
  add("moments", account.moments.values());
  add("captures", account.captures.values());
  return rows.sort((a, b) => (a.seq < b.seq ? -1 : a.seq > b.seq ? 1 : 0));
}

// ---- answers the default handlers share ----

export const ok = (json: unknown, status = 200) => ({ status, json });
export const notFound = (what: string) => ({ status: 404, json: { error: "not_found", message: `No such ${what}.` } });
/** An error answer of the service's form. */
export const failure = (status: number, error: string, message: string, extra: Record<string, unknown> = {}) => ({
  status,
  json: { error, message, ...extra },
});
export const versionConflict = (key: "block" | "item" | "moment", record: unknown) => ({
  status: 409,
  json: { error: "version_conflict", message: "It changed since you saw it.", [key]: record },
});

/** Whether [start, end) overlaps [from, to). */
export function overlaps(start: string, end: string, from: string, to: string): boolean {
  return Date.parse(start) < Date.parse(to) && Date.parse(end) > Date.parse(from);
}

export function within(at: string, from: string, to: string): boolean {
  const ms = Date.parse(at);
  return ms >= Date.parse(from) && ms < Date.parse(to);
}
