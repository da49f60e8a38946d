// The journal screen: a month of days with the selected day's lines on wide windows, a list of pages on narrow ones,
// and the export sheet. Every day opens the same journal sheet.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useMemo, useState } from "react";
import type { JournalEntry } from "../../client/schemas/journal.ts";
import { useCatalog, useDay } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { KeyChip } from "../../kit/fields.tsx";
import { useMedia } from "../../kit/hooks.ts";
import { Icon } from "../../kit/icons.tsx";
import { NotebookGlyph } from "../../kit/journal/journal-button.tsx";
import { JournalLoadFailed, JournalSheet } from "../../kit/journal/journal-sheet.tsx";
import "../../kit/journal/journal.css";
import { Page } from "../../kit/page.tsx";
import { areaCategory, categoryTint, type AreaLike } from "../../kit/tints.ts";
import { blockTypeWords, isBlockType } from "../../lib/vocabulary.ts";
import { addDays, clockTime, parseDay } from "../../lib/time.ts";
import { useHelloRefresh, useJournalDay, useJournalRange, useJournalToday } from "../../services/journal/hooks.ts";
import { useVoiceLog } from "../../services/logs/hooks.ts";
import { dayName, longDayTitle, monthName, paragraphs } from "../../services/journal/words.ts";
import { ExportSheet } from "./export-sheet.tsx";
import "./journal.css";

export const DESK_QUERY = "(min-width: 900px)";
export const LIST_DAYS = 90;

interface Opened {
  day: string;
  talk: boolean;
}

export function JournalScreen() {
  const search = useSearch({ strict: false }) as { export?: true; talk?: true };
  const navigate = useNavigate();
  const { today } = useJournalToday();
  const desk = useMedia(DESK_QUERY);
  const [opened, setOpened] = useState<Opened | null>(null);
  const [exporting, setExporting] = useState(search.export === true);
  useHelloRefresh();

  useEffect(() => {
    if (search.talk !== true) return;
    setOpened({ day: today, talk: true });
    void navigate({ to: "/journal", search: {}, replace: true });
  }, [search.talk, today, navigate]);

  const open = (day: string, talk = false) => setOpened({ day, talk });
  const sheetOpen = opened !== null;

  return (
    <>
      {desk ? (
        <DeskJournal today={today} onOpen={open} onExport={() => setExporting(true)} keysHeld={sheetOpen || exporting} />
      ) : (
        <NarrowJournal today={today} onOpen={open} onExport={() => setExporting(true)} />
      )}
      {opened && <JournalSheet day={opened.day} talk={opened.talk} open onOpenChange={(next) => !next && setOpened(null)} />}
      <ExportSheet open={exporting} onOpenChange={setExporting} />
    </>
  );
}

/** The cells of a month: the previous month's days that fill the first week (Monday first), then the month itself. */
export function monthCells(day: string): { day: string; outside: boolean }[] {
  const first = `${day.slice(0, 8)}01`;
  const { year, month } = parseDay(first);
  const weekday = (new Date(Date.UTC(year, month - 1, 1)).getUTCDay() + 6) % 7;
  const cells: { day: string; outside: boolean }[] = [];
  for (let back = weekday; back > 0; back -= 1) cells.push({ day: addDays(first, -back), outside: true });
  for (let at = first; at.slice(0, 7) === first.slice(0, 7); at = addDays(at, 1)) cells.push({ day: at, outside: false });
  return cells;
}

const typingTarget = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

