// The plan drafting sheet: one row per planned thing with its time, length and reasons, the items still open from
// earlier days, a field to add more, and one save for the whole plan. Loaded when the sheet first opens.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { PLAN_LIMITS } from "../client/constants.ts";
import { useAppCore, useTick, useTimeZone } from "../core/context.tsx";
import type { Draft, PlanDrafting, PlanType } from "../core/services.ts";
import { useStore } from "../lib/store.ts";
import { clockTime, dayOf, shortDayLabel, typedTime } from "../lib/time.ts";
import { blockTypeWords } from "../lib/vocabulary.ts";
import { draftSheetTitle, draftWhy, isTimed, offeredLeftovers } from "../services/plans/drafting.ts";
import { lengthText } from "../services/plans/length.ts";
import { Button } from "./button.tsx";
import { ChipButton } from "./chips.tsx";
import { TextField } from "./fields.tsx";
import { Glyph, Icon } from "./icons.tsx";
import type { GlyphName } from "../lib/icons.ts";
import { LengthSteps } from "./plan-length.tsx";
import { Sheet, SheetFooter } from "./sheet.tsx";

export const DRAFT_SHEET_TEXT = {
  hintFromLog: "QUV picked the times around your meetings. Change any, then save.",
  hintNew: "Add what you plan to do. QUV finds a time for each.",
  finding: "Finding a time…",
  failed: "Couldn't find times just now.",
  retry: "Try again",
  anotherTime: "Another time",
  earlier: "Still open from earlier",
  addLabel: "Add to your plan",
  addPlaceholder: "e.g. call the landlord",
  add: "Add",
  save: "Save plan",
  notNow: "Not now",
  undo: "Undo",
} as const;

/** A time nudge moves a row this many minutes. */
export const NUDGE_MINUTES = 5;
const MINUTE_MS = 60_000;

const typeGlyphs: Record<PlanType, GlyphName> = {
  focus: blockTypeWords.focus.glyph,
  meeting: blockTypeWords.meeting.glyph,
  break: blockTypeWords.break.glyph,
  personal: blockTypeWords.personal.glyph,
  meal: "drink",
};

function TimeField({ draft, zone, drafting, now }: { draft: Draft; zone: string; drafting: PlanDrafting; now: number }) {
  const shown = draft.start === null ? "" : clockTime(draft.start, zone);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const commit = () => {
    const at = typedTime(draft.start ?? now, text, zone);
    if (at === null || at === draft.start) setText(shown);
    else drafting.move(draft.id, at);
  };
  const nudge = (minutes: number) => draft.start !== null && drafting.move(draft.id, draft.start + minutes * MINUTE_MS);
  return (
    <div className="draft-row__time">
      <TextField
        aria-label={`Start of ${draft.title}`}
        value={text}
        inputMode="text"
        fieldClass="draft-row__field"
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key !== "Enter") return;
          event.preventDefault();
          commit();
        }}
      />
      <Button variant="quiet" size="sm" icon disabled={draft.start === null} aria-label={`${draft.title} ${NUDGE_MINUTES} minutes earlier`} onClick={() => nudge(-NUDGE_MINUTES)}>
        <Icon name="chevronLeft" size={16} />
      </Button>
      <Button variant="quiet" size="sm" icon disabled={draft.start === null} aria-label={`${draft.title} ${NUDGE_MINUTES} minutes later`} onClick={() => nudge(NUDGE_MINUTES)}>
        <Icon name="chevronRight" size={16} />
      </Button>
    </div>
  );
}

function DraftRow({ draft, finding, zone, now, drafting }: { draft: Draft; finding: boolean; zone: string; now: number; drafting: PlanDrafting }) {
  const [otherTime, setOtherTime] = useState(false);
  const clock = (instant: number) => clockTime(instant, zone);
  const showsField = draft.likely.length === 0 || otherTime;
  return (
    <li className="draft-row">
      <div className="draft-row__head">
        <Glyph name={typeGlyphs[draft.type]} size={16} />
        <span className="draft-row__title">{draft.title}</span>
        <span className="draft-row__when small">{draft.start === null ? "" : clock(draft.start)}</span>
        <Button variant="quiet" size="sm" icon aria-label={`Remove ${draft.title}`} onClick={() => drafting.remove(draft.id)}>
          <Icon name="close" size={16} />
        </Button>
      </div>
      {draft.fromDay && <span className="draft-row__from xs muted">From {shortDayLabel(draft.fromDay)}</span>}
      {draft.start === null ? (
        <p className="draft-row__status small muted" role="status">
          {finding ? (
            DRAFT_SHEET_TEXT.finding
          ) : (
            <>
              {DRAFT_SHEET_TEXT.failed}{" "}
              <Button variant="quiet" size="sm" onClick={() => drafting.retry()}>
                {DRAFT_SHEET_TEXT.retry}
              </Button>
            </>
          )}
        </p>
      ) : (
        <p className="draft-row__why small muted">{draftWhy(draft, now, zone, clock)}</p>
      )}
      {draft.likely.length > 0 && (
        <div className="draft-row__likely">
          {draft.likely.map((likely) => (
            <ChipButton
              key={likely.start}
              selected={draft.start === likely.start}
              onClick={() => drafting.pick(draft.id, likely.start, (picked) => `${picked.title} at ${clock(picked.start!)}.`)}
            >
              {clock(likely.start)} <span className="xs muted">{likely.why}</span>
            </ChipButton>
          ))}
          {!otherTime && <ChipButton onClick={() => setOtherTime(true)}>{DRAFT_SHEET_TEXT.anotherTime}</ChipButton>}
        </div>
      )}
      <div className="draft-row__controls">
        {showsField && <TimeField draft={draft} zone={zone} drafting={drafting} now={now} />}
        <LengthSteps title={draft.title} minutes={draft.minutes} onStep={(steps) => drafting.resize(draft.id, steps, (changed) => `${changed.title} is ${lengthText(changed.minutes)} now.`)} />
      </div>
    </li>
  );
}

