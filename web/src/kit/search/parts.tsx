// The pieces screens build search from: the field, the filter chips with the open slot's options, a result row, the
// browse list, the first-use block, the offline and failure blocks, the nothing-found block, the line that says what
// was searched, and the sheet that turns the journal on.
import { Fragment, useState, type ReactNode } from "react";
import type { SearchAnswer, SearchBrowse, SearchResult, SearchSlot } from "../../client/schemas/search.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { Button } from "../button.tsx";
import { ChipButton } from "../chips.tsx";
import { cx } from "../class-join.ts";
import { BlockGlyph, Glyph, Icon } from "../icons.tsx";
import { Sheet, SheetFooter } from "../sheet.tsx";
import { filterChips, journalLine, scopeLine, slotOptions, type FilterChip, type NothingFound, type SearchGlyphName } from "./chips.ts";
import { isSearchKind, keptKinds, type PickValue, type SearchState } from "./state.ts";
import { searchTexts } from "./texts.ts";
import { inPencil, markTerms, metaLine, pluralKind } from "./words.ts";

export function SearchField({
  value,
  onChange,
  onSubmit,
  active,
  onClose,
  autoFocus,
}: {
  value: string;
  onChange(text: string): void;
  onSubmit?(text: string): void;
  /** While active the field leads with a back button that closes the search. */
  active: boolean;
  onClose?(): void;
  autoFocus?: boolean;
}) {
  return (
    <form
      role="search"
      className="search-field field"
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit?.(value);
      }}
    >
      {active ? (
        <button type="button" className="btn btn--quiet btn--sm btn--icon press" aria-label={searchTexts.close} onClick={onClose}>
          <Icon name="back" size={18} />
        </button>
      ) : (
        <Icon name="search" size={18} className="search-field__icon" />
      )}
      <input
        className="input search-field__input"
        type="search"
        value={value}
        placeholder={searchTexts.field}
        aria-label={searchTexts.field}
        spellCheck={false}
        autoFocus={autoFocus}
        onChange={(event) => onChange(event.target.value)}
      />
      {value !== "" && (
        <button type="button" className="btn btn--quiet btn--sm btn--icon press" aria-label={searchTexts.clear} onClick={() => onChange("")}>
          <Icon name="close" size={16} />
        </button>
      )}
    </form>
  );
}

function ChipGlyph({ name }: { name: SearchGlyphName | null }) {
  return name ? <Glyph name={name} size={14} /> : null;
}

export interface ChipActions {
  toggle(slot: SearchSlot): void;
  unset(slot: SearchSlot, chip: FilterChip): void;
  pick<S extends SearchSlot>(slot: S, value: PickValue<S>, chip: FilterChip | null): void;
}

/** The chips over the results, and under them the options of the open slot. */
export function SearchFilters({
  state,
  answer,
  browse,
  today,
  zone,
  actions,
}: {
  state: SearchState;
  answer: Pick<SearchAnswer, "filters"> | null;
  browse: SearchBrowse | null | undefined;
  today: string;
  zone: string;
  actions: ChipActions;
}) {
  const chips = filterChips(state, answer?.filters, today);
  const open = state.open && state.open !== "kind" ? state.open : null;
  const options = open ? slotOptions(open, browse, state, answer?.filters, today, zone) : null;
  const openChip = chips.find((chip) => chip.slot === open) ?? null;
  return (
    <div className="search-filters">
      <div role="group" aria-label={searchTexts.filters} className="chip-row">
        {chips.map((chip) =>
          chip.set ? (
            <span key={chip.slot} className={cx("chip search-chip", chip.pencil && "search-chip--pencil")} title={chip.tooltip ?? undefined}>
              <ChipGlyph name={chip.glyph} />
              {chip.slot === "kind" ? (
                <span>{chip.label}</span>
              ) : (
                <button type="button" className="search-chip__label" aria-expanded={state.open === chip.slot} onClick={() => actions.toggle(chip.slot)}>
                  {chip.label}
                  {chip.sub && <span className="search-chip__sub xs muted"> {chip.sub}</span>}
                </button>
              )}
              <button type="button" className="search-chip__remove" aria-label={chip.removeLabel ?? undefined} onClick={() => actions.unset(chip.slot, chip)}>
                ×
              </button>
            </span>
          ) : (
            <ChipButton key={chip.slot} className="search-chip" aria-expanded={state.open === chip.slot} onClick={() => actions.toggle(chip.slot)}>
              <ChipGlyph name={chip.glyph} />
              {chip.label}
              <Icon name="chevronDown" size={14} />
            </ChipButton>
          ),
        )}
      </div>
      {open && options && (
        <div className="search-options">
          <div className="chip-row">
            {options.options.map((option) => (
              <ChipButton key={option.key} selected={option.pressed} onClick={() => actions.pick(open, option.value as PickValue<typeof open>, openChip?.filter ? openChip : null)}>
                <ChipGlyph name={option.glyph} />
                {option.label}
              </ChipButton>
            ))}
          </div>
          <p className="xs muted">{options.caption}</p>
        </div>
      )}
    </div>
  );
}

