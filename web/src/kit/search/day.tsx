// The day around a found result, drawn: the hours that hold it, the stretches of that day and the moments kept near it,
// the result itself marked. Each moment opens as a result; the way back leads to the results it came from.
import type { SearchResult } from "../../client/schemas/search.ts";
import { useCatalog } from "../../core/day-data.ts";
import { clockTime, dayOf, shortDayLabel } from "../../lib/time.ts";
import { BlockGlyph, Glyph, Icon } from "../icons.tsx";
import { Button } from "../button.tsx";
import { cx } from "../class-join.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { foundDay, momentAsResult } from "./found-day.ts";
import { useFoundDay } from "./hooks.ts";
import { Marked, saidText } from "./parts.tsx";
import { searchTexts } from "./texts.ts";

/** Pixels a minute takes in the drawn day. */
const MINUTE_PX = 1;
/** A stretch too short to read still shows its title. */
const BLOCK_MIN_PX = 22;

const verbKept = (kind: string) => kind !== "said";

export function FoundDayView({
  result,
  query,
  terms,
  now,
  zone,
  onBack,
  onOpen,
}: {
  result: SearchResult;
  query: string;
  terms: readonly string[];
  now: number;
  zone: string;
  onBack(): void;
  /** Opens a moment of the day (the result among them) as a result. */
  onOpen(result: SearchResult): void;
}) {
  const catalog = useCatalog();
  const day = useFoundDay(result.day, zone);
  const heading = result.day === dayOf(now, zone) ? searchTexts.day.today : shortDayLabel(result.day);
  const at = Date.parse(result.at);
  const where =
    result.source === "journal" ? searchTexts.day.inJournal : result.during?.title && result.source !== "stretch" ? searchTexts.day.during(result.during.title) : "";
  const said = saidText(result);
  const drawn =
    day.data &&
    foundDay(result, day.data, result.day, zone, {
      projectName: (id) => catalog.project(id)?.name,
      personName: (id) => catalog.person(id)?.name,
    });
  const open = (id: string) => {
    if (id === result.id) return onOpen(result);
    const moment = day.data?.moments.find((entry) => entry.id === id);
    if (moment) onOpen(momentAsResult(moment, day.data!.blocks, zone));
  };

  return (
    <section className="search-day" aria-label={heading}>
      <Button variant="quiet" size="sm" className="search-day__back" onClick={onBack}>
        <Icon name="back" size={16} />
        {searchTexts.day.back(query)}
      </Button>
      <h2 className="label">{heading}</h2>
      <p className="search-day__words">
        {said.quoted && "“"}
        <Marked text={said.text} terms={terms} />
        {said.quoted && "”"}
      </p>
      <p className="xs muted">
        {searchTexts.day.foundAt(clockTime(at, zone))}
        {where}
      </p>
      {day.status === "pending" ? (
        <p className="small muted" role="status">
          {searchTexts.day.loading}
        </p>
      ) : !drawn ? (
        <p className="small" role="alert">
          {searchTexts.day.failed}{" "}
          <Button size="sm" onClick={() => void day.refetch()}>
            {searchTexts.day.retry}
          </Button>
        </p>
      ) : (
        <div className="search-day__window" style={{ height: Math.max(1, (drawn.to - drawn.from) / 60_000) * MINUTE_PX }}>
          {drawn.ticks.map((tick) => (
            <span key={tick.at} className="search-day__tick xs muted" style={{ top: tick.top * MINUTE_PX }} aria-hidden="true">
              {tick.label}
            </span>
          ))}
          {drawn.blocks.map((block) => (
            <div
              key={block.id}
              className={cx("search-day__block", block.tied && "search-day__block--tied")}
              style={{ top: block.top * MINUTE_PX, height: Math.max(BLOCK_MIN_PX, block.height * MINUTE_PX) }}
              role="note"
              aria-label={searchTexts.day.stretchLabel(block.title || block.type, clockTime(block.start, zone), clockTime(block.end, zone), block.tied)}
            >
              {isBlockType(block.type) && <BlockGlyph type={block.type} size={14} />}
              <span className="search-day__title small">{block.title}</span>
              {block.sub && <span className="xs muted">{block.sub}</span>}
            </div>
          ))}
          {drawn.marks.map((mark) => (
            <button
              key={mark.id}
              type="button"
              className={cx("search-day__mark press", mark.found && "search-day__mark--found", mark.pencil && "search-day__mark--pencil")}
              style={{ top: mark.top * MINUTE_PX }}
              aria-label={searchTexts.day.open(mark.found ? verbKept(result.kind) : true, clockTime(mark.at, zone))}
              title={mark.label}
              onClick={() => open(mark.id)}
            >
              {mark.glyph ? <Glyph name={mark.glyph} size={14} /> : <span className="search-day__dot" aria-hidden="true" />}
              <span className="search-day__label xs">{mark.label}</span>
            </button>
          ))}
        </div>
      )}
    </section>
  );
}
