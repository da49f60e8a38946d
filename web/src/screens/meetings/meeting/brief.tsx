// The brief column of a meeting: its summary, what was important, decisions and action items, or the state the brief
// waits in; with the user's marks and note beside them (on the desk, their notes and marks by time).
import { Link } from "@tanstack/react-router";
import type { Meeting } from "../../../client/schemas/meetings.ts";
import { Button } from "../../../kit/button.tsx";
import { EmptyState } from "../../../kit/empty-state.tsx";
import { MeetingIcon } from "../../../kit/meeting-icon.tsx";
import { clockTime } from "../../../lib/time.ts";
import { markLabel } from "../../../services/meetings/data.ts";
import { briefState, lineTexts, plural, reassignChoices, type LineMode } from "../../../services/meetings/texts.ts";
import { ActionItem } from "../action-item.tsx";
import { Skeleton } from "../list.tsx";
import { NoteField, NotesAndMarks } from "./notes.tsx";
import { Chips, LineChip } from "./parts.tsx";
import { markIcon, PAGE_TEXT, type Line, type Mark } from "./texts.ts";

export interface BriefProps {
  meeting: Meeting;
  desk: boolean;
  /** The transcript's lines by lower-case id. */
  lines: Map<string, Line>;
  mode: LineMode;
  zone: string;
  today: string;
  nameOf: (id: string) => string | undefined;
  typedAt: Readonly<Record<string, number>>;
  onJump: (id: string) => void;
  writeAgain: () => void;
  unmark: (mark: Mark) => void;
}

function markTime(entry: Mark, lines: Map<string, Line>): number {
  const line = entry.line_id ? lines.get(entry.line_id.toLowerCase()) : undefined;
  return Date.parse(line?.started_at ?? entry.at);
}