/** The text with its matched terms marked. */
export function Marked({ text, terms }: { text: string; terms: readonly string[] }) {
  return (
    <>
      {markTerms(text, terms).map((piece, index) => (piece.marked ? <mark key={index}>{piece.text}</mark> : <Fragment key={index}>{piece.text}</Fragment>))}
    </>
  );
}

/** A result's glyph: a stretch of a known kind its block's glyph, a meeting the meeting glyph, else its words. */
export function ResultGlyph({ result, size = 16 }: { result: SearchResult; size?: number }) {
  const type = result.during?.type ?? result.block_type;
  if (result.source === "stretch" && isBlockType(type)) return <BlockGlyph type={type} size={size} />;
  if (result.source === "meeting") return <BlockGlyph type="meeting" size={size} />;
  return <Glyph name={result.source === "journal" ? "journal" : "words"} size={size} />;
}

/** What a row says: plain titles for stretches and meetings, else the words in curly quotes, cut ends shown. */
export function saidText(result: SearchResult): { text: string; quoted: boolean } {
  if (result.source === "stretch") return { text: result.during?.title || result.text || "", quoted: false };
  if (result.source === "meeting") return { text: result.text || "A meeting", quoted: false };
  const text = result.text ?? "";
  return { text: `${result.cut_start ? "…" : ""}${text}${result.cut_end ? "…" : ""}`, quoted: true };
}

export function ResultRow({
  result,
  terms,
  now,
  zone,
  onOpen,
  marks = true,
}: {
  result: SearchResult;
  terms: readonly string[];
  now: number;
  zone: string;
  onOpen(result: SearchResult): void;
  marks?: boolean;
}) {
  const said = saidText(result);
  return (
    <button type="button" className="search-row press" onClick={() => onOpen(result)}>
      <span className="search-row__icon" aria-hidden="true">
        <ResultGlyph result={result} />
      </span>
      <span className="search-row__text">
        <span className="search-row__said">
          {said.quoted && "“"}
          {marks ? <Marked text={said.text} terms={terms} /> : said.text}
          {said.quoted && "”"}
        </span>
        <span className="search-row__meta xs muted">
          {metaLine(result, now, zone)}
          {inPencil(result) && <span className="search-row__pencil"> · {searchTexts.pencil}</span>}
        </span>
      </span>
    </button>
  );
}

/** "What you kept": one button per kept kind with its count. */
export function SearchBrowseList({ browse, onKind }: { browse: SearchBrowse; onKind(kind: (typeof keptKinds)[number]): void }) {
  const counts = new Map(browse.kept.map((entry) => [entry.kind, entry.count]));
  const kinds = keptKinds.filter((kind) => counts.has(kind));
  return (
    <section className="search-browse" aria-label={searchTexts.browse.title}>
      <h2 className="label">{searchTexts.browse.title}</h2>
      <div className="chip-row">
        {kinds.map((kind) => (
          <ChipButton key={kind} onClick={() => isSearchKind(kind) && onKind(kind)}>
            {pluralKind(kind)} <span className="num muted">{counts.get(kind)}</span>
          </ChipButton>
        ))}
      </div>
      <p className="xs muted">{searchTexts.browse.hint}</p>
    </section>
  );
}

