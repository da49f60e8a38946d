// The questions Today asks, one at a time: which cards exist for the day, in what order they queue, which of them a
// check-in holds back, and how the head of a check-in or the closing counts them. Pure: the hook in queue-hook.ts
// feeds it the day, the waiting logs and the clock.
import { LOG_TYPES, type LogType } from "../../client/log-types.ts";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import type { Block, Layer } from "../../client/schemas/timeline.ts";
import { clockTime, dayOf, localToInstant, longDuration, parseDay, shortDayLabel, timeRange } from "../../lib/time.ts";
import { deviceLanes, type DeviceLane } from "../../lib/vocabulary.ts";
import { outcomeOf, readingLabel, readingsOf } from "../logs/outcome.ts";
import { checkTexts, type EveningCheck } from "../moments/evening-check.ts";
import { SUGGESTION_TEXT, type GroupSuggestion } from "../moments/group-suggestions.ts";
import { countdownTexts, runsAt, type TimeUpQuestion } from "../now-model.ts";

export type CardKind = "time_up" | "call" | "sleep" | "gap" | "mismatch" | "question" | "unplaced" | "permission" | "group_suggestion" | "count_check";

/** A piece of a card's words; a piece the user said shows in quotes. */
export interface Piece {
  text: string;
  said?: boolean;
}

export type AnswerAct =
  | { kind: "time_up"; answer: "done" | "more" | "keep" }
  | { kind: "gap_likely" }
  | { kind: "what" }
  | { kind: "mismatch_yes" }
  | { kind: "sleep_yes" }
  | { kind: "sleep_adjust" }
  | { kind: "choice"; choice: "primary" | 0 | 1 | 2 }
  | { kind: "say" }
  | { kind: "add_time" }
  | { kind: "leave_out" }
  | { kind: "retry" }
  | { kind: "type_it" }
  | { kind: "allow" }
  | { kind: "not_now" }
  | { kind: "second"; type: LogType }
  | { kind: "group_yes" }
  | { kind: "group_no" }
  | { kind: "count"; n: number };

export interface Answer {
  key: string;
  label: string;
  act: AnswerAct;
}

export interface Card {
  key: string;
  kind: CardKind;
  title: Piece[];
  context: Piece[];
  /** The card as it is spoken. */
  label: string;
  answers: Answer[];
  /** The block the card is about, marked on the timeline. */
  tie: string | null;
  span: { from: number; to: number } | null;
  block?: Block;
  log?: VoiceLog;
  /** The app a mismatch card asks about. */
  app?: string;
  permission?: PermissionId;
  question?: TimeUpQuestion;
  /** A call card's call: its event and the person already picked. */
  call?: { eventId: string; picked: string | null };
  suggestion?: { suggestion: GroupSuggestion; names: string; name: string };
  check?: EveningCheck;
}

export const HELD_KINDS: ReadonlySet<CardKind> = new Set(["gap", "mismatch", "call", "group_suggestion", "count_check"]);

const plain = (text: string): Piece[] => [{ text }];
const spoken = (pieces: Piece[]) => pieces.map((piece) => (piece.said ? `“${piece.text}”` : piece.text)).join("");
const spanText = (from: number, to: number, zone: string) => timeRange(clockTime(from, zone), clockTime(to, zone));

function card(fields: Omit<Card, "label">): Card {
  return { ...fields, label: `${spoken(fields.title)} ${spoken(fields.context)}`.trim() };
}

export interface QueueInputs {
  blocks: readonly Block[];
  layers: readonly Layer[];
  /** The logs the service keeps waiting. */
  logs: readonly VoiceLog[];
  now: number;
  zone: string;
  projectName(id: string): string | undefined;
  timeUp: { question: TimeUpQuestion; block: Block; title: string } | null;
  /** Logs the service will not retry. */
  noRetry: ReadonlySet<string>;
  permission: PermissionId | null;
  /** The first group the service suggests whose people are all known, with their first names. */
  suggestion?: { suggestion: GroupSuggestion; names: string } | null;
  check?: EveningCheck | null;
}

const titleApps = (block: Block) =>
  (block.title ?? "")
    .split(" + ")
    .map((part) => part.trim())
    .filter(Boolean);