function DeskJournal({ today, onOpen, onExport, keysHeld }: { today: string; onOpen(day: string, talk?: boolean): void; onExport(): void; keysHeld: boolean }) {
  const [selected, setSelected] = useState(today);
  const cells = useMemo(() => monthCells(selected), [selected]);
  const grid = useJournalRange(cells[0]!.day, cells[cells.length - 1]!.day);
  const written = new Set((grid.data?.entries ?? []).filter((entry) => entry.deleted_at === null).map((entry) => entry.day));
  const { year, month } = parseDay(selected);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (keysHeld || event.ctrlKey || event.metaKey || event.altKey || typingTarget(event.target)) return;
      if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
      event.preventDefault();
      setSelected((day) => {
        const next = addDays(day, event.key === "ArrowLeft" ? -1 : 1);
        return next > today ? day : next;
      });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [keysHeld, today]);

  return (
    <Page
      title="Journal"
      measure="full"
      actions={
        <Button onClick={() => onOpen(today, true)}>
          <Icon name="mic" size={18} /> Say a line
        </Button>
      }
    >
      <div className="journal-desk">
        <nav className="journal-days" aria-label="Days">
          <p className="journal-days__month">{`${monthName(month)} ${year}`}</p>
          <div className="journal-days__grid" role="grid">
            {["M", "T", "W", "T", "F", "S", "S"].map((letter, index) => (
              <span key={index} className="journal-days__letter xs muted" aria-hidden="true">
                {letter}
              </span>
            ))}
            {cells.map((cell) => (
              <button
                key={cell.day}
                type="button"
                className="journal-days__day press"
                data-outside={cell.outside || undefined}
                data-written={written.has(cell.day) || undefined}
                aria-current={cell.day === selected ? "date" : undefined}
                aria-label={`${longDayTitle(cell.day)}${written.has(cell.day) ? ", has words" : ""}`}
                disabled={cell.day > today}
                onClick={() => setSelected(cell.day)}
              >
                {parseDay(cell.day).day}
                {written.has(cell.day) && <span className="journal-days__dot" aria-hidden="true" />}
              </button>
            ))}
          </div>
          <p className="xs muted">
            A dot is a day with words. <KeyChip>←</KeyChip> <KeyChip>→</KeyChip> move a day.
          </p>
          <Button variant="quiet" flush onClick={onExport}>
            Journal as a document
          </Button>
        </nav>
        <DayLines day={selected} today={today} onOpen={onOpen} />
      </div>
    </Page>
  );
}

const momentKinds: Record<string, string> = { note: "Note", idea: "Idea", learning: "Learned", decision: "Decision", promise: "Promise" };

interface Line {
  at: number;
  text: string;
  chip: string;
  key: string;
  /** A spoken log whose transcript stands in for the block's title once it is read. */
  logId: string | null;
  area: AreaLike | null;
}

function DayLine({ line, zone }: { line: Line; zone: string }) {
  const { log } = useVoiceLog(line.logId);
  const said = log?.transcript?.trim();
  return (
    <li className="journal-line">
      <span className="journal-line__time xs muted">{clockTime(line.at, zone).replace(/\s/g, " ")}</span>
      <span className="journal-line__text">{said || line.text}</span>
      <span className="journal-line__chip xs" style={line.area ? categoryTint(areaCategory(line.area)) : undefined}>
        {line.chip}
      </span>
    </li>
  );
}

/** The day's lines in time order: spoken logs, kept moments and the page's paragraphs at their written time. */
function DayLines({ day, today, onOpen }: { day: string; today: string; onOpen(day: string, talk?: boolean): void }) {
  const { zone, now } = useJournalToday();
  const journal = useJournalDay(day);
  const timeline = useDay(day, zone);
  const catalog = useCatalog();
  const entry: JournalEntry | null = journal.entry;
  const privateArea = catalog.areas.find((area) => area.key === "private") ?? null;
  const lines: Line[] = [];
  for (const block of timeline.view.blocks) {
    const start = Date.parse(block.start_at);
    if (!block.voice_log_id || !block.title || start > now) continue;
    const type = isBlockType(block.type) ? blockTypeWords[block.type].label : block.type;
    const area = catalog.area(catalog.project(block.project_id)?.area_id ?? null) ?? null;
    lines.push({ at: start, text: block.title.trim(), chip: [type, area?.name].filter(Boolean).join(" · "), key: block.id, logId: block.voice_log_id, area });
  }
  for (const moment of timeline.view.moments) {
    const at = Date.parse(moment.at);
    const kind = momentKinds[moment.kind];
    if (!kind || !moment.text || moment.journal_entry_id || at > now) continue;
    lines.push({ at, text: moment.text, chip: kind, key: moment.id, logId: null, area: null });
  }
  const fromLogs = lines.length;
  if (entry) {
    const chip = ["Journal", privateArea?.name].filter(Boolean).join(" · ");
    paragraphs(entry.text).forEach((paragraph, index) =>
      lines.push({ at: Date.parse(entry.written_at), text: paragraph, chip, key: `${entry.id}-${index}`, logId: null, area: privateArea }),
    );
  }
  lines.sort((a, b) => a.at - b.at);
  if (journal.failed || timeline.status === "error") {
    return (
      <section className="journal-day" aria-label={longDayTitle(day)}>
        <h2 className="journal-day__heading">{longDayTitle(day)}</h2>
        <JournalLoadFailed
          retry={() => {
            if (journal.failed) journal.reload();
            if (timeline.status === "error") timeline.retry();
          }}
        />
      </section>
    );
  }
  const count = `${lines.length} ${lines.length === 1 ? "line" : "lines"}${fromLogs > 0 ? `, ${fromLogs} of them from your logs` : ""}`;
  const sub = [entry?.word ? `You felt ${entry.word.toLowerCase()}` : null, count].filter(Boolean).join(" · ");
  return (
    <section className="journal-day" aria-label={longDayTitle(day)}>
      <h2 className="journal-day__heading">{longDayTitle(day)}</h2>
      <p className="small muted">{sub}</p>
      {lines.length === 0 ? (
        // A count of nothing says nothing: the day says in words that it is empty and where words come from.
        <p className="journal-day__empty muted">{DAY_EMPTY}</p>
      ) : (
        <ol className="journal-lines">
          {lines.map((line) => (
            <DayLine key={line.key} line={line} zone={zone} />
          ))}
        </ol>
      )}
      <p className="journal-day__note xs muted">{`${day === today ? "The rest of the day fills in as you speak. " : ""}Only you can read this.`}</p>
      <Button onClick={() => onOpen(day)}>{entry ? "Open the page" : day === today ? "Write today's page" : "Write this day’s page"}</Button>
    </section>
  );
}