export function BriefColumn({ meeting, desk, lines, mode, zone, today, nameOf, typedAt, onJump, writeAgain, unmark }: BriefProps) {
  const state = briefState(meeting);
  const brief = meeting.brief;
  const open = meeting.actions.filter((item) => item.status === "proposed").length;
  const answered = meeting.actions.filter((item) => item.status !== "proposed").length;
  const marksOrdered = [...meeting.marks].sort((a, b) => markTime(a, lines) - markTime(b, lines));
  const points = (title: string, entries: readonly { text: string; line_ids: string[]; from_note?: boolean }[] | undefined) =>
    entries &&
    entries.length > 0 && (
      <section className="meetings-section" aria-label={title}>
        <h2 className="meetings-section__title">
          {title} <span className="small muted">{entries.length}</span>
        </h2>
        <ul className="meetings-rows">
          {entries.map((entry, index) => (
            <li key={index}>
              {entry.text} <Chips ids={entry.line_ids} lines={lines} zone={zone} onJump={onJump} />
              {entry.from_note && <span className="xs muted"> {PAGE_TEXT.deskFromNote}</span>}
            </li>
          ))}
        </ul>
      </section>
    );
  const markedDecision = (lineIds: readonly string[]) =>
    meeting.marks.some((entry) => entry.kind === "decision" && entry.line_id !== null && lineIds.some((id) => id.toLowerCase() === entry.line_id!.toLowerCase()));
  return (
    <div className="meeting-brief">
      {desk && brief?.notes_changed && (
        <p role="status" className="small muted">
          {PAGE_TEXT.deskNotesChanged}
        </p>
      )}
      {state === "live" || state === "writing" ? (
        <>
          <section className="meetings-section" aria-label="Summary">
            <h2 className="meetings-section__title">
              Summary <span className="small muted">{state === "live" ? "Live" : "Writing the brief…"}</span>
            </h2>
            <Skeleton rows={3} />
          </section>
          <section className="meetings-section" aria-label="Decisions">
            <h2 className="meetings-section__title">Decisions</h2>
            <Skeleton rows={2} />
          </section>
          <p role="status" className="small muted">
            {state === "live" ? PAGE_TEXT.liveStatus : PAGE_TEXT.writingStatus}
          </p>
        </>
      ) : state === "needs_consent" ? (
        <EmptyState level={3} title={PAGE_TEXT.consentTitle} body={PAGE_TEXT.consentBody} action={<Link to="/you/account">{PAGE_TEXT.consentLink}</Link>} />
      ) : desk && state === "no_lines" ? (
        <EmptyState level={3} title={PAGE_TEXT.noLines} />
      ) : state === "failed" ? (
        <EmptyState level={3} title={PAGE_TEXT.failedTitle} body={PAGE_TEXT.failedBody} action={<Button onClick={writeAgain}>{PAGE_TEXT.writeAgain}</Button>} />
      ) : (
        brief && (
          <>
            <section className="meetings-section" aria-label="Summary">
              <h2 className="meetings-section__title">Summary</h2>
              <p>{brief.summary}</p>
              <Chips ids={brief.summary_line_ids} lines={lines} zone={zone} onJump={onJump} />
            </section>
            {desk && points(PAGE_TEXT.deskImportant, brief.important)}
            <section className="meetings-section" aria-label="Decisions">
              <h2 className="meetings-section__title">
                Decisions <span className="small muted">{brief.decisions.length}</span>
              </h2>
              {brief.decisions.length === 0 ? (
                <p className="small muted">{PAGE_TEXT.noDecisions}</p>
              ) : (
                <ul className="meetings-rows">
                  {brief.decisions.map((decision, index) => (
                    <li key={index}>
                      {decision.text} <Chips ids={decision.line_ids} lines={lines} zone={zone} onJump={onJump} />
                      {desk && markedDecision(decision.line_ids) && <span className="xs muted"> {PAGE_TEXT.deskYouMarked}</span>}
                    </li>
                  ))}
                </ul>
              )}
            </section>
          </>
        )
      )}
      {(state === "ready" || meeting.actions.length > 0) && (
        <section className="meetings-section" aria-label="Action items">
          <h2 className="meetings-section__title">
            Action items <span className="small muted">{open === 0 ? "all checked" : `${desk && open === 1 ? "one" : open} to check`}</span>
          </h2>
          {meeting.actions.length === 0 ? (
            <p className="small muted">{PAGE_TEXT.noActions}</p>
          ) : (
            <ul className="meeting-actions">
              {meeting.actions.map((item) => (
                <ActionItem
                  key={item.id}
                  meetingId={meeting.id}
                  item={item}
                  today={today}
                  nameOf={nameOf}
                  choices={reassignChoices(meeting.people_ids, item, nameOf)}
                  chips={<Chips ids={desk ? item.line_ids.slice(0, 1) : item.line_ids} lines={lines} zone={zone} onJump={onJump} />}
                  desk={desk}
                />
              ))}
            </ul>
          )}
        </section>
      )}
      {desk && state === "ready" && points(PAGE_TEXT.deskFromNotes, brief?.from_notes)}
      {desk ? (
        <>
          <NotesAndMarks meeting={meeting} typedAt={typedAt} zone={zone} onJump={onJump} />
          <NoteField meeting={meeting} />
        </>
      ) : (
        <>
          <section className="meetings-section" aria-label="Your marks">
            <h2 className="meetings-section__title">
              Your marks <span className="small muted">{meeting.marks.length}</span>
            </h2>
            {marksOrdered.length === 0 ? (
              <p className="small muted">{PAGE_TEXT.noMarks}</p>
            ) : (
              <ul className="meetings-rows">
                {marksOrdered.map((entry) => {
                  const line = entry.line_id ? lines.get(entry.line_id.toLowerCase()) : undefined;
                  return (
                    <li key={entry.id} className="meeting-mark">
                      <MeetingIcon name={markIcon(entry.kind)} size={16} />
                      {line ? (
                        <span>
                          “{lineTexts(line, mode).main}” <LineChip line={line} zone={zone} onJump={onJump} />
                        </span>
                      ) : (
                        <span className="small muted">{clockTime(Date.parse(entry.at), zone)}</span>
                      )}
                      <Button size="sm" variant="ghost" aria-label={`Take back the ${markLabel(entry.kind).toLowerCase()} mark`} onClick={() => unmark(entry)}>
                        <MeetingIcon name="close" size={14} />
                      </Button>
                    </li>
                  );
                })}
              </ul>
            )}
          </section>
          <NoteField meeting={meeting} />
          {state === "ready" && brief && (
            <p className="xs muted">
              Written by AI from the captions; every line it uses is linked.{" "}
              {answered === 0 ? "Your answers stay" : `Your ${answered} ${answered === 1 ? "answer stays" : "answers stay"}`} if it’s written again.
              {brief.unread_lines > 0 && ` ${plural(brief.unread_lines, "line")} couldn’t be read for the brief. Write it again to try.`}
            </p>
          )}
        </>
      )}
    </div>
  );
}
