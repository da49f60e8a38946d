// The ask screen's module, loaded on first use: /find, where one box finds the user's own words as they type and asks
// the service when they submit; and the answer view the shell's answer slot shows.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { SearchResult } from "../../client/schemas/search.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { dayOf } from "../../lib/time.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { AskField, escapeClears } from "../../kit/ask-field.tsx";
import { Button } from "../../kit/button.tsx";
import { useAnswerSlot } from "../../kit/contexts.ts";
import { KeyChips } from "../../kit/fields.tsx";
import { useMedia } from "../../kit/hooks.ts";
import { BlockGlyph, Icon } from "../../kit/icons.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { LogGlyph } from "../../kit/log/log-row.tsx";
import { areaTint } from "../../kit/log/rows.ts";
import { Page } from "../../kit/page.tsx";
import { useSearchResults, type SearchResults } from "../../kit/search/hooks.ts";
import { Marked, ResultRow } from "../../kit/search/parts.tsx";
import { emptySearch, setQuery, type SearchState } from "../../kit/search/state.ts";
import { kindLabel, metaLine } from "../../kit/search/words.ts";
import { Segmented } from "../../kit/segmented.tsx";
import { TypesAndTags } from "../../kit/types-and-tags.tsx";
import { askTexts, groupedResults, groupOf, resultDestination, resultGroups, type ResultGroup } from "./answer.ts";

export { AnswerView } from "./answer-view.tsx";

const DESK_QUERY = "(min-width: 900px)";

export const findTexts = {
  title: "Find",
  small: "Everything you said, captured or logged",
  narrowTitle: "Ask",
  placeholder: "Find a word, or ask: how long on the abc pitch this week?",
  field: "Find or ask",
  kind: "Kind",
  results: "Results",
  preview: "Preview",
  try: "Try",
  failed: "Find didn't load.",
  retry: "Try again",
  offline: "You're offline. Find works again when you're back.",
  nothingFor: (text: string) => `Nothing for “${text}”.`,
  nothingSaid: (text: string) => `Nothing you said matches “${text}”.`,
  showMore: "Show more",
  said: "What you said",
  emptyPreview: "Type a word: what you said, captured or logged shows here, the match marked.",
  captureNote: "The words on screen, kept with this capture",
  open: { meeting: "Open the meeting", journal: "Open the journal", today: "Open on Today", day: "Open the day" },
} as const;

/** Whether a key press should move focus to the find field: "/" outside anything the user types in. */
export function focusesFind(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "target">): boolean {
  if (event.key !== "/" || event.ctrlKey || event.metaKey || event.altKey) return false;
  const target = event.target as HTMLElement | null;
  if (!target || typeof target.closest !== "function") return true;
  return !target.closest("input, textarea, select, [contenteditable=''], [contenteditable='true']");
}

function useFindState(initial: string | undefined) {
  const [state, setState] = useState<SearchState>(() => setQuery(emptySearch, initial ?? ""));
  const [question, setQuestion] = useState<string | null>(null);
  const type = (text: string) => {
    setState((current) => setQuery(current, text));
    setQuestion(null);
  };
  const submit = (text: string) => {
    const trimmed = text.trim();
    setQuestion(trimmed === "" ? null : trimmed);
  };
  return { state, question, type, submit, setQuestion };
}

function AnswerSlot({ question, onClose }: { question: string | null; onClose(): void }) {
  const slot = useAnswerSlot();
  return question !== null && slot ? <>{slot(question, onClose)}</> : null;
}

/** A found result's icon on the Find screen. */
function FindIcon({ result }: { result: SearchResult }) {
  if (result.source === "capture") return <LogGlyph name="sparkle" size={18} />;
  if (result.source === "meeting") return <LogGlyph name="meeting" size={18} />;
  if (result.source === "journal") return <LogGlyph name="journal" size={18} />;
  const type = result.block_type;
  if (type === "call" || type === "task" || type === "meeting" || type === "break") return <LogGlyph name={type} size={18} />;
  if (isBlockType(type) && ["focus", "personal", "sleep", "away"].includes(type)) return <BlockGlyph type={type} size={18} />;
  return <Icon name="mic" size={18} />;
}