function gapCard(block: Block, inputs: QueueInputs): Card {
  const from = Date.parse(block.start_at);
  const to = Date.parse(block.end_at);
  const span = spanText(from, to, inputs.zone);
  const project = block.project_id ? inputs.projectName(block.project_id) : undefined;
  const apps = titleApps(block);
  const context = apps.length === 0 ? "Your devices were active." : apps.length === 1 ? `${apps[0]} was open.` : `${apps.join(", ")} were open.`;
  return card({
    key: `gap:${block.id.toLowerCase()}`,
    kind: "gap",
    title: plain(project ? `Was ${span} ${project}?` : `What was ${span}?`),
    context: plain(context),
    answers: [
      { key: "likely", label: project ? `Yes, ${project}` : "Keep as focus", act: { kind: "gap_likely" } },
      { key: "other", label: "Something else", act: { kind: "what" } },
    ],
    tie: block.id,
    span: { from, to },
    block,
  });
}

function sleepCard(block: Block, zone: string): Card {
  const from = Date.parse(block.start_at);
  const to = Date.parse(block.end_at);
  return card({
    key: `sleep:${block.id.toLowerCase()}`,
    kind: "sleep",
    title: plain(`Slept ${spanText(from, to, zone)}?`),
    context: plain(`${longDuration(to - from)}, while your devices were quiet.`),
    answers: [
      { key: "likely", label: "Yes", act: { kind: "sleep_yes" } },
      { key: "more", label: "Adjust", act: { kind: "sleep_adjust" } },
    ],
    tie: block.id,
    span: { from, to },
    block,
  });
}

/** Mismatch cards: device stretches marked as not fitting their block, by block, lane and app; each block keeps its longest. */
export function mismatchCards(blocks: readonly Block[], layers: readonly Layer[], zone: string, projectName: QueueInputs["projectName"]): Card[] {
  const byBlock = new Map<string, { block: Block; lane: string; app: string; from: number; to: number }[]>();
  const blockOf = new Map(blocks.map((block) => [block.id.toLowerCase(), block]));
  for (const layer of layers) {
    if (layer.reason !== "mismatch" || !layer.block_id || !layer.app || layer.deleted_at !== null) continue;
    const block = blockOf.get(layer.block_id.toLowerCase());
    if (!block) continue;
    const groups = byBlock.get(block.id.toLowerCase()) ?? [];
    const from = Date.parse(layer.start_at);
    const to = Date.parse(layer.end_at);
    const group = groups.find((entry) => entry.lane === layer.lane && entry.app === layer.app);
    if (group) {
      group.from = Math.min(group.from, from);
      group.to = Math.max(group.to, to);
    } else {
      groups.push({ block, lane: layer.lane, app: layer.app, from, to });
    }
    byBlock.set(block.id.toLowerCase(), groups);
  }
  const cards: Card[] = [];
  for (const groups of byBlock.values()) {
    const longest = groups.reduce((best, group) => (group.to - group.from > best.to - best.from ? group : best));
    const { block, app, from, to } = longest;
    if (!(from < Date.parse(block.end_at) && to > Date.parse(block.start_at))) continue;
    const lane = deviceLanes[longest.lane as DeviceLane] ?? longest.lane;
    const label = block.title?.trim() || (block.project_id ? projectName(block.project_id) : undefined) || block.type;
    cards.push(
      card({
        key: `mismatch:${block.id.toLowerCase()}|${app}`,
        kind: "mismatch",
        title: plain(`Was ${spanText(from, to, zone)} ${app}?`),
        context: plain(`${lane} showed ${app} during ${label}.`),
        answers: [
          { key: "likely", label: `Yes, ${app}`, act: { kind: "mismatch_yes" } },
          { key: "other", label: "Something else", act: { kind: "what" } },
        ],
        tie: block.id,
        span: { from, to },
        block,
        app,
      }),
    );
  }
  return cards;
}

/** "You said “…” at 9:05 AM." or "At 9:05 AM."; the time carries the date when the log is from another day. */
function logContext(log: VoiceLog, now: number, zone: string): Piece[] {
  const recorded = Date.parse(log.recorded_at);
  const time = dayOf(recorded, zone) === dayOf(now, zone) ? clockTime(recorded, zone) : `${clockTime(recorded, zone)} on ${shortDayLabel(dayOf(recorded, zone))}`;
  const words = log.transcript?.trim();
  return words ? [{ text: "You said " }, { text: words, said: true }, { text: ` at ${time}.` }] : plain(`At ${time}.`);
}

