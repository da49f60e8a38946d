// The meeting window's brain: follows the call status the desktop publishes, keeps one CallCapture per followed
// call, feeds its caption pipeline, keeps asking for captions while they are off, and carries out the user's
// actions. Plain logic with an observable view; the window renders the view and calls the operations.
import { MEETING_LIMITS } from "../client/constants.ts";
import type { MeetingApp, MeetingOp, MeetingSnapshot, MeetingStatus, MeetingUploadStatus, MeetingWatch, SwitchOnResult } from "../host/contract/schemas.ts";
import { createStore, type Store } from "../lib/store.ts";
import type { CallCapture, CaptureDeps, MarkKind } from "./call-capture.ts";
import { cutText } from "./cut-text.ts";
import type { CommittedLine } from "./line-assembler.ts";
import type { OnDemand } from "../lib/code-on-demand.ts";
import type { LostReason } from "./op-queue.ts";
import type { PlannerStatus } from "./switch-on-planner.ts";

/** Everything the controller reaches outside the page through; every failure is absorbed here. */
export interface CaptureHost extends CaptureDeps {
  /** Whether this computer has Windows Live Captions (Windows 11), a source of its own beside the meeting apps. */
  readonly liveCaptions: boolean;
  now(): number;
  newId(): string;
  /** Hands an op to the desktop's meeting store, in order, trying again while the store is out of reach. */
  queue(op: MeetingOp): void;
  /** Hears of ops the store could not keep; answers the unsubscribe. */
  onLost(listener: (reason: LostReason) => void): () => void;
  /** Null on any failure or an answer of the wrong shape. */
  switchOn(liveCaptions: boolean): Promise<SwitchOnResult | null>;
  ignore(): void;
  saveWatch(watch: MeetingWatch): void;
  /** The account's meeting-capture switch, or null when it could not be read. */
  serverOn(): Promise<boolean | null>;
  /** Whether the service now holds the switch as asked. */
  setServerOn(on: boolean): Promise<boolean>;
  /** The code that follows a call, its caption pipeline among it: loaded when a call is first to be followed. */
  readonly callCode: OnDemand<typeof CallCapture>;
}

export type Stage = "hidden" | "offer" | "circle" | "tray" | "panel" | "settings";
export type AlertCard = "loud" | "off_by_you";

export interface ControllerView {
  stage: Stage;
  watch: MeetingWatch;
  /** Whether Windows Live Captions can be read here: elsewhere the window neither offers nor asks for it. */
  liveCaptions: boolean;
  status: MeetingStatus | null;
  lines: CommittedLine[];
  marks: Record<string, MarkKind[]>;
  marked: { id: string; kind: MarkKind; lineId: string | null } | null;
  note: string;
  paused: boolean;
  waiting: number;
  offline: boolean;
  busy: boolean;
  problem: string | null;
  /** Why part of the followed call could not be kept on this computer, or null while all of it is. */
  lost: LostReason | null;
  planner: PlannerStatus | null;
  card: AlertCard | null;
  label: string | null;
  source: string | null;
  live: { speaker: string; text: string } | null;
  count: number;
}

export const appNames: Record<MeetingApp, string> = { teams: "Teams", zoom: "Zoom", live_captions: "Windows Live Captions" };

export const CANT_REACH = "Couldn’t reach QUV. Check your connection and try again.";
const SHOWN_LINES = 2_000;

const lostLabels: Record<LostReason, string> = {
  signed_out: "Signed out · lines aren’t kept",
  refused: "Some lines weren’t kept",
  unavailable: "Some lines weren’t kept",
};

type Derived = Pick<ControllerView, "planner" | "card" | "label" | "source" | "live" | "count">;
type Own = Omit<ControllerView, keyof Derived>;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const sameLive = (a: ControllerView["live"], b: ControllerView["live"]) => a === b || (a !== null && b !== null && a.speaker === b.speaker && a.text === b.text);

