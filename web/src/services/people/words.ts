// The words of the people screens: the known relations and what people say for them, how a person is greeted and a
// relation read, the error texts of the connection actions, the time word of a row and the rows of the people list
// with their filters. Pure: the screens and the actions read them, the tests drive them directly.
import { ApiError, isRetryableError } from "../../client/errors.ts";
import type { Group, Person } from "../../client/schemas/catalogue.ts";
import type { LatestShared } from "../../client/schemas/catalogue.ts";
import type { Connection } from "../../client/schemas/people.ts";
import type { SharedGroup } from "../../client/schemas/shared-groups.ts";
import { nameList } from "../../lib/labels.ts";
import { clockTime, dayOf, firstName, addDays, parseDay } from "../../lib/time.ts";
import { blockTypeWords, isBlockType } from "../../lib/vocabulary.ts";

export type RelationKind = "family" | "partner" | "friend" | "colleague" | "other";

interface KnownRelation {
  name: string;
  kind: RelationKind;
  words: readonly string[];
}

const known = (name: string, kind: RelationKind, ...words: string[]): KnownRelation => ({ name, kind, words: [name.toLowerCase(), ...words] });

/** The relations QUV knows, each with its kind and the words people say for it. */
export const KNOWN_RELATIONS: readonly KnownRelation[] = [
  known("Mom", "family", "mum", "mummy", "mommy", "mother", "maa", "ma", "amma", "mumma"),
  known("Dad", "family", "papa", "daddy", "father", "pa", "pitaji", "abba", "appa"),
  known("Sister", "family", "sis", "didi", "behen", "akka"),
  known("Brother", "family", "bro", "bhai", "bhaiya", "anna"),
  known("Son", "family", "beta", "boy"),
  known("Daughter", "family", "beti", "girl"),
  known("Grandmother", "family", "grandma", "granny", "nani", "dadi", "nana ji"),
  known("Grandfather", "family", "grandpa", "nana", "dada"),
  known("Aunt", "family", "auntie", "aunty", "chachi", "mausi", "bua", "mami"),
  known("Uncle", "family", "chacha", "mama", "mausa", "fufa"),
  known("Cousin", "family", "cousin brother", "cousin sister"),
  known("Wife", "partner", "wifey", "patni"),
  known("Husband", "partner", "hubby", "pati"),
  known("Partner", "partner", "girlfriend", "boyfriend", "fiance", "fiancee", "spouse"),
  known("Friend", "friend", "dost", "yaar", "buddy", "pal", "mate"),
  known("Best friend", "friend", "bff", "bestie", "best buddy"),
  known("Roommate", "friend", "flatmate", "housemate"),
  known("Colleague", "colleague", "coworker", "co-worker", "workmate"),
  known("Boss", "colleague", "manager", "sir", "lead"),
  known("Teammate", "colleague", "team mate", "team member"),
  known("Client", "colleague", "customer"),
  known("Mentor", "colleague", "coach", "guide"),
  known("Neighbour", "other", "neighbor", "padosi"),
  known("Teacher", "other", "tutor", "sir ji", "maam", "ma'am"),
  known("Doctor", "other", "doc", "physician"),
];

const byWord = new Map<string, KnownRelation>();
for (const relation of KNOWN_RELATIONS) for (const word of relation.words) if (!byWord.has(word)) byWord.set(word, relation);

/** The words as a lookup reads them: trimmed, lower case, spaces collapsed, a leading "my" (or "meri", "mera", "mere") dropped. */
export function relationKey(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/\s+/g, " ")
    .replace(/^(my|meri|mera|mere) /, "");
}

/** The known relation these words name, or null. */
export function knownRelation(text: string): KnownRelation | null {
  return byWord.get(relationKey(text)) ?? null;
}

const yourWords = new Set([
  "mom",
  "dad",
  "sister",
  "brother",
  "wife",
  "husband",
  "partner",
  "son",
  "daughter",
  "grandmother",
  "grandfather",
  "aunt",
  "uncle",
  "boss",
  "mentor",
  "teacher",
  "doctor",
  "best friend",
]);

/** "your mom", "a cousin", "an engineer": how a relation reads in a sentence. */
export function relationPhrase(word: string): string {
  const lower = relationKey(word);
  if (yourWords.has(lower)) return `your ${lower}`;
  return /^[aeiou]/.test(lower) ? `an ${lower}` : `a ${lower}`;
}

/** The first name of someone, or an e-mail address unchanged. */
export function greetingName(name: string): string {
  return name.includes("@") ? name.trim() : firstName(name);
}

// ---- error texts of the connection actions ----

