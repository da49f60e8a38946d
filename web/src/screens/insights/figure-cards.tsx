// The cards of figures on the insights screen: rows with their value, the strip against the last 4 weeks, their lines
// and guideline; a row for a group, a project or a counted item opens it. Also the week's sections built of them and
// the sheet of one counted item.
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { Sheet, SheetGroup } from "../../kit/sheet.tsx";
import type { DayHealth, WeekCount, WeekFigures } from "../../services/insights/figures.ts";
import {
  NOTHING_COUNTED,
  RANGE_DAYS,
  countSheetTexts,
  dayCountRows,
  focusRows,
  healthCards,
  numbersCards,
  numbersHeader,
  showsRange,
  type FigureCard,
  type FigureRow,
  type Strip,
} from "../../services/insights/numbers.ts";
import type { Names } from "../../services/insights/texts.ts";
import { pageRoute } from "../../lib/page-links.ts";

function StripView({ strip }: { strip: Strip }) {
  const span = strip.value.to - strip.value.from;
  return (
    <span className="insights-strip" role="img" aria-label={strip.label}>
      {strip.band && <span className="insights-strip__band" style={{ left: `${strip.band.from * 100}%`, width: `${(strip.band.to - strip.band.from) * 100}%` }} />}
      {strip.guide !== null && <span className="insights-strip__guide" style={{ left: `${strip.guide * 100}%` }} />}
      <span className={span > 0 ? "insights-strip__span" : "insights-strip__dot"} style={{ left: `${strip.value.from * 100}%`, ...(span > 0 ? { width: `${span * 100}%` } : {}) }} />
    </span>
  );
}

function Row({ row, onOpen }: { row: FigureRow; onOpen?(row: FigureRow): void }) {
  const head = (
    <>
      <span className="insights-row__label small muted">{row.label}</span>
      <span className="insights-row__value">{row.value}</span>
    </>
  );
  return (
    <li className="insights-row">
      {row.opens && onOpen ? (
        <button type="button" className="insights-row__head insights-row__head--open press" onClick={() => onOpen(row)}>
          {head}
        </button>
      ) : (
        <div className="insights-row__head">{head}</div>
      )}
      {row.strip && <StripView strip={row.strip} />}
      {row.progress !== undefined && (
        <span className="insights-strip" aria-hidden="true">
          <span className="insights-strip__fill" style={{ width: `${row.progress * 100}%` }} />
        </span>
      )}
      {row.bars && (
        <ul className="insights-row__bars">
          {row.bars.map((bar) => (
            <li key={bar.label} className="small">
              <span>{bar.label}</span> <span>{bar.value}</span>
              <span className="insights-strip" aria-hidden="true">
                <span className="insights-strip__fill" style={{ width: `${bar.fill * 100}%` }} />
              </span>
            </li>
          ))}
        </ul>
      )}
      {row.subs.map((line) => (
        <span key={line} className="xs muted">
          {line}
        </span>
      ))}
      {row.guide && <span className="xs insights-row__guide">{row.guide}</span>}
    </li>
  );
}

