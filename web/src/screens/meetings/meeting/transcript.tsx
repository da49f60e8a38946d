// The transcript of a meeting: searched in one or two languages, in turns of one speaker, each line with its marks;
// a live one on the desk follows its newest line while the reader is at its end.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { Meeting } from "../../../client/schemas/meetings.ts";
import { Button } from "../../../kit/button.tsx";
import { cx } from "../../../kit/class-join.ts";
import { Segmented } from "../../../kit/segmented.tsx";
import { clockTime } from "../../../lib/time.ts";
import { MARK_LABELS, markLabel, type MarkKind } from "../../../services/meetings/data.ts";
import { bareTime, hitsIn, isBilingual, lineTexts, type LineMode } from "../../../services/meetings/texts.ts";
import { initials } from "../action-item.tsx";
import { Marked, MarkPicker } from "./parts.tsx";
import { FOLLOW_PX, languageName, PAGE_TEXT, type Line, type Mark } from "./texts.ts";

export interface TranscriptProps {
  meeting: Meeting;
  desk: boolean;
  zone: string;
  /** The lines by start, then sequence. */
  ordered: readonly Line[];
  /** On the desk, only the marked lines when the reader asked for them. */
  shownLines: readonly Line[];
  mode: LineMode;
  setMode: (mode: LineMode) => void;
  flashing: string | null;
  transcriptRef: RefObject<HTMLDivElement | null>;
  mark: (lineId: string, at: string, kind: MarkKind) => void;
  unmark: (mark: Mark) => void;
}

export function lineElement(transcript: HTMLElement | null, id: string): HTMLElement | undefined {
  const key = id.toLowerCase();
  return [...(transcript?.querySelectorAll<HTMLElement>("[data-line]") ?? [])].find((element) => element.dataset.line === key);
}

