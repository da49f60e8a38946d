// Logs said or typed ("Say what you're doing"): the service reads a typed log as a start of what it names (its type,
// project and people found in the words), ends what ran and starts a block that runs until the next log; its end
// follows the clock a minute at a time (the stand-in's clock moves it, and so does reading the day). A log is undone,
// edited (read again) or answered. The stand-in hears no audio: a spoken log is kept as one whose recording held no
// words.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import { uuidV7 } from "./sessions.ts";
import type { FakeService, Handler } from "./service.ts";
import { areaOf, nextVersion, notFound, ok, stamp, type AccountState } from "./state.ts";

type VoiceLog = Record<string, unknown> & { id: string; status: string; transcript: string | null };

/** A block as it was before a log cut or replaced it, and whether it ran then: what an undo puts back. */
interface Before {
  id: string;
  end_at: string;
  deleted_at: string | null;
  ran: boolean;
}

export interface LogStore {
  logs: Map<string, VoiceLog>;
  /**
   * The block each applied log started, and the blocks it ended or replaced as they were. (`ended` is the one
   * block that ran, as files kept before a log could change more than one hold it.)
   */
  made: Map<string, { started: string; before?: Before[]; ended?: { id: string; end_at: string } | null }>;
  /** Blocks whose end follows the clock. */
  running: Set<string>;
}

export function logsOf(account: AccountState): LogStore {
  return areaOf(account, "voice-logs", () => ({ logs: new Map(), made: new Map(), running: new Set() }));
}

const TYPES: [RegExp, Block["type"]][] = [
  [/\b(meeting|call|sync|1:1|standup|interview)\b/i, "meeting"],
  [/\b(lunch|break|coffee|tea|snack)\b/i, "break"],
  [/\b(sleep|nap|bed)\b/i, "sleep"],
  [/\b(run|gym|walk|dinner|family|cook|shopping|read)\w*/i, "personal"],
];

const minute = (ms: number) => Math.floor(ms / 60_000) * 60_000;

type Row = Record<string, unknown>;

/** The areas a kind of time usually belongs to, by key, in the order they are tried; sleep belongs to none. */
const USUAL_AREA_KEYS: Record<Block["type"], readonly string[]> = {
  focus: ["work"],
  meeting: ["work"],
  personal: ["relationships", "family"],
  break: ["misc"],
  phone: ["misc"],
  sleep: [],
  untracked: [],
  away: [],
};

/** Whether the words name it: its name's first word (or an alias's), as a word of its own. */
const named = (row: Row, text: string) =>
  [String(row.name), ...((row.aliases as string[] | undefined) ?? [])]
    .map((name) => name.split(" ")[0]!.toLowerCase())
    .some((name) => name.length > 2 && new RegExp(`\\b${name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`, "i").test(text));

/**
 * The main area of what the words start, and why: the project's area, else the area of a person named, else an area
 * the words name, else a guess from the kind of time. What the reading names is the area the block is put in.
 */
function areaFor(account: AccountState, text: string, type: Block["type"], project: Row | null, people: Row[]): Block["areas"][number] | null {
  const areas = [...(account.catalogue.get("life_areas")?.values() ?? [])].filter((area) => area.archived !== true);
  const byId = (id: unknown) => (typeof id === "string" ? areas.find((area) => String(area.id).toLowerCase() === id.toLowerCase()) : undefined);
  const found = (area: Row | undefined, origin: Block["areas"][number]["origin"], reason: string | null = null) =>
    area ? { area_id: String(area.id), role: "main" as const, reason, origin } : null;
  return (
    found(byId(project?.area_id), "project") ??
    found(people.map((person) => byId(person.area_id)).find(Boolean), "people") ??
    found(areas.find((area) => named(area, text) || (typeof area.key === "string" && named({ name: area.key }, text))), "voice") ??
    found(USUAL_AREA_KEYS[type].map((key) => areas.find((area) => area.key === key)).find(Boolean), "rule", "quv:guess:type")
  );
}

/** The service's reading of a log's words. */
function read(account: AccountState, text: string, at: string) {
  const type = TYPES.find(([pattern]) => pattern.test(text))?.[1] ?? "focus";
  const find = (kind: string) => [...(account.catalogue.get(kind)?.values() ?? [])].filter((row) => named(row, text));
  const project = find("projects")[0] ?? null;
  const people = find("people");
  const area = areaFor(account, text, type, project, people);
  const areaRow = area ? account.catalogue.get("life_areas")?.get(area.area_id.toLowerCase()) : undefined;
  const activity = text.trim().replace(/^./, (first) => first.toUpperCase());
  return {
    parse: {
      action: "start" as const,
      activity,
      type,
      // The area the reading names is the block's: its key, or the name of an area of the user's own.
      areas: { main: areaRow ? String(areaRow.key ?? areaRow.name) : (USUAL_AREA_KEYS[type][0] ?? "misc"), linked: [] },
      project: project ? String(project.name) : null,
      people: people.map((person) => String(person.name)),
      start: at,
      end: null,
      relation_to_current: "replaces" as const,
      confidence: 0.9,
      alternatives: [],
    },
    block: { type, title: activity, project_id: project ? String(project.id) : null, people_ids: people.map((person) => String(person.id)), areas: area ? [area] : [] },
  };
}

