// The notebook button of Today's heading: opens the journal sheet for its day, shows whether the day has a page, and
// only explains for a day that has not come yet.
import { memo, useEffect, useRef, useState } from "react";
import { useAppCore } from "../../core/context.tsx";
import { useHelloRefresh, useJournalEntry, useJournalToday } from "../../services/journal/day.ts";
import { NOTICE_TOAST_MS } from "../../services/journal/timing.ts";
import { Button } from "../button.tsx";
import { onFirstOpen } from "../on-demand.tsx";

// The sheet's code loads when the notebook is first opened: Today shows the button on every visit.
const JournalSheet = onFirstOpen(async () => (await import("./journal-sheet.tsx")).JournalSheet);

/** A notebook; with a page, two lines of writing on it. */
export function NotebookGlyph({ written = false, size = 20 }: { written?: boolean; size?: number }) {
  return (
    <svg viewBox="0 0 24 24" width={size} height={size} fill="none" stroke="currentColor" strokeWidth={1.75} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M6 3.5h11a1.5 1.5 0 0 1 1.5 1.5v14a1.5 1.5 0 0 1-1.5 1.5H6z" />
      <path d="M6 3.5v17M4 7.5h3M4 12h3M4 16.5h3" />
      {written && <path className="journal-notebook__lines" d="M10 9h5.5M10 12.5h4" />}
    </svg>
  );
}

export const JournalButton = memo(function JournalButton({ day }: { day?: string }) {
  const core = useAppCore();
  const { today } = useJournalToday();
  const shownDay = day ?? today;
  const future = shownDay > today;
  const data = useJournalEntry(shownDay, !future);
  useHelloRefresh();
  const [open, setOpen] = useState(false);
  const written = data.entry !== null;
  const wasWritten = useRef<boolean | null>(null);
  const [ink, setInk] = useState(false);
  useEffect(() => {
    if (data.loading) return;
    if (wasWritten.current === false && written) setInk(true);
    wasWritten.current = written;
  }, [written, data.loading]);

  if (future) {
    return (
      <Button
        variant="quiet"
        icon
        className="journal-notebook"
        aria-disabled="true"
        aria-label="Journal, nothing to write yet"
        onClick={() => core.toasts.push({ tone: "info", text: "Nothing to write yet. Tomorrow's page opens tomorrow.", durationMs: NOTICE_TOAST_MS })}
      >
        <NotebookGlyph />
      </Button>
    );
  }
  return (
    <>
      <Button
        variant="quiet"
        icon
        className="journal-notebook"
        data-written={written || undefined}
        data-ink={ink || undefined}
        aria-label={`Journal for this day, ${written ? "1 entry" : "nothing written yet"}`}
        onClick={() => setOpen(true)}
      >
        <NotebookGlyph written={written} />
      </Button>
      <JournalSheet day={shownDay} open={open} onOpenChange={setOpen} />
    </>
  );
});
