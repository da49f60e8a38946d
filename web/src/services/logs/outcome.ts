// What became of a log, in words: the service's state of a log turned into the outcome the user is told (a text, how
// long it stays, the other readings to pick from, or why the log could not be placed).
import { PARSE_CONFIDENCE, VOICE_LIMITS } from "../../client/constants.ts";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import { clockTime } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";

type Parse = NonNullable<VoiceLog["parse"]>;

/** One reading of a log: the primary one, or one of its alternatives. */
export interface LogReading {
  choice: "primary" | 0 | 1 | 2;
  activity: string;
  project: string | null;
}

export type LogOutcome =
  | { kind: "pending" }
  | { kind: "applied"; text: string; alternatives: LogReading[]; durationMs: number; fallback: boolean }
  | { kind: "needs_answer"; said: string; alternatives: LogReading[]; question: string | null; choices: string[]; notTaken: boolean }
  | { kind: "needs_consent"; text: string; durationMs: number }
  | { kind: "undone"; text: string; durationMs: number }
  | { kind: "dismissed" }
  | { kind: "unplaced"; heading: string; said: string; canRetry: boolean; durationMs: number };

export interface OutcomeContext {
  /** The name of a project by id, when the catalogue knows it. */
  projectName(id: string): string | null | undefined;
  zone: string;
}

export const UNDERSTANDING_TEXT = "Got it. Understanding…";

const actionTexts: Record<Parse["action"], (label: string) => string> = {
  start: (label) => `Started: ${label}`,
  switch: (label) => `Now: ${label}`,
  stop: (label) => `Stopped: ${label}`,
  stop_all: () => "Stopped for now",
  note: (label) => `Noted: ${label}`,
  backfill: (label) => `Added: ${label}`,
};

const unplacedHeadings: Record<string, string> = {
  transcription_failed: "QUV couldn't hear this log",
  empty_transcript: "No words in this log",
  too_long: "This recording couldn't be used",
  unreadable_audio: "This recording couldn't be used",
  consent_missing: "This log waited for your OK",
};

/** Every reading of a parse: the primary one, then each alternative with its index. */
export function readingsOf(parse: Parse): LogReading[] {
  return [
    { choice: "primary", activity: parse.activity, project: parse.project },
    ...parse.alternatives.map((alternative, index) => ({ choice: index as 0 | 1 | 2, ...alternative })),
  ];
}

/** The reading the log stands on now. */
export function chosenReading(log: VoiceLog): LogReading | null {
  if (!log.parse) return null;
  return readingsOf(log.parse)[log.choice === null ? 0 : log.choice + 1] ?? readingsOf(log.parse)[0]!;
}

/** A reading's activity, with the project's name after a middle dot when the project is known or new. */
export function readingLabel(reading: Pick<LogReading, "activity" | "project">, context: Pick<OutcomeContext, "projectName">): string {
  const project = reading.project;
  let name: string | null | undefined;
  if (project?.startsWith("new:")) name = project.slice(4).trim();
  else if (project) name = context.projectName(project);
  return name ? `${reading.activity} · ${name}` : reading.activity;
}

/** How long a reply stays: longer replies get more reading time, up to a cap. */
export function replyDurationMs(reply: string): number {
  const extra = Math.max(0, reply.length - TIMING.REPLY_SHORT_CHARS) * TIMING.REPLY_MS_PER_CHAR;
  return Math.min(TIMING.REPLY_TOAST_MAX_MS, VOICE_LIMITS.UNDO_TOAST_MS + extra);
}

const planParts = (log: VoiceLog) => (log.parts ?? []).filter((part) => part.kind === "plan");

/** Whether the log holds plan parts of which one or more has no start: those open the plan drafting sheet. */
export function hasUntimedPlan(log: VoiceLog): boolean {
  return planParts(log).some((part) => part.start === null);
}

/** Whether the log holds plan parts that all have a start: those are planned already, and earlier ones are offered. */
export function hasTimedPlanOnly(log: VoiceLog): boolean {
  const plans = planParts(log);
  return plans.length > 0 && plans.every((part) => part.start !== null);
}

const isEmptyNote = (parse: Parse) => parse.action === "note" && parse.activity.trim() === "";

