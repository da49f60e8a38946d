// The building blocks every record schema shares. Request bodies are strict (an unnamed field is refused) and fill
// absent optional fields from their defaults; answers drop the fields they do not name; queries drop them too.
import { z } from "zod";
import { compareCursors, maxCursor } from "../cursor.ts";
import { isUuid, isUuidV7, uuidPattern, uuidV7Pattern } from "../ids.ts";

export { isUuid, isUuidV7 };

/** A UUID of any version. */
export const id = z.string().regex(uuidPattern, "not a UUID");
/** Ids the device makes for the records it creates: time-ordered. */
export const idV7 = z.string().regex(uuidV7Pattern, "not a UUIDv7");
export const ids = (max: number) => z.array(id).max(max);
/** A changes cursor within the signed 64-bit range. */
export const cursorSchema = z
  .string()
  .regex(/^\d{1,19}$/, "beyond the bigint range")
  .refine((value) => compareCursors(value, maxCursor) <= 0, "beyond the bigint range");

/** An instant with "Z" or a numeric offset; a time without an offset is refused. */
export const time = z.iso.datetime({ offset: true });

export function timeMs(value: string): number {
  return Date.parse(value);
}

export const wholeMinuteTime = time.refine((value) => timeMs(value) % 60_000 === 0, "must be on a whole minute (A29)");

/** "YYYY-MM-DD", a real calendar day. */
export const day = z.iso.date();

/** Hours and minutes, "00:00" to "23:59". */
export const clockTime = z.string().regex(/^([01]\d|2[0-3]):[0-5]\d$/, "hours and minutes, as 09:30");

/** The version a write was made against. */
export const version = z.int().min(1);

/** A record's place in the account's change sequence, as decimal text. */
export const changeSeq = z.string().regex(/^\d+$/);

export const wholeFrom0 = z.int().min(0);

/** Who decided: "you" stays "you"; anything else reads as the service's ("quv"). */
export const byMarker = z.string().transform((value): "quv" | "you" => (value === "you" ? "you" : "quv"));
export type By = z.output<typeof byMarker>;

/** Text trimmed before its length is checked. */
export const trimmed = (min: number, max: number) => z.string().trim().min(min).max(max);

/** An https (or http) link. */
export const webLink = (max: number) =>
  z.string().max(max).refine((value) => /^https?:\/\/[^\s]+$/i.test(value) && URL.canParse(value), "must be an http or https link");

/** A strict object of optional fields that must name at least one of them. */
export function changeSet<S extends z.ZodRawShape>(shape: S) {
  return z
    .strictObject(shape)
    .partial()
    .refine((value) => Object.values(value).some((field) => field !== undefined), "no changes");
}

/** A number accepted as itself or as the decimal text a query string carries. */
export function queryNumber<S extends z.ZodType<number>>(schema: S) {
  return z.preprocess((value) => (typeof value === "string" && /^-?\d+(\.\d+)?$/.test(value) ? Number(value) : value), schema);
}

/** A boolean accepted as itself or as "true"/"false" from a query string. */
export const queryBoolean = z.preprocess((value) => (value === "true" ? true : value === "false" ? false : value), z.boolean());

/** An answer whose fields the screens that read it will name; until then it is taken as it comes. */
export const openRecord = z.looseObject({});
/** A request whose fields the screens that send it will name; any object until then. */
export const openBody = z.record(z.string(), z.unknown());

/** Lists answered under one key. */
export const listOf = <K extends string, S extends z.ZodType>(key: K, item: S) => z.object({ [key]: z.array(item) } as { [P in K]: z.ZodArray<S> });
export const oneOf = <K extends string, S extends z.ZodType>(key: K, item: S) => z.object({ [key]: item } as { [P in K]: S });

/** A query value of a read whose screens will say more: text, a number or a flag. */
const queryScalar = z.union([z.string(), z.number(), z.boolean()]);

/** A query of the named keys, each optional, any other key dropped. */
export function openQuery<const K extends string>(...keys: K[]) {
  return z.object(Object.fromEntries(keys.map((key) => [key, queryScalar.optional()])) as Record<K, z.ZodOptional<typeof queryScalar>>);
}

/** An answer whose body the client passes on without reading (an accepted request's receipt). */
export const anyAnswer = z.unknown();

/** A list whose unreadable entries are dropped, not the whole answer. */
export const lenientList = <S extends z.ZodType>(item: S) =>
  z
    .array(z.unknown())
    .optional()
    .catch([])
    .transform((entries) => (entries ?? []).flatMap((entry) => {
      const parsed = item.safeParse(entry);
      return parsed.success ? [parsed.data as z.output<S>] : [];
    }));
