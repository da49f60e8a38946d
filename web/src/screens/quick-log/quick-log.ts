// The quick-log box's rules that need no screen: the preview of who and what a typed log names, the level meter's
// bars, the keys the box takes, the status line, and when the box closes after a log.
import type { Person, Project } from "../../client/schemas/catalogue.ts";
import type { VoiceLog } from "../../client/schemas/logs.ts";

/** Lower case, accents and marks gone, anything but letters, digits and spaces a space, one space at each end. */
export function normalise(text: string): string {
  const plain = text
    .toLowerCase()
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .replace(/[^\p{L}\p{N} ]/gu, " ")
    .replace(/ +/g, " ")
    .trim();
  return ` ${plain} `;
}

const MIN_NAME_CHARS = 2;

function named(text: string, names: readonly string[]): string | null {
  for (const name of names) {
    const wanted = normalise(name);
    if (wanted.trim().length >= MIN_NAME_CHARS && text.includes(wanted)) return wanted;
  }
  return null;
}

export interface Preview {
  project: Project | null;
  people: Person[];
}

/** The project (the longest name that occurs) and the people a typed text names; null when it names neither. */
export function previewOf(text: string, projects: readonly Project[], people: readonly Person[]): Preview | null {
  const normalised = normalise(text);
  let project: Project | null = null;
  let longest = 0;
  for (const candidate of projects) {
    if (candidate.archived) continue;
    const found = named(normalised, [candidate.name, ...candidate.aliases]);
    if (found && normalise(candidate.name).length > longest) {
      project = candidate;
      longest = normalise(candidate.name).length;
    }
  }
  const found = people.filter((person) => !person.archived && named(normalised, [person.name, ...person.aliases]));
  return project || found.length > 0 ? { project, people: found } : null;
}

export const PREVIEW_DELAY_MS = 300;
export const PREVIEW_MIN_CHARS = 4;

export const METER_BARS = 44;

/** The fixed shape of the level meter: each bar's share of the level. */
export const meterFactors: readonly number[] = Array.from(
  { length: METER_BARS },
  (_, index) => 0.35 + 0.65 * Math.abs(0.6 * Math.sin(0.55 * index) + 0.4 * Math.sin(0.21 * index)),
);

/** A key that types a character, not a shortcut. */
export const isPrintable = (event: KeyboardEvent) => event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
/** Whether a key went to a control of its own, which takes it there. */
export const inControl = (target: EventTarget | null) => target instanceof Element && target.closest("button, input, textarea, a") !== null;

export interface BoxState {
  logged: boolean;
  /** A clip or a typed text is with the service and not yet read. */
  understanding: boolean;
  /** The recorder is starting or listening. */
  listening: boolean;
  /** A recording the service could not take waits for "Try again". */
  kept: boolean;
}

/** The status line under the box. */
export function statusOf({ logged, understanding, listening, kept }: BoxState): string {
  if (logged) return "Logged";
  if (understanding) return "Understanding…";
  if (listening) return "Listening… stop talking, or press Enter";
  return kept ? "Not sent yet" : "Enter logs it";
}

/** What the level meter says to a screen reader. */
export function meterLabelOf({ logged, understanding }: Pick<BoxState, "logged" | "understanding">): string {
  return logged ? "Logged" : understanding ? "Understanding…" : "Listening…";
}

export const CLOSE_UNDERSTOOD_MS = 2_400;
export const CLOSE_ANYWAY_MS = 8_000;

/** When the box closes after its log reached this state: 0 at once, else after so many ms. */
export function closeDelay(log: Pick<VoiceLog, "status" | "parse"> | null): number {
  if (!log) return CLOSE_ANYWAY_MS;
  if (log.status === "applied" || (log.status === "needs_answer" && log.parse)) return CLOSE_UNDERSTOOD_MS;
  if (["dismissed", "undone", "needs_retry", "failed", "needs_consent"].includes(log.status)) return 0;
  return CLOSE_ANYWAY_MS;
}