const findTitle = (result: SearchResult) => (result.source !== "stretch" && result.during?.title) || kindLabel(result.kind);

function Snippet({ result, terms }: { result: SearchResult; terms: readonly string[] }) {
  const text = result.text ?? "";
  return (
    <>
      {result.cut_start && "…"}
      <Marked text={text} terms={terms} />
      {result.cut_end && "…"}
    </>
  );
}

function ResultsFallback({ results, text, nothing }: { results: SearchResults; text: string; nothing: (text: string) => string }): ReactNode {
  if (results.status === "error") {
    return (
      <div className="empty">
        <p>{findTexts.failed}</p>
        <Button size="sm" onClick={results.retry}>
          {findTexts.retry}
        </Button>
      </div>
    );
  }
  if (results.status === "offline") return <p className="empty">{findTexts.offline}</p>;
  if (results.data && results.data.results.length === 0) return <p className="empty">{nothing(text)}</p>;
  return null;
}

function Examples({ onPick, joined }: { onPick(text: string): void; joined: boolean }) {
  return (
    <div className="find__try">
      <h2 className="label">{findTexts.try}</h2>
      <p className={joined ? undefined : "chip-row"}>
        {askTexts.examples.map((example, index) => (
          <span key={example}>
            {joined && index > 0 && " or "}
            <button type="button" className={joined ? "link" : "chip press"} onClick={() => onPick(example)}>
              {example}
            </button>
          </span>
        ))}
      </p>
      <TypesAndTags />
    </div>
  );
}

function DeskFind({ initial }: { initial?: string }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const catalog = useCatalog();
  const navigate = useNavigate();
  const find = useFindState(initial);
  const results = useSearchResults(find.state, true);
  const [group, setGroup] = useState<ResultGroup | "all">("all");
  const [selected, setSelected] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const text = find.state.q;
  const empty = text.trim() === "";

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!focusesFind(event)) return;
      event.preventDefault();
      input.current?.focus();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  const now = core.now();
  const today = dayOf(now, zone);
  const terms = results.data?.terms ?? [];
  const shown = results.data ? groupedResults(results.data.results, group) : [];
  const preview = empty ? null : (shown.find((result) => result.id === selected) ?? shown[0] ?? null);
  const open = (result: SearchResult) => {
    if (result.source === "journal") void navigate({ to: "/journal" });
    else if (result.source !== "meeting" && result.day === today) void navigate({ to: "/today" });
    else void navigate(resultDestination(result) as never);
  };
  const openLabel = (result: SearchResult) =>
    result.source === "meeting" ? findTexts.open.meeting : result.source === "journal" ? findTexts.open.journal : result.day === today ? findTexts.open.today : findTexts.open.day;

  const type = (value: string) => {
    find.type(value);
    setSelected(null);
  };

  let body: ReactNode;
  if (empty) body = <Examples onPick={type} joined={false} />;
  else {
    const fallback = ResultsFallback({ results, text: text.trim(), nothing: findTexts.nothingFor });
    if (fallback) body = fallback;
    else if (results.data && shown.length === 0) body = <p className="empty">{findTexts.nothingFor(text.trim())}</p>;
    else {
      body = (
        <div role="listbox" aria-label={findTexts.results}>
          {shown.map((result, index) => {
            const heading = index === 0 || groupOf(shown[index - 1]!) !== groupOf(result);
            const area = catalog.area(result.area_id);
            return (
              <div key={result.id}>
                {heading && <h3 className="label find__group">{resultGroups.find((entry) => entry.key === groupOf(result))!.label}</h3>}
                <button
                  type="button"
                  role="option"
                  aria-selected={preview?.id === result.id}
                  className="search-row press"
                  style={area ? areaTint(area) : undefined}
                  onClick={() => setSelected(result.id)}
                  onDoubleClick={() => open(result)}
                >
                  <span className="search-row__icon" aria-hidden="true">
                    <FindIcon result={result} />
                  </span>
                  <span className="search-row__text">
                    <span className="search-row__said">
                      <Marked text={findTitle(result)} terms={terms} />
                    </span>
                    <span className="xs muted">{metaLine(result, now, zone)}</span>
                    <span className="small">
                      <Snippet result={result} terms={terms} />
                    </span>
                  </span>
                </button>
              </div>
            );
          })}
          {results.hasMore && (
            <Button size="sm" disabled={results.loadingMore} onClick={results.more}>
              {findTexts.showMore}
            </Button>
          )}
        </div>
      );
    }
  }

  return (
    <Page title={findTexts.title} titleSmall={findTexts.small} measure="full" search={false}>
      <div className="find find--desk">
        <form
          className="find__top field"
          onSubmit={(event) => {
            event.preventDefault();
            find.submit(text);
          }}
        >
          <NavIcon name="ask" size={18} />
          <input
            ref={input}
            className="input search-field__input"
            type="search"
            value={text}
            autoFocus
            placeholder={findTexts.placeholder}
            aria-label={findTexts.field}
            onChange={(event) => type(event.target.value)}
            onKeyDown={escapeClears(text, type)}
          />
          <KeyChips keys={["/"]} />
        </form>
        <div className="find__kinds">
          <Segmented
            label={findTexts.kind}
            value={group}
            options={resultGroups.map((entry) => ({ value: entry.key, label: entry.label }))}
            onChange={(value) => {
              setGroup(value);
              setSelected(null);
            }}
          />
        </div>
        <section className="card find__results" aria-label={findTexts.results} aria-busy={results.fetching}>
          <AnswerSlot question={find.question} onClose={() => find.setQuestion(null)} />
          {body}
        </section>
        <section className="card find-preview" aria-label={findTexts.preview}>
          {empty || !preview ? (
            <p className="small muted">{empty ? findTexts.emptyPreview : null}</p>
          ) : (
            <>
              <h2>{findTitle(preview)}</h2>
              <p className="xs muted">{metaLine(preview, now, zone)}</p>
              <blockquote>
                {groupOf(preview) === "log" && "“"}
                <Snippet result={preview} terms={terms} />
                {groupOf(preview) === "log" && "”"}
              </blockquote>
              {preview.source === "capture" && (
                <p className="xs muted find-preview__note">
                  <LogGlyph name="sparkle" size={14} /> {findTexts.captureNote}
                </p>
              )}
              <Button size="sm" onClick={() => open(preview)}>
                {openLabel(preview)}
              </Button>
            </>
          )}
        </section>
      </div>
    </Page>
  );
}