/** Whether two views show the same: every field the same value, the open line compared by its words. */
function sameView(a: ControllerView, b: ControllerView): boolean {
  return (Object.keys(b) as (keyof ControllerView)[]).every((key) => (key === "live" ? sameLive(a.live, b.live) : Object.is(a[key], b[key])));
}

export class MeetingCaptureController {
  private readonly store: Store<ControllerView>;
  private capture: CallCapture | null = null;
  /** What the desktop told while the code that follows a call was on its way, in the order it told it. */
  private readonly told: (() => void)[] = [];

  constructor(
    private readonly host: CaptureHost,
    watch: MeetingWatch,
    private readonly wait: (ms: number) => Promise<void> = sleep,
  ) {
    this.store = createStore<ControllerView>({
      stage: "hidden",
      watch,
      liveCaptions: host.liveCaptions,
      status: null,
      lines: [],
      marks: {},
      marked: null,
      note: "",
      paused: false,
      waiting: 0,
      offline: false,
      busy: false,
      problem: null,
      lost: null,
      planner: null,
      card: null,
      label: null,
      source: null,
      live: null,
      count: 0,
    });
    host.onLost((reason) => this.lose(reason));
  }

  // ---- the view ----

  get view(): ControllerView {
    return this.store.getState();
  }

  getView = (): ControllerView => this.store.getState();

  subscribe = (listener: (view: ControllerView) => void): (() => void) => this.store.subscribe((view) => listener(view));

  /** Merges the changes, derives the rest from the merged view and tells every subscriber, unless nothing changed:
   * the tick runs twice a second and the window should render only when what it shows moved. */
  private update(changes: Partial<Own> = {}): void {
    const current = this.store.getState();
    const merged = { ...current, ...changes };
    const next = { ...merged, ...this.derive(merged) };
    if (sameView(current, next)) return;
    this.store.setState(next, true);
  }

  private derive(view: ControllerView): Derived {
    const capture = this.capture;
    const status = view.status;
    if (!capture || !status) return { planner: null, card: null, label: null, source: null, live: null, count: 0 };
    const planner = capture.planner.status();
    const app = appNames[capture.app];
    const source = status.origin === "live_captions" ? appNames.live_captions : app;
    const card: AlertCard | null =
      planner === "off_by_you" ? "off_by_you" : planner === "loud" && !status.captions ? "loud" : null;
    let label: string | null = null;
    if (view.lost !== null) label = lostLabels[view.lost];
    else if (view.paused) label = "Paused";
    else if (view.offline && view.waiting > 0) label = "Offline · lines wait here";
    else if (status.origin === "live_captions") label = `Live Captions · ${app} captions are off`;
    else if (!status.captions && planner === "trying") label = `Turning on ${app} captions…`;
    else if (this.host.now() < capture.helloUntil && status.captions) label = `Capturing captions from ${source}`;
    return { planner, card, label, source, live: capture.live(), count: capture.pipeline.committedLines };
  }

  // ---- what the desktop tells ----

  /**
   * Takes what the desktop told now, unless the code that follows a call is still on its way and `needsCode`, or
   * something told before waits for it: then in order, once it has arrived. Until then the window shows what it
   * showed, so a call's dot appears whole, its words with it.
   */
  private inOrder(work: () => void, needsCode: boolean): void {
    if (this.told.length === 0 && (!needsCode || this.host.callCode.loaded() !== null)) return work();
    this.told.push(work);
    if (this.told.length > 1) return;
    void this.host.callCode.load().then(() => {
      while (this.told.length > 0) this.told.shift()!();
    });
  }

  onStatus(status: MeetingStatus): void {
    const follows = status.in_call && !status.offer && !status.ignored && status.app !== null;
    this.inOrder(() => this.takeStatus(status), follows);
  }

