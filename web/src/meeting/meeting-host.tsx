// The meeting window's page: one floating control in the bottom-right corner, a dot that says whether captions are
// captured and, above it, one card at a time. The window is exactly as large as the control: the page measures it
// and asks the desktop to size, place, show or hide the window.
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode, type RefObject } from "react";
import { callPlain } from "../host/contract/call.ts";
import { meetingCommands } from "../host/contract/names.ts";
import type { MeetingWindowFit } from "../host/contract/schemas.ts";
import { Button } from "../kit/button.tsx";
import { BrandMark, MeetingIcon } from "../kit/icons.tsx";
import type { MeetingIconName } from "../lib/icons.ts";
import type { MarkKind } from "./call-capture.ts";
import { appNames, type ControllerView, type MeetingCaptureController } from "./controller.ts";

const TICK_MS = 500;
const SCROLL_FOLLOW_PX = 80;
const HIGHLIGHTS_PER_LINE = 100;

export const markLabels: Record<MarkKind, string> = { highlight: "Highlight", decision: "Decision", task: "Action" };
const markKinds = Object.keys(markLabels) as MarkKind[];

const offerFacts = [
  "The captions Teams or Zoom show you on this computer, or Windows Live Captions when theirs are off. No audio or video is recorded.",
  "Who spoke, and when.",
  "To write the brief, the captions go to OpenAI, with your consent to send logs.",
  "QUV doesn’t tell others in the call: capture only meetings you may.",
];

const watchSwitches = [
  { key: "teams", label: "Teams", hint: "Its own captions, in calls" },
  { key: "zoom", label: "Zoom", hint: "Its own captions, in calls" },
  { key: "live_captions", label: "Windows Live Captions", hint: "When the app’s captions are off (Windows 11)" },
] as const;

export type RingState = "paused" | "none" | "offline" | "live" | "trying";

export function ringState(view: ControllerView): RingState {
  if (view.paused) return "paused";
  if (view.card !== null) return "none";
  if (view.offline && view.waiting > 0) return "offline";
  if (view.status?.captions) return "live";
  return "trying";
}

export const linesText = (count: number) => `${count} ${count === 1 ? "line" : "lines"}`;

const offlineWaiting = (view: ControllerView) => view.offline && view.waiting > 0;

const hidden: MeetingWindowFit = { width: 1, height: 1, visible: false };

function sendFit(fit: MeetingWindowFit): void {
  void callPlain(meetingCommands.windowFit, { fit }).catch(() => {});
}

/** Keeps the window the size of the box: hidden while nothing shows, resized whenever the box's size changes. */
function useWindowFit(box: RefObject<HTMLDivElement | null>): void {
  const last = useRef<MeetingWindowFit | null>(null);
  const send = (fit: MeetingWindowFit) => {
    const sent = last.current;
    if (sent && sent.width === fit.width && sent.height === fit.height && sent.visible === fit.visible) return;
    last.current = fit;
    sendFit(fit);
  };
  const measure = () => {
    const element = box.current;
    if (!element) return send(hidden);
    const { width, height } = element.getBoundingClientRect();
    send({ width: Math.ceil(width), height: Math.ceil(height), visible: true });
  };
  // After every render: a stage change, a new card or message changes the size before any observer would tell.
  useLayoutEffect(measure);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => measure());
    observer.observe(element);
    return () => observer.disconnect();
  });
}

export function MeetingHost({ controller }: { controller: MeetingCaptureController }) {
  const view = useSyncExternalStore(controller.subscribe, controller.getView);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const timer = setInterval(() => controller.tick(), TICK_MS);
    return () => clearInterval(timer);
  }, [controller]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") controller.close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [controller]);

  useWindowFit(box);

  if (view.stage === "hidden") return null;
  return (
    <div className="mc" ref={box} data-stage={view.stage}>
      <StageCard view={view} controller={controller} />
      {view.stage !== "settings" && view.stage !== "offer" && <DotRow view={view} controller={controller} />}
    </div>
  );
}

type Props = { view: ControllerView; controller: MeetingCaptureController };

function StageCard({ view, controller }: Props) {
  switch (view.stage) {
    case "settings":
      return <SettingsCard view={view} controller={controller} />;
    case "offer":
      return <OfferCard view={view} controller={controller} />;
    default:
      if (view.card !== null) return <AlertCard view={view} controller={controller} />;
      if (view.stage === "tray") return <CaptureCard view={view} controller={controller} />;
      if (view.stage === "panel") return <TranscriptPanel view={view} controller={controller} />;
      return null;
  }
}