const EMPTY_TITLE = "Nothing written yet";
const EMPTY_BODY = "Your journal starts from the notebook in Today's heading: talk or type a few lines.";
/** What an empty day says, in the words of the narrow list's empty state. */
const DAY_EMPTY = `${EMPTY_TITLE}. ${EMPTY_BODY}`;

/** Days of the narrow list's page `index`: 90 days back from today, then the 90 before those. */
export function listPageDays(today: string, index: number): { from: string; to: string } {
  return { from: addDays(today, -(index + 1) * LIST_DAYS + 1), to: addDays(today, -index * LIST_DAYS) };
}

function ListPage({ today, index, onOpen }: { today: string; index: number; onOpen(day: string): void }) {
  const { from, to } = listPageDays(today, index);
  const range = useJournalRange(from, to);
  if (range.isPending) return <div className="journal-list__placeholder" aria-busy="true" />;
  if (range.isError) {
    return <JournalLoadFailed retry={() => void range.refetch()} />;
  }
  const entries = range.data.entries.filter((entry) => entry.deleted_at === null).sort((a, b) => (a.day < b.day ? 1 : -1));
  if (index === 0 && entries.length === 0) {
    return (
      <EmptyState
        title={EMPTY_TITLE}
        body={EMPTY_BODY}
        action={<Button onClick={() => onOpen(today)}>Write today's page</Button>}
      />
    );
  }
  return (
    <ul className="journal-list">
      {index === 0 && !entries.some((entry) => entry.day === today) && (
        <li>
          <button type="button" className="journal-list__item journal-list__item--write press" onClick={() => onOpen(today)}>
            <NotebookGlyph />
            <span>Write today's page</span>
          </button>
        </li>
      )}
      {entries.map((entry) => (
        <li key={entry.id}>
          <button type="button" className="journal-list__item press" onClick={() => onOpen(entry.day)}>
            <span className="journal-list__day">{dayName(entry.day, today)}</span>
            {entry.word && <span className="journal-list__word small muted">{entry.word}</span>}
            <span className="journal-list__first">{paragraphs(entry.text)[0] ?? ""}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

function NarrowJournal({ today, onOpen, onExport }: { today: string; onOpen(day: string): void; onExport(): void }) {
  const [pages, setPages] = useState(1);
  return (
    <Page
      title="Journal"
      actions={
        <Button variant="quiet" onClick={onExport}>
          Journal as a document
        </Button>
      }
    >
      <div className="card journal-card">
        {Array.from({ length: pages }, (_, index) => (
          <ListPage key={index} today={today} index={index} onOpen={onOpen} />
        ))}
        <Button variant="quiet" flush onClick={() => setPages((count) => count + 1)}>
          Show earlier days
        </Button>
      </div>
    </Page>
  );
}