export function SearchFresh() {
  const { fresh } = searchTexts;
  return (
    <section className="search-fresh empty">
      <h2>{fresh.title}</h2>
      <p>{fresh.body}</p>
      <ul>
        <li>
          <strong>{fresh.talk}</strong> {fresh.talkBody}
        </li>
        <li>
          <strong>{fresh.tag}</strong> {fresh.tagBody}
          {fresh.examples.map((example, index) => (
            <Fragment key={example}>
              {index > 0 && ", "}“{example}”
            </Fragment>
          ))}
        </li>
      </ul>
    </section>
  );
}

function Notice({ title, body, action }: { title: string; body: string; action?: ReactNode }) {
  return (
    <div className="search-notice empty" role="status">
      <p>
        <strong>{title}</strong>
      </p>
      <p className="small muted">{body}</p>
      {action}
    </div>
  );
}

export function SearchOffline() {
  return <Notice title={searchTexts.offline.title} body={searchTexts.offline.body} />;
}

export function SearchFailed({ onRetry }: { onRetry(): void }) {
  return (
    <Notice
      title={searchTexts.failed.title}
      body={searchTexts.failed.body}
      action={
        <Button size="sm" onClick={onRetry}>
          {searchTexts.failed.retry}
        </Button>
      }
    />
  );
}

/** An empty answer: what was sought and where, a hint, and an offer per filter that would find more without it. */
export function SearchNothing({ nothing, onWiden }: { nothing: NothingFound; onWiden(slot: SearchSlot): void }) {
  return (
    <section className="search-nothing empty" aria-label={nothing.title}>
      <p>
        <strong>{nothing.title}</strong>
      </p>
      {nothing.searched && <p className="small muted">{nothing.searched}</p>}
      <p className="small muted">{nothing.hint}</p>
      {nothing.widen.length > 0 && (
        <div className="chip-row">
          {nothing.widen.map((offer) => (
            <ChipButton key={offer.slot} onClick={() => onWiden(offer.slot)}>
              {offer.label}
            </ChipButton>
          ))}
        </div>
      )}
    </section>
  );
}

/**
 * What was searched and whether the journal was among it, with the offer to use the journal when it was not; the
 * offer opens the sheet that says what turning it on means before anything changes.
 */
export function SearchScope({
  state,
  answer,
  today,
  zone,
  onUseJournal,
}: {
  state: SearchState;
  answer: Pick<SearchAnswer, "journal" | "filters" | "since">;
  today: string;
  zone: string;
  /** Turns the journal on; answers whether it is on now. */
  onUseJournal(): Promise<boolean>;
}) {
  const [asking, setAsking] = useState(false);
  return (
    <>
      <p className="xs muted search-journal">
        {scopeLine(state, answer, today, zone)} {journalLine(answer)}
        {!answer.journal && (
          <>
            {" "}
            <button type="button" className="link" onClick={() => setAsking(true)}>
              {searchTexts.useJournal}
            </button>
          </>
        )}
      </p>
      <JournalSwitchSheet open={asking} onClose={() => setAsking(false)} onTurnOn={onUseJournal} />
    </>
  );
}

export function JournalSwitchSheet({ open, onClose, onTurnOn }: { open: boolean; onClose(): void; onTurnOn(): Promise<boolean> }) {
  const [busy, setBusy] = useState(false);
  const { journal } = searchTexts;
  const turnOn = async () => {
    setBusy(true);
    const on = await onTurnOn();
    setBusy(false);
    if (on) onClose();
  };
  return (
    <Sheet
      open={open}
      modal
      onOpenChange={(next) => !next && onClose()}
      label={journal.title}
      title={journal.title}
      summary={journal.summary}
      footer={<SheetFooter primary={{ label: journal.on, busy, onPress: () => void turnOn() }} secondary={[{ label: journal.notNow, onPress: onClose }]} />}
    >
      <p>{journal.body}</p>
    </Sheet>
  );
}