function DotRow({ view, controller }: Props) {
  const ring = ringState(view);
  const open = view.stage === "tray" || view.stage === "panel";
  const state = view.card !== null ? "captions are off" : view.paused ? "paused" : `capturing, ${linesText(view.count)}`;
  return (
    <div className="mc-dot-row">
      {view.label !== null && (
        <span className="mc-label" role="status">
          {view.label}
        </span>
      )}
      <button
        type="button"
        className="mc-dot press"
        data-ring={ring}
        aria-label={`QUV meeting capture, ${state}. ${open ? "Close" : "Options"}`}
        aria-expanded={open}
        onClick={() => controller.toggleTray()}
      >
        <BrandMark height={20} tone="quiet" />
        {ring !== "none" && (
          <svg className="mc-ring" viewBox="0 0 50 50" aria-hidden="true" focusable="false">
            <circle cx="25" cy="25" r="23.5" />
          </svg>
        )}
      </button>
    </div>
  );
}

function CardHead({ title, sub, dot, onClose }: { title: string; sub: string; dot?: "live" | "still"; onClose: () => void }) {
  return (
    <header className="mc-head">
      <div className="mc-head__words">
        <h2 className="mc-title">
          {dot && <span className="mc-title-dot" data-live={dot === "live" || undefined} aria-hidden="true" />}
          {title}
        </h2>
        <p className="mc-sub">{sub}</p>
      </div>
      <button type="button" className="mc-close press" aria-label={`Close ${title.toLowerCase()}`} onClick={onClose}>
        <MeetingIcon name="close" />
      </button>
    </header>
  );
}

function MarkButton({ kind, controller }: { kind: MarkKind; controller: MeetingCaptureController }) {
  return (
    <button type="button" className="mc-mark press" onClick={() => controller.mark(kind)}>
      <MeetingIcon name={kind} />
      <span>{markLabels[kind]}</span>
    </button>
  );
}

function MarkMessage({ view, controller }: Props) {
  if (!view.marked) return null;
  const label = markLabels[view.marked.kind];
  return (
    <div className="mc-marked" role="status">
      <MeetingIcon name={view.marked.kind} size={16} />
      <span>Marked as {label.toLowerCase()}</span>
      <Button variant="quiet" size="sm" onClick={() => controller.unmark()}>
        Undo
      </Button>
    </div>
  );
}

/** Pause or Resume: a ghost button in the capture card's foot, a toggle beside the mark buttons in the panel. */
function PauseButton({ view, controller, toggle = false }: Props & { toggle?: boolean }) {
  const icon: MeetingIconName = view.paused ? "play" : "pause";
  const onClick = () => (view.paused ? controller.resume() : controller.pause());
  const content = (
    <>
      <MeetingIcon name={icon} size={toggle ? 20 : 16} />
      <span>{view.paused ? "Resume" : "Pause"}</span>
    </>
  );
  return toggle ? (
    <button type="button" className="mc-mark press" aria-pressed={view.paused} onClick={onClick}>
      {content}
    </button>
  ) : (
    <Button variant="ghost" onClick={onClick}>
      {content}
    </Button>
  );
}

function CaptureCard({ view, controller }: Props) {
  const lines = linesText(view.count);
  const waiting = offlineWaiting(view);
  const title = view.paused ? "Paused" : waiting ? "Offline: lines wait here" : "Capturing captions";
  const sub = view.paused
    ? `${lines} so far · nothing new is captured`
    : waiting
      ? `${lines} · ${view.waiting} wait on this computer and send when you’re back`
      : `${lines} · from ${view.source ?? "the meeting"}`;
  const just = view.live ?? view.lines.at(-1) ?? null;
  return (
    <section className="mc-card" aria-label="QUV meeting capture">
      <CardHead title={title} sub={sub} dot={view.paused || waiting ? "still" : "live"} onClose={() => controller.close()} />
      {just ? (
        <div className="mc-just">
          <strong>{just.speaker}</strong>
          <p>{just.text}</p>
        </div>
      ) : (
        <p className="mc-muted">Lines appear here as people talk.</p>
      )}
      <fieldset className="mc-marks">
        <legend className="sr-only">Mark the line just said</legend>
        <div className="mc-group-label" aria-hidden="true">
          Mark the line just said
        </div>
        <div className="mc-mark-grid">
          {markKinds.map((kind) => (
            <MarkButton key={kind} kind={kind} controller={controller} />
          ))}
          <button type="button" className="mc-mark press" onClick={() => controller.openPanel()}>
            <MeetingIcon name="note" />
            <span>Note</span>
          </button>
        </div>
      </fieldset>
      <MarkMessage view={view} controller={controller} />
      <footer className="mc-foot">
        <Button size="sm" onClick={() => controller.openPanel()}>
          <MeetingIcon name="transcript" size={16} />
          <span>Open transcript</span>
        </Button>
        <PauseButton view={view} controller={controller} />
      </footer>
    </section>
  );
}

