// The desktop's event batches (POST /v1/events): each event is created, found a duplicate of one already stored
// (the same id and the same text), or rejected with its reason: content the service does not take, an id taken by
// other content, a start too far ahead or too long ago, or a reason a test set. The user's activity they report
// carries on the block it follows: its end moves up to where the activity ends, as the desktop's events arrive; and
// the events become the app layers of the device that sent them (device-layers.ts).
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import { layDeviceLayers } from "./device-layers.ts";
import type { FakeService, Handler } from "./service.ts";
import { areaOf, failure, nextVersion, ok, type AccountState } from "./state.ts";

interface WireEvent {
  id: string;
  started_at: string;
  duration_ms: number;
  source: string;
  data: Record<string, unknown>;
}

export interface EventStore {
  /** Each event with the device that sent it (none for events kept before devices were noted). */
  byId: Map<string, { seq: number; event: WireEvent; text: string; deviceId?: string }>;
  /** Ids in the order they were created. */
  stored: string[];
  nextSeq: number;
  batches: number;
  counts: { created: number; duplicate: number; rejected: number };
  /** Ids a test wants rejected, with the reason. */
  rejectIds: Map<string, string>;
}

const PLACE_ID =
  /^(00000000-0000-0000-0000-000000000000|ffffffff-ffff-ffff-ffff-ffffffffffff|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12})$/;

export function eventsOf(account: AccountState): EventStore {
  return areaOf(account, "events", () => ({
    byId: new Map(),
    stored: [],
    nextSeq: 1,
    batches: 0,
    counts: { created: 0, duplicate: 0, rejected: 0 },
    rejectIds: new Map(),
  }));
}

/** The content rules an event must meet; a breach rejects that event, not the batch. */
function invalid(event: WireEvent): boolean {
  const data = event.data as { app?: string; title_keywords?: string[]; domain?: string | null; monitor?: number; place_id?: string | null };
  if ((event.source === "desktop_window" || event.source === "desktop_call") && (data.app!.length === 0 || data.app!.length > 200)) return true;
  if (event.source === "desktop_window") {
    if (data.title_keywords!.length > 50 || data.title_keywords!.some((word) => word.length === 0 || word.length > 100)) return true;
    if (data.domain != null && data.domain.length > 253) return true;
    if (data.monitor! < 1 || data.monitor! > 16) return true;
  }
  if (event.source === "place" && data.place_id != null && !PLACE_ID.test(data.place_id)) return true;
  return event.duration_ms < 0 || event.duration_ms > 86_400_000;
}

function reasonFor(service: FakeService, store: EventStore, event: WireEvent): string | null {
  const set = store.rejectIds.get(event.id);
  if (set !== undefined) return set;
  if (invalid(event)) return "invalid";
  const start = Date.parse(event.started_at);
  if (start > service.now() + service.config.events_future_ms) return "in_future";
  if (start < service.now() - service.config.events_max_age_ms) return "too_old";
  return null;
}

/** Activity that begins this soon after a block's end carries that block on; a longer pause leaves it ended. */
const CARRIES_ON_MS = 180_000;
/** Blocks no activity carries on: what the user was not doing. */
const NOT_CARRIED = new Set<Block["type"]>(["sleep", "untracked", "away"]);

/** Whether an event says the user was at the computer. */
function isActivity(event: WireEvent): boolean {
  if (event.source === "desktop_window" || event.source === "desktop_call") return true;
  return event.source === "desktop_afk" && (event.data as { status?: string }).status === "active";
}

/**
 * Carries blocks on with the activity of new events: the latest block begun by the event's start and ended no more
 * than a short pause before it ends where the activity ends (never past the clock, nor into the block after it).
 * An end the user set by hand stays.
 */
function carryOn(service: FakeService, account: AccountState, events: WireEvent[]): void {
  const now = service.now();
  for (const event of events.filter(isActivity).sort((a, b) => a.started_at.localeCompare(b.started_at))) {
    const start = Date.parse(event.started_at);
    const live = [...account.blocks.values()].filter((block) => block.deleted_at === null && !NOT_CARRIED.has(block.type));
    const block = live.filter((candidate) => Date.parse(candidate.start_at) <= start).sort((a, b) => b.start_at.localeCompare(a.start_at))[0];
    if (!block || block.locked_fields.includes("end_at") || Date.parse(block.end_at) < start - CARRIES_ON_MS) continue;
    const next = live.map((other) => Date.parse(other.start_at)).filter((at) => at > Date.parse(block.start_at));
    const end = Math.min(start + event.duration_ms, now, ...next);
    if (end > Date.parse(block.end_at)) nextVersion(account, account.blocks, { ...block, end_at: new Date(end).toISOString() }, service.isoNow());
  }
}

export const eventHandlers: Partial<Record<ApiMethodName, Handler>> = {
  uploadEvents: (request, account, service) => {
    const bytes = new TextEncoder().encode(JSON.stringify(request.body)).length;
    if (bytes > service.config.events_max_body_bytes) return failure(413, "too_large", "The batch is too large.");
    const store = eventsOf(account);
    store.batches += 1;
    const reject = (id: string, error: string) => {
      store.counts.rejected += 1;
      return { status: "rejected", id, error };
    };
    const created: WireEvent[] = [];
    const deviceId = (request.deviceId ?? account.deviceId).toLowerCase();
    const results = (request.body as { events: WireEvent[] }).events.map((event) => {
      const text = JSON.stringify(event);
      const reason = reasonFor(service, store, event);
      const known = store.byId.get(event.id);
      if (reason === null && known) {
        if (known.text !== text) return reject(event.id, "id_conflict");
        store.counts.duplicate += 1;
        return { status: "duplicate", id: event.id, seq: String(known.seq) };
      }
      if (reason !== null) return reject(event.id, reason);
      const seq = store.nextSeq++;
      store.byId.set(event.id, { seq, event, text, deviceId });
      store.stored.push(event.id);
      store.counts.created += 1;
      created.push(event);
      return { status: "created", id: event.id, seq: String(seq) };
    });
    carryOn(service, account, created);
    if (created.length > 0) {
      const away = [...store.byId.values()].filter((entry) => entry.deviceId === deviceId && entry.event.source === "desktop_afk").map((entry) => entry.event);
      layDeviceLayers(service, account, deviceId, created, away);
    }
    return ok({ server_time: service.isoNow(), results });
  },
};

/** What a test reads back: the stored events in the order they were created, and the counts of the answers. */
export function eventsReport(account: AccountState) {
  const store = eventsOf(account);
  return {
    events: store.stored.map((id) => {
      const { seq, event, deviceId } = store.byId.get(id)!;
      return { seq, ...event, device_id: deviceId ?? null };
    }),
    batches: store.batches,
    ...store.counts,
  };
}