function logCard(log: VoiceLog, inputs: QueueInputs): Card | null {
  const outcome = outcomeOf(log, { projectName: (id) => inputs.projectName(id) ?? null, zone: inputs.zone });
  const base = { key: `log:${log.id.toLowerCase()}`, context: logContext(log, inputs.now, inputs.zone), tie: null, span: null, log };
  if (outcome.kind === "needs_answer") {
    let answers: Answer[];
    if (log.asks_time && log.question) {
      answers = [
        { key: "likely", label: "Add a time", act: { kind: "add_time" } },
        { key: "leaveOut", label: "Leave it out", act: { kind: "leave_out" } },
        { key: "typeIt", label: "Say or type it", act: { kind: "say" } },
      ];
    } else if (outcome.question) {
      answers = outcome.choices.slice(0, 3).map((choice, index) => ({
        key: index === 0 ? "likely" : `choice:${index}`,
        label: choice,
        act: { kind: "choice", choice: index as 0 | 1 | 2 },
      }));
      answers.push({ key: "typeIt", label: "Say or type it", act: { kind: "say" } });
    } else {
      answers = (log.parse ? readingsOf(log.parse) : []).map((reading, index) => ({
        key: index === 0 ? "likely" : `choice:${index}`,
        label: readingLabel(reading, { projectName: (id) => inputs.projectName(id) ?? null }),
        act: { kind: "choice", choice: reading.choice },
      }));
      answers.push({ key: "other", label: "Something else", act: { kind: "say" } });
    }
    return card({ ...base, kind: "question", title: plain(outcome.question ?? "Did you mean…?"), answers });
  }
  if (outcome.kind === "unplaced") {
    const answers: Answer[] = [];
    if (outcome.canRetry && !inputs.noRetry.has(log.id.toLowerCase())) answers.push({ key: "retry", label: "Try again", act: { kind: "retry" } });
    answers.push({ key: "typeIt", label: "Type it", act: { kind: "type_it" } });
    answers.push({ key: "leaveOut", label: "Leave it out", act: { kind: "leave_out" } });
    answers[0] = { ...answers[0]!, key: "likely" };
    return card({ ...base, kind: "unplaced", title: plain(outcome.heading), answers });
  }
  return null;
}

export type PermissionId = "notifications" | "activity" | "launch_at_login" | "usage_access";

export const permissionTexts: Record<PermissionId, { title: string; body: string; allowed: string }> = {
  notifications: {
    title: "Answer checks like this from a notification?",
    body: "Then most take one tap, without opening QUV.",
    allowed: "Done. Checks can now come as notifications.",
  },
  activity: {
    title: "See which app you're in?",
    body: "QUV reads the app in front to fill in your day. Window titles stay on this computer.",
    allowed: "Done. Your day fills in from the app in front.",
  },
  launch_at_login: {
    title: "Start QUV with your computer?",
    body: "So your day is kept without opening QUV.",
    allowed: "Done. QUV starts with your computer.",
  },
  usage_access: {
    title: "See your phone time here?",
    body: "QUV reads which app is open, never what's in it.",
    allowed: "Done. Your phone time shows on the timeline.",
  },
};

function permissionCard(id: PermissionId): Card {
  const texts = permissionTexts[id];
  return card({
    key: `permission:${id}`,
    kind: "permission",
    title: plain(texts.title),
    context: plain(texts.body),
    answers: [
      { key: "likely", label: "Allow", act: { kind: "allow" } },
      { key: "other", label: "Not now", act: { kind: "not_now" } },
    ],
    tie: null,
    span: null,
    permission: id,
  });
}

function timeUpCard({ question, block, title }: NonNullable<QueueInputs["timeUp"]>, zone: string): Card {
  const texts = countdownTexts(title, question.since, question.target, zone);
  const answers: Answer[] = [{ key: "likely", label: "Done", act: { kind: "time_up", answer: "done" } }];
  if (!question.late) answers.push({ key: "more", label: "15 more", act: { kind: "time_up", answer: "more" } });
  answers.push({ key: "keep", label: "Keep going", act: { kind: "time_up", answer: "keep" } });
  return card({
    key: `time_up:${question.key}`,
    kind: "time_up",
    title: plain(question.late ? texts.lateTitle : texts.title),
    context: plain(question.late ? texts.lateBody : texts.body),
    answers,
    tie: block.id,
    span: { from: question.since, to: question.target },
    block,
    question,
  });
}

