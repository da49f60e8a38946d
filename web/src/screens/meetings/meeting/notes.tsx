// What the user adds to a meeting: the note field, the live meeting's quick note, and the desk's list of notes and
// marks by time.
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { Meeting } from "../../../client/schemas/meetings.ts";
import { useAppCore } from "../../../core/context.tsx";
import { MeetingIcon } from "../../../kit/meeting-icon.tsx";
import { clockTime } from "../../../lib/time.ts";
import { markLabel, useNoteSaver } from "../../../services/meetings/data.ts";
import { notesAndMarks } from "../../../services/meetings/desk.ts";
import { lineTexts } from "../../../services/meetings/texts.ts";
import { LineChip } from "./parts.tsx";
import { markIcon, NOTE_MAX, PAGE_TEXT, type Line } from "./texts.ts";

export const QUICK_NOTE_MAX = 2_000;

/** The note added to while the meeting runs: one line at a time, each kept at once at the note's end. */
export function joinedNote(note: string | null, line: string): string {
  const kept = (note ?? "").replace(/\s+$/, "");
  return kept === "" ? line : `${kept}\n${line}`;
}

export function QuickNote({ meeting, stamp }: { meeting: Meeting; stamp: (line: string, at: number) => Promise<void> }) {
  const core = useAppCore();
  const { save } = useNoteSaver(meeting.id);
  const [text, setText] = useState("");
  return (
    <input
      className="input"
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

export function NoteField({ meeting }: { meeting: Meeting }) {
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
        className="input meeting-note"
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


const englishText = (line: Line) => {
  const { main, under } = lineTexts(line, "both");
  return under ?? main;
};

/** The desk's list of what the user added to a meeting: the marks and the note's lines, by time. */
export function NotesAndMarks({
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
