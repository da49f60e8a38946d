// How a block is named in the tray, on the day timeline and in the sheets, and how lists of names read.
import { blockTypeWords, isBlockType } from "./vocabulary.ts";

/** The fields of a block its labels read. */
export interface LabelledBlock {
  type: string;
  title?: string | null;
  project_id?: string | null;
  also?: string | null;
}

/** The type's label ("Focus"), or the type as it came when it is none of the block types. */
export const typeLabel = (type: string) => (isBlockType(type) ? blockTypeWords[type].label : type);

/** The trimmed title, else the project's name, else the type's label. */
export function blockTitle(block: LabelledBlock, projectName?: (id: string) => string | null | undefined): string {
  const title = block.title?.trim();
  if (title) return title;
  const project = block.project_id ? projectName?.(block.project_id)?.trim() : undefined;
  return project || typeLabel(block.type);
}

/** The trimmed title, else the type's label. */
export function plainLabel(block: LabelledBlock): string {
  return block.title?.trim() || typeLabel(block.type);
}

/** "with the design team": what the block's `also` adds to its title, or null when it adds nothing. */
export function alsoText(also: string | null | undefined, title: string): string | null {
  const text = (also ?? "").trim().replace(/\s+/g, " ").replace(/^with( |$)/i, "");
  if (!text || text.toLowerCase() === title.trim().toLowerCase()) return null;
  const firstWord = text.split(" ")[0]!;
  // An acronym (PR, iOS) keeps its capitals; an ordinary first word reads on in lower case.
  const acronym = /\p{Lu}/u.test([...firstWord].slice(1).join(""));
  return `with ${acronym ? text : text.charAt(0).toLowerCase() + text.slice(1)}`;
}

export function titleWithAlso(block: LabelledBlock, projectName?: (id: string) => string | null | undefined): string {
  const title = blockTitle(block, projectName);
  const also = alsoText(block.also, title);
  return also ? `${title} · ${also}` : title;
}

/** "Asha", "Asha and Ravi", "Asha, Ravi and Meera". */
export function nameList(names: readonly string[]): string {
  if (names.length <= 1) return names[0] ?? "";
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

/** A face's two initials in capitals: the first letters of the first two words, or the first two letters of a lone
 * word; "?" for no name. */
export function initialsOf(name: string | null | undefined): string {
  const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  if (words.length === 1) return words[0]!.slice(0, 2).toUpperCase();
  return `${words[0]!.charAt(0)}${words[1]!.charAt(0)}`.toUpperCase();
}
