// One captured meeting: the brief the service wrote beside the transcript, with the answers to its action items,
// the user's marks and private note, the search of the transcript in one or two languages, and copy, export,
// rewrite and delete in the "More" menu.
import { Link, useParams, useSearch } from "@tanstack/react-router";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { Meeting } from "../../client/schemas/meetings.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { useCatalog, type MeetingAhead } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { cx } from "../../kit/class-join.ts";
import { copyText } from "../../kit/copy-text.ts";
import { EmptyState } from "../../kit/empty-state.tsx";
import { useReducedMotion } from "../../kit/hooks.ts";
import { MeetingIcon, NavIcon } from "../../kit/icons.tsx";
import { Page } from "../../kit/page.tsx";
import { saveFile, type FileSaver } from "../../kit/save-file.ts";
import { Segmented } from "../../kit/segmented.tsx";
import { clockTime, dayOf, shortDayLabel, shortDuration } from "../../lib/time.ts";
import {
  failure,
  MARK_LABELS,
  markLabel,
  MEETINGS_TIMING,
  notice,
  useDeleteMeeting,
  useMarks,
  useMeeting,
  useMeetingExport,
  useMeetingsLiveRefresh,
  useNoteSaver,
  useWriteBriefAgain,
  type MarkKind,
} from "../../services/meetings/data.ts";
import {
  bareTime,
  briefState,
  briefText,
  hitsIn,
  isBilingual,
  lineTexts,
  meetingRange,
  meetingTitle,
  platformName,
  plural,
  reassignChoices,
  whenLine,
  type LineMode,
} from "../../services/meetings/texts.ts";
import { deskMeetingLine, notesAndMarks } from "../../services/meetings/desk.ts";
import { useNoteTimes } from "../../services/meetings/note-times.ts";
import { ActionItem, initials } from "./action-item.tsx";
import { Skeleton } from "./list.tsx";
import { SharedScreen } from "./shared-screen.tsx";

export const PAGE_TEXT = {
  gone: "This meeting is gone.",
  goneBody: "It may have been deleted.",
  failed: "Couldn’t load this meeting.",
  retry: "Try again",
  deleted: "This meeting’s transcript and brief are deleted",
  deletedBody: "The meeting stays on your day, from your calendar. Undo brings everything back.",
  noLines: "No lines from this meeting",
  noLinesBody: "Captions stayed off, so QUV had nothing to read. The meeting stays on your day, from your calendar.",
  onDay: "See it on your day",
  liveStatus: "Capturing now. The brief comes once the meeting ends; this page fills in by itself.",
  writingStatus: "The transcript is ready now. The brief takes about a minute after the call; this page fills in by itself.",
  consentTitle: "The brief waits for your OK",
  consentBody: "To write it, QUV sends the captions to OpenAI. It waits until you agree to QUV’s use of AI.",
  consentLink: "Review and agree",
  failedTitle: "The brief couldn’t be written",
  failedBody: "Write it again; your answers stay as they are.",
  writeAgain: "Write the brief again",
  noDecisions: "No decisions in this one.",
  noActions: "No action items in this one.",
  noMarks: "No marks yet. Mark a line from the transcript.",
  notePlaceholder: "Only you see it",
  noteHint: "Only you see it. It’s never sent to the AI.",
  search: "Search this meeting",
  noMatch: "No match",
  sameSource: "Lines are kept exactly as captured.",
  markLine: "Mark this line",
  copy: "Copy the brief",
  export: "Export as Markdown",
  remove: "Delete this meeting",
  liveNote: "Wait until the meeting ends to write its brief.",
  copied: "The brief is copied.",
  saved: "Saved as Markdown.",
  more: "More",
  deskLive: "Live · capturing",
  deskCopy: "Copy brief",
  deskCopied: "Copied the brief",
  deskTranscript: "Transcript",
  deskLines: "Lines",
  deskMarked: "Marked",
  quickNote: "Write a note. It stays yours and goes into the brief.",
  quickNoteLabel: "A note for this meeting",
  quickNoteKept: "Note kept. It goes into the brief.",
  deskNotesChanged: "Your notes changed: updating",
  deskImportant: "What was important",
  deskFromNote: "from your note",
  deskYouMarked: "You marked this",
  deskFromNotes: "From your notes and marks",
  deskNotesAndMarks: "Your notes and marks",
  deskNothingMarked: "Hover a line to mark it a highlight, a decision or an action, or write a note below. Both go into the brief.",
  deskWhenEnds: "When the call ends QUV writes the brief: what mattered, the decisions, the action items, with these folded in.",
  deskNote: "Note",
  deskTyped: "You, typed",
} as const;

