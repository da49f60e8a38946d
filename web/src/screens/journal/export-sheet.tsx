// "Journal as a document": which days, a paper preview in the light theme, and saving it as a page or as text.
import { useQuery } from "@tanstack/react-query";
import { useState, type CSSProperties } from "react";
import type { JournalDayTime, JournalEntry, JournalRange } from "../../client/schemas/journal.ts";
import { useAppCore } from "../../core/context.tsx";
import { JournalLoadFailed } from "../../kit/journal/journal-sheet.tsx";
import { useJournalToday } from "../../services/journal/hooks.ts";
import { saveFile, type FileSaver } from "../../kit/save-file.ts";
import { Segmented } from "../../kit/segmented.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { addDays } from "../../lib/time.ts";
import { colorTokens } from "../../lib/tokens.ts";
import { NOTICE_TOAST_MS } from "../../services/journal/controller.ts";
import {
  DOCUMENT_MIME,
  documentFileName,
  documentHtml,
  documentText,
  exportRange,
  journalDocument,
  NOTHING_WRITTEN,
  rangeChunks,
  type ExportChoice,
  type JournalDocument,
} from "../../services/journal/export.ts";

type Which = ExportChoice["kind"];

const whichOptions = [
  { value: "month", label: "This month" },
  { value: "year", label: "This year" },
  { value: "range", label: "A range" },
] as const;

/** The light theme's paper and ink, whatever the application's theme. */
const paperStyle = {
  "--journal-paper": colorTokens.light.surface,
  "--journal-ink": colorTokens.light.text,
  "--journal-muted": colorTokens.light.textMuted,
  "--journal-rule": colorTokens.light.border,
} as CSSProperties;

function Paper({ document }: { document: JournalDocument }) {
  return (
    <article className="journal-paper" style={paperStyle} aria-label={`Preview: Journal, ${document.title}`}>
      <h2 className="journal-paper__title">{document.heading}</h2>
      {document.days.length === 0 ? (
        <p className="journal-paper__empty">{NOTHING_WRITTEN}</p>
      ) : (
        document.days.map((day) => (
          <section key={day.day} className="journal-paper__day">
            <h3>{day.heading}</h3>
            {day.summary && <p className="journal-paper__time">{day.summary}</p>}
            {day.paragraphs.map((paragraph, index) => (
              <p key={index} className="journal-paper__words">
                {paragraph}
              </p>
            ))}
            {day.word !== null && (
              <p className="journal-paper__word">
                In one word: <span>{day.word}</span>
              </p>
            )}
          </section>
        ))
      )}
      <footer className="journal-paper__foot">{document.foot}</footer>
    </article>
  );
}

export function ExportSheet({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  const core = useAppCore();
  const { today } = useJournalToday();
  const [which, setWhich] = useState<Which>("month");
  const [from, setFrom] = useState(() => addDays(today, -30));
  const [to, setTo] = useState(today);
  const [saving, setSaving] = useState<"html" | "txt" | null>(null);
  const range = exportRange(which === "range" ? { kind: "range", from, to } : { kind: which }, today);
  const query = useQuery({
    queryKey: queryKeys.journalDocument(range.from, range.to),
    staleTime: 0,
    enabled: open,
    queryFn: async () => {
      const entries: JournalEntry[] = [];
      const time: JournalDayTime[] = [];
      for (const chunk of rangeChunks(range.from, range.to)) {
        const answer = (await core.api.journal({ from: chunk.from, to: chunk.to, time: "1" })) as JournalRange;
        entries.push(...answer.entries);
        time.push(...answer.time);
      }
      return { entries, time };
    },
  });
  const document = query.data ? journalDocument(range, query.data.entries, query.data.time, today) : null;
  const toast = (tone: "info" | "success" | "danger", text: string) => core.toasts.push({ tone, text, durationMs: NOTICE_TOAST_MS });

  const save = async (form: "html" | "txt") => {
    if (!document || saving) return;
    if (document.days.length === 0) return toast("info", "Nothing to share between these dates.");
    setSaving(form);
    try {
      const content = form === "html" ? documentHtml(document) : documentText(document);
      const result = await saveFile(core.platform as FileSaver, documentFileName(document, form), new Blob([content], { type: DOCUMENT_MIME[form] }));
      if (result === "saved") toast("success", "Saved.");
      else if (result !== "cancelled") toast("danger", "Couldn't make the file. Try again.");
    } catch {
      toast("danger", "Couldn't make the file. Try again.");
    } finally {
      setSaving(null);
    }
  };

  const dateField = (label: string, value: string, set: (day: string) => void) => (
    <label className="journal-date small">
      {label}
      <input
        type="date"
        className="input"
        value={value}
        max={today}
        onChange={(event) => {
          // Clearing a field keeps the date it had.
          if (event.target.value) set(event.target.value);
        }}
      />
    </label>
  );

  return (
    <Sheet
      open={open}
      onOpenChange={onOpenChange}
      label="Journal as a document"
      title="Journal as a document"
      summary="Your words, with a line about each day's time."
      modal
      footer={
        <SheetFooter
          primary={{ label: "Save as a page", busy: saving === "html", disabled: !document, onPress: () => void save("html") }}
          secondary={[{ label: "Save as text", busy: saving === "txt", disabled: !document, onPress: () => void save("txt") }]}
        />
      }
    >
      <Segmented label="Which days" value={which} options={whichOptions} onChange={setWhich} />
      {which === "range" && (
        <div className="journal-dates">
          {dateField("From", from, setFrom)}
          {dateField("To", to, setTo)}
        </div>
      )}
      <p className="small muted">{document ? document.count : "\u00a0"}</p>
      {query.isError ? (
        <JournalLoadFailed retry={() => void query.refetch()} />
      ) : document ? (
        <Paper document={document} />
      ) : (
        <div className="journal-paper" style={paperStyle} aria-busy="true" />
      )}
    </Sheet>
  );
}
