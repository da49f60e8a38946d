// The desktop's uploaded events as the day's app layers of the device that sent them: what was in front (the
// application, with its site in a browser) and the calls, each piece joined with the pieces of the same app that
// follow it, cut where the user was away. The device's kind names the lane: a phone's is the phone lane; a
// computer's is the laptop lane, and the windows of its second and further monitors the 2nd-monitor lane. Each layer
// is linked to the block it falls in, and fits it as the account's rules say (a site that distracts during focus).
//
// Each batch lays again the layers its events reach and writes only what differs from what was laid before, so an
// event that comes late moves the layers it belongs to, one that comes again changes nothing, and every change takes
// the account's next change sequence (which the service then announces).
import type { Block, Layer } from "../../client/schemas/timeline.ts";
import { joinSpans, type Span } from "../../lib/spans.ts";
import { ruledRelation } from "./rules.ts";
import type { FakeService } from "./service.ts";
import { areaOf, stamp, type AccountState } from "./state.ts";

/** An event as the desktop uploads it; the page's own uploads may be anything, and lay nothing they do not fit. */
export interface UploadedEvent {
  started_at: string;
  duration_ms: number;
  source: string;
  data: Record<string, unknown>;
}

/**
 * How far apart two pieces of the same app may lie and still be one layer. The tracker's pieces of one app touch; a
 * wider gap is time it did not report (paused, a hidden app, the computer off), which no layer claims.
 */
export const JOIN_GAP_MS = 5_000;

/** The presence states in which the user was not at the device. */
const AWAY = new Set(["afk", "locked", "asleep"]);
const PHONE_PLATFORMS = new Set(["android", "ios"]);

/** The layers made from each device's events, by device id (lower case), each with the kind of its pieces. */
function laidOf(account: AccountState): Map<string, Map<string, Piece["kind"]>> {
  return areaOf(account, "device-layers", () => new Map<string, Map<string, Piece["kind"]>>());
}

/** What one layer shows: an app (and its site) on a lane over a span. */
interface Piece extends Span {
  lane: Layer["lane"];
  /** Window pieces follow one another; a call runs beside them, so each kind joins only its own. */
  kind: "window" | "call";
  app: string;
  domain: string | null;
  keywords: string[];
}

const text = (value: unknown): string | null => (typeof value === "string" && value.trim() !== "" ? value.trim() : null);

function spanOf(event: UploadedEvent): Span | null {
  const from = Date.parse(event.started_at);
  if (!Number.isFinite(from) || typeof event.duration_ms !== "number" || !(event.duration_ms > 0)) return null;
  return { from, to: from + event.duration_ms };
}

function isPhone(account: AccountState, deviceId: string): boolean {
  const device = account.devices.find((entry) => String(entry.id).toLowerCase() === deviceId);
  return PHONE_PLATFORMS.has(String(device?.platform));
}

/** The piece an event shows on its device's lane, or null for presence, places and what does not fit. */
function pieceOf(event: UploadedEvent, phone: boolean): Piece | null {
  const span = spanOf(event);
  const data = event.data;
  if (!span || typeof data !== "object" || data === null) return null;
  const app = text(data.app);
  if (!app || (event.source !== "desktop_window" && event.source !== "desktop_call")) return null;
  if (event.source === "desktop_call") return { ...span, lane: phone ? "phone" : "laptop", kind: "call", app, domain: null, keywords: [] };
  const monitor = typeof data.monitor === "number" ? data.monitor : 1;
  const keywords = Array.isArray(data.title_keywords) ? data.title_keywords.filter((word): word is string => typeof word === "string" && word !== "") : [];
  return { ...span, lane: phone ? "phone" : monitor >= 2 ? "monitor_2" : "laptop", kind: "window", app, domain: text(data.domain), keywords };
}

/** The spans the user was away, in order and joined where they meet. */
function awaySpans(events: readonly UploadedEvent[]): Span[] {
  const spans = events
    .filter((event) => event.source === "desktop_afk" && AWAY.has(String((event.data as { status?: unknown } | null)?.status)))
    .map(spanOf)
    .filter((span) => span !== null);
  return joinSpans(spans);
}

/** What is left of a piece outside the away spans. */
function outsideAway(piece: Piece, away: readonly Span[]): Piece[] {
  const left: Piece[] = [];
  let from = piece.from;
  for (const span of away) {
    if (span.to <= from || span.from >= piece.to) continue;
    if (span.from > from) left.push({ ...piece, from, to: span.from });
    from = Math.max(from, span.to);
  }
  if (from < piece.to) left.push({ ...piece, from });
  return left;
}

const sameShow = (a: Piece, b: Piece) => a.lane === b.lane && a.kind === b.kind && a.app === b.app && a.domain === b.domain;

/** The pieces of each lane joined into layers: a piece joins the one before it of its kind when it shows the same. */
function joined(pieces: Piece[], away: readonly Span[]): Piece[] {
  const layers: Piece[] = [];
  const last = new Map<string, Piece>();
  for (const piece of [...pieces].sort((a, b) => a.from - b.from || a.to - b.to)) {
    const key = `${piece.lane}\n${piece.kind}`;
    const before = last.get(key);
    const awayBetween = before !== undefined && away.some((span) => span.from < piece.from && span.to > before.to);
    if (before && sameShow(before, piece) && piece.from <= before.to + JOIN_GAP_MS && !awayBetween) {
      before.to = Math.max(before.to, piece.to);
      for (const word of piece.keywords) if (!before.keywords.includes(word)) before.keywords.push(word);
      continue;
    }
    const layer = { ...piece, keywords: [...piece.keywords] };
    layers.push(layer);
    last.set(key, layer);
  }
  return layers;
}