  private takeStatus(status: MeetingStatus): void {
    const now = this.host.now();
    const previous = this.view.status;
    const followed = this.capture;
    if (followed && (!status.in_call || status.call !== followed.call || status.ignored || status.offer)) this.letGo(now);

    const current = this.view.stage;
    let stage: Stage = current;
    const reset: Partial<Own> = {};
    if (!status.in_call) stage = "hidden";
    else if (status.offer) stage = this.view.watch.offered ? "hidden" : "offer";
    else if (status.ignored) stage = "hidden";
    else {
      if (!this.capture && status.app !== null) Object.assign(reset, this.follow(status, now));
      if (current === "hidden" || current === "offer") stage = "circle";
    }
    if (current === "settings") stage = "settings";

    const capture = this.capture;
    if (capture) {
      const planner = capture.planner;
      if (status.captions) planner.noteCaptionsOn();
      else if (status.gone === "by_you" && capture.lastGone !== "by_you") planner.noteManualOff();
      else if (previous?.captions && previous.call === status.call) planner.noteCaptionsGone(now);
      capture.lastGone = status.gone;
      if (planner.status() === "loud") capture.wentLoud = true;
    }
    this.update({ ...reset, status, stage });
  }

  onSnapshot(snapshot: MeetingSnapshot): void {
    this.inOrder(() => this.takeSnapshot(snapshot), false);
  }

  private takeSnapshot(snapshot: MeetingSnapshot): void {
    const capture = this.capture;
    if (!capture || snapshot.call !== capture.call || this.view.paused) return;
    capture.pipeline.snapshot({ at: snapshot.at, region: "native", entries: snapshot.entries });
    if (snapshot.entries.length > 0) capture.planner.noteCaptionsOn();
    this.update();
  }

  onUpload(upload: MeetingUploadStatus): void {
    this.inOrder(() => this.takeUpload(upload), false);
  }

  private takeUpload(upload: MeetingUploadStatus): void {
    const changes: Partial<Own> = { waiting: upload.waiting, offline: upload.offline };
    if (upload.gone?.why === "capture_off") {
      // The store already dropped that meeting's ops: nothing more of it is sent, not even its end.
      if (this.capture?.id === upload.gone.meeting_id) this.capture = null;
      const watch = { ...this.view.watch, on: false };
      this.update({ ...changes, watch, stage: this.view.stage === "settings" ? "settings" : "hidden" });
      this.host.saveWatch(watch);
      return;
    }
    this.update(changes);
  }

  /** Every 500 ms while a call is followed (the view's planner is set). */
  tick(): void {
    const capture = this.capture;
    if (!capture) return;
    const now = this.host.now();
    if (!this.view.paused) capture.pipeline.tick(now);
    if (!capture.verifying && capture.planner.due(now)) void this.tryCaptions(capture, false);
    this.update();
  }

  // ---- the followed call ----

  private follow(status: MeetingStatus, now: number): Partial<Own> {
    const CallCaptureCode = this.host.callCode.loaded();
    if (CallCaptureCode === null) return {};
    const capture: CallCapture = new CallCaptureCode(status.call, status.app!, status.title, now, this.host, (line) => {
      if (this.capture !== capture) return;
      this.update({ lines: [...this.view.lines, line].slice(-SHOWN_LINES) });
    });
    this.capture = capture;
    return { lines: [], marks: {}, marked: null, note: "", paused: false, lost: null };
  }

  /** Ops the store could not keep: the followed call says so, and names its meeting again with its next op. */
  private lose(reason: LostReason): void {
    const capture = this.capture;
    if (!capture) return;
    capture.announceAgain();
    this.update({ lost: reason });
  }

  private letGo(now: number): void {
    const capture = this.capture;
    if (!capture) return;
    capture.close(now);
    this.capture = null;
  }

  private async tryCaptions(capture: CallCapture, liveCaptions: boolean): Promise<void> {
    capture.verifying = true;
    capture.tries += 1;
    const result = await this.host.switchOn(liveCaptions);
    const answeredAt = this.host.now();
    // A press takes the app a moment to show its captions; a failed request has nothing to wait for.
    if (result !== null) await this.wait(capture.verifyMs);
    if (this.capture !== capture) return;
    capture.verifying = false;
    capture.planner.noteTry(answeredAt, this.view.status?.captions ? "captions_on" : "no_region");
    if (capture.planner.status() === "loud") capture.wentLoud = true;
    this.update();
  }

