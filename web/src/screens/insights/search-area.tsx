// The search over the user's own words at the top of insights: the field, the filter chips with their pickers, the
// kinds to browse before a word is typed, the results with their count and "more" (or what found nothing, with its
// offers to widen), what was searched, a found result's day and the sheet of a moment on it.
// Escape takes one step back at a time: an open picker, then an open result's day, then the search itself.
import { useEffect, useRef, useState } from "react";
import type { SearchResult, SearchSlot } from "../../client/schemas/search.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { OWN_ESCAPE } from "../../kit/sheet.tsx";
import { useSearchActions, useSearchBrowse, useSearchResults } from "../../kit/search/hooks.ts";
import { nothingFound, readFilter } from "../../kit/search/chips.ts";
import { FoundDayView } from "../../kit/search/day.tsx";
import {
  ResultRow,
  SearchBrowseList,
  SearchFailed,
  SearchField,
  SearchFilters,
  SearchFresh,
  SearchNothing,
  SearchOffline,
  SearchScope,
  type ChipActions,
} from "../../kit/search/parts.tsx";
import { sayAction, ResultSheet } from "../../kit/search/sheet.tsx";
import { clearPick, emptySearch, isSearchable, pick, setQuery, toggleOptions, unsetChip, type SearchState } from "../../kit/search/state.ts";
import { searchTexts } from "../../kit/search/texts.ts";
import { dayOf } from "../../lib/time.ts";

export function SearchArea() {
  const core = useAppCore();
  const zone = useTimeZone();
  const actions = useSearchActions();
  const [state, setState] = useState<SearchState>(emptySearch);
  const [active, setActive] = useState(false);
  const [opened, setOpened] = useState<SearchResult | null>(null);
  const [sheet, setSheet] = useState<SearchResult | null>(null);
  const scroll = useRef(0);
  const searchable = isSearchable(state);
  const results = useSearchResults(state, active);
  const browse = useSearchBrowse(active);
  const today = dayOf(core.now(), zone);

  const end = () => {
    setState(emptySearch);
    setActive(false);
    setOpened(null);
    setSheet(null);
  };
  const open = (result: SearchResult) => {
    scroll.current = window.scrollY;
    setOpened(result);
  };
  const back = () => {
    setOpened(null);
    setSheet(null);
    // The list comes back first; then the reader is put back where they were in it.
    requestAnimationFrame(() => window.scrollTo?.(0, scroll.current));
  };

  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      // A sheet that closed itself has taken the key already.
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      if (state.open) setState((current) => ({ ...current, open: null }));
      else if (sheet) setSheet(null);
      else if (opened) back();
      else end();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const chipActions: ChipActions = {
    toggle: (slot) => setState((current) => toggleOptions(current, slot)),
    unset: (slot, chip) => setState((current) => unsetChip(current, slot, chip.filter)),
    pick: (slot, value, chip) => setState((current) => pick(current, slot, value, chip?.filter ?? null)),
  };
  const answer = results.data;
  const widen = (slot: SearchSlot) => setState((current) => clearPick(current, slot, readFilter(answer?.filters, slot)));
  const useJournal = async () => {
    const message = await actions.journalOn();
    sayAction(core.toasts, message);
    return message.ok;
  };
  return (
    <div className="insights-search" {...OWN_ESCAPE}>
      <div onFocus={() => setActive(true)}>
        <SearchField value={state.q} active={active} onChange={(text) => setState((current) => setQuery(current, text))} onClose={end} />
      </div>
      {active && opened ? (
        <FoundDayView result={opened} query={state.q} terms={answer?.terms ?? []} now={core.now()} zone={zone} onBack={back} onOpen={setSheet} />
      ) : (
        active && (
          <>
            {(searchable || answer) && <SearchFilters state={state} answer={answer} browse={browse.data} today={today} zone={zone} actions={chipActions} />}
            {!searchable ? (
              browse.data && browse.data.kept.length > 0 ? (
                <SearchBrowseList browse={browse.data} onKind={(kind) => setState((current) => pick(current, "kind", kind, null))} />
              ) : browse.data ? (
                <SearchFresh />
              ) : null
            ) : results.status === "offline" ? (
              <SearchOffline />
            ) : results.status === "error" ? (
              <SearchFailed onRetry={results.retry} />
            ) : answer ? (
              <>
                {answer.results.length === 0 ? (
                  <SearchNothing nothing={nothingFound(state, answer, today, zone)} onWiden={widen} />
                ) : (
                  <>
                    <p className="xs muted" role="status">
                      {searchTexts.found(answer.total ?? answer.results.length, answer.terms.length > 0)}
                    </p>
                    <ul className="insights-search__results" aria-label="Found">
                      {answer.results.map((result) => (
                        <li key={result.id}>
                          <ResultRow result={result} terms={answer.terms} now={core.now()} zone={zone} onOpen={open} />
                        </li>
                      ))}
                    </ul>
                    {results.hasMore && (
                      <Button variant="quiet" size="sm" busy={results.loadingMore} onClick={results.more}>
                        {results.loadingMore ? searchTexts.loadingMore : searchTexts.more(Math.max(0, (answer.total ?? 0) - answer.results.length))}
                      </Button>
                    )}
                  </>
                )}
                <SearchScope state={state} answer={answer} today={today} zone={zone} onUseJournal={useJournal} />
              </>
            ) : (
              <p className="insights-search__waiting" role="status" aria-busy="true" />
            )}
          </>
        )
      )}
      {sheet && <ResultSheet result={sheet} terms={answer?.terms} zone={zone} onClose={() => setSheet(null)} />}
    </div>
  );
}
