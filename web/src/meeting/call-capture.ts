// One followed call: its meeting id, its caption pipeline and the operations it hands the desktop's meeting store.
// The meeting record goes out lazily, before the call's first line, mark or note, so a call in which nothing was
// said or marked leaves no trace; every body is checked against the service's schema before it is queued.
import { MEETING_LIMITS } from "../client/constants.ts";
import type { MeetingApp, MeetingOp } from "../host/contract/schemas.ts";
import { CaptionPipeline } from "./caption-pipeline.ts";
import { displaySpeaker } from "./caption-text.ts";
import { cutText } from "./cut-text.ts";
import type { CommittedLine } from "./line-assembler.ts";
import type { OnDemand } from "../lib/code-on-demand.ts";
import { SwitchOnPlan, SwitchOnPlanner } from "./switch-on-planner.ts";

export type MarkKind = "highlight" | "decision" | "task";

/** How long after the call is followed the dot says where captions come from. */
export const HELLO_MS = 4_000;

/** The service's check of each body a call sends: the body as JSON text when it passes, else null. */
export interface BodyChecks {
  meeting(body: unknown): string | null;
  line(body: unknown): string | null;
  mark(body: unknown): string | null;
  note(body: unknown): string | null;
}

/** The body checks, whose code loads on demand: `load` settles once they have loaded, however many tries that takes. */
export type ChecksOnDemand = OnDemand<BodyChecks>;

export interface CaptureDeps {
  newId(): string;
  queue(op: MeetingOp): void;
  readonly checks: ChecksOnDemand;
}

/** The wire form of an instant, or null for one no date can hold. */
function wireTime(ms: number): string | null {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

const platformOf: Record<MeetingApp, "teams" | "zoom" | "other"> = { teams: "teams", zoom: "zoom", live_captions: "other" };

export class CallCapture {
  readonly id: string;
  readonly pipeline: CaptionPipeline;
  readonly planner = new SwitchOnPlanner();
  /** How long a press waits for the app to show its captions before the try is judged. */
  readonly verifyMs = SwitchOnPlan.VERIFY_MS;
  readonly helloUntil: number;
  sent = false;
  tries = 0;
  wentLoud = false;
  lastGone: "by_you" | "by_app" | null = null;
  lastLineAt: number | null = null;
  private lastLineId: string | null = null;
  verifying = false;
  /** The store lost ops of this call: the meeting record goes out again before the next op. */
  private unannounced = false;
  /** What the call asked to send before the checks had loaded, in the order it asked. */
  private readonly held: ((checks: BodyChecks) => void)[] = [];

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
      this.inOrder((checks) => {
        if (this.queueLine(checks, line)) onQueued(line);
      });
    });
    // The checks load while the call's first words are still being said, long before its first line is committed.
    void deps.checks.load();
  }

  /** The line being said, not yet committed, with its speaker as the window names them; null when nobody speaks. */
  live(): { speaker: string; text: string } | null {
    const open = this.pipeline.activeLines().at(-1);
    return open ? { speaker: displaySpeaker(open.speaker), text: open.text } : null;
  }

  /**
   * Runs the work now when the checks are there and nothing waits for them; else after what waits, once they have
   * loaded. Nothing the call sends may overtake what it sent before: a line never goes before its meeting.
   */
  private inOrder(work: (checks: BodyChecks) => void): void {
    const checks = this.deps.checks.loaded();
    if (checks !== null && this.held.length === 0) return work(checks);
    this.held.push(work);
    if (this.held.length > 1) return;
    void this.deps.checks.load().then((loaded) => {
      while (this.held.length > 0) this.held.shift()!(loaded);
    });
  }

  /** Queues a committed line; false when its body does not pass (it is then neither queued nor shown). */
  private queueLine(checks: BodyChecks, line: CommittedLine): boolean {
    const startedAt = wireTime(line.startedAt);
    const endedAt = wireTime(Math.max(line.endedAt, line.startedAt));
    if (startedAt === null || endedAt === null) return false;
    const body = checks.line({
      id: line.id,
      seq: line.seq,
      speaker: cutText(line.speaker.trim(), MEETING_LIMITS.SPEAKER_MAX_CHARS).trim() || "Speaker",
      text: cutText(line.text, MEETING_LIMITS.LINE_MAX_CHARS),
      started_at: startedAt,
      ended_at: endedAt,
    });
    if (body === null || !this.announce(checks)) return false;
    this.deps.queue({ kind: "lines", meeting_id: this.id, lines: [{ id: line.id, body }] });
    this.lastLineAt = line.endedAt;
    this.lastLineId = line.id;
    return true;
  }

  /**
   * Queues a mark on the line just said; `onQueued` hears the mark's id and line when it went out (nothing when it did
   * not). The line is the last one queued before the mark in the call's order, so a mark made while the lines before
   * it wait for their checks still lands on the line that was said last.
   */
  queueMark(kind: MarkKind, now: number, onQueued: (markId: string, lineId: string | null) => void = () => {}): void {
    this.inOrder((checks) => {
      const lineId = this.lastLineId;
      const body = checks.mark({ kind, line_id: lineId, at: wireTime(now) });
      if (body === null || !this.announce(checks)) return;
      const markId = this.deps.newId();
      this.deps.queue({ kind: "mark", meeting_id: this.id, mark_id: markId, body });
      onQueued(markId, lineId);
    });
  }

  withdrawMark(markId: string): void {
    this.inOrder(() => {
      if (this.sent) this.deps.queue({ kind: "mark", meeting_id: this.id, mark_id: markId, body: null });
    });
  }

  /** Queues the note as typed; a blank note clears it, and before anything else was queued needs no op at all. */
  queueNote(note: string): void {
    this.inOrder((checks) => {
      const blank = note.trim() === "";
      if (blank && !this.sent) return;
      const body = checks.note({ note: blank ? null : note });
      if (body === null || !this.announce(checks)) return;
      this.deps.queue({ kind: "note", meeting_id: this.id, body });
    });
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
    this.inOrder((checks) => {
      if (!this.sent) return;
      const end = Math.max(this.startedAt, this.lastLineAt ?? now);
      const body = this.meetingBody(checks, Math.min(end, this.startedAt + MEETING_LIMITS.MEETING_MAX_MS));
      if (body !== null) this.deps.queue({ kind: "meeting", meeting_id: this.id, body });
    });
  }

  private meetingBody(checks: BodyChecks, endedAt: number | null): string | null {
    const title = cutText((this.title ?? "").trim(), MEETING_LIMITS.TITLE_MAX_CHARS).trim();
    return checks.meeting({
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
  private announce(checks: BodyChecks): boolean {
    if (this.sent && !this.unannounced) return true;
    const body = this.meetingBody(checks, null);
    if (body === null) return false;
    this.deps.queue({ kind: "meeting", meeting_id: this.id, body });
    this.sent = true;
    this.unannounced = false;
    return true;
  }
}
