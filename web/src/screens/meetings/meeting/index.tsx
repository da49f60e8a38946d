// One captured meeting, at "/meetings/$meetingId" or in the desk beside the meetings list: its brief, action items,
// the user's marks and private note, the search of the transcript in one or two languages, and copy, export,
// writing the brief again and deleting it.
import { Link, useParams, useSearch } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useAppCore, useTick, useTimeZone } from "../../../core/context.tsx";
import { useCatalog, type MeetingAhead } from "../../../core/day-data.ts";
import { Button } from "../../../kit/button.tsx";
import { copyText } from "../../../kit/copy-text.ts";
import { EmptyState } from "../../../kit/empty-state.tsx";
import { useReducedMotion } from "../../../kit/hooks.ts";
import { Page } from "../../../kit/page.tsx";
import { saveFile, type FileSaver } from "../../../kit/save-file.ts";
import { dayOf } from "../../../lib/time.ts";
import {
  failure,
  MEETINGS_TIMING,
  notice,
  useDeleteMeeting,
  useMarks,
  useMeeting,
  useMeetingExport,
  useMeetingsLiveRefresh,
  useWriteBriefAgain,
} from "../../../services/meetings/data.ts";
import { deskMeetingLine } from "../../../services/meetings/desk.ts";
import { useNoteTimes } from "../../../services/meetings/note-times.ts";
import { briefText, meetingRange, meetingTitle, platformName, whenLine, type LineMode } from "../../../services/meetings/texts.ts";
import { initials } from "../action-item.tsx";
import { Skeleton } from "../list.tsx";
import { SharedScreen } from "../shared-screen.tsx";
import { BriefColumn } from "./brief.tsx";
import { NotesAndMarks, QuickNote } from "./notes.tsx";
import { MoreMenu } from "./parts.tsx";
import { TranscriptColumn, lineElement } from "./transcript.tsx";
import { byStart, COPIED_MS, DESK_FLASH_MS, FLASH_MS, metaLine, PAGE_TEXT } from "./texts.ts";