// ---- calls ----

const MINUTE = 60_000;
const hoursMinutes = (minutes: number) => `${Math.floor(minutes / 60)} h ${String(minutes % 60).padStart(2, "0")} m`;
const callMinutes = (ms: number) => Math.max(1, Math.round(ms / MINUTE));
/** "5-minute", "1 h 05 m": the length in a call card's title. */
export const callLength = (ms: number) => (callMinutes(ms) < 60 ? `${callMinutes(ms)}-minute` : hoursMinutes(callMinutes(ms)));
/** "5 min", "1 h 05 m": the length in a call's toasts. */
export const callLengthShort = (ms: number) => (callMinutes(ms) < 60 ? `${callMinutes(ms)} min` : hoursMinutes(callMinutes(ms)));

/** A phone call the devices saw end and nobody has said who it was with yet. */
function callCard(block: Block, now: number, zone: string): Card | null {
  const call = block.call;
  if (!call || block.type !== "meeting" || call.state !== "open") return null;
  const from = Date.parse(call.start_at ?? block.start_at);
  const to = Date.parse(call.end_at ?? block.end_at);
  if (!(to <= now)) return null;
  return card({
    key: `call:${call.event_id.toLowerCase()}`,
    kind: "call",
    title: plain(`${callLength(to - from)} call`),
    context: plain(`${spanText(from, to, zone)}.`),
    answers: [],
    tie: block.id,
    span: { from, to },
    block,
    call: { eventId: call.event_id, picked: block.people_ids[0] ?? null },
  });
}

export type LikelyReason = "calendar" | "habit" | "logs";
export interface LikelyPerson {
  personId: string;
  reason: LikelyReason | null;
  /** The calendar event or the log the guess came from. */
  title: string | null;
}

const text = (value: unknown) => (typeof value === "string" && value.trim() ? value.trim() : null);

/** The likely people of a call as the service sends them, read leniently: a list under people, likely or items. */
export function readLikelyPeople(answer: unknown): LikelyPerson[] {
  const record = (answer ?? {}) as Record<string, unknown>;
  const list = [record.people, record.likely, record.items, answer].find(Array.isArray) as unknown[] | undefined;
  const people: LikelyPerson[] = [];
  for (const entry of list ?? []) {
    if (typeof entry !== "object" || entry === null) continue;
    const fields = entry as Record<string, unknown>;
    const personId = text(fields.person_id) ?? text(fields.id);
    if (!personId) continue;
    const why = (text(fields.reason) ?? text(fields.why) ?? text(fields.source) ?? "").toLowerCase();
    const reason: LikelyReason | null = why.includes("calendar") ? "calendar" : why.includes("log") ? "logs" : why ? "habit" : null;
    people.push({ personId, reason, title: text(fields.title) ?? text(fields.event_title) ?? text(fields.log_title) });
  }
  return people;
}

export interface CallChip {
  personId: string;
  name: string;
  /** QUV's guess, shown first while nobody is picked. */
  guess: boolean;
  picked: boolean;
  /** Why QUV thinks so, when it said. */
  why: string | null;
}

function whyText(person: LikelyPerson, name: string): string | null {
  if (person.reason === "calendar") return person.title ? `On your calendar: ${person.title}.` : "On your calendar then.";
  if (person.reason === "habit") return `You often call ${name} around this time.`;
  if (person.reason === "logs") return person.title ? `In today's logs: ${person.title}.` : "In today's logs.";
  return null;
}

/**
 * What a call card shows once its likely people are known (undefined while they load): up to three known people,
 * each once, led by the person already picked; with nobody picked the first is QUV's guess and says why.
 */
export function callView(entry: Card, likely: readonly LikelyPerson[] | undefined, personName: (id: string) => string | undefined, picked: string | null): { title: Piece[]; context: Piece[]; chips: CallChip[] } {
  const chips: CallChip[] = [];
  const seen = new Set<string>();
  for (const person of likely ?? []) {
    const name = personName(person.personId);
    const key = person.personId.toLowerCase();
    if (!name || seen.has(key) || chips.length === 3) continue;
    seen.add(key);
    chips.push({ personId: person.personId, name, guess: false, picked: key === picked?.toLowerCase(), why: whyText(person, name) });
  }
  const pickedName = picked ? personName(picked) : undefined;
  if (picked && pickedName && !seen.has(picked.toLowerCase())) chips.unshift({ personId: picked, name: pickedName, guess: false, picked: true, why: null });
  if (!picked && chips[0]) chips[0] = { ...chips[0], guess: true };
  const asksWho = likely !== undefined && likely.length === 0 && !picked;
  const guess = chips[0]?.guess ? chips[0].why : null;
  const context = entry.context.map((piece) => piece.text).join("");
  return {
    title: asksWho ? plain("Who was it with, and what about?") : entry.title,
    context: plain(guess ? `${context} ${guess}` : context),
    chips,
  };
}

