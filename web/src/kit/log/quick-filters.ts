// The quick filters of a list of logs: the two most frequent types, the two most frequent tags and the most frequent
// person among what loaded, leaving out the filters already applied and anything the catalogue does not know (a tag
// or a person that is gone would narrow the list to a name nobody can read).
import { firstName } from "../../lib/time.ts";

export type LogFilterKey = "type" | "tag_id" | "person_id";

export interface QuickFilter {
  /** "type:{id}", "tag:{id}" or "person:{id}". */
  key: string;
  label: string;
  filter: { key: LogFilterKey; value: string };
}

export interface QuickFilterNames {
  type(id: string): string | undefined;
  tag(id: string): string | undefined;
  person(id: string): string | undefined;
}

/** The most frequent values, most frequent first (ties in the order they came). */
export function mostFrequent(values: Iterable<string>, count: number): string[] {
  const seen = new Map<string, number>();
  for (const value of values) seen.set(value, (seen.get(value) ?? 0) + 1);
  return [...seen.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([value]) => value);
}

export function quickFilters(
  items: readonly { type: string | null; tags: readonly string[]; people: readonly string[] }[],
  names: QuickFilterNames,
  applied: Partial<Record<LogFilterKey, string>> = {},
): QuickFilter[] {
  const pick = (key: LogFilterKey, prefix: string, values: string[], count: number, label: (name: string) => string, nameOf: (id: string) => string | undefined) =>
    applied[key] !== undefined
      ? []
      : mostFrequent(values.filter((id) => nameOf(id) !== undefined), count).map((value) => ({
          key: `${prefix}:${value}`,
          label: label(nameOf(value)!),
          filter: { key, value },
        }));
  return [
    ...pick("type", "type", items.flatMap((item) => (item.type ? [item.type] : [])), 2, (name) => name, names.type),
    ...pick("tag_id", "tag", items.flatMap((item) => item.tags), 2, (name) => name, names.tag),
    ...pick("person_id", "person", items.flatMap((item) => item.people), 1, (name) => `With ${firstName(name)}`, names.person),
  ];
}