/** One meeting: a page of its own, or on the desk the card beside the meetings list. */
export function MeetingView({ meetingId, desk = false, calendar = [] }: { meetingId: string; desk?: boolean; calendar?: readonly MeetingAhead[] }) {
  useMeetingsLiveRefresh();
  const core = useAppCore();
  const zone = useTimeZone();
  const now = useTick(MEETINGS_TIMING.DAY_TICK_MS);
  const today = dayOf(now, zone);
  const catalog = useCatalog();
  const nameOf = (id: string) => catalog.person(id)?.name;
  const search = useSearch({ strict: false }) as { line?: string };
  const reducedMotion = useReducedMotion();
  const { meeting, status, missing, retry } = useMeeting(meetingId);
  const { mark, unmark } = useMarks(meetingId);
  const writeAgain = useWriteBriefAgain(meetingId);
  const exportIt = useMeetingExport(meetingId);
  const { delete: remove } = useDeleteMeeting();
  const { times: typedAt, stamp } = useNoteTimes(meetingId);
  const [deletedHere, setDeletedHere] = useState(false);
  const [mode, setMode] = useState<LineMode>("both");
  const [flashing, setFlashing] = useState<string | null>(null);
  const [onlyMarked, setOnlyMarked] = useState(false);
  // The flash ends on its own, or with the view: no state is set once it is gone.
  const flashTimer = useRef<unknown>(undefined);
  useEffect(() => () => core.timers.clearTimeout(flashTimer.current), [core]);
  const jumped = useRef<string | null>(null);
  const transcriptRef = useRef<HTMLDivElement>(null);

  const lines = useMemo(() => new Map((meeting?.transcript ?? []).map((line) => [line.id.toLowerCase(), line])), [meeting?.transcript]);
  const ordered = useMemo(() => [...(meeting?.transcript ?? [])].sort(byStart), [meeting?.transcript]);

  const jump = (id: string) => {
    const element = lineElement(transcriptRef.current, id);
    if (!element) return false;
    element.scrollIntoView?.({ block: "center", behavior: reducedMotion ? "auto" : "smooth" });
    element.focus();
    setFlashing(id.toLowerCase());
    core.timers.clearTimeout(flashTimer.current);
    flashTimer.current = core.timers.setTimeout(() => setFlashing((value) => (value === id.toLowerCase() ? null : value)), desk ? DESK_FLASH_MS : FLASH_MS);
    return true;
  };

  // The line of the address is jumped to once, as soon as it exists.
  useEffect(() => {
    if (!search.line || jumped.current === search.line || !lines.has(search.line.toLowerCase())) return;
    if (jump(search.line)) jumped.current = search.line;
  });

  const shell = (title: string, children: ReactNode, props: { sub?: ReactNode; parts?: ReactNode; actions?: ReactNode } = {}) =>
    desk ? (
      <section className="meetings-desk__card" aria-label={title}>
        <header className="meetings-desk__head">
          <h2 className="quv-title">{title}</h2>
          {props.actions}
        </header>
        {props.sub && <p className="small muted">{props.sub}</p>}
        {props.parts}
        {children}
      </section>
    ) : (
    <Page title={title} back={{ to: "/meetings", label: "Meetings", crumb: "Meetings" }} measure="full" id="meeting" sub={props.sub} actions={props.actions}>
      {props.parts}
      {children}
    </Page>
  );

  if (!meeting) {
    if (missing) return shell("Meetings", <EmptyState title={PAGE_TEXT.gone} body={PAGE_TEXT.goneBody} />);
    if (status === "error")
      return shell(
        "Meetings",
        <p>
          {PAGE_TEXT.failed} <Button onClick={retry}>{PAGE_TEXT.retry}</Button>
        </p>,
      );
    if (desk) return <section className="meetings-desk__card" aria-label="Meetings" aria-busy="true" />;
    return shell("Meetings", <Skeleton rows={6} />);
  }

  const title = meetingTitle(meeting);
  if (deletedHere || meeting.deleted_at !== null)
    return shell(title, desk ? <EmptyState title={PAGE_TEXT.gone} body={PAGE_TEXT.goneBody} /> : <EmptyState title={PAGE_TEXT.deleted} body={PAGE_TEXT.deletedBody} />);

  const live = meeting.ended_at === null;
  const brief = meeting.brief;
  const open = meeting.actions.filter((item) => item.status === "proposed").length;
  const onJump = (id: string) => void jump(id);
  const when = whenLine(meeting, now, zone);
  const copy = async (said: string = PAGE_TEXT.copied) => {
    if (await copyText(briefText(meeting, when))) notice(core, said, undefined, COPIED_MS);
    else failure(core, null);
  };
  const download = async () => {
    const file = await exportIt();
    if (!file) return;
    try {
      if ((await saveFile(core.platform as FileSaver, file.name, file.data)) === "saved") notice(core, PAGE_TEXT.saved);
    } catch (error) {
      failure(core, error);
    }
  };
  const more = (
    <MoreMenu
      compact={desk}
      note={live ? PAGE_TEXT.liveNote : undefined}
      items={[
        { label: PAGE_TEXT.writeAgain, disabled: live, run: () => void writeAgain() },
        { label: PAGE_TEXT.copy, disabled: !brief, run: () => void copy() },
        { label: PAGE_TEXT.export, run: () => void download() },
        { label: PAGE_TEXT.remove, danger: true, keepFocus: true, run: () => void remove(meeting, () => setDeletedHere(true)) },
      ]}
    />
  );
  const peopleNames = meeting.log.people_ids.map(nameOf).filter((name): name is string => !!name);
  const calendarEnd = calendar.find((entry) => meeting.calendar_event_id !== null && entry.id.toLowerCase() === meeting.calendar_event_id.toLowerCase())?.end_at;
  const deskLine = deskMeetingLine(
    meeting,
    meeting.people_ids.map(nameOf).filter((name): name is string => !!name),
    calendarEnd ? Date.parse(calendarEnd) : null,
    zone,
  );
  const deskActions = live ? (
    <span className="chip meetings-desk__live">{PAGE_TEXT.deskLive}</span>
  ) : (
    <span className="meetings-desk__actions">
      {brief && (
        <Button size="sm" onClick={() => void copy(PAGE_TEXT.deskCopied)}>
          {PAGE_TEXT.deskCopy}
        </Button>
      )}
      {more}
    </span>
  );
  const area = catalog.areas.find((entry) => entry.key === meeting.log.area_key)?.name ?? meeting.log.area_key.charAt(0).toUpperCase() + meeting.log.area_key.slice(1);
  const parts = (
    <>
      <ul className="meeting-parts small muted" aria-label="This log’s parts">
        <li>{meetingRange(meeting, zone)}</li>
        <li>{platformName(meeting.platform)}</li>
        {peopleNames.length > 0 && (
          <li>
            {peopleNames.slice(0, 4).map((name) => (
              <span key={name} className="meeting-face" aria-hidden="true">
                {initials(name)}
              </span>
            ))}
            {peopleNames.join(", ")}
          </li>
        )}
        <li>Meeting</li>
        <li>
          {area} <span className="sr-only">(QUV’s guess)</span>
        </li>
        {open > 0 && <li>{open} to check</li>}
      </ul>
    </>
  );

  const heading = desk ? { sub: deskLine, actions: deskActions } : { sub: metaLine(meeting, zone), parts, actions: more };

  if (meeting.transcript.length === 0 && !live) {
    return shell(
      title,
      <EmptyState
        title={PAGE_TEXT.noLines}
        body={PAGE_TEXT.noLinesBody}
        action={
          <Link to="/day/$date" params={{ date: dayOf(Date.parse(meeting.started_at), zone) }} className="btn press">
            {PAGE_TEXT.onDay}
          </Link>
        }
      />,
      heading,
    );
  }


  const markedLines = new Set(meeting.marks.flatMap((entry) => (entry.line_id ? [entry.line_id.toLowerCase()] : [])));
  const shownLines = desk && onlyMarked ? ordered.filter((line) => markedLines.has(line.id.toLowerCase())) : ordered;
  const briefColumn = (
    <BriefColumn
      meeting={meeting}
      desk={desk}
      lines={lines}
      mode={mode}
      zone={zone}
      today={today}
      nameOf={nameOf}
      typedAt={typedAt}
      onJump={onJump}
      writeAgain={() => void writeAgain()}
      unmark={(entry) => void unmark(entry)}
    />
  );
  const transcriptColumn = (
    <TranscriptColumn
      meeting={meeting}
      desk={desk}
      zone={zone}
      ordered={ordered}
      shownLines={shownLines}
      mode={mode}
      setMode={setMode}
      flashing={flashing}
      transcriptRef={transcriptRef}
      mark={(lineId, at, kind) => void mark(lineId, at, kind)}
      unmark={(entry) => void unmark(entry)}
    />
  );

  if (desk)
    return shell(
      title,
      <div className="meetings-desk__meeting">
        <div className="meetings-desk__body">
          {live ? (
            <>
              {transcriptColumn}
              <QuickNote meeting={meeting} stamp={stamp} />
            </>
          ) : (
            briefColumn
          )}
          <SharedScreen meetingId={meeting.id} ended={!live} zone={zone} />
        </div>
        {live ? (
          <aside className="meetings-desk__side" aria-label={PAGE_TEXT.deskNotesAndMarks}>
            <NotesAndMarks meeting={meeting} typedAt={typedAt} zone={zone} onJump={onJump}>
              <p className="xs muted">{PAGE_TEXT.deskWhenEnds}</p>
            </NotesAndMarks>
          </aside>
        ) : (
          <aside className="meetings-desk__side" aria-label={PAGE_TEXT.deskTranscript}>
            <header className="meetings-desk__head">
              <h2 className="meetings-section__title">{PAGE_TEXT.deskTranscript}</h2>
              <div role="group" aria-label={PAGE_TEXT.deskLines} className="chip-row">
                <Button size="sm" variant={onlyMarked ? "quiet" : "ghost"} aria-pressed={!onlyMarked} onClick={() => setOnlyMarked(false)}>
                  All {meeting.transcript.length}
                </Button>
                <Button size="sm" variant={onlyMarked ? "ghost" : "quiet"} aria-pressed={onlyMarked} disabled={markedLines.size === 0} onClick={() => setOnlyMarked(true)}>
                  {PAGE_TEXT.deskMarked}
                </Button>
              </div>
            </header>
            {transcriptColumn}
          </aside>
        )}
      </div>,
      heading,
    );

  return shell(
    title,
    <>
      <div className="meeting-columns">
        {briefColumn}
        {transcriptColumn}
      </div>
      <SharedScreen meetingId={meeting.id} ended={!live} zone={zone} />
    </>,
    heading,
  );
}

export function MeetingRoute() {
  const { meetingId } = useParams({ strict: false }) as { meetingId: string };
  return <MeetingView key={meetingId} meetingId={meetingId} />;
}