/** The layers pieces make, cut by the away spans, in time order. */
function layersOf(pieces: readonly Piece[], away: readonly Span[]): Piece[] {
  const cut = pieces.flatMap((piece) => outsideAway(piece, away));
  return joined(cut, away).sort((a, b) => a.from - b.from || a.to - b.to);
}

/** The layers a device's events make, in time order. */
export function layersOfEvents(events: readonly UploadedEvent[], phone: boolean): Piece[] {
  const pieces = events.map((event) => pieceOf(event, phone)).filter((piece) => piece !== null);
  return layersOf(pieces, awaySpans(events));
}

/** The block a layer falls in (the one under its middle), as the service links them. */
function blockUnder(account: AccountState, span: Span): Block | undefined {
  const middle = (span.from + span.to) / 2;
  return [...account.blocks.values()]
    .filter((block) => block.deleted_at === null && Date.parse(block.start_at) <= middle && Date.parse(block.end_at) > middle)
    .sort((a, b) => b.start_at.localeCompare(a.start_at))[0];
}

/** A layer's place in the day: the block it falls in, and its fit there as the account's rules say (else neutral). */
function placed(account: AccountState, layer: Layer): Layer {
  const block = blockUnder(account, { from: Date.parse(layer.start_at), to: Date.parse(layer.end_at) });
  const relation = ruledRelation(account, layer, block);
  return { ...layer, block_id: block?.id ?? null, relation: relation ?? "neutral", reason: relation ? "rule" : null };
}

const overlap = (a: Span, b: Span) => Math.min(a.to, b.to) - Math.max(a.from, b.from);
const iso = (ms: number) => new Date(ms).toISOString();

/**
 * Lays what a device's new events change of its layers. A layer is what its pieces made, so the layers the new
 * events reach (those within a join of them), taken as pieces beside the new ones and cut by every time the device
 * was away, make what those events' pieces would make together with all before them: the work stays with the
 * batch, however long the device has reported. A layer laid before keeps its id where a new one shows the same app
 * over part of its time (the most of it), and changes only when its span or keywords do; what no longer shows
 * becomes a tombstone.
 */
export function layDeviceLayers(
  service: FakeService,
  account: AccountState,
  deviceId: string,
  fresh: readonly UploadedEvent[],
  awayEvents: readonly UploadedEvent[],
): void {
  const device = deviceId.toLowerCase();
  const phone = isPhone(account, device);
  const laid = laidOf(account);
  const kinds = laid.get(device) ?? new Map<string, Piece["kind"]>();
  laid.set(device, kinds);
  const reach = fresh.map(spanOf).filter((span) => span !== null);
  if (reach.length === 0) return;
  const near = (span: Span) => reach.some((event) => span.from <= event.to + JOIN_GAP_MS && span.to >= event.from - JOIN_GAP_MS);

  const before: { layer: Layer; piece: Piece }[] = [];
  for (const [id, kind] of kinds) {
    const layer = account.layers.get(id);
    if (!layer || layer.deleted_at !== null || layer.app === null) continue;
    const span = { from: Date.parse(layer.start_at), to: Date.parse(layer.end_at) };
    if (near(span)) before.push({ layer, piece: { ...span, lane: layer.lane, kind, app: layer.app, domain: layer.domain, keywords: layer.title_keywords } });
  }
  const pieces = [...before.map((entry) => entry.piece), ...fresh.map((event) => pieceOf(event, phone)).filter((piece) => piece !== null)];
  const claimed = new Set<string>();
  const put = (layer: Layer, kind: Piece["kind"]) => {
    account.layers.set(layer.id.toLowerCase(), stamp(account, layer));
    kinds.set(layer.id.toLowerCase(), kind);
  };

  for (const piece of layersOf(pieces, awaySpans(awayEvents))) {
    const match = before
      .filter(({ layer, piece: old }) => !claimed.has(layer.id) && sameShow(old, piece) && overlap(old, piece) > 0)
      .sort((a, b) => overlap(b.piece, piece) - overlap(a.piece, piece))[0]?.layer;
    const fields = { start_at: iso(piece.from), end_at: iso(piece.to), title_keywords: piece.keywords };
    if (!match) {
      put(
        placed(account, {
          id: service.newId(),
          block_id: null,
          device_id: deviceId,
          lane: piece.lane,
          ...fields,
          app: piece.app,
          domain: piece.domain,
          category: null,
          relation: "neutral",
          reason: null,
          version: 1,
          change_seq: "0",
          deleted_at: null,
        }),
        piece.kind,
      );
      continue;
    }
    claimed.add(match.id);
    const same = match.start_at === fields.start_at && match.end_at === fields.end_at && match.title_keywords.join("\n") === fields.title_keywords.join("\n");
    if (!same) put(placed(account, { ...match, ...fields, version: match.version + 1 }), piece.kind);
  }
  for (const { layer, piece } of before) {
    if (!claimed.has(layer.id)) put({ ...layer, deleted_at: service.isoNow(), version: layer.version + 1 }, piece.kind);
  }
}