/** The text with every occurrence of the query marked, at most 100 of them. */
function Highlighted({ text, query }: { text: string; query: string }) {
  if (query === "") return <>{text}</>;
  const parts: ReactNode[] = [];
  const lower = text.toLowerCase();
  let from = 0;
  for (let found = 0; found < HIGHLIGHTS_PER_LINE; found += 1) {
    const at = lower.indexOf(query, from);
    if (at < 0) break;
    parts.push(text.slice(from, at), <mark key={at}>{text.slice(at, at + query.length)}</mark>);
    from = at + query.length;
  }
  parts.push(text.slice(from));
  return <>{parts}</>;
}

const clock = (ms: number) => new Date(ms).toLocaleTimeString([], { hour: "numeric", minute: "2-digit" });

function TranscriptPanel({ view, controller }: Props) {
  const [typed, setTyped] = useState("");
  const query = typed.trim().toLowerCase();
  const area = useRef<HTMLDivElement>(null);
  const shownCount = view.lines.length + (view.live ? 1 : 0);
  const matches = query === "" ? 0 : view.lines.filter((line) => line.text.toLowerCase().includes(query)).length;

  useLayoutEffect(() => {
    const element = area.current;
    if (!element || query !== "") return;
    if (element.scrollHeight - element.scrollTop - element.clientHeight < SCROLL_FOLLOW_PX) element.scrollTop = element.scrollHeight;
    // Only a change in the number of lines moves the view; typing a search or reading back does not.
  }, [shownCount]);

  return (
    <section className="mc-card mc-card--panel" aria-label="Transcript">
      <CardHead
        title="Transcript"
        sub={`${view.status?.title ?? "This meeting"} · ${linesText(view.count)}`}
        dot={view.paused ? "still" : "live"}
        onClose={() => controller.close()}
      />
      <label className="mc-search">
        <span className="sr-only">Search this meeting</span>
        <MeetingIcon name="search" size={16} />
        <input type="search" placeholder="Search this meeting" value={typed} onChange={(event) => setTyped(event.target.value)} />
      </label>
      {query !== "" && (
        <p className="mc-muted mc-search-note" aria-live="polite">
          {matches === 0 ? "No match" : linesText(matches)}
        </p>
      )}
      <div className="mc-lines" ref={area}>
        {shownCount === 0 ? (
          <p className="mc-muted">Nothing yet. Lines appear here as people talk.</p>
        ) : (
          <>
            {view.lines.map((line) => {
              const kinds = [...new Set(view.marks[line.id] ?? [])];
              return (
                <div key={line.id} className="mc-line" data-marked={kinds.length > 0 || undefined}>
                  <div className="mc-line__head">
                    <strong>{line.speaker}</strong>
                    <time dateTime={new Date(line.startedAt).toISOString()}>{clock(line.startedAt)}</time>
                  </div>
                  <p>
                    <Highlighted text={line.text} query={query} />
                    {kinds.map((kind) => (
                      <span key={kind} className="mc-line__mark" title={`${markLabels[kind]}, marked by you`}>
                        <MeetingIcon name={kind} size={14} />
                        <span className="sr-only">{`${markLabels[kind]}, marked by you`}</span>
                      </span>
                    ))}
                  </p>
                </div>
              );
            })}
            {view.live && (
              <div className="mc-line mc-line--live">
                <div className="mc-line__head">
                  <strong>{view.live.speaker}</strong>
                </div>
                <p className="mc-muted">{view.live.text}</p>
              </div>
            )}
          </>
        )}
      </div>
      <div className="mc-mark-grid">
        {markKinds.map((kind) => (
          <MarkButton key={kind} kind={kind} controller={controller} />
        ))}
        <PauseButton view={view} controller={controller} toggle />
      </div>
      <MarkMessage view={view} controller={controller} />
      <label className="mc-note">
        <span className="sr-only">Your note</span>
        <textarea
          placeholder="A note only you see"
          value={view.note}
          onChange={(event) => controller.setNote(event.target.value)}
          onBlur={() => controller.saveNote()}
        />
      </label>
      <p className="mc-private">
        <MeetingIcon name="lock" size={14} />
        <span>Only you see it. It’s never sent to the AI.</span>
      </p>
    </section>
  );
}

