// The journal sheet: one day's page, read, edited, typed or spoken, with its feeling word, the names and promises on
// it, the day's time, the recordings still on their way, and the switch that lets QUV use the journal.
import { useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { JOURNAL_LIMITS } from "../../client/constants.ts";
import type { JournalEntry, JournalLink, JournalRecording } from "../../client/schemas/journal.ts";
import { useConsent } from "../../core/consent.ts";
import { useAppCore } from "../../core/context.tsx";
import { openOutside } from "../../core/open-outside.ts";
import { clockTime, hourOf, shortDayLabel } from "../../lib/time.ts";
import { failedText, texts, type JournalMessage, type TrackedRecording } from "../../services/journal/controller.ts";
import {
  useJournal,
  useJournalDay,
  useJournalNote,
  useJournalRecorder,
  useJournalSettings,
  useJournalShow,
  useJournalToday,
} from "../../services/journal/hooks.ts";
import {
  dayName,
  dayNameLower,
  dayQuestion,
  daySummary,
  nameRuns,
  paragraphs,
  promiseRows,
  unbroken,
  whenLine,
} from "../../services/journal/words.ts";
import { Button } from "../button.tsx";
import { ChipButton } from "../chips.tsx";
import { Icon } from "../icons.tsx";
import { Sheet, SheetFooter, SheetGroup, SheetRow, SheetRows } from "../sheet.tsx";
import { MicButton } from "../voice/voice-ring.tsx";
import "./journal.css";
import { Failed } from "../page-view.tsx";

export type JournalView = "record" | "read" | "edit" | "type";

export const FEELING_WORDS = ["Calm", "Stretched", "Proud", "Tired"] as const;


/** The journal could not be read: the sheet, the day list and the export say so alike. */
export function JournalLoadFailed({ retry }: { retry(): void }) {
  return <Failed text="Couldn't load your journal." retry={retry} />;
}

function Note({ note, onPress }: { note: JournalMessage; onPress(action: () => void): void }) {
  return (
    <div className="journal-note small" role="status" data-tone={note.tone}>
      <span>{note.text}</span>
      {note.actions.map((action) => (
        <Button key={action.label} size="sm" variant="quiet" onClick={() => onPress(action.run)}>
          {action.label}
        </Button>
      ))}
    </div>
  );
}

/** The page's paragraphs, names marked when the journal is used, each word its own span for the ink. */
function PageText({ entry, links, marked, ink }: { entry: JournalEntry; links: JournalLink[]; marked: boolean; ink: boolean }) {
  let index = 0;
  const at = () => ({ "--journal-i": index++ }) as CSSProperties;
  return (
    <div className="journal-page">
      {paragraphs(entry.text).map((paragraph, number) => (
        <p key={number} data-ink={ink || undefined}>
          {nameRuns(paragraph, marked ? links : []).map((run, runIndex) =>
            run.link ? (
              <span key={runIndex} className="journal-name" data-suggested={run.link.moment.status === "suggested" || undefined} style={at()}>
                {run.text}
              </span>
            ) : (
              run.text.split(/(\s+)/).map((part, partIndex) =>
                /^\s*$/.test(part) ? (
                  part
                ) : (
                  <span key={`${runIndex}-${partIndex}`} style={at()}>
                    {part}
                  </span>
                ),
              )
            ),
          )}
        </p>
      ))}
    </div>
  );
}

function WordBlock({ entry, lower, busy, onWord }: { entry: JournalEntry; lower: string; busy: boolean; onWord(word: string | null): Promise<boolean> }) {
  const [changing, setChanging] = useState(false);
  const [own, setOwn] = useState<string | null>(null);
  const word = entry.word;
  if (word && !changing) {
    return (
      <SheetRow
        label="In one word"
        value={word}
        end={
          <Button size="sm" variant="quiet" aria-label={`Change your word for ${lower}`} onClick={() => setChanging(true)}>
            Change
          </Button>
        }
      />
    );
  }
  const choose = async (next: string | null) => {
    if (await onWord(next)) {
      setChanging(false);
      setOwn(null);
    }
  };
  const current = word?.toLowerCase() ?? null;
  const ownWord = word !== null && !FEELING_WORDS.some((choice) => choice.toLowerCase() === current);
  return (
    <div className="journal-word">
      <p className="small">{`One word for ${lower}?`}</p>
      <div className="journal-chips">
        {FEELING_WORDS.map((choice) => {
          const selected = choice.toLowerCase() === current;
          return (
            <ChipButton key={choice} selected={selected} disabled={busy} onClick={() => void choose(selected ? null : choice)}>
              {choice}
            </ChipButton>
          );
        })}
        {ownWord ? (
          <ChipButton selected disabled={busy} onClick={() => setOwn(word)}>
            {word}
          </ChipButton>
        ) : (
          <ChipButton disabled={busy} onClick={() => setOwn("")}>
            Your own
          </ChipButton>
        )}
        {word !== null && (
          <ChipButton disabled={busy} onClick={() => void choose(null)}>
            No word
          </ChipButton>
        )}
      </div>
      {own !== null && (
        <form
          className="journal-own"
          onSubmit={(event) => {
            event.preventDefault();
            if (own.trim()) void choose(own);
          }}
        >
          <input
            className="input"
            value={own}
            maxLength={JOURNAL_LIMITS.WORD_MAX_CHARS}
            placeholder="Your word"
            aria-label={`Your own word for ${lower}`}
            onChange={(event) => setOwn(event.target.value)}
          />
          <Button type="submit" size="sm" disabled={busy || own.trim() === ""}>
            Keep
          </Button>
        </form>
      )}
    </div>
  );
}

/** Which recordings of the day need a word from the user: waiting for consent, or failed. */
function pendingRecordings(waiting: JournalRecording[], tracked: TrackedRecording[]): JournalRecording[] {
  const settled = tracked.filter((item) => item.phase === "settled" && item.recording && item.recording.status !== "done").map((item) => item.recording!);
  const seen = new Set<string>();
  return [...waiting, ...settled].filter((recording) => {
    if (seen.has(recording.id) || (recording.status === "failed" && recording.error === "no_speech")) return false;
    seen.add(recording.id);
    return recording.status === "needs_consent" || recording.status === "failed";
  });
}

function PendingNotes({ day, recordings }: { day: string; recordings: JournalRecording[] }) {
  const journal = useJournal();
  const core = useAppCore();
  const consent = useConsent();
  const waiting = recordings.some((recording) => recording.status === "needs_consent");
  return (
    <>
      {waiting && (
        <div className="journal-note small" role="status">
          <span>{texts.waitsForConsent}</span>
          <span className="xs muted">
            {consent.notice.text}{" "}
            <a
              href={consent.notice.termsUrl}
              onClick={(event) => {
                event.preventDefault();
                void openOutside(core, consent.notice.termsUrl);
              }}
            >
              Terms
            </a>
          </span>
          <Button
            size="sm"
            variant="primary"
            busy={consent.agreeing}
            onClick={async () => {
              if (await consent.agree()) journal.wake(day);
            }}
          >
            Agree and write it down
          </Button>
        </div>
      )}
      {recordings
        .filter((recording) => recording.status === "failed")
        .map((recording) => (
          <div key={recording.id} className="journal-note small" data-tone="warning" role="status">
            <span>{failedText(recording)}</span>
            {recording.can_retry && (
              <Button size="sm" variant="quiet" onClick={() => void journal.retry(recording)}>
                Try again
              </Button>
            )}
            <Button size="sm" variant="quiet" onClick={() => void journal.dismiss(recording.id)}>
              Throw away
            </Button>
          </div>
        ))}
    </>
  );
}

export interface JournalSheetProps {
  day: string;
  open: boolean;
  onOpenChange(open: boolean): void;
  talk?: boolean;
}

export function JournalSheet({ day, open, onOpenChange, talk = false }: JournalSheetProps) {
  const journal = useJournal();
  const { today, now, zone } = useJournalToday();
  const data = useJournalDay(day, open);
  const { settings } = useJournalSettings();
  const note = useJournalNote(day);
  const recorder = useJournalRecorder(day);
  useJournalShow(day, open);

  const [view, setViewState] = useState<JournalView>("record");
  const [fresh, setFresh] = useState(false);
  const [draft, setDraft] = useState("");
  const [saving, setSaving] = useState(false);
  const [wordBusy, setWordBusy] = useState(false);
  const [linkBusy, setLinkBusy] = useState(false);
  const [planBusy, setPlanBusy] = useState<string | null>(null);
  const [insightsBusy, setInsightsBusy] = useState(false);
  const textArea = useRef<HTMLTextAreaElement>(null);
  const shownDone = useRef(new Set<string>());

  const entry = data.entry;
  const insights = settings?.insights === true;
  const lower = dayNameLower(day, today);
  const loadFailed = data.failed && !entry;

  const setView = (next: JournalView, options: { fresh?: boolean } = {}) => {
    journal.clearNote(day);
    setFresh(options.fresh ?? false);
    if (next === "edit") setDraft(entry?.text ?? "");
    if (next === "type") setDraft("");
    setViewState(next);
  };

  // Each opening: once the day has loaded, talk or no page means record, else read; talk starts the microphone.
  const opened = useRef(false);
  useEffect(() => {
    if (!open) {
      opened.current = false;
      return;
    }
    if (opened.current || data.loading) return;
    opened.current = true;
    for (const item of data.tracked) if (item.phase === "settled") shownDone.current.add(item.id);
    setFresh(false);
    setViewState(talk || !entry ? "record" : "read");
    if (talk && recorder.available) void recorder.start();
  }, [open, data.loading, talk, entry, recorder, data.tracked]);

  // Recordings the service still works on are followed while the sheet shows them.
  useEffect(() => {
    if (!open) return;
    for (const recording of data.waiting) journal.follow(recording);
  }, [open, data.waiting, journal]);

  // A page written elsewhere while typing is shown instead.
  useEffect(() => {
    if (view === "type" && entry) setViewState("read");
  }, [view, entry]);

  // The newest recording written down: the new words ink in.
  const newest = useMemo(() => {
    let latest: TrackedRecording | null = null;
    for (const item of data.tracked) if (!latest || item.id > latest.id) latest = item;
    return latest;
  }, [data.tracked]);
  useEffect(() => {
    if (!open || !newest || newest.phase !== "settled" || newest.recording?.status !== "done" || shownDone.current.has(newest.id)) return;
    shownDone.current.add(newest.id);
    setFresh(true);
    setViewState("read");
  }, [open, newest]);

  useEffect(() => {
    if ((view === "edit" || view === "type") && textArea.current) {
      const area = textArea.current;
      area.focus({ preventScroll: true });
      area.setSelectionRange(area.value.length, area.value.length);
    }
  }, [view]);

  const close = (next: boolean) => {
    if (!next) recorder.keep();
    onOpenChange(next);
  };

  const busyRecording = newest !== null && (newest.phase === "sending" || newest.phase === "writing");
  const recordBusy = recorder.phase === "stopping" || busyRecording;
  const nothingHeard = recorder.nothingHeard || (newest?.recording?.status === "failed" && newest.recording.error === "no_speech");

  const save = async () => {
    const text = draft.trim();
    if (!text || saving) return;
    if (view === "edit" && entry && text === entry.text.trim()) return setView("read");
    setSaving(true);
    try {
      const result = view === "edit" && entry ? await journal.saveText(entry, text) : await journal.create(day, text);
      if (result) setView("read", { fresh: true });
    } finally {
      setSaving(false);
    }
  };

  const title = view === "read" || view === "edit" || (view === "record" && entry) ? dayName(day, today) : dayQuestion(day, today, hourOf(now, zone));

  const summaryText = (() => {
    if (view === "read" && entry) return null;
    if (view === "edit") return `${shortDayLabel(day)} · change it the way you want it kept.`;
    if (view === "type") return "Write it the way you'd say it.";
    if (!recorder.available) return "There's no microphone here. Type instead.";
    if (recorder.phase === "listening") return "Listening. Tap the mic when you're done.";
    if (recordBusy) return "Writing it down…";
    if (newest?.phase === "slow") return "This is taking longer than usual. Your words go on the page once they're written down.";
    if (nothingHeard) return "Nothing heard. Tap the mic to try again.";
    if (entry) return "Say more to add it, or say what to change, like “no, I meant the evening walk”.";
    return "Tap the mic and talk. QUV keeps your words just as you say them.";
  })();
  const summary =
    view === "read" && entry ? (
      <span aria-live="polite">
        {fresh ? (
          <>
            <span className="journal-saved">
              <Icon name="check" size={14} /> Saved
            </span>
            {` · ${whenLine(entry, today, zone)}`}
          </>
        ) : (
          `${shortDayLabel(day)} · ${whenLine(entry, today, zone)}`
        )}
      </span>
    ) : (
      <span aria-live="polite">{summaryText}</span>
    );

  const footer = (() => {
    if (loadFailed) return null;
    if (view === "read" && entry) {
      return (
        <SheetFooter
          primary={{ label: "Talk", name: "Add or change by talking", icon: "mic", onPress: () => setView("record") }}
          secondary={[{ label: "Edit", onPress: () => setView("edit") }]}
          more={[
            {
              label: "Delete",
              sub: "You can undo it.",
              icon: "trash",
              danger: true,
              onPress: async () => {
                if (await journal.remove(entry)) onOpenChange(false);
              },
            },
          ]}
        />
      );
    }
    if (view === "edit" || view === "type") {
      return (
        <SheetFooter
          primary={{ label: saving ? "Saving…" : "Save", busy: saving, disabled: draft.trim() === "", onPress: () => void save() }}
          secondary={
            view === "edit"
              ? [{ label: "Cancel", onPress: () => setView("read") }]
              : [{ label: "Talk instead", icon: "mic", onPress: () => setView("record") }]
          }
        />
      );
    }
    if (view === "record") {
      return (
        <SheetFooter
          secondary={[
            {
              label: "Type instead",
              onPress: () => setView(entry ? "edit" : "type"),
              hidden: recorder.phase === "listening" || recordBusy,
            },
          ]}
        />
      );
    }
    return null;
  })();

  const summaryParts = daySummary(data.time, day === today);
  const rows = entry ? promiseRows(entry.text, data.promises) : [];
  const sendFailed = newest?.phase === "send_failed" ? newest : null;

  const body = (() => {
    if (loadFailed) {
      return <JournalLoadFailed retry={data.reload} />;
    }
    if (data.loading) return <p className="sr-only">Loading…</p>;
    if (view === "edit" || view === "type") {
      return (
        <textarea
          ref={textArea}
          className="journal-textarea"
          rows={8}
          maxLength={JOURNAL_LIMITS.TEXT_MAX_CHARS}
          value={draft}
          placeholder={view === "type" ? "A few lines is plenty." : undefined}
          aria-label={`Your journal for ${lower}`}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
              event.preventDefault();
              void save();
            }
          }}
        />
      );
    }
    if (view === "record") {
      const heard = busyRecording ? newest?.recording?.heard : null;
      const listening = recorder.phase === "listening";
      return (
        <>
          {entry ? <PageText entry={entry} links={data.links} marked={insights} ink={false} /> : null}
          {heard && <p className="journal-heard">{heard}</p>}
          {!entry && !heard && <p className="muted journal-placeholder">Your words appear here.</p>}
          <div className="journal-mic">
            <span
              className="journal-halo"
              data-on={listening || undefined}
              style={{ transform: `scale(${1 + (listening ? recorder.level : 0) * 0.45})` }}
              aria-hidden="true"
            />
            <MicButton
              size="phone"
              phase={recorder.phase === "stopping" ? "sending" : recorder.phase}
              label={listening ? "Done talking" : "Start talking"}
              disabled={!recorder.available || (!listening && recordBusy)}
              start={() => void recorder.start()}
              stop={() => void recorder.stop()}
            />
          </div>
          {sendFailed && (
            <div className="journal-note small" data-tone="warning" role="status">
              <span>{texts.sendFailed}</span>
              <Button size="sm" variant="quiet" onClick={() => void journal.resend(sendFailed.id)}>
                Try again
              </Button>
              <Button size="sm" variant="quiet" onClick={() => void journal.dismiss(sendFailed.id)}>
                Throw away
              </Button>
            </div>
          )}
        </>
      );
    }
    if (!entry) return null;
    return (
      <>
        <PageText entry={entry} links={data.links} marked={insights} ink={fresh} />
        <WordBlock
          entry={entry}
          lower={lower}
          busy={wordBusy}
          onWord={async (word) => {
            if (wordBusy) return false;
            setWordBusy(true);
            journal.clearNote(day);
            try {
              return (await journal.setWord(entry, word)) !== null;
            } finally {
              setWordBusy(false);
            }
          }}
        />
        {insights && (
          <>
            {data.links.length > 0 && (
              <SheetGroup label="Named here">
                <SheetRows>
                  {data.links.map((link) => (
                    <SheetRow
                      key={link.moment.id}
                      label={linkKinds[link.kind] ?? link.kind}
                      value={link.name}
                      pencil={link.moment.status === "suggested"}
                      end={
                        <Button
                          size="sm"
                          variant="quiet"
                          icon
                          aria-label={`Not ${link.name}`}
                          disabled={linkBusy}
                          onClick={async () => {
                            setLinkBusy(true);
                            await journal.unlink(entry, link).finally(() => setLinkBusy(false));
                          }}
                        >
                          <Icon name="close" size={16} />
                        </Button>
                      }
                    />
                  ))}
                </SheetRows>
                {data.links.some((link) => link.moment.status === "suggested") && (
                  <Button
                    size="sm"
                    busy={linkBusy}
                    onClick={async () => {
                      setLinkBusy(true);
                      await journal.confirmLinks(entry, data.links).finally(() => setLinkBusy(false));
                    }}
                  >
                    <Icon name="check" size={16} /> Looks right
                  </Button>
                )}
              </SheetGroup>
            )}
            {rows.length > 0 && (
              <SheetGroup label="Promises">
                <SheetRows>
                  {rows.map((row) => (
                    <SheetRow
                      key={row.text}
                      value={row.text}
                      wrap
                      sub={row.promise ? (row.promise.plan ? plannedText(row.promise.plan, zone) : texts.planGone) : undefined}
                      end={
                        row.promise ? undefined : (
                          <Button
                            size="sm"
                            variant="quiet"
                            aria-label={`Make a plan of: ${row.text}`}
                            busy={planBusy === row.text}
                            disabled={planBusy !== null && planBusy !== row.text}
                            onClick={async () => {
                              setPlanBusy(row.text);
                              await journal.makePlan(entry, row.text).finally(() => setPlanBusy(null));
                            }}
                          >
                            Make it a plan
                          </Button>
                        )
                      }
                    />
                  ))}
                </SheetRows>
              </SheetGroup>
            )}
            <SheetGroup label="The day">
              <SheetRows>
                {summaryParts ? (
                  <>
                    {summaryParts.time && <SheetRow label="Time" value={unbroken(summaryParts.time)} />}
                    {summaryParts.with && <SheetRow label="With" value={summaryParts.with} />}
                    {summaryParts.on && <SheetRow label="On" value={summaryParts.on} />}
                  </>
                ) : (
                  <p className="small muted">Nothing on your timeline that day.</p>
                )}
              </SheetRows>
            </SheetGroup>
          </>
        )}
      </>
    );
  })();

  const pending = pendingRecordings(data.waiting, data.tracked);

  return (
    <Sheet open={open} onOpenChange={close} label={typeof title === "string" ? title : "Journal"} title={title} summary={summary} footer={footer} modal className="journal-sheet">
      {body}
      {note && (
        <Note
          note={note}
          onPress={(run) => {
            journal.clearNote(day);
            run();
          }}
        />
      )}
      {!loadFailed && <PendingNotes day={day} recordings={pending} />}
      {view !== "edit" && !loadFailed && (
        <div className="journal-closing">
          <p className="xs muted">Your journal stays in your account. It's turned into text the same way as your logs.</p>
          <label className="journal-switch">
            <span>
              Use my journal
              <span className="xs muted">
                {" "}
                Insights may read your pages, names in them link to your people and projects, and each page shows its day beside it. Off unless you turn it on.
              </span>
            </span>
            <input
              type="checkbox"
              role="switch"
              checked={insights}
              aria-checked={insights}
              disabled={settings === null || insightsBusy}
              onChange={async () => {
                setInsightsBusy(true);
                await journal.setInsights(!insights, day).finally(() => setInsightsBusy(false));
              }}
            />
          </label>
        </div>
      )}
    </Sheet>
  );
}

const linkKinds: Record<string, string> = { person: "Person", project: "Project", group: "Group" };

function plannedText(plan: { day: string; start_at: string }, zone: string): string {
  return `Planned ${shortDayLabel(plan.day)}, ${clockTime(Date.parse(plan.start_at), zone)}, in pencil`;
}
