// The journal: one page a day with its versions (a stale version or a day already written answers 409 with the page
// as it stands), voice pages the stand-in cannot hear (a recording is kept and says so), the day's time worked out
// from the blocks, promises kept as plans, and the journal's settings.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { JournalEntry, JournalRecording } from "../../client/schemas/journal.ts";
import type { Handler } from "./service.ts";
import { areaOf, failure, notFound, ok, type AccountState } from "./state.ts";
import { dayIn } from "./zones.ts";

export interface JournalStore {
  entries: Map<string, JournalEntry>;
  recordings: Map<string, JournalRecording>;
  promises: Map<string, { moment: { id: string; text: string; deleted_at: string | null; journal_entry_id: string | null }; plan: Record<string, unknown> | null }>;
  settings: { insights: boolean };
}

export function journalOf(account: AccountState): JournalStore {
  return areaOf(account, "journal", () => ({ entries: new Map(), recordings: new Map(), promises: new Map(), settings: { insights: false } }));
}

const entryAnswer = (entry: JournalEntry, status = 200) => ok({ entry }, status);

/** The day's time by kind of block, and who and what it was with, in whole minutes. */
function dayTime(account: AccountState, day: string) {
  const zone = account.user.time_zone;
  const minutes: Record<string, number> = {};
  const people = new Map<string, number>();
  const projects = new Map<string, number>();
  for (const block of account.blocks.values()) {
    if (block.deleted_at !== null || dayIn(zone, Date.parse(block.start_at)) !== day) continue;
    const length = Math.round((Date.parse(block.end_at) - Date.parse(block.start_at)) / 60_000);
    minutes[block.type] = (minutes[block.type] ?? 0) + length;
    for (const id of block.people_ids) people.set(id, (people.get(id) ?? 0) + length);
    if (block.project_id) projects.set(block.project_id, (projects.get(block.project_id) ?? 0) + length);
  }
  const named = (kind: string, totals: Map<string, number>) =>
    [...totals].map(([id, total]) => ({ id, name: String(account.catalogue.get(kind)?.get(id.toLowerCase())?.name ?? "Someone"), minutes: total }));
  return { day, minutes, people: named("people", people), projects: named("projects", projects) };
}

function daysBetween(from: string, to: string): string[] {
  const days: string[] = [];
  for (let at = Date.parse(`${from}T12:00:00Z`); at <= Date.parse(`${to}T12:00:00Z`) && days.length < 400; at += 86_400_000) {
    days.push(new Date(at).toISOString().slice(0, 10));
  }
  return days;
}

function liveEntryOn(store: JournalStore, day: string): JournalEntry | undefined {
  return [...store.entries.values()].find((entry) => entry.day === day && entry.deleted_at === null);
}

