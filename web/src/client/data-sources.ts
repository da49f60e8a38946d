// The model of the outside data sources the connections and settings screens offer: the source cards with their
// states and actions, the import of an exported file in batches (undone whole when a batch fails), the weather's
// settings texts, and the texts and checks of finding people by phone number.
import { IMPORT_LIMITS } from "./constants.ts";
import { NetworkError } from "./errors.ts";
import { normalisePhoneNumber } from "./record-utils.ts";
import type { ImportItem, ImportSource } from "./schemas/sources.ts";

export const DATA_SOURCES = ["spotify", "gmail", "youtube_history", "maps_timeline"] as const;
export type DataSource = (typeof DATA_SOURCES)[number];
export type SourceState = "on" | "off" | "needs_attention" | "needs_setup";
export type SourceAction = "connect" | "reconnect" | "disconnect" | "delete" | "import";

interface SourceText {
  title: string;
  adds: string;
  reads: string;
  never: string;
  action: string;
  note?: string;
  steps?: readonly string[];
}

export const SOURCE_TEXTS: Readonly<Record<DataSource, SourceText>> = {
  spotify: {
    title: "Spotify",
    adds: "What you played, as listening time in pencil, where nothing else says what you were doing.",
    reads: "Your recently played tracks: the song, the artist and when.",
    never: "Your playlists, searches, or anything you didn't play.",
    action: "Connect Spotify",
    note: "Spotify lets only 5 people use a new app. Ask to be added first.",
  },
  gmail: {
    title: "Gmail receipts",
    adds: "Spends from your receipt emails, in pencil, under Money.",
    reads: "Receipt and order emails: the total, the shop's name and when. The last 2 weeks, then each day.",
    never: "Any other email, a subject, a message's words or an address. Nothing goes to AI.",
    action: "Connect Gmail",
    note: "While QUV is in Google's testing, Google asks you to connect again every 7 days.",
  },
  youtube_history: {
    title: "YouTube history",
    adds: "What you watched, as stretches in pencil, for time your devices didn't see.",
    reads: "Your watch history file: each video's title, its channel and when you opened it.",
    never: "Searches, comments, or anything else in your export. Only titles and times leave your phone.",
    action: "Import a file",
    steps: [
      "Open Google's data export page and choose Deselect all.",
      "Tick YouTube and YouTube Music, then All YouTube data included: keep only history.",
      "Multiple formats → History → JSON. Create the export.",
      "Unzip it and pick watch-history.json here.",
    ],
  },
  maps_timeline: {
    title: "Maps Timeline",
    adds: "Where you were and how you moved, as stretches in pencil, for time your devices didn't see.",
    reads: "Your Timeline file: visits and trips with their times.",
    never: 'Coordinates, addresses or raw location points. Only times and "At home", "Driving" leave your phone.',
    action: "Import a file",
    steps: [
      "On your Android phone: Settings → Location → Location services → Timeline.",
      "Tap Export Timeline data → Continue, choose where to save it, then Save.",
      "Pick that file here.",
    ],
  },
};

export const SOURCE_COPY = {
  states: { needs_setup: "Needs setup", off: "Off", on: "On", needs_attention: "Stopped" } satisfies Record<SourceState, string>,
  actions: { reconnect: "Reconnect", disconnect: "Disconnect", delete: "Delete what it brought", importAgain: "Import again" },
  notReady: "This isn't ready on QUV's side yet.",
  reading: "Reading your file…",
  bringingIn: (sent: number, total: number) => `Bringing in ${sent} of ${total}…`,
  nothingNew: "Nothing new: it was all here already.",
  added: (n: number) => (n === 1 ? `Added ${n} stretch in pencil.` : `Added ${n} stretches in pencil.`),
  undone: "Import undone.",
  unknownFile: "This isn't a YouTube history or Maps Timeline file. Pick the JSON file from your export.",
  empty: "Nothing in this file from the last 2 years.",
  failed: "Couldn't finish bringing it in. Nothing was kept. Try again.",
  offline: "You're offline. Try again when you're connected.",
} as const;

const accountProviders: Partial<Record<DataSource, string>> = { spotify: "spotify", gmail: "gmail" };

/** The service's word on a source; anything it does not know counts as not set up. */
export function sourceState(state: unknown): SourceState {
  return state === "on" || state === "off" || state === "needs_attention" ? state : "needs_setup";
}

export interface SourceEntry {
  state?: unknown;
  has_data?: boolean;
}

export interface SourceAccount {
  id: string;
  provider: string;
  name: string;
  status: string;
}

export interface SourceCard {
  source: DataSource;
  title: string;
  state: SourceState;
  word: string;
  primary: SourceAction | null;
  secondary: SourceAction[];
  /** The connected account shown on the card. */
  account: SourceAccount | null;
  note: string | null;
}

/** A source's card from the service's entry for it and the connected accounts. */
export function sourceCard(source: DataSource, entry: SourceEntry | undefined, accounts: readonly SourceAccount[]): SourceCard {
  const state = sourceState(entry?.state);
  const hasData = entry?.has_data === true;
  const text = SOURCE_TEXTS[source];
  const provider = accountProviders[source];
  if (provider === undefined) {
    return {
      source,
      title: text.title,
      state,
      word: state === "on" ? SOURCE_COPY.states.on : SOURCE_COPY.states.off,
      primary: "import",
      secondary: hasData ? ["delete"] : [],
      account: null,
      note: null,
    };
  }
  const account = accounts.find((candidate) => candidate.provider === provider && candidate.status !== "disconnected") ?? null;
  const secondary: SourceAction[] = [];
  if (account) secondary.push("disconnect");
  if (hasData) secondary.push("delete");
  return {
    source,
    title: text.title,
    state,
    word: SOURCE_COPY.states[state],
    primary: state === "needs_attention" ? "reconnect" : state === "off" ? "connect" : null,
    secondary,
    account,
    note: state === "needs_setup" ? SOURCE_COPY.notReady : (text.note ?? null),
  };
}