function NarrowFind({ initial }: { initial?: string }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const navigate = useNavigate();
  const find = useFindState(initial);
  const results = useSearchResults(find.state, true);
  const text = find.state.q;
  const empty = text.trim() === "";
  const fallback = empty ? null : ResultsFallback({ results, text: text.trim(), nothing: findTexts.nothingSaid });
  const stale = results.fetching && results.data !== null;
  return (
    <Page title={findTexts.narrowTitle} search={false}>
      <AskField value={text} onChange={find.type} onSubmit={find.submit} autoFocus />
      <AnswerSlot question={find.question} onClose={() => find.setQuestion(null)} />
      {empty ? (
        <Examples onPick={find.type} joined />
      ) : (
        <section aria-label={findTexts.said} aria-busy={results.fetching}>
          <h2 className="label">{findTexts.said}</h2>
          {fallback ?? (
            <div style={stale ? { opacity: 0.6 } : undefined}>
              {results.data?.results.map((result) => (
                <ResultRow
                  key={result.id}
                  result={result}
                  terms={results.data!.terms}
                  now={core.now()}
                  zone={zone}
                  onOpen={(found) => void navigate(resultDestination(found) as never)}
                />
              ))}
              {results.hasMore && (
                <Button size="sm" disabled={results.loadingMore} onClick={results.more}>
                  {findTexts.showMore}
                </Button>
              )}
            </div>
          )}
        </section>
      )}
    </Page>
  );
}

export function AskScreen({ q }: { q?: string }) {
  const desk = useMedia(DESK_QUERY);
  return desk ? <DeskFind initial={q} /> : <NarrowFind initial={q} />;
}