export const journalHandlers: Partial<Record<ApiMethodName, Handler>> = {
  journal: (request, account, service) => {
    const query = request.query as { from?: string | number; to?: string | number; time?: string | number };
    const today = dayIn(account.user.time_zone, service.now());
    const from = String(query.from ?? today);
    const to = String(query.to ?? today);
    const store = journalOf(account);
    const within = (day: string) => day >= from && day <= to;
    return ok({
      entries: [...store.entries.values()].filter((entry) => entry.deleted_at === null && within(entry.day)).sort((a, b) => a.day.localeCompare(b.day)),
      recordings: [...store.recordings.values()].filter((recording) => within(recording.day)),
      time: String(query.time) === "1" ? daysBetween(from, to).map((day) => dayTime(account, day)) : [],
      links: [],
      promises: [...store.promises.values()].filter((promise) => promise.moment.deleted_at === null),
    });
  },
  createJournalEntry: (request, account) => {
    const body = request.body as { id: string; day: string; text: string; written_at: string };
    const store = journalOf(account);
    const existing = store.entries.get(body.id.toLowerCase());
    if (existing) return entryAnswer(existing);
    const taken = liveEntryOn(store, body.day);
    if (taken) return failure(409, "day_taken", "That day has a page already.", { entry: taken });
    const entry: JournalEntry = { id: body.id, day: body.day, text: body.text, word: null, how: "typed", written_at: body.written_at, version: 1, deleted_at: null };
    store.entries.set(entry.id.toLowerCase(), entry);
    return entryAnswer(entry, 201);
  },
  updateJournalEntry: (request, account) => {
    const entry = journalOf(account).entries.get(request.params.id!.toLowerCase());
    if (!entry || entry.deleted_at !== null) return notFound("page");
    const body = request.body as { base_version: number; text?: string; word?: string | null };
    if (body.base_version !== entry.version) return failure(409, "version_conflict", "The page changed since you saw it.", { entry });
    if (body.text !== undefined) entry.text = body.text;
    if (body.word !== undefined) entry.word = body.word;
    entry.version += 1;
    return entryAnswer(entry);
  },
  deleteJournalEntry: (request, account, service) => {
    const entry = journalOf(account).entries.get(request.params.id!.toLowerCase());
    if (!entry) return notFound("page");
    entry.deleted_at ??= service.isoNow();
    entry.version += 1;
    return entryAnswer(entry);
  },
  restoreJournalEntry: (request, account) => {
    const store = journalOf(account);
    const entry = store.entries.get(request.params.id!.toLowerCase());
    if (!entry) return notFound("page");
    const taken = liveEntryOn(store, entry.day);
    if (taken && taken !== entry) return failure(409, "day_taken", "That day has a page already.", { entry: taken });
    entry.deleted_at = null;
    entry.version += 1;
    return entryAnswer(entry);
  },
  // The stand-in hears nothing: a voice page is kept as a recording that found no words.
  uploadJournalVoice: (request, account) => {
    const meta = request.body as { id: string; day: string; recorded_at: string; duration_ms: number };
    const recording: JournalRecording = {
      id: meta.id,
      day: meta.day,
      recorded_at: meta.recorded_at,
      duration_ms: meta.duration_ms,
      status: "done",
      error: "no_speech",
      heard: null,
      outcome: "nothing",
      changes: [],
      word_change: null,
      entry_id: null,
      can_retry: false,
      can_undo: false,
    };
    journalOf(account).recordings.set(recording.id.toLowerCase(), recording);
    return { status: 202, json: { recording, entry: null } };
  },
  journalRecording: (request, account) => {
    const recording = journalOf(account).recordings.get(request.params.id!.toLowerCase());
    return recording ? ok({ recording, entry: null }) : notFound("recording");
  },
  dismissJournalRecording: (request, account) => {
    const store = journalOf(account);
    const recording = store.recordings.get(request.params.id!.toLowerCase());
    if (!recording) return notFound("recording");
    store.recordings.delete(recording.id.toLowerCase());
    return ok({ recording, entry: null });
  },
  makeJournalPromise: (request, account) => {
    const body = request.body as { id: string; plan_id: string; text: string };
    const store = journalOf(account);
    const entry = store.entries.get(request.params.id!.toLowerCase());
    if (!entry) return notFound("page");
    const known = store.promises.get(body.id.toLowerCase());
    if (known) return ok({ promise: known });
    const plan = account.planItems.get(body.plan_id.toLowerCase());
    const promise = {
      moment: { id: body.id, text: body.text, deleted_at: null, journal_entry_id: entry.id },
      plan: plan ? { day: plan.day, start_at: plan.start_at } : null,
    };
    store.promises.set(body.id.toLowerCase(), promise);
    return ok({ promise }, 201);
  },
  undoJournalPromise: (request, account, service) => {
    const promise = journalOf(account).promises.get(request.params.id!.toLowerCase());
    if (!promise) return notFound("promise");
    promise.moment.deleted_at ??= service.isoNow();
    return ok({ promise });
  },
  journalSettings: (_request, account) => ok({ settings: journalOf(account).settings }),
  setJournalSettings: (request, account) => {
    journalOf(account).settings = { insights: (request.body as { insights: boolean }).insights };
    return ok({ settings: journalOf(account).settings });
  },
};