// ---- importing a file ----

export type ImportOutcome =
  | { kind: "unknown" }
  | { kind: "empty" }
  | { kind: "failed"; error: unknown }
  | { kind: "done"; importId: string; source: ImportSource; added: number; skipped: number };

/** The service calls an import makes. */
export interface ImportApi {
  createSourceImport(body: { source: ImportSource }): Promise<{ import: { id: string } }>;
  addSourceImportItems(id: string, body: { items: ImportItem[] }): Promise<{ added: number; skipped: number }>;
  undoSourceImport(id: string): Promise<void>;
}

/**
 * Brings an exported file in: read it, make an import, send the items in batches in order (progress after each),
 * and undo the whole import when any step after its creation fails. At most the most recent items up to the cap go.
 */
export async function importFile(
  api: ImportApi,
  file: unknown,
  now: number,
  onProgress: (sent: number, total: number) => void = () => {},
): Promise<ImportOutcome> {
  // The readers of the exported files load with the first import: nothing else of the page needs them.
  const { readExportedHistory } = await import("./history-readers.ts");
  const reading = readExportedHistory(file, now);
  if (!reading) return { kind: "unknown" };
  if (reading.items.length === 0) return { kind: "empty" };
  const overCap = Math.max(0, reading.items.length - IMPORT_LIMITS.IMPORT_ITEMS_MAX);
  const items = reading.items.slice(overCap);
  let importId: string | null = null;
  try {
    importId = (await api.createSourceImport({ source: reading.source })).import.id;
    let added = 0;
    let skipped = reading.skipped + overCap;
    for (let start = 0; start < items.length; start += IMPORT_LIMITS.IMPORT_BATCH_MAX) {
      const batch = items.slice(start, start + IMPORT_LIMITS.IMPORT_BATCH_MAX);
      const answer = await api.addSourceImportItems(importId, { items: batch });
      added += answer.added;
      skipped += answer.skipped;
      onProgress(start + batch.length, items.length);
    }
    return { kind: "done", importId, source: reading.source, added, skipped };
  } catch (error) {
    if (importId !== null) await api.undoSourceImport(importId).catch(() => {});
    return { kind: "failed", error };
  }
}

/** What the user is told of an import's outcome. */
export function importMessage(outcome: ImportOutcome): string {
  switch (outcome.kind) {
    case "unknown":
      return SOURCE_COPY.unknownFile;
    case "empty":
      return SOURCE_COPY.empty;
    case "failed":
      return outcome.error instanceof NetworkError ? SOURCE_COPY.offline : SOURCE_COPY.failed;
    case "done":
      return outcome.added === 0 ? SOURCE_COPY.nothingNew : SOURCE_COPY.added(outcome.added);
  }
}

// ---- weather ----

export const WEATHER_COPY = {
  skyTitle: "Weather in the sky",
  skyText: "The sky shows rain, fog or a hot day where you are. Uses your rough location.",
  logsTitle: "Weather on logs",
  logsText: 'Adds "Rain · 27 °C" to a log as QUV\'s tag.',
  allowLocation: "Allow location to see the weather.",
  unreadable: "The weather can't be read right now.",
  notSetUp: "Weather isn't set up on QUV's side yet.",
} as const;

// ---- finding people by phone number ----

export const PHONE_COPY = {
  findable: "Find me by my number",
  findableText: "People who already have your number can find you on QUV. Nobody sees your number here.",
  yourNumber: "Your number",
  sendCode: "Send code",
  codeField: "Code from the SMS",
  confirm: "Confirm",
  proved: "People with your number can find you.",
  findByNumber: "Find by number",
  findByNumberText: "Type their number. You'll see their name if they let people find them.",
  nobody: "Nobody found. They may not use QUV, or may not let people find them.",
  notSetUp: "Finding by number isn't set up on QUV's side yet.",
  invalidNumber: "That doesn't look like a phone number. Type it with its country code, like +91 98765 43210.",
  wrongCode: "That code didn't match. Check it, or send a new one.",
  tooManyCodes: "Too many codes for now. Try again later.",
  notSent: "The code couldn't be sent. Try again in a minute.",
  forget: "Forget my number",
  forgotten: "Your number is forgotten.",
  save: "Save",
  useThisPhone: "Use this phone's number",
  notProved: "Not proved yet, so nobody can find you by it.",
  notSaved: "Your number couldn't be saved. Try again.",
} as const;

/** The text of a phone request's failure code. */
export function phoneErrorText(code: string | null | undefined): string {
  switch (code) {
    case "invalid_phone":
      return PHONE_COPY.invalidNumber;
    case "wrong_code":
      return PHONE_COPY.wrongCode;
    case "phone_not_configured":
      return PHONE_COPY.notSetUp;
    case "rate_limited":
      return PHONE_COPY.tooManyCodes;
    case "not_found":
      return PHONE_COPY.nobody;
    default:
      return PHONE_COPY.notSent;
  }
}

/** The typed number as the service takes it, or the text that refuses it. */
export function checkPhoneNumber(text: string): { number: string } | { refusal: string } {
  const number = normalisePhoneNumber(text);
  return number === null ? { refusal: PHONE_COPY.invalidNumber } : { number };
}