/** Moves the end of running blocks up to the clock's minute: one change a minute at most. */
export function followClock(account: AccountState, now: number): void {
  const store = logsOf(account);
  for (const id of store.running) {
    const block = account.blocks.get(id);
    // An end the user set by hand (a stop) is theirs: the block no longer runs.
    if (!block || block.deleted_at !== null || block.locked_fields.includes("end_at")) {
      store.running.delete(id);
      continue;
    }
    const end = minute(now);
    if (Date.parse(block.end_at) < end) nextVersion(account, account.blocks, { ...block, end_at: new Date(end).toISOString() }, new Date(now).toISOString());
  }
}

/** A running block that goes on as another (the later half of a split, the block a merge keeps) runs as that one. */
export function runOnAs(account: AccountState, fromId: string, toId: string): void {
  const running = logsOf(account).running;
  if (!running.delete(fromId.toLowerCase())) return;
  running.add(toId.toLowerCase());
}

/**
 * Where a log's block starts: the start of the minute it was logged in, never past the clock's. The log's reading
 * names this start too, and the page takes a log's block to be the one starting exactly at the minute its reading
 * names, so its timer counts from the same instant whether it reads the log or the block.
 */
const startOf = (at: string, now: number) => Math.min(minute(Date.parse(at)), minute(now));

/**
 * Applies a typed log at the start of its minute: what ran ends there (a block that began there is replaced), and
 * the log's block runs from there, so no time is counted twice. A log older than a block already begun after it
 * (sent late) fills the time up to that block and does not run.
 */
function apply(service: FakeService, account: AccountState, log: VoiceLog, text: string, at: string): void {
  const store = logsOf(account);
  const now = service.isoNow();
  const start = startOf(at, service.now());
  const startIso = new Date(start).toISOString();
  const { parse, block: fields } = read(account, text, startIso);
  const before: Before[] = [];
  let next: number | null = null;
  for (const block of [...account.blocks.values()]) {
    if (block.deleted_at !== null) continue;
    const id = block.id.toLowerCase();
    const ran = store.running.has(id);
    const from = Date.parse(block.start_at);
    // A block begun after the log's start, by now: the log came late, and its time ends where that block begins.
    if (from > start) {
      if (from <= service.now()) next = Math.min(next ?? from, from);
      continue;
    }
    // What ran ends at the log's start even where its end had not caught up with the clock; an ended block only
    // where it reaches past it.
    const cut = from < start && (ran || Date.parse(block.end_at) > start);
    const replaced = from === start;
    if (!cut && !replaced) continue;
    before.push({ id, end_at: block.end_at, deleted_at: block.deleted_at, ran });
    store.running.delete(id);
    nextVersion(account, account.blocks, replaced ? { ...block, deleted_at: now } : { ...block, end_at: startIso }, now);
  }
  const block = stamp(account, {
    id: service.newId(),
    start_at: startIso,
    end_at: new Date(next ?? Math.max(start + 60_000, minute(service.now()))).toISOString(),
    type: fields.type,
    title: fields.title,
    project_id: fields.project_id,
    people_ids: fields.people_ids,
    origin: "voice",
    status: "confirmed",
    confidence: parse.confidence,
    locked_fields: [],
    calendar_event_id: null,
    voice_log_id: log.id,
    also: null,
    areas: fields.areas,
    version: 1,
    change_seq: "0",
    updated_at: now,
    deleted_at: null,
  } satisfies Block);
  account.blocks.set(block.id.toLowerCase(), block);
  if (next === null) store.running.add(block.id.toLowerCase());
  store.made.set(log.id.toLowerCase(), { started: block.id.toLowerCase(), before });
  Object.assign(log, { status: "applied", transcript: text, parse, decision: "apply", error: null });
}

function newLog(id: string, input: "voice" | "typed", at: string): VoiceLog {
  return { id, input, recorded_at: at, status: "queued", transcript: null, parse: null, decision: null, choice: null, error: null, fallback: false };
}

const logAnswer = (log: VoiceLog, status = 200) => ({ status, json: { voice_log: log } });