function changeText(log: VoiceLog, zone: string): string | null {
  const changes = log.changes ?? [];
  if (changes.length > 1) return `Changed ${changes.length} blocks`;
  const [change] = changes;
  if (change) {
    if (change.kind === "emptied" || !change.title) {
      return `Cleared ${clockTime(Date.parse(change.from), zone)}–${clockTime(Date.parse(change.to), zone)}`;
    }
    if (change.kind === "skipped") return `Not attended: ${change.title}`;
    return `Changed: ${change.title}`;
  }
  const plans = planParts(log);
  if (plans.length === 0) return null;
  if (plans.some((part) => part.start === null)) return "Here's your plan. Check the times.";
  return plans.length === 1 ? "Added to your plan." : `Added ${plans.length} things to your plan.`;
}

function appliedOutcome(log: VoiceLog, context: OutcomeContext): Extract<LogOutcome, { kind: "applied" }> {
  const parse = log.parse;
  if (log.fallback) return { kind: "applied", text: "Added from your words. Check it.", alternatives: [], durationMs: VOICE_LIMITS.UNDO_TOAST_MS, fallback: true };
  const chosen = chosenReading(log);
  const alternatives =
    parse && parse.confidence < PARSE_CONFIDENCE.APPLY ? readingsOf(parse).filter((reading) => reading.choice !== chosen?.choice) : [];
  const result = (text: string, durationMs: number = VOICE_LIMITS.UNDO_TOAST_MS) => ({ kind: "applied" as const, text, alternatives, durationMs, fallback: false });
  const reply = parse?.reply?.trim();
  if (reply && log.choice === null) return result(reply, replyDurationMs(reply));
  if (parse && isEmptyNote(parse)) {
    const text = changeText(log, context.zone);
    if (text) return result(text);
  }
  if (parse && chosen) {
    const label = readingLabel(chosen, context);
    if (label.trim() || parse.action === "stop_all") return result(actionTexts[parse.action](label));
  }
  return result(UNDERSTANDING_TEXT);
}

/** The outcome of a log in its present state. */
export function outcomeOf(log: VoiceLog, context: OutcomeContext): LogOutcome {
  const said = log.transcript ?? "";
  switch (log.status) {
    case "queued":
    case "transcribing":
    case "parsing":
      return { kind: "pending" };
    case "applied":
      return appliedOutcome(log, context);
    case "needs_answer":
      return {
        kind: "needs_answer",
        said,
        alternatives: log.parse ? readingsOf(log.parse) : [],
        question: log.question ?? null,
        choices: log.question ? (log.choices ?? []) : [],
        notTaken: log.answer_not_taken === true,
      };
    case "needs_consent":
      return { kind: "needs_consent", text: "Saved. It's sent once you agree.", durationMs: TIMING.NOTICE_TOAST_MS };
    case "undone":
      return { kind: "undone", text: "Undone", durationMs: TIMING.NOTICE_TOAST_MS };
    case "dismissed":
      return { kind: "dismissed" };
    case "needs_retry":
    case "failed": {
      const heading = log.from_photo
        ? "QUV couldn't read this photo"
        : (unplacedHeadings[log.error ?? ""] ?? "QUV couldn't place this log");
      return { kind: "unplaced", heading, said, canRetry: log.status === "needs_retry", durationMs: TIMING.NOTICE_TOAST_MS };
    }
  }
}

/** Whether a log could go to the journal instead: an applied everyday log of the user's own words. */
export function journalEligible(log: VoiceLog): boolean {
  const parse = log.parse;
  if (log.status !== "applied" || log.journal || log.no_undo || log.asked || !parse) return false;
  if (!log.transcript?.trim()) return false;
  return ["start", "switch", "backfill"].includes(parse.action) || (parse.action === "note" && parse.activity.trim() !== "");
}

/** Statuses in which a log waits in the pending list for the user. */
export const waitingStatuses: ReadonlySet<VoiceLog["status"]> = new Set(["needs_answer", "needs_consent", "needs_retry", "failed"]);

/** Statuses the service is still working on. */
export const pendingStatuses: ReadonlySet<VoiceLog["status"]> = new Set(["queued", "transcribing", "parsing"]);
