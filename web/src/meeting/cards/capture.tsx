// The cards of a followed call: the capture card with the line just said and the mark buttons, and the transcript
// panel with its search, marks and the private note.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { Button } from "../../kit/button.tsx";
import { MeetingIcon } from "../../kit/meeting-icon.tsx";
import { linesText } from "../words.ts";
import { CardHead, LostNote, MarkButton, markKinds, markLabels, MarkMessage, offlineWaiting, PauseButton, type Props } from "./parts.tsx";

const SCROLL_FOLLOW_PX = 80;
const HIGHLIGHTS_PER_LINE = 100;

export function CaptureCard({ view, controller }: Props) {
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
      <LostNote view={view} />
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

export function TranscriptPanel({ view, controller }: Props) {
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
      <LostNote view={view} />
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