// ---- group suggestions and the evening count ----

function suggestionCard({ suggestion, names }: NonNullable<QueueInputs["suggestion"]>): Card {
  const name = suggestion.name.trim() || names;
  return card({
    key: `group_suggestion:${suggestion.key}`,
    kind: "group_suggestion",
    title: plain(SUGGESTION_TEXT.title(names)),
    context: plain(`Together in ${suggestion.weeks} of the last ${suggestion.of} weeks.`),
    answers: [
      { key: "likely", label: SUGGESTION_TEXT.yes(name), act: { kind: "group_yes" } },
      { key: "other", label: SUGGESTION_TEXT.no, act: { kind: "group_no" } },
    ],
    tie: null,
    span: null,
    suggestion: { suggestion, names, name },
  });
}

function countCard(check: EveningCheck): Card {
  const numbers = [check.likely, ...[0, 1, 2, 3].filter((n) => n !== check.likely)];
  return card({
    key: `count_check:${check.item}:${check.day}`,
    kind: "count_check",
    title: plain(checkTexts.title(check.item)),
    context: plain(checkTexts.context(check.usual, check.of)),
    answers: numbers.map((n, index) => ({ key: index === 0 ? "likely" : `count:${n}`, label: checkTexts.answerLabel(n), act: { kind: "count", n } })),
    tie: null,
    span: null,
    check,
  });
}

// ---- the second guess ----

// The log types a second guess may name (project and task say too little about a stretch to be worth asking).
const SECOND_GUESS_TYPES: ReadonlySet<string> = new Set([
  "meeting", "connection", "call", "workout", "running", "wellness", "chatgpt", "claude", "ai", "youtube", "docs", "tutorial",
  "reading", "learning", "bad-habit", "break", "phone-away", "commute", "errand", "diet",
]);

/**
 * A gap or mismatch card with QUV's second guess in place of "Something else": the first likely log type at the
 * stretch's start that is neither project nor task, nor already named by the likely answer.
 */
export function withSecondGuess(entry: Card, likelyTypes: readonly string[] | undefined): Card {
  if ((entry.kind !== "gap" && entry.kind !== "mismatch") || !likelyTypes) return entry;
  const first = entry.answers.find((answer) => answer.key === "likely")?.label.toLowerCase() ?? "";
  const type = likelyTypes
    .filter((id) => SECOND_GUESS_TYPES.has(id))
    .map((id) => LOG_TYPES.find((known) => known.id === id))
    .find((known): known is LogType => known !== undefined && !first.includes(known.name.toLowerCase()));
  if (!type) return entry;
  return { ...entry, answers: entry.answers.map((answer) => (answer.key === "other" ? { key: "second", label: type.name, act: { kind: "second", type } } : answer)) };
}

const startOf = (entry: Card) => entry.span?.from ?? 0;
const recordedOf = (entry: Card) => (entry.log ? Date.parse(entry.log.recorded_at) : 0);