export const NOTE_MAX = 10_000;
export const FLASH_MS = 1_400;
const DESK_FLASH_MS = 1_800;
/** While the reader is this close to the end of a live transcript, new lines keep it scrolled to the end. */
export const FOLLOW_PX = 48;
const COPIED_MS = 4_000;

type Line = Meeting["transcript"][number];
type Mark = Meeting["marks"][number];
const languageName = (code: string) => (code === "hi" ? "Hindi" : "English");
const byStart = (a: Line, b: Line) => Date.parse(a.started_at) - Date.parse(b.started_at) || a.seq - b.seq;

function LineChip({ line, zone, onJump }: { line: Line; zone: string; onJump: (id: string) => void }) {
  const time = bareTime(Date.parse(line.started_at), zone);
  const speaker = line.speaker.trim() || "Someone";
  return (
    <button type="button" className="chip press meeting-chip" aria-label={`Jump to ${time}, ${speaker}`} title="Show this line" onClick={() => onJump(line.id)}>
      {time} {speaker.split(/\s+/)[0]}
    </button>
  );
}

function Chips({ ids, lines, zone, onJump }: { ids: readonly string[]; lines: Map<string, Line>; zone: string; onJump: (id: string) => void }) {
  const cited = ids
    .map((id) => lines.get(id.toLowerCase()))
    .filter((line): line is Line => line !== undefined)
    .sort(byStart);
  if (cited.length === 0) return null;
  return (
    <span className="meeting-chips">
      {cited.map((line) => (
        <LineChip key={line.id} line={line} zone={zone} onJump={onJump} />
      ))}
    </span>
  );
}

function Marked({ text, query }: { text: string; query: string }) {
  const hits = hitsIn(text, query);
  if (hits.length === 0) return <>{text}</>;
  const parts: ReactNode[] = [];
  let from = 0;
  hits.forEach(([start, end], index) => {
    parts.push(text.slice(from, start), <mark key={index}>{text.slice(start, end)}</mark>);
    from = end;
  });
  parts.push(text.slice(from));
  return <>{parts}</>;
}

function MoreMenu({
  items,
  note,
  compact = false,
}: {
  items: { label: string; disabled?: boolean; danger?: boolean; keepFocus?: boolean; run: () => void }[];
  note?: string;
  /** An icon button, as the desk's header has room for. */
  compact?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const enabled = () => [...(menu.current?.querySelectorAll<HTMLButtonElement>("button:not([disabled])") ?? [])];
  useEffect(() => {
    if (!open) return;
    enabled()[0]?.focus();
    const outside = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node) && !button.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);
  const close = (focus: boolean) => {
    setOpen(false);
    if (focus) button.current?.focus();
  };
  return (
    <div className="meeting-more">
      <Button
        ref={button}
        size={compact ? "sm" : "md"}
        icon={compact}
        aria-label={compact ? PAGE_TEXT.more : undefined}
        title={compact ? PAGE_TEXT.more : undefined}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        {compact ? <NavIcon name="more" size={18} /> : PAGE_TEXT.more}
      </Button>
      {open && (
        <div
          ref={menu}
          role="menu"
          className="meeting-more__menu"
          onKeyDown={(event) => {
            const list = enabled();
            const at = list.indexOf(document.activeElement as HTMLButtonElement);
            if (event.key === "Escape") {
              event.stopPropagation();
              close(true);
            } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
              event.preventDefault();
              const step = event.key === "ArrowDown" ? 1 : -1;
              list[(at + step + list.length) % list.length]?.focus();
            }
          }}
        >
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              className={item.danger ? "meeting-more__item meeting-more__item--danger" : "meeting-more__item"}
              disabled={item.disabled}
              onClick={() => {
                close(!item.keepFocus);
                item.run();
              }}
            >
              {item.label}
            </button>
          ))}
          {note && <p className="small muted">{note}</p>}
        </div>
      )}
    </div>
  );
}