function TurnOnButton({ view, controller, primary }: Props & { primary: boolean }) {
  return (
    <Button variant={primary ? "primary" : "secondary"} busy={view.busy} onClick={() => void controller.turnOnCaptions()}>
      <MeetingIcon name="cc" size={16} />
      <span>{view.busy ? "Turning on…" : "Turn on captions"}</span>
    </Button>
  );
}

function AlertCard({ view, controller }: Props) {
  const app = view.status?.app ? appNames[view.status.app] : "The meeting app";
  const loud = view.card === "loud";
  const extra = view.watch.live_captions && !view.status?.live_captions_open ? ", and Windows Live Captions isn’t on" : "";
  const text = loud
    ? `${app} didn’t let QUV turn its captions on${extra}. Nothing is being captured.`
    : `You turned off ${app} captions, so QUV is leaving them off. Nothing is being captured.`;
  return (
    <section className="mc-card mc-alert" data-loud={loud || undefined} role={loud ? "alert" : "status"}>
      <h2 className="mc-title">
        <MeetingIcon name={loud ? "alert" : "cc"} size={18} />
        Captions are off
      </h2>
      <p className="mc-text">{text}</p>
      <footer className="mc-foot">
        <TurnOnButton view={view} controller={controller} primary={loud} />
        <Button variant="ghost" onClick={() => controller.notThisMeeting()}>
          Not this meeting
        </Button>
      </footer>
    </section>
  );
}

function Facts() {
  return (
    <ul className="mc-facts">
      {offerFacts.map((fact) => (
        <li key={fact}>{fact}</li>
      ))}
    </ul>
  );
}

function Problem({ view }: { view: ControllerView }) {
  return view.problem === null ? null : (
    <p className="mc-problem" role="alert">
      {view.problem}
    </p>
  );
}

function AgreeButton({ view, controller }: Props) {
  return (
    <Button variant="primary" busy={view.busy} onClick={() => void controller.agreeAndTurnOn()}>
      {view.busy ? "Turning on…" : "Agree and turn on"}
    </Button>
  );
}

function OfferCard({ view, controller }: Props) {
  const app = view.status?.app ? appNames[view.status.app] : null;
  return (
    <section className="mc-card" aria-label="Meeting capture offer">
      <CardHead
        title={app ? `Capture this ${app} meeting?` : "Capture this meeting?"}
        sub="QUV can keep its captions as a transcript and a brief."
        onClose={() => controller.notNow()}
      />
      <Facts />
      <Problem view={view} />
      <footer className="mc-foot">
        <AgreeButton view={view} controller={controller} />
        <Button variant="ghost" onClick={() => controller.notNow()}>
          Not now
        </Button>
      </footer>
    </section>
  );
}

function SettingsCard({ view, controller }: Props) {
  const { watch } = view;
  return (
    <section className="mc-card" aria-label="Meeting capture">
      <CardHead
        title="Meeting capture"
        sub={watch.on ? "On for your account" : "Off until you turn it on"}
        onClose={() => controller.close()}
      />
      {watch.on ? (
        <fieldset className="mc-switches">
          <legend className="mc-group-label">On this computer, read</legend>
          {watchSwitches.map(({ key, label, hint }) => (
            <label key={key} className="mc-switch">
              <span className="mc-switch__words">
                <span>{label}</span>
                <span className="mc-muted">{hint}</span>
              </span>
              <input
                type="checkbox"
                role="switch"
                checked={watch[key]}
                onChange={(event) => controller.setWatch({ [key]: event.target.checked })}
              />
            </label>
          ))}
        </fieldset>
      ) : (
        <Facts />
      )}
      <Problem view={view} />
      <footer className="mc-foot">
        {watch.on ? (
          <Button variant="ghost" disabled={view.busy} onClick={() => void controller.turnOff()}>
            Turn off meeting capture
          </Button>
        ) : (
          <AgreeButton view={view} controller={controller} />
        )}
      </footer>
    </section>
  );
}