export const connectTexts = {
  noMatch: "Nobody found. They may not use QUV, or may not let people find them.",
  badEmail: "That doesn’t look like an email. Check it and try again.",
  offline: "You’re offline. Finding someone needs the internet.",
  generic: "Nothing is lost. Check the connection, then try again.",
  asked: (name: string) => `Asked ${name}. They see your name and email.`,
  accepted: (name: string, relation: string | null) =>
    relation ? `Connected with ${greetingName(name)}, as ${relationPhrase(relation)}.` : `Connected with ${greetingName(name)}.`,
  ignored: (name: string) => `Ignored. ${greetingName(name)} isn’t told.`,
  disconnected: (name: string) => `Disconnected from ${greetingName(name)}. Your logs with them stay.`,
  samePerson: (name: string) => `${name} connected. Meetings and calls you’re both in now show on both your days.`,
  relationsSaved: (words: readonly string[]) => (words.length === 0 ? "Relation removed." : `Saved: ${words.join(", ")}.`),
  groupMade: (name: string) => `${name} made.`,
  groupNeedsSomeone: "A group needs someone in it.",
  groupRemoved: (name: string) => `${name} removed. Its logs stay.`,
  inGroup: (person: string, group: string) => `${greetingName(person)} is in ${group} now.`,
  outOfGroup: (person: string, group: string) => `${greetingName(person)} is out of ${group}.`,
} as const;

/** The text for a failed connection action: the caller's table by code or status first, then the common cases. */
export function connectErrorText(error: unknown, table: Record<string, string> = {}): string {
  if (error instanceof ApiError) {
    const own = table[error.code] ?? table[String(error.status)];
    if (own !== undefined) return own;
    if (error.status === 429) {
      if (error.retryAfterMs === null || !(error.retryAfterMs > 0)) return "Too many searches for now. Try again later.";
      const minutes = Math.max(1, Math.ceil(error.retryAfterMs / 60_000));
      return `Too many searches for now. Try again in ${minutes} minute${minutes === 1 ? "" : "s"}.`;
    }
    if ((error.status === 409 || error.status === 404) && error.message) return error.message;
  }
  return isRetryableError(error) ? connectTexts.offline : connectTexts.generic;
}

// ---- the rows of the people list ----

export type PeopleChip = "all" | "family" | "friends" | "work" | "groups";
export const peopleChips: readonly { key: PeopleChip; label: string }[] = [
  { key: "all", label: "All" },
  { key: "family", label: "Family" },
  { key: "friends", label: "Friends" },
  { key: "work", label: "Work" },
  { key: "groups", label: "Groups" },
];

const chipOfKind: Record<RelationKind, PeopleChip | null> = { family: "family", partner: "family", friend: "friends", colleague: "work", other: null };

export interface PeopleRow {
  kind: "person" | "group" | "shared";
  id: string;
  name: string;
  /** The relation words (people), "a group" (groups), or null. */
  relationLine: string | null;
  line: string;
  /** The latest shared moment's instant, or null. */
  at: number | null;
  running: boolean;
  toCheck: number;
  chips: PeopleChip[];
  search: string;
  /** Groups: the members' person ids. */
  memberIds: string[];
  icon: string | null;
}

/** A moment's title: its own, else by its kind. */
export function momentTitle(title: string | null, kind: string | null): string {
  if (title?.trim()) return title.trim();
  if (kind === "meeting") return "A meeting";
  if (kind === "call") return "A call";
  if (kind && isBlockType(kind)) return blockTypeWords[kind].label;
  return "Time together";
}

const weekdays = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "Now" while running; the clock time today; "Yesterday"; the short weekday within 6 days; else "3 Mar". */
export function timeWord(at: number | null, running: boolean, now: number, zone: string): string | null {
  if (running) return "Now";
  if (at === null) return null;
  const day = dayOf(at, zone);
  const today = dayOf(now, zone);
  if (day === today) return clockTime(at, zone);
  if (day === addDays(today, -1)) return "Yesterday";
  const { year, month, day: date } = parseDay(day);
  if (day >= addDays(today, -6) && day < today) return weekdays[new Date(Date.UTC(year, month - 1, date)).getUTCDay()]!;
  return `${date} ${months[month - 1]}`;
}

const toCheckLine = (n: number) => `${n} to check: ${n === 1 ? "a meeting" : "meetings"}`;
const NO_MOMENTS = "No shared moments yet";

export interface PeopleRowsInput {
  people: readonly Person[];
  groups: readonly Group[];
  latest: { people: readonly LatestShared[]; groups: readonly LatestShared[] } | undefined;
  links: readonly Connection[];
  sharedGroups: readonly SharedGroup[];
}

const lower = (id: string) => id.toLowerCase();
const atOf = (entry: LatestShared | undefined) => (entry?.at ? Date.parse(entry.at) : null);
const collator = new Intl.Collator("en", { sensitivity: "base" });