export const voiceLogHandlers: Partial<Record<ApiMethodName, Handler>> = {
  createTypedLog: (request, account, service) => {
    const body = request.body as { id: string; text: string; logged_at: string };
    const store = logsOf(account);
    const known = store.logs.get(body.id.toLowerCase());
    if (known) return logAnswer(known, 202);
    const log = newLog(body.id, "typed", body.logged_at);
    store.logs.set(log.id.toLowerCase(), log);
    apply(service, account, log, body.text, body.logged_at);
    return logAnswer(log, 202);
  },
  uploadVoice: (request, account) => {
    const meta = request.body as { id: string; recorded_at: string };
    const store = logsOf(account);
    const log = store.logs.get(meta.id.toLowerCase()) ?? { ...newLog(meta.id, "voice", meta.recorded_at), status: "failed", error: "empty_transcript" };
    store.logs.set(log.id.toLowerCase(), log);
    return logAnswer(log, 202);
  },
  pendingVoiceLogs: (_request, account) =>
    ok({ voice_logs: [...logsOf(account).logs.values()].filter((log) => ["queued", "transcribing", "parsing", "needs_answer"].includes(log.status)) }),
  voiceLog: (request, account) => {
    const log = logsOf(account).logs.get(request.params.id!.toLowerCase());
    return log ? logAnswer(log) : notFound("log");
  },
  undoVoiceLog: (request, account, service) => {
    const store = logsOf(account);
    const log = store.logs.get(request.params.id!.toLowerCase());
    if (!log) return notFound("log");
    const made = store.made.get(log.id.toLowerCase());
    const now = service.isoNow();
    if (made && log.status === "applied") {
      const started = account.blocks.get(made.started);
      if (started) nextVersion(account, account.blocks, { ...started, deleted_at: now }, now);
      store.running.delete(made.started);
      const before = made.before ?? (made.ended ? [{ ...made.ended, deleted_at: null, ran: true }] : []);
      for (const { id, end_at, deleted_at, ran } of before) {
        const block = account.blocks.get(id);
        if (!block) continue;
        nextVersion(account, account.blocks, { ...block, end_at, deleted_at }, now);
        if (ran) store.running.add(id);
      }
    }
    log.status = "undone";
    return logAnswer(log);
  },
  editLogText: (request, account, service) => {
    const store = logsOf(account);
    const log = store.logs.get(request.params.id!.toLowerCase());
    if (!log) return notFound("log");
    const made = store.made.get(log.id.toLowerCase());
    const block = made && account.blocks.get(made.started);
    const text = (request.body as { text: string }).text;
    if (block) {
      const { parse, block: fields } = read(account, text, block.start_at);
      // An area the user picked stays theirs; one the reading gave follows the new words.
      const picked = block.areas.some((area) => area.role === "main" && area.origin === "manual");
      nextVersion(account, account.blocks, { ...block, type: fields.type, title: fields.title, project_id: fields.project_id, people_ids: fields.people_ids, areas: picked ? block.areas : fields.areas }, service.isoNow());
      Object.assign(log, { transcript: text, parse });
    } else {
      apply(service, account, log, text, String(log.recorded_at));
    }
    return logAnswer(log, 202);
  },
  retryVoiceLog: (request, account) => {
    const log = logsOf(account).logs.get(request.params.id!.toLowerCase());
    return log ? logAnswer(log, 202) : notFound("log");
  },
  answerVoiceLog: (request, account) => {
    const log = logsOf(account).logs.get(request.params.id!.toLowerCase());
    if (!log) return notFound("log");
    Object.assign(log, { choice: (request.body as { choice?: number }).choice ?? null, status: log.status === "needs_answer" ? "applied" : log.status });
    return logAnswer(log);
  },
  answerLogTime: (request, account, service) => {
    const store = logsOf(account);
    const log = store.logs.get(request.params.id!.toLowerCase());
    if (!log) return notFound("log");
    const made = store.made.get(log.id.toLowerCase());
    const block = made && account.blocks.get(made.started);
    const start = (request.body as { start_at: string }).start_at;
    if (block) nextVersion(account, account.blocks, { ...block, start_at: start }, service.isoNow());
    return logAnswer(log);
  },
  // Goes on with a past block: a log that starts it again now.
  continueBlock: (request, account, service) => {
    const block = account.blocks.get(request.params.id!.toLowerCase());
    if (!block || block.deleted_at !== null) return notFound("block");
    const now = new Date(minute(service.now())).toISOString();
    const log = newLog(uuidV7(service.now()), "typed", now);
    logsOf(account).logs.set(log.id.toLowerCase(), log);
    apply(service, account, log, block.title ?? block.type, now);
    return logAnswer(log, 202);
  },
};
