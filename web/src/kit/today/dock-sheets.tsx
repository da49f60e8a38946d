// The answer sheets the question dock opens on a tap: who a call was with, what a stretch was, last night's sleep,
// and a time wheel. They load with the first one opened (see ./dock.tsx).
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { useStore } from "../../lib/store.ts";
import { clockTime, dayRange, dayOf, longDuration, timeRange } from "../../lib/time.ts";
import type { CallChip, Card } from "../../services/today/queue.ts";
import { recentTitles, stepSleep, timeSteps } from "../../services/today/sheet-choices.ts";
import type { WhatChoice } from "../../services/today/queue-hook.ts";
import { Button } from "../button.tsx";
import { BlockGlyph } from "../icons.tsx";
import { Sheet } from "../sheet.tsx";
import { TextField } from "../fields.tsx";

const TITLE_MAX = 200;
const WHEEL_ROW_PX = 44;
const WHEEL_SETTLE_MS = 80;
const NAME_MAX = 100;

/** "Who was it with?": QUV's likely people and the user's own, filtered by what is typed, or a new name. */
export function WhoSheet({ open, chips, onClose, onPick }: { open: Card | null; chips: readonly CallChip[]; onClose(): void; onPick(chosen: { personId: string; name: string } | string): void }) {
  const zone = useTimeZone();
  const catalog = useCatalog();
  const [typed, setTyped] = useState("");
  useEffect(() => setTyped(""), [open?.key]);
  const find = typed.replace(/\s+/g, " ").trim();
  const fits = (name: string) => name.toLowerCase().includes(find.toLowerCase());
  const chipIds = new Set(chips.map((chip) => chip.personId.toLowerCase()));
  const likely = chips.filter((chip) => fits(chip.name));
  const yours = catalog.people
    .filter((person) => !person.archived && !chipIds.has(person.id.toLowerCase()) && fits(person.name))
    .sort((a, b) => a.name.localeCompare(b.name));
  const exact = catalog.people.some((person) => !person.archived && person.name.trim().toLowerCase() === find.toLowerCase());
  const span = spanText(open?.span ?? null, zone);
  const row = (personId: string, name: string, why: string | null) => (
    <li key={personId}>
      <button type="button" className="what-sheet__choice press" onClick={() => onPick({ personId, name })}>
        <span>{name}</span>
        {why && <span className="xs muted">{why}</span>}
      </button>
    </li>
  );
  const nobody = catalog.people.filter((person) => !person.archived).length === 0 && chips.length === 0;
  return (
    <Sheet open={open !== null} onOpenChange={(next) => !next && onClose()} label="Who was it with?" title="Who was it with?" summary={`${span ?? ""}. Android tells QUV a call happened, not who.`}>
      <form
        className="what-sheet__form"
        onSubmit={(event) => {
          event.preventDefault();
          if (find && !exact) onPick(find);
        }}
      >
        <TextField type="search" aria-label="Find or add a name" placeholder="Find or add a name" maxLength={NAME_MAX} value={typed} onChange={(event) => setTyped(event.target.value)} />
        <Button type="submit" variant="primary" disabled={!find || exact}>
          {find ? `Add “${find}”` : "Add"}
        </Button>
      </form>
      {likely.length > 0 && (
        <section aria-label="Likely">
          <h3 className="small muted">Likely</h3>
          <ul className="what-sheet__list">{likely.map((chip) => row(chip.personId, chip.name, chip.why))}</ul>
        </section>
      )}
      {yours.length > 0 && (
        <section aria-label="Your people">
          <h3 className="small muted">Your people</h3>
          <ul className="what-sheet__list">{yours.map((person) => row(person.id, person.name, null))}</ul>
        </section>
      )}
      {nobody && !find ? (
        <p className="small muted">No people yet. Type a name to add one.</p>
      ) : (
        find && likely.length === 0 && yours.length === 0 && <p className="small muted">No one with that name yet.</p>
      )}
    </Sheet>
  );
}

const spanText = (span: { from: number; to: number } | null, zone: string) => (span ? timeRange(clockTime(span.from, zone), clockTime(span.to, zone)) : null);