/** Every card of today, in queue order. */
export function buildQueue(inputs: QueueInputs): Card[] {
  const { blocks, now, zone } = inputs;
  const live = blocks.filter((block) => block.deleted_at === null);
  const cards: Card[] = [];
  if (inputs.timeUp) cards.push(timeUpCard(inputs.timeUp, zone));
  cards.push(...live.map((block) => callCard(block, now, zone)).filter((entry): entry is Card => entry !== null).sort((a, b) => startOf(a) - startOf(b)));

  const sleeps = live
    .filter((block) => block.type === "sleep" && !runsAt(block, now) && Date.parse(block.start_at) <= now)
    .sort((a, b) => Date.parse(b.start_at) - Date.parse(a.start_at));
  const stretches: Card[] = [];
  const sleep = sleeps[0];
  if (sleep && sleep.status === "suggested") stretches.push(sleepCard(sleep, zone));
  for (const block of live) {
    if (block.type === "untracked" && Date.parse(block.start_at) < now && !runsAt(block, now)) stretches.push(gapCard(block, inputs));
  }
  stretches.push(...mismatchCards(live, inputs.layers, zone, inputs.projectName));
  stretches.sort((a, b) => startOf(a) - startOf(b));
  cards.push(...stretches);

  const logCards = inputs.logs.map((log) => logCard(log, inputs)).filter((entry): entry is Card => entry !== null);
  const questions = logCards.filter((entry) => entry.kind === "question").sort((a, b) => recordedOf(a) - recordedOf(b));
  const unplaced = logCards.filter((entry) => entry.kind === "unplaced").sort((a, b) => recordedOf(a) - recordedOf(b));
  cards.push(...questions, ...unplaced);
  if (inputs.permission) cards.push(permissionCard(inputs.permission));
  if (inputs.suggestion) cards.push(suggestionCard(inputs.suggestion));
  if (inputs.check) cards.push(countCard(inputs.check));
  return cards;
}

// ---- check-ins and closing ----

export interface CheckinSettings {
  mode: "live" | "few";
  times: readonly string[];
}

export const DEFAULT_CHECKINS: CheckinSettings = { mode: "live", times: ["09:00", "13:00", "19:00"] };
export const FEW_MAX = 4;

/** The instant a "HH:MM" check-in time falls on a day. */
function timeOn(day: string, clock: string, zone: string): number {
  return localToInstant({ ...parseDay(day), hour: Number(clock.slice(0, 2)), minute: Number(clock.slice(3, 5)) }, zone);
}

/** "The 1 PM check-in", "The 9:30 AM check-in". */
export function checkinName(clock: string): string {
  const hour = Number(clock.slice(0, 2));
  const minute = Number(clock.slice(3, 5));
  const half = hour < 12 ? "AM" : "PM";
  const shown = hour % 12 === 0 ? 12 : hour % 12;
  return `The ${shown}${minute === 0 ? "" : `:${String(minute).padStart(2, "0")}`} ${half} check-in`;
}

export interface Checkin {
  /** The latest check-in time that has passed today, with its instant. */
  latest: { time: string; at: number } | null;
  /** The last check-in time of the day has passed: the day may close. */
  closing: boolean;
}

export function checkinOf(settings: CheckinSettings, now: number, zone: string): Checkin {
  const day = dayOf(now, zone);
  const times = [...settings.times].sort();
  let latest: Checkin["latest"] = null;
  for (const time of times) {
    const at = timeOn(day, time, zone);
    if (at <= now) latest = { time, at };
  }
  const last = times.at(-1);
  return { latest, closing: last !== undefined && timeOn(day, last, zone) <= now };
}

export interface Shown {
  /** The cards that may show now, in order. */
  cards: Card[];
  /** The question cards a check-in holds back. */
  held: Card[];
}

/**
 * What the user may be asked now. In "few" mode the question kinds wait for a check-in: they show once the stretch
 * they ask about ended by the latest check-in that passed, four at most, never on the first day. Once the day is
 * closed they are hidden.
 */
export function shownCards(queue: readonly Card[], settings: CheckinSettings, checkin: Checkin, options: { firstDay: boolean; closed: boolean }): Shown {
  const cards: Card[] = [];
  const held: Card[] = [];
  let questions = 0;
  for (const entry of queue) {
    if (!HELD_KINDS.has(entry.kind)) {
      cards.push(entry);
      continue;
    }
    if (options.closed) continue;
    if (settings.mode !== "few") {
      cards.push(entry);
      continue;
    }
    const due = checkin.latest !== null && !options.firstDay && (entry.span === null || entry.span.to <= checkin.latest.at);
    if (due && questions < FEW_MAX) {
      cards.push(entry);
      questions += 1;
    } else {
      held.push(entry);
    }
  }
  return { cards, held };
}

/** The head's "{n} of {of}" while a check-in or the closing runs, or null when it would say nothing. */
export function countOf(seen: ReadonlySet<string>, queueKeys: readonly string[]): { n: number; of: number } | null {
  const inQueue = new Set(queueKeys);
  const remaining = [...seen].filter((key) => inQueue.has(key)).length;
  if (seen.size < 2 && queueKeys.length < 2) return null;
  return { n: Math.min(seen.size, seen.size - remaining + 1), of: Math.max(seen.size, 1) };
}