export function TranscriptColumn({ meeting, desk, zone, ordered, shownLines, mode, setMode, flashing, transcriptRef, mark, unmark }: TranscriptProps) {
  const [query, setQuery] = useState("");
  const [current, setCurrent] = useState(0);
  // A live transcript on the desk follows its newest line while the reader is at its end, and shows the lines that
  // came after it was opened arriving.
  const following = useRef(true);
  const openedWith = useRef<Set<string> | null>(null);
  openedWith.current ??= new Set(meeting.transcript.map((line) => line.id.toLowerCase()));
  const liveDesk = desk && meeting.ended_at === null;
  const newest = ordered.at(-1)?.id.toLowerCase();

  const hits = useMemo(() => {
    const found: string[] = [];
    for (const line of ordered) {
      const { main, under } = lineTexts(line, mode);
      const count = hitsIn(main, query).length + (under ? hitsIn(under, query).length : 0);
      for (let n = 0; n < count; n += 1) found.push(line.id);
    }
    return found;
  }, [ordered, mode, query]);

  useLayoutEffect(() => {
    const element = transcriptRef.current;
    if (liveDesk && element && following.current) element.scrollTop = element.scrollHeight;
  }, [liveDesk, newest, transcriptRef]);

  useEffect(() => {
    const id = hits[current];
    if (id) lineElement(transcriptRef.current, id)?.scrollIntoView?.({ block: "center" });
  }, [hits, current, transcriptRef]);

  const source =
    meeting.co_capture.length > 0
      ? `Joined from two captures: yours in ${languageName(meeting.language)}, ${meeting.co_capture[0]!.name}’s in ${languageName(meeting.co_capture[0]!.language)}. Lines are kept exactly as captured; Hindi shows in Latin letters.`
      : PAGE_TEXT.sameSource;
  let turnSpeaker: string | null = null;
  return (
    <section className="meeting-transcript" aria-label="The transcript">
      <div className="meeting-transcript__tools">
        <input
          className="input"
          type="search"
          placeholder={PAGE_TEXT.search}
          aria-label={PAGE_TEXT.search}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setCurrent(0);
          }}
          onKeyDown={(event) => {
            if (event.key !== "Enter" || hits.length === 0) return;
            event.preventDefault();
            setCurrent((value) => (value + (event.shiftKey ? hits.length - 1 : 1)) % hits.length);
          }}
        />
        {query.trim() !== "" && (
          <>
            <span className="small muted" aria-live="polite">
              {hits.length === 0 ? PAGE_TEXT.noMatch : `${current + 1} of ${hits.length}`}
            </span>
            <Button size="sm" variant="ghost" disabled={hits.length === 0} onClick={() => setCurrent((value) => (value + hits.length - 1) % hits.length)}>
              Previous match
            </Button>
            <Button size="sm" variant="ghost" disabled={hits.length === 0} onClick={() => setCurrent((value) => (value + 1) % hits.length)}>
              Next match
            </Button>
          </>
        )}
        {isBilingual(meeting.transcript) && (
          <Segmented
            label="Show"
            value={mode}
            options={[
              { value: "both", label: "Both" },
              { value: "raw", label: "As captured" },
              { value: "en", label: "English" },
            ]}
            onChange={(value) => {
              setMode(value);
              setCurrent(0);
            }}
          />
        )}
      </div>
      <p className="xs muted">{source}</p>
      <div
        ref={transcriptRef}
        className={liveDesk ? "meeting-lines meeting-lines--live" : "meeting-lines"}
        onScroll={(event) => {
          const element = event.currentTarget;
          following.current = element.scrollHeight - element.scrollTop - element.clientHeight <= FOLLOW_PX;
        }}
      >
        {shownLines.map((line) => {
          const { main, under } = lineTexts(line, mode);
          const startsTurn = line.speaker !== turnSpeaker;
          turnSpeaker = line.speaker;
          const start = Date.parse(line.started_at);
          const lineMarks = meeting.marks.filter((entry) => entry.line_id?.toLowerCase() === line.id.toLowerCase());
          return (
            <div
              key={line.id}
              data-line={line.id.toLowerCase()}
              tabIndex={-1}
              className={cx(
                "meeting-line",
                !line.own && "meeting-line--theirs",
                flashing === line.id.toLowerCase() && "meeting-line--flash",
                liveDesk && line.id.toLowerCase() === newest && openedWith.current?.has(newest) === false && "meeting-line--arriving",
              )}
            >
              {startsTurn && !desk && (
                <p className="meeting-line__speaker small">
                  <span className="meeting-face" aria-hidden="true">
                    {initials(line.speaker)}
                  </span>
                  {line.speaker}
                </p>
              )}
              <span className="meeting-line__time xs muted" title={clockTime(start, zone)}>
                {bareTime(start, zone)}
              </span>
              {desk && <b className="meeting-line__who">{line.speaker}:</b>}
              <span className="meeting-line__text">
                <Marked text={main} query={query} />
              </span>
              {under !== null && (
                <span className="meeting-line__under small muted">
                  <span className="sr-only">In English: </span>
                  <Marked text={under} query={query} />
                </span>
              )}
              {desk ? (
                <>
                  {[...new Set(lineMarks.map((entry) => entry.kind))].map((kind) => (
                    <span key={kind} className="chip xs">
                      {markLabel(kind)}
                    </span>
                  ))}
                  <span role="group" aria-label={PAGE_TEXT.markLine} className="meeting-line__mark">
                    {(Object.keys(MARK_LABELS) as MarkKind[]).map((kind) => {
                      const own = lineMarks.find((entry) => entry.kind === kind);
                      return (
                        <Button
                          key={kind}
                          size="sm"
                          variant="quiet"
                          aria-pressed={own !== undefined}
                          onClick={() => (own ? unmark(own) : mark(line.id, line.started_at, kind))}
                        >
                          {MARK_LABELS[kind]}
                        </Button>
                      );
                    })}
                  </span>
                </>
              ) : (
                <>
                  {lineMarks.map((entry) => (
                    <Button key={entry.id} size="sm" variant="quiet" aria-label={`Take back the ${markLabel(entry.kind).toLowerCase()} mark`} onClick={() => unmark(entry)}>
                      {markLabel(entry.kind)}
                    </Button>
                  ))}
                  <MarkPicker onPick={(kind) => mark(line.id, line.started_at, kind)} />
                </>
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}
