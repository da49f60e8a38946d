// One followed call: its meeting id, its caption pipeline and the operations it hands the desktop's meeting store.
// The meeting record goes out lazily, before the call's first line, mark or note, so a call in which nothing was
// said or marked leaves no trace; every body is checked against the service's schema before it is queued.
import { MEETING_LIMITS } from "../client/constants.ts";
import { meetingLineSchema, meetingMarkSchema, meetingNoteSchema, meetingPutSchema } from "../client/schemas/meetings.ts";
import type { MeetingApp, MeetingOp } from "../host/contract/schemas.ts";
import type { z } from "zod";
import { CaptionPipeline } from "./caption-pipeline.ts";
import type { CommittedLine } from "./line-assembler.ts";
import { SwitchOnPlanner } from "./switch-on-planner.ts";

export type MarkKind = "highlight" | "decision" | "task";

/** How long after the call is followed the dot says where captions come from. */
export const HELLO_MS = 4_000;

export interface CaptureDeps {
  newId(): string;
  queue(op: MeetingOp): void;
}

/** At most `max` UTF-16 units, as the service counts them, without splitting a character in two. */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max);
  return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
}

/** The wire form of an instant, or null for one no date can hold. */
function wireTime(ms: number): string | null {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

/** The body as JSON text when it passes its schema, else null. */
function checkedBody(schema: z.ZodType, body: unknown): string | null {
  const parsed = schema.safeParse(body);
  return parsed.success ? JSON.stringify(parsed.data) : null;
}

const platformOf: Record<MeetingApp, "teams" | "zoom" | "other"> = { teams: "teams", zoom: "zoom", live_captions: "other" };

export class CallCapture {
  readonly id: string;
  readonly pipeline: CaptionPipeline;
  readonly planner = new SwitchOnPlanner();
  readonly helloUntil: number;
  sent = false;
  tries = 0;
  wentLoud = false;
  lastGone: "by_you" | "by_app" | null = null;
  lastLineAt: number | null = null;
  verifying = false;
  /** The store lost ops of this call: the meeting record goes out again before the next op. */
  private unannounced = false;

  /** `onQueued` hears of each line that went out, for the transcript on screen. */
  constructor(
    readonly call: number,
    readonly app: MeetingApp,
    readonly title: string | null,
    readonly startedAt: number,
    private readonly deps: CaptureDeps,
    onQueued: (line: CommittedLine) => void,
  ) {
    this.id = deps.newId();
    this.helloUntil = startedAt + HELLO_MS;
    this.planner.join(startedAt);
    this.pipeline = new CaptionPipeline(() => deps.newId(), (line) => {
      if (this.queueLine(line)) onQueued(line);
    });
  }

  /** Queues a committed line; false when its body does not pass (it is then neither queued nor shown). */
  queueLine(line: CommittedLine): boolean {
    const startedAt = wireTime(line.startedAt);
    const endedAt = wireTime(Math.max(line.endedAt, line.startedAt));
    if (startedAt === null || endedAt === null) return false;
    const body = checkedBody(meetingLineSchema, {
      id: line.id,
      seq: line.seq,
      speaker: cutText(line.speaker.trim(), MEETING_LIMITS.SPEAKER_MAX_CHARS).trim() || "Speaker",
      text: cutText(line.text, MEETING_LIMITS.LINE_MAX_CHARS),
      started_at: startedAt,
      ended_at: endedAt,
    });
    if (body === null || !this.announce()) return false;
    this.deps.queue({ kind: "lines", meeting_id: this.id, lines: [{ id: line.id, body }] });
    this.lastLineAt = line.endedAt;
    return true;
  }

  /** Queues a mark on the line just said; answers the mark's id, or null when nothing was queued. */
  queueMark(kind: MarkKind, lineId: string | null, now: number): string | null {
    const body = checkedBody(meetingMarkSchema, { kind, line_id: lineId, at: wireTime(now) });
    if (body === null || !this.announce()) return null;
    const markId = this.deps.newId();
    this.deps.queue({ kind: "mark", meeting_id: this.id, mark_id: markId, body });
    return markId;
  }

  withdrawMark(markId: string): void {
    if (this.sent) this.deps.queue({ kind: "mark", meeting_id: this.id, mark_id: markId, body: null });
  }

  /** Queues the note as typed; a blank note clears it, and before anything else was queued needs no op at all. */
  queueNote(note: string): void {
    const blank = note.trim() === "";
    if (blank && !this.sent) return;
    const body = checkedBody(meetingNoteSchema, { note: blank ? null : note });
    if (body === null || !this.announce()) return;
    this.deps.queue({ kind: "note", meeting_id: this.id, body });
  }

  /** Ops of this call were lost, perhaps its meeting record with them: name the meeting again with the next op. */
  announceAgain(): void {
    if (this.sent) this.unannounced = true;
  }

  /**
   * Commits what is still open and, when the meeting went out, queues it again with its end. The service keeps a
   * meeting of at most 12 hours, so a call followed for longer ends there: left open, it would stay live for ever.
   */
  close(now: number): void {
    this.pipeline.end(now);
    if (!this.sent) return;
    const end = Math.max(this.startedAt, this.lastLineAt ?? now);
    const body = this.meetingBody(Math.min(end, this.startedAt + MEETING_LIMITS.MEETING_MAX_MS));
    if (body !== null) this.deps.queue({ kind: "meeting", meeting_id: this.id, body });
  }

  private meetingBody(endedAt: number | null): string | null {
    const title = cutText((this.title ?? "").trim(), MEETING_LIMITS.TITLE_MAX_CHARS).trim();
    return checkedBody(meetingPutSchema, {
      source: "desktop",
      platform: platformOf[this.app],
      title: title === "" ? null : title,
      url: null,
      key: null,
      language: "en",
      started_at: wireTime(this.startedAt),
      ended_at: endedAt === null ? null : wireTime(endedAt),
      stats: { tries: this.tries, loud: this.wentLoud, rejected: this.pipeline.rejections() },
    });
  }

  /** Sends the meeting record before the call's first other op (and again after a loss); false when it could not
   * go out. */
  private announce(): boolean {
    if (this.sent && !this.unannounced) return true;
    const body = this.meetingBody(null);
    if (body === null) return false;
    this.deps.queue({ kind: "meeting", meeting_id: this.id, body });
    this.sent = true;
    this.unannounced = false;
    return true;
  }
}