  // ---- the user's actions ----

  async turnOnCaptions(): Promise<void> {
    const capture = this.capture;
    if (!capture || capture.verifying) return;
    capture.planner.press(this.host.now());
    capture.lastGone = null;
    this.update({ busy: true });
    await this.tryCaptions(capture, this.view.liveCaptions && this.view.watch.live_captions);
    this.update({ busy: false });
  }

  notThisMeeting(): void {
    this.letGo(this.host.now());
    this.update({ stage: "hidden" });
    this.host.ignore();
  }

  pause(): void {
    const capture = this.capture;
    if (!capture || this.view.paused) return;
    capture.pipeline.pause(this.host.now());
    capture.planner.pause();
    this.update({ paused: true });
  }

  resume(): void {
    const capture = this.capture;
    if (!capture || !this.view.paused) return;
    capture.pipeline.resume();
    capture.planner.resume(this.host.now());
    this.update({ paused: false });
  }

  mark(kind: MarkKind): void {
    const capture = this.capture;
    if (!capture) return;
    capture.queueMark(kind, this.host.now(), (markId, lineId) => {
      if (this.capture !== capture) return;
      const marks = lineId === null ? this.view.marks : { ...this.view.marks, [lineId]: [...(this.view.marks[lineId] ?? []), kind] };
      this.update({ marks, marked: { id: markId, kind, lineId } });
    });
  }

  unmark(): void {
    const marked = this.view.marked;
    if (!marked) return;
    this.capture?.withdrawMark(marked.id);
    let marks = this.view.marks;
    const kinds = marked.lineId === null ? undefined : marks[marked.lineId];
    if (marked.lineId !== null && kinds) {
      const index = kinds.lastIndexOf(marked.kind);
      marks = { ...marks, [marked.lineId]: kinds.filter((_, at) => at !== index) };
    }
    this.update({ marks, marked: null });
  }

  setNote(text: string): void {
    this.update({ note: cutText(text, MEETING_LIMITS.NOTE_MAX_CHARS) });
  }

  saveNote(): void {
    this.capture?.queueNote(this.view.note);
  }

  // ---- the window ----

  openSettings(): void {
    this.update({ stage: "settings", problem: null });
  }

  close(): void {
    const stage = this.view.stage;
    if (stage === "settings") this.update({ stage: this.capture ? "circle" : "hidden" });
    else if (stage === "offer") this.update({ stage: "hidden" });
    else if (stage !== "hidden") this.update({ stage: "circle" });
  }

  toggleTray(): void {
    const stage = this.view.stage;
    if (stage === "circle") this.update({ stage: "tray" });
    else if (stage === "tray" || stage === "panel") this.update({ stage: "circle" });
  }

  openPanel(): void {
    if (this.capture) this.update({ stage: "panel" });
  }

  // ---- the account's switch ----

  async syncWithAccount(): Promise<void> {
    const on = await this.host.serverOn();
    const watch = this.view.watch;
    if (on !== null && on !== watch.on) this.setWatch({ on, offered: watch.offered || on });
  }

  async agreeAndTurnOn(): Promise<void> {
    this.update({ busy: true, problem: null });
    if (!(await this.host.setServerOn(true))) {
      this.update({ busy: false, problem: CANT_REACH });
      return;
    }
    this.setWatch({ on: true, offered: true });
    this.update({ busy: false, stage: this.view.stage === "offer" ? "circle" : this.view.stage });
  }

  async turnOff(): Promise<void> {
    this.update({ busy: true, problem: null });
    if (!(await this.host.setServerOn(false))) {
      this.update({ busy: false, problem: CANT_REACH });
      return;
    }
    this.letGo(this.host.now());
    this.setWatch({ on: false });
    this.update({ busy: false });
  }

  notNow(): void {
    this.setWatch({ offered: true });
    this.update({ stage: "hidden" });
  }

  setWatch(changes: Partial<MeetingWatch>): void {
    const watch = { ...this.view.watch, ...changes };
    this.update({ watch });
    this.host.saveWatch(watch);
  }
}