export function peopleRows({ people, groups, latest, links, sharedGroups }: PeopleRowsInput): PeopleRow[] {
  const latestPeople = new Map((latest?.people ?? []).map((entry) => [lower(entry.id), entry]));
  const latestGroups = new Map((latest?.groups ?? []).map((entry) => [lower(entry.id), entry]));
  const linkOf = new Map(links.filter((link) => link.state === "connected" && link.person_id).map((link) => [lower(link.person_id!), link]));
  const personName = new Map(people.map((person) => [lower(person.id), person.name]));
  const rows: PeopleRow[] = [];

  for (const person of people) {
    if (person.archived) continue;
    const words = person.relations ?? [];
    const entry = latestPeople.get(lower(person.id));
    const kinds = words.map((word) => knownRelation(word)?.kind).filter((kind): kind is RelationKind => kind !== undefined);
    const fromKinds = kinds.map((kind) => chipOfKind[kind]).filter((chip): chip is PeopleChip => chip !== null);
    const fromRelationship =
      kinds.length === 0 && person.relationship && person.relationship in chipOfKind ? chipOfKind[person.relationship as RelationKind] : null;
    const chips = [...new Set(fromKinds.length > 0 ? fromKinds : fromRelationship ? [fromRelationship] : [])];
    const said = words.flatMap((word) => [word, ...(knownRelation(word)?.words ?? [])]);
    const link = linkOf.get(lower(person.id));
    rows.push({
      kind: "person",
      id: person.id,
      name: person.name,
      relationLine: words.length > 0 ? words.join(", ") : null,
      line: entry && entry.to_check > 0 ? toCheckLine(entry.to_check) : entry?.title || entry?.at ? momentTitle(entry.title, entry.kind) : NO_MOMENTS,
      at: atOf(entry),
      running: entry?.running ?? false,
      toCheck: entry?.to_check ?? 0,
      chips: ["all", ...chips],
      search: [person.name, ...person.aliases, link?.name ?? "", ...said].join(" ").toLowerCase(),
      memberIds: [],
      icon: null,
    });
  }

  const joined = sharedGroups.filter((group) => group.my_state === "joined");
  const sharedOf = new Map(joined.filter((group) => group.group_id).map((group) => [lower(group.group_id!), group]));
  const joinedNames = (group: SharedGroup) => group.members.filter((member) => member.state === "joined" && !member.me).map((member) => member.name);

  for (const group of groups) {
    if (group.archived) continue;
    const entry = latestGroups.get(lower(group.id));
    const members = group.person_ids.map((id) => personName.get(lower(id))).filter((name): name is string => name !== undefined);
    const shared = sharedOf.get(lower(group.id));
    rows.push({
      kind: "group",
      id: group.id,
      name: group.name,
      relationLine: shared ? `Shared · ${shared.members.filter((member) => member.state === "joined").length} people in it` : "a group",
      line: entry?.title || entry?.at ? momentTitle(entry.title, entry.kind) : members.length > 0 ? nameList(members) : NO_MOMENTS,
      at: atOf(entry),
      running: entry?.running ?? false,
      toCheck: entry?.to_check ?? 0,
      chips: ["all", "groups"],
      search: ["group", group.name, ...group.aliases, ...members, shared ? "shared" : ""].join(" ").toLowerCase(),
      memberIds: group.person_ids,
      icon: group.icon ?? null,
    });
  }

  for (const group of joined) {
    if (group.group_id && groups.some((entry) => lower(entry.id) === lower(group.group_id!) && !entry.archived)) continue;
    const names = joinedNames(group);
    rows.push({
      kind: "shared",
      id: group.id,
      name: group.name,
      relationLine: `Shared · ${group.members.filter((member) => member.state === "joined").length} people in it`,
      line: group.about || (names.length > 0 ? nameList(names) : NO_MOMENTS),
      at: null,
      running: false,
      toCheck: 0,
      chips: ["all", "groups"],
      search: ["group", "shared", group.name, ...names].join(" ").toLowerCase(),
      memberIds: [],
      icon: group.icon,
    });
  }

  return rows.sort((a, b) => (b.at ?? -Infinity) - (a.at ?? -Infinity) || collator.compare(a.name, b.name));
}

export function filterRows(rows: readonly PeopleRow[], chip: PeopleChip, search: string): PeopleRow[] {
  const needle = search.trim().toLowerCase();
  return rows.filter((row) => row.chips.includes(chip) && (needle === "" || row.search.includes(needle)));
}

/** What an empty list says: for a search, or for a chip. */
export function emptyListTexts(chip: PeopleChip, search: string): { title: string; body: string } {
  if (search.trim()) {
    return { title: `No one matches “${search.trim()}”`, body: "Try your name for them, their name on QUV, or a relation, like “mom”." };
  }
  const label = peopleChips.find((entry) => entry.key === chip)?.label ?? "All";
  return {
    title: `No one under ${label} yet`,
    body: chip === "groups" ? "Make one with the + at the top." : "Give someone a relation on their page, and they show here.",
  };
}

// ---- group pictures ----

export const groupGlyphs = ["relationship", "work", "running", "reading", "diet", "goal"] as const;

/** A group's initials: the first letters of its first two words, upper case; a middle dot for no name. */
export function groupInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "·";
  return words
    .slice(0, 2)
    .map((word) => [...word][0]!.toUpperCase())
    .join("");
}

/** A person's initials, as a face without a photo shows them. */
export function personInitials(name: string): string {
  return groupInitials(name);
}