function AddField({ drafting, full }: { drafting: PlanDrafting; full: boolean }) {
  const [text, setText] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (full || text.trim() === "") return;
    drafting.add(text);
    setText("");
    input.current?.focus();
  };
  return (
    <form className="draft-add" onSubmit={submit}>
      <TextField
        ref={input}
        aria-label={DRAFT_SHEET_TEXT.addLabel}
        placeholder={DRAFT_SHEET_TEXT.addPlaceholder}
        maxLength={PLAN_LIMITS.TITLE_MAX_CHARS}
        value={text}
        onChange={(event) => setText(event.target.value)}
        fieldClass="draft-add__field"
      />
      <Button type="submit" size="sm" disabled={full || text.trim() === ""}>
        {DRAFT_SHEET_TEXT.add}
      </Button>
    </form>
  );
}

export interface PlanDraftingPanelProps {
  open: boolean;
  onOpenChange(open: boolean): void;
}

/** The sheet itself, drawn by ./plan-drafting.tsx from the sheet's first opening on. */
export function PlanDraftingPanel({ open, onOpenChange }: PlanDraftingPanelProps) {
  const core = useAppCore();
  const drafting = core.plans.drafting;
  const state = useStore(drafting.sheet, (sheet) => sheet);
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);

  const title = draftSheetTitle(state.drafts, now, zone);
  const leftovers = offeredLeftovers(state);
  const full = state.drafts.length >= PLAN_LIMITS.MAX_ITEMS;
  const today = dayOf(now, zone);
  const ready = state.drafts.length > 0 && state.drafts.every(isTimed);

  return (
    <Sheet
      open={open}
      onOpenChange={onOpenChange}
      label={title}
      title={title}
      summary={state.source.kind === "log" ? DRAFT_SHEET_TEXT.hintFromLog : DRAFT_SHEET_TEXT.hintNew}
      className="draft-sheet"
      footer={
        <SheetFooter
          primary={{ label: DRAFT_SHEET_TEXT.save, disabled: !ready, busy: state.saving, onPress: () => void drafting.save() }}
          secondary={[{ label: DRAFT_SHEET_TEXT.notNow, onPress: () => drafting.close() }]}
        />
      }
    >
      {state.lastChange && (
        <p className="draft-sheet__change small" role="status">
          {state.lastChange.text}{" "}
          <Button variant="quiet" size="sm" onClick={() => drafting.undoLast()}>
            {DRAFT_SHEET_TEXT.undo}
          </Button>
        </p>
      )}
      <ul className="draft-sheet__rows">
        {state.drafts.map((draft) => (
          <DraftRow key={draft.id} draft={draft} finding={state.finding === "finding"} zone={zone} now={now} drafting={drafting} />
        ))}
      </ul>
      <AddField drafting={drafting} full={full} />
      {leftovers.length > 0 && (
        <section className="draft-sheet__earlier" aria-labelledby="draft-earlier">
          <h3 id="draft-earlier" className="small">
            {DRAFT_SHEET_TEXT.earlier}
          </h3>
          <ul className="draft-sheet__leftovers">
            {leftovers.map((item) => {
              const day = item.day === today ? "today" : shortDayLabel(item.day);
              return (
                <li key={item.id} className="draft-leftover chip">
                  <button type="button" className="press" disabled={full} aria-label={`Add ${item.title}, from ${day}`} onClick={() => drafting.addLeftover(item)}>
                    {item.title} <span className="xs muted">{day}</span>
                  </button>
                  <button type="button" className="press" aria-label={`Don't offer ${item.title} again`} onClick={() => drafting.dropLeftover(item.id)}>
                    <Icon name="close" size={14} />
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      )}
    </Sheet>
  );
}