/** "What was 2:00 – 3:00 PM?": recent titles to pick, or a typed one (saved as focus). */
export function WhatSheet({ open, onClose, onChoose }: { open: Card | null; onClose(): void; onChoose(card: Card, choice: WhatChoice): void }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const catalog = useCatalog();
  const blocks = useStore(core.timeline, (state) => state.rows.blocks);
  const recent = useMemo(() => (open ? recentTitles(blocks.values(), open.block ?? null) : []), [blocks, open]);
  const [typed, setTyped] = useState("");
  useEffect(() => setTyped(""), [open?.key]);
  const span = spanText(open?.span ?? null, zone);
  return (
    <Sheet
      open={open !== null}
      onOpenChange={(next) => !next && onClose()}
      label={span ? `What was ${span}?` : "What it was"}
      title={span ? `What was ${span}?` : "What it was"}
      summary="Pick one, or say or type it."
    >
      <ul className="what-sheet__list">
        {recent.map((entry) => {
          const project = entry.projectId ? catalog.project(entry.projectId)?.name : undefined;
          return (
            <li key={`${entry.title}|${entry.projectId ?? ""}`}>
              <button type="button" className="what-sheet__choice press" onClick={() => open && onChoose(open, { title: entry.title, type: entry.type, projectId: entry.projectId })}>
                <BlockGlyph type={entry.type} size={16} />
                <span>{entry.title}</span>
                {project && project !== entry.title && <span className="xs muted">{project}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      <form
        className="what-sheet__form"
        onSubmit={(event) => {
          event.preventDefault();
          const title = typed.trim();
          if (open && title) onChoose(open, { title, type: "focus", projectId: null });
        }}
      >
        <TextField aria-label="Type what it was" placeholder="Type what it was" maxLength={TITLE_MAX} value={typed} onChange={(event) => setTyped(event.target.value)} />
        <Button type="submit" variant="primary" disabled={!typed.trim()}>
          Save
        </Button>
      </form>
    </Sheet>
  );
}

/** "Last night": move either end by 15 minutes, never past this minute nor under 15 minutes. */
export function SleepSheet({ open, onClose, onSave }: { open: Card | null; onClose(): void; onSave(card: Card, span: { from: number; to: number }): void }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const [span, setSpan] = useState(open?.span ?? null);
  useEffect(() => setSpan(open?.span ?? null), [open?.key, open?.span]);
  const step = (edge: "from" | "to", direction: -1 | 1) => (span ? stepSleep(span, edge, direction, core.now()) : null);
  const stepper = (edge: "from" | "to", label: string) =>
    span && (
      <div className="sleep-sheet__row" role="group" aria-label={label}>
        <span>{label}</span>
        <span className="num">{clockTime(span[edge], zone)}</span>
        <Button size="sm" variant="ghost" disabled={!step(edge, -1)} onClick={() => setSpan(step(edge, -1) ?? span)}>
          Earlier
        </Button>
        <Button size="sm" variant="ghost" disabled={!step(edge, 1)} onClick={() => setSpan(step(edge, 1) ?? span)}>
          Later
        </Button>
      </div>
    );
  return (
    <Sheet open={open !== null} onOpenChange={(next) => !next && onClose()} label="Last night" title="Last night" summary="Move either time by 15 minutes.">
      {stepper("from", "Fell asleep")}
      {stepper("to", "Woke")}
      {span && <p className="small">{longDuration(span.to - span.from)} of sleep</p>}
      <Button variant="primary" disabled={!span} onClick={() => open && span && onSave(open, span)}>
        Save
      </Button>
    </Sheet>
  );
}

/** A wheel of 15-minute times from the start of the log's day to when it was said, starting on the last one. */
export function TimeSheet({ open, onClose, onAdd }: { open: Card | null; onClose(): void; onAdd(card: Card, at: number): void }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const recorded = open?.log ? Date.parse(open.log.recorded_at) : null;
  const steps = useMemo(
    () => (recorded === null ? [] : timeSteps(dayRange(dayOf(recorded, zone), zone).from, recorded, core.now())),
    [recorded, zone, core],
  );
  const [index, setIndex] = useState(0);
  const wheel = useRef<HTMLDivElement>(null);
  useEffect(() => setIndex(Math.max(0, steps.length - 1)), [steps]);
  useEffect(() => {
    const node = wheel.current;
    if (node) node.scrollTop = index * WHEEL_ROW_PX;
  }, [index, open]);
  const settle = useRef<ReturnType<typeof setTimeout> | null>(null);
  const onScroll = () => {
    if (settle.current) clearTimeout(settle.current);
    settle.current = setTimeout(() => {
      const node = wheel.current;
      if (node) setIndex(Math.min(steps.length - 1, Math.max(0, Math.round(node.scrollTop / WHEEL_ROW_PX))));
    }, WHEEL_SETTLE_MS);
  };
  const onKey = (event: KeyboardEvent) => {
    const moves: Record<string, number> = { ArrowUp: -1, ArrowDown: 1, PageUp: -4, PageDown: 4, Home: -Infinity, End: Infinity };
    const move = moves[event.key];
    if (move === undefined) return;
    event.preventDefault();
    setIndex((current) => Math.min(steps.length - 1, Math.max(0, current + move)));
  };
  const title = open?.title.map((piece) => piece.text).join("") ?? "";
  const chosen = steps[index];
  return (
    <Sheet open={open !== null} onOpenChange={(next) => !next && onClose()} label={title || "Pick a time"} title={title} summary="Scroll to when it started.">
      <div
        className="time-wheel"
        role="listbox"
        aria-label="Pick a time"
        tabIndex={0}
        ref={wheel}
        aria-activedescendant={chosen !== undefined ? `time-${index}` : undefined}
        onKeyDown={onKey}
        onScroll={onScroll}
      >
        {steps.map((at, position) => (
          <div key={at} id={`time-${position}`} role="option" aria-selected={position === index} className="time-wheel__row num" style={{ height: WHEEL_ROW_PX }} onClick={() => setIndex(position)}>
            {clockTime(at, zone)}
          </div>
        ))}
      </div>
      <Button variant="primary" disabled={chosen === undefined} onClick={() => open && chosen !== undefined && onAdd(open, chosen)}>
        Add it
      </Button>
    </Sheet>
  );
}