function MarkPicker({ onPick }: { onPick: (kind: MarkKind) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <span className="meeting-line__mark">
      <Button size="sm" variant="ghost" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
        {PAGE_TEXT.markLine}
      </Button>
      {open &&
        (Object.keys(MARK_LABELS) as MarkKind[]).map((kind) => (
          <Button
            key={kind}
            size="sm"
            onClick={() => {
              setOpen(false);
              onPick(kind);
            }}
          >
            {MARK_LABELS[kind]}
          </Button>
        ))}
    </span>
  );
}

export const QUICK_NOTE_MAX = 2_000;

/** The note added to while the meeting runs: one line at a time, each kept at once at the note's end. */
export function joinedNote(note: string | null, line: string): string {
  const kept = (note ?? "").replace(/\s+$/, "");
  return kept === "" ? line : `${kept}\n${line}`;
}

function QuickNote({ meeting, stamp }: { meeting: Meeting; stamp: (line: string, at: number) => Promise<void> }) {
  const core = useAppCore();
  const { save } = useNoteSaver(meeting.id);
  const [text, setText] = useState("");
  return (
    <input
      className="field__input"
      maxLength={QUICK_NOTE_MAX}
      placeholder={PAGE_TEXT.quickNote}
      aria-label={PAGE_TEXT.quickNoteLabel}
      enterKeyHint="done"
      value={text}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key !== "Enter" || text.trim() === "") return;
        event.preventDefault();
        const typedAt = core.now();
        void save(joinedNote(meeting.note, text), meeting.note, PAGE_TEXT.quickNoteKept).then(async (saved) => {
          if (!saved) return;
          setText("");
          // The time is only shown beside the note: a store that cannot be written loses nothing else.
          await stamp(text, typedAt).catch(() => {});
        });
      }}
    />
  );
}

function NoteField({ meeting }: { meeting: Meeting }) {
  const { save } = useNoteSaver(meeting.id);
  const [text, setText] = useState(meeting.note ?? "");
  const field = useRef<HTMLTextAreaElement>(null);
  // A note changed elsewhere replaces the field, unless the user is writing in it.
  useEffect(() => {
    if (document.activeElement !== field.current) setText(meeting.note ?? "");
  }, [meeting.note]);
  return (
    <section className="meetings-section" aria-label="Your note">
      <h2 className="meetings-section__title">Your note</h2>
      <textarea
        ref={field}
        className="field__input meeting-note"
        rows={3}
        maxLength={NOTE_MAX}
        placeholder={PAGE_TEXT.notePlaceholder}
        aria-label="Your note"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={() => void save(text, meeting.note)}
      />
      <p className="xs muted">{PAGE_TEXT.noteHint}</p>
    </section>
  );
}

/** A line in English where it has an English twin, else as captured. */
const englishText = (line: Line) => {
  const { main, under } = lineTexts(line, "both");
  return under ?? main;
};
const markIcon = (kind: string) => (kind === "task" ? "task" : kind === "decision" ? "decision" : "highlight");

