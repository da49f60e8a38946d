// Logs as the many lists show them: the glyph of a log's type or area, the area's tint, and the data of a one-line
// row built from a timeline block or a moment.
import { logGlyphs, type LogGlyphName } from "../../lib/log-glyphs.ts";
import { shortDuration } from "../../lib/time.ts";
import { countAmountText, momentLabel } from "../../services/moments/marks.ts";
import type { AreaLike } from "../tints.ts";

export function isLogGlyph(name: unknown): name is LogGlyphName {
  return typeof name === "string" && Object.hasOwn(logGlyphs, name);
}

const areaGlyphs: Record<string, LogGlyphName> = {
  work: "work",
  health: "health",
  relationships: "relationship",
  finance: "finance",
  knowledge: "knowledge",
  private: "private",
  misc: "misc",
};

export function areaGlyph(key: string | null | undefined): LogGlyphName {
  return (key && Object.hasOwn(areaGlyphs, key) && areaGlyphs[key]) || "misc";
}

const typeGlyphs: Record<string, LogGlyphName> = {
  "daily-spend": "spend",
  "monthly-spend": "receipt",
  "monthly-payment": "payment",
  "bad-habit": "badhabit",
  "phone-away": "phoneaway",
};

/** The glyph of a log type; `known` tells the catalogue's types from any other text. */
export function typeGlyph(type: string | null | undefined, known: (type: string) => boolean = () => true): LogGlyphName {
  if (!type || !known(type)) return "task";
  if (Object.hasOwn(typeGlyphs, type)) return typeGlyphs[type]!;
  return isLogGlyph(type) ? type : "task";
}

export { areaTint } from "../tints.ts";

export interface LoggedAmount {
  value: number;
  unit: string;
}

/** The log parts a row reads. */
export interface RowLog {
  type?: string | null;
  amount?: LoggedAmount | null;
}

export interface RowBlock {
  id: string;
  start_at: string;
  end_at: string;
  title?: string | null;
  status?: string;
  place_id?: string | null;
  areas?: readonly { area_id: string; role: string }[];
  log?: RowLog | null;
}

export interface RowMoment {
  id: string;
  at: string;
  text?: string | null;
  /** What was said or counted ("note", "count", ...), and for a count its item, amount and unit. */
  kind?: string;
  item?: string | null;
  amount?: number | null;
  amount_max?: number | null;
  unit?: string | null;
  log?: RowLog | null;
}

export type RowItem = { kind: "block"; block: RowBlock } | { kind: "moment"; moment: RowMoment } | { kind: string };

export interface RowLookups {
  /** The catalogue's name of a log type. */
  typeName?: (type: string) => string | null | undefined;
  /** A place's name by its lower-cased id. */
  placeName?: (id: string) => string | null | undefined;
  area?: (id: string) => AreaLike | null | undefined;
  amountText?: (amount: LoggedAmount) => string;
  /** The type the service guessed for a block without a logged one. */
  inferType?: (block: RowBlock) => string | null | undefined;
  /** The timeline's rule for a block drawn in pencil; a suggested block by default. */
  pencil?: (block: RowBlock) => boolean;
}

export interface RowData {
  key: string;
  start: number;
  title: string;
  typeId: string | null;
  sub: string;
  end: string | null;
  pencil: boolean;
  area: AreaLike | null;
}

const plainAmount = ({ value, unit }: LoggedAmount) => `${value} ${unit}`;

export function rowData(item: RowItem, lookups: RowLookups = {}): RowData | null {
  const typeName = (type: string | null) => (type ? lookups.typeName?.(type)?.trim() || null : null);
  const amountText = lookups.amountText ?? plainAmount;
  if (item.kind === "block" && "block" in item) {
    const { block } = item;
    const typeId = block.log?.type || lookups.inferType?.(block) || null;
    const name = typeName(typeId);
    const place = block.place_id ? lookups.placeName?.(block.place_id.toLowerCase())?.trim() || null : null;
    const duration = Date.parse(block.end_at) - Date.parse(block.start_at);
    const main = block.areas?.find((area) => area.role === "main");
    return {
      key: `b:${block.id}`,
      start: Date.parse(block.start_at),
      title: block.title?.trim() || name || "A stretch",
      typeId,
      sub: [name, place].filter(Boolean).join(" · "),
      end: block.log?.amount ? amountText(block.log.amount) : duration >= 60_000 ? shortDuration(duration) : null,
      pencil: lookups.pencil ? lookups.pencil(block) : block.status === "suggested",
      area: main ? (lookups.area?.(main.area_id) ?? null) : null,
    };
  }
  if (item.kind === "moment" && "moment" in item) {
    const { moment } = item;
    const typeId = moment.log?.type || null;
    const name = typeName(typeId);
    // A count said nothing in words: it reads as what it counted, and how much.
    const counted = moment.kind === "count" && moment.amount != null ? countAmountText(moment.amount, moment.amount_max ?? null, moment.unit ?? null) : null;
    return {
      key: `m:${moment.id}`,
      start: Date.parse(moment.at),
      title: moment.text?.trim() || name || (moment.kind ? momentLabel({ kind: moment.kind, item: moment.item ?? null }) : "A moment"),
      typeId,
      sub: name ?? "",
      end: moment.log?.amount ? amountText(moment.log.amount) : counted,
      pencil: false,
      area: null,
    };
  }
  return null;
}