export function FigureCards({ cards, onOpen }: { cards: readonly FigureCard[]; onOpen?(row: FigureRow): void }) {
  return (
    <div className="insights-cards">
      {cards.map((card) => (
        <section key={card.title} className="card insights-card" aria-label={card.title} data-movable={card.title}>
          <h3 className="insights-card__title">{card.title}</h3>
          <ul className="insights-rows">
            {card.rows.map((row) => (
              <Row key={row.key} row={row} {...(onOpen ? { onOpen } : {})} />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}

/** Opens a group's or project's page; a counted item is opened by its section. */
function useOpenPage() {
  const navigate = useNavigate();
  return (row: FigureRow) => {
    if (row.opens && row.opens.kind !== "count") void navigate(pageRoute(row.opens.kind, row.opens.id) as never);
  };
}

/** The legend of the strips: the band, the dot and the guideline. */
function StripKey({ thisWeek, band, soFar }: { thisWeek: boolean; band: boolean; soFar: boolean }) {
  return (
    <p className="xs muted insights-key">
      {band && <span className="insights-key__band">{soFar ? "your last 4 weeks, by now" : "your last 4 weeks"}</span>}
      <span className="insights-key__dot">{thisWeek ? "this week" : "last week"}</span>
      <span className="insights-key__guide">a guideline</span>
    </p>
  );
}

export function NumbersSection({ week, label, names }: { week: WeekFigures; label: string; names: Names }) {
  const openPage = useOpenPage();
  if (!week.numbers) return null;
  const header = numbersHeader(week, label);
  const cards = numbersCards(week.numbers, names, week.soFar, header.noUsual === null);
  return (
    <section aria-label={header.title} className="insights-section" data-movable="numbers">
      <h2 className="quv-heading">{header.title}</h2>
      <p className="small muted">{header.sub}</p>
      <StripKey thisWeek={week.soFar} band={header.noUsual === null} soFar={week.soFar} />
      {header.noUsual && <p className="small muted">{header.noUsual}</p>}
      <FigureCards cards={cards} onOpen={openPage} />
    </section>
  );
}

export function HealthSection({ week, label }: { week: WeekFigures; label: string }) {
  const [open, setOpen] = useState<WeekCount | null>(null);
  const health = week.health;
  if (!health) return null;
  const cards = healthCards(health, week.soFar, week.historyDays >= RANGE_DAYS);
  const openCount = (row: FigureRow) => {
    if (row.opens?.kind === "count") {
      const item = row.opens.item;
      setOpen(health.counts.find((count) => count.item === item) ?? null);
    }
  };
  return (
    <section aria-label="Health" className="insights-section" data-movable="Health">
      <h2 className="quv-heading">Health</h2>
      <p className="small muted">
        {label}, from what you count and your own days. Each against your last 4 weeks.
        {showsRange(health) && <span className="insights-key__range"> a range, from what you said</span>}
      </p>
      {health.counts.length === 0 && <p className="small muted">{NOTHING_COUNTED}</p>}
      <FigureCards cards={cards} onOpen={openCount} />
      <p className="xs muted">Health facts from your own days, not medical advice. Only you see them.</p>
      {open && <CountSheet count={open} thisWeek={week.soFar} label={label} onClose={() => setOpen(null)} />}
    </section>
  );
}

export function FocusSection({ week, zone }: { week: WeekFigures; zone: string }) {
  if (!week.focus) return null;
  return (
    <section aria-label="Focus and meetings" className="insights-section" data-movable="Focus and meetings">
      <h2 className="quv-heading">Focus and meetings</h2>
      <p className="small muted">{week.soFar ? "This week so far, against your own usual." : "That week, against your own usual."}</p>
      <FigureCards cards={[{ title: "Focus and meetings", rows: focusRows(week.focus, week.soFar, zone) }]} />
    </section>
  );
}

/** The day's counts: shown only when something is switched on or logged. */
export function DayCountsSection({ health, zone }: { health: DayHealth; zone: string }) {
  const { rows, notLogged } = dayCountRows(health, zone);
  if (rows.length === 0 && !notLogged) return null;
  return (
    <section aria-label="Things you count" className="insights-section" data-movable="Things you count">
      <h2 className="quv-heading">Things you count</h2>
      <p className="small muted">So far today. Only what you switched on.</p>
      {rows.length > 0 && <FigureCards cards={[{ title: "Today", rows }]} />}
      {notLogged && <p className="small muted">{notLogged}</p>}
      <p className="xs muted">Health facts from your own days, not medical advice.</p>
    </section>
  );
}

export function CountSheet({ count, thisWeek, label, onClose }: { count: WeekCount; thisWeek: boolean; label: string; onClose(): void }) {
  const texts = countSheetTexts(count, thisWeek, label);
  return (
    <Sheet open onOpenChange={(open) => !open && onClose()} label={texts.title} title={texts.title} summary={texts.sub} modal>
      <SheetGroup label={texts.period}>
        <p>
          <span className="small muted">{texts.figureLabel}</span> {texts.figure}
        </p>
      </SheetGroup>
      {texts.kinds.length > 0 && (
        <SheetGroup label="By kind">
          <ul className="insights-rows">
            {texts.kinds.map((kind) => (
              <li key={kind.name} className="small">
                {kind.name}: {kind.text}
              </li>
            ))}
          </ul>
        </SheetGroup>
      )}
      {texts.days.length > 0 && (
        <SheetGroup label="The days">
          <ul className="insights-rows">
            {texts.days.map((day) => (
              <li key={day.day} className="small">
                <span className="muted">{day.day}</span> {day.text}
              </li>
            ))}
          </ul>
        </SheetGroup>
      )}
      <SheetGroup label="How QUV counts">
        {texts.how.map((paragraph) => (
          <p key={paragraph} className="small">
            {paragraph}
          </p>
        ))}
      </SheetGroup>
      <p className="xs muted">{texts.note}</p>
    </Sheet>
  );
}