/** The desk's list of what the user added to a meeting: the marks and the note's lines, by time. */
function NotesAndMarks({
  meeting,
  typedAt,
  zone,
  onJump,
  children,
}: {
  meeting: Meeting;
  typedAt: Readonly<Record<string, number>>;
  zone: string;
  onJump: (id: string) => void;
  children?: ReactNode;
}) {
  const entries = notesAndMarks(meeting, typedAt);
  return (
    <section className="meetings-section" aria-label={PAGE_TEXT.deskNotesAndMarks}>
      <h2 className="meetings-section__title">
        {PAGE_TEXT.deskNotesAndMarks} <span className="small muted">{entries.length}</span>
      </h2>
      {entries.length === 0 ? (
        <p className="small muted">{PAGE_TEXT.deskNothingMarked}</p>
      ) : (
        <ul className="meetings-rows meeting-notes-marks">
          {entries.map((entry, index) =>
            entry.kind === "mark" ? (
              <li key={`mark:${entry.mark.id}`} className="meeting-mark">
                <span className="xs muted meeting-mark__kind">
                  <MeetingIcon name={markIcon(entry.mark.kind)} size={14} />
                  {markLabel(entry.mark.kind)}
                </span>
                {entry.line ? (
                  <span>
                    {englishText(entry.line)} <LineChip line={entry.line} zone={zone} onJump={onJump} />
                  </span>
                ) : (
                  <span className="small muted">{clockTime(entry.at, zone)}</span>
                )}
              </li>
            ) : (
              <li key={`note:${index}`} className="meeting-mark">
                <span className="xs muted meeting-mark__kind">{PAGE_TEXT.deskNote}</span>
                <span>{entry.text}</span>
                <span className="xs muted">{entry.at === null ? PAGE_TEXT.deskTyped : `${clockTime(entry.at, zone)} ${PAGE_TEXT.deskTyped}`}</span>
              </li>
            ),
          )}
        </ul>
      )}
      {children}
    </section>
  );
}

function metaLine(meeting: Meeting, zone: string): string {
  const day = shortDayLabel(dayOf(Date.parse(meeting.started_at), zone));
  const time =
    meeting.ended_at === null
      ? `since ${clockTime(Date.parse(meeting.started_at), zone)}`
      : `${meetingRange(meeting, zone)} · ${shortDuration(Date.parse(meeting.ended_at) - Date.parse(meeting.started_at))}`;
  let line = `${day} · ${time} · ${platformName(meeting.platform)}`;
  if (meeting.lines > 0 || meeting.transcript.length > 0) line += ` · ${plural(Math.max(meeting.lines, meeting.transcript.length), "line")}`;
  const others = meeting.co_capture.map((entry) => entry.name);
  return `${line} · ${others.length > 0 ? `captured by you and ${others.join(" and ")}` : "captured by you"}`;
}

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
  const [query, setQuery] = useState("");
  const [current, setCurrent] = useState(0);
  const [mode, setMode] = useState<LineMode>("both");
  const [flashing, setFlashing] = useState<string | null>(null);
  const [onlyMarked, setOnlyMarked] = useState(false);
  // The flash ends on its own, or with the view: no state is set once it is gone.
  const flashTimer = useRef<unknown>(undefined);
  useEffect(() => () => core.timers.clearTimeout(flashTimer.current), [core]);
  const jumped = useRef<string | null>(null);
  const transcriptRef = useRef<HTMLDivElement>(null);
  // A live transcript on the desk follows its newest line while the reader is at its end, and shows the lines that
  // came after it was opened arriving.
  const following = useRef(true);
  const openedWith = useRef<Set<string> | null>(null);

  const lines = useMemo(() => new Map((meeting?.transcript ?? []).map((line) => [line.id.toLowerCase(), line])), [meeting?.transcript]);
  const ordered = useMemo(() => [...(meeting?.transcript ?? [])].sort(byStart), [meeting?.transcript]);
  const hits = useMemo(() => {
    const found: string[] = [];
    for (const line of ordered) {
      const { main, under } = lineTexts(line, mode);
      const count = hitsIn(main, query).length + (under ? hitsIn(under, query).length : 0);
      for (let n = 0; n < count; n += 1) found.push(line.id);
    }
    return found;
  }, [ordered, mode, query]);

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

  const liveDesk = desk && meeting?.ended_at === null;
  useEffect(() => {
    if (meeting && openedWith.current === null) openedWith.current = new Set(meeting.transcript.map((line) => line.id.toLowerCase()));
  }, [meeting]);
  const newest = ordered.at(-1)?.id.toLowerCase();
  useLayoutEffect(() => {
    const element = transcriptRef.current;
    if (liveDesk && element && following.current) element.scrollTop = element.scrollHeight;
  }, [liveDesk, newest]);

  useEffect(() => {
    const id = hits[current];
    if (id) lineElement(transcriptRef.current, id)?.scrollIntoView?.({ block: "center" });
  }, [hits, current]);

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
  const state = briefState(meeting);
  const brief = meeting.brief;
  const open = meeting.actions.filter((item) => item.status === "proposed").length;
  const answered = meeting.actions.filter((item) => item.status !== "proposed").length;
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

  const marksOrdered = [...meeting.marks].sort((a, b) => markTime(a, lines) - markTime(b, lines));
  const markedLines = new Set(meeting.marks.flatMap((entry) => (entry.line_id ? [entry.line_id.toLowerCase()] : [])));
  const shownLines = desk && onlyMarked ? ordered.filter((line) => markedLines.has(line.id.toLowerCase())) : ordered;
  const source =
    meeting.co_capture.length > 0
      ? `Joined from two captures: yours in ${languageName(meeting.language)}, ${meeting.co_capture[0]!.name}’s in ${languageName(meeting.co_capture[0]!.language)}. Lines are kept exactly as captured; Hindi shows in Latin letters.`
      : PAGE_TEXT.sameSource;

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
  const briefColumn = (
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
        <EmptyState level={3} title={PAGE_TEXT.failedTitle} body={PAGE_TEXT.failedBody} action={<Button onClick={() => void writeAgain()}>{PAGE_TEXT.writeAgain}</Button>} />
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
                      <Button size="sm" variant="ghost" aria-label={`Take back the ${markLabel(entry.kind).toLowerCase()} mark`} onClick={() => void unmark(entry)}>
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

  let turnSpeaker: string | null = null;
  const transcriptColumn = (
    <section className="meeting-transcript" aria-label="The transcript">
      <div className="meeting-transcript__tools">
        <input
          className="field__input"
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
                          onClick={() => void (own ? unmark(own) : mark(line.id, line.started_at, kind))}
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
                    <Button key={entry.id} size="sm" variant="quiet" aria-label={`Take back the ${markLabel(entry.kind).toLowerCase()} mark`} onClick={() => void unmark(entry)}>
                      {markLabel(entry.kind)}
                    </Button>
                  ))}
                  <MarkPicker onPick={(kind) => void mark(line.id, line.started_at, kind)} />
                </>
              )}
            </div>
          );
        })}
      </div>
    </section>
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

function lineElement(transcript: HTMLElement | null, id: string): HTMLElement | undefined {
  const key = id.toLowerCase();
  return [...(transcript?.querySelectorAll<HTMLElement>("[data-line]") ?? [])].find((element) => element.dataset.line === key);
}

function markTime(entry: Mark, lines: Map<string, Line>): number {
  const line = entry.line_id ? lines.get(entry.line_id.toLowerCase()) : undefined;
  return Date.parse(line?.started_at ?? entry.at);
}

export function MeetingRoute() {
  const { meetingId } = useParams({ strict: false }) as { meetingId: string };
  return <MeetingView key={meetingId} meetingId={meetingId} />;
}
