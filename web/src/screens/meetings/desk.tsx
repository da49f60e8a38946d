// The meetings desk of a wide window: the list of meetings (searchable, by today, this week and earlier, with the
// calendar's meetings still to start) beside the chosen meeting, with the list reachable from the keyboard anywhere.
import { Link, useNavigate } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useTick, useTimeZone } from "../../core/context.tsx";
import { useCatalog, useMeetingsAhead } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { cx } from "../../kit/class-join.ts";
import { EmptyState } from "../../kit/empty-state.tsx";
import { Icon } from "../../kit/icons.tsx";
import { Page } from "../../kit/page.tsx";
import { clockTime, dayOf, timeRange } from "../../lib/time.ts";
import { MEETINGS_TIMING, useMeetingSettings, useMeetingsList, useMeetingsLiveRefresh } from "../../services/meetings/data.ts";
import { DESK_TEXT, deskSections, deskSelection, type DeskRow } from "../../services/meetings/desk.ts";
import { meetingTitle, platformName } from "../../services/meetings/texts.ts";
import { CaptureOff, LIST_TEXT, ListFailed } from "./list.tsx";
import { MeetingView } from "./meeting/index.tsx";

const ROW = "[data-desk-row]";

/** Whether a key press belongs to what has the focus: a field, a menu, or a press with a modifier. */
function keyIsTaken(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.altKey || event.metaKey) return true;
  const target = event.target instanceof HTMLElement ? event.target : null;
  if (!target) return false;
  return target.isContentEditable || target.closest("input, textarea, select, [role=menu], [role=listbox], [role=dialog]") !== null;
}

/** Moves the focus one row down or up the list, from the focused row, else the current one. */
function moveFocus(list: HTMLElement | null, step: 1 | -1): void {
  const rows = [...(list?.querySelectorAll<HTMLElement>(ROW) ?? [])];
  if (rows.length === 0) return;
  const focused = rows.indexOf(document.activeElement as HTMLElement);
  const from = focused >= 0 ? focused : rows.findIndex((row) => row.hasAttribute("aria-current"));
  const next = from < 0 ? (step === 1 ? 0 : rows.length - 1) : Math.min(rows.length - 1, Math.max(0, from + step));
  rows[next]!.focus();
}

function RowText({ row, zone, nameOf, dayWords }: { row: DeskRow; zone: string; nameOf(id: string): string | undefined; dayWords: ((day: string) => string) | null }) {
  const time = clockTime(row.start, zone);
  if (row.kind === "calendar") {
    return (
      <>
        <span className="meetings-row__time small">{time}</span>
        <span className="meetings-row__title">{row.ahead.title}</span>
        <span className="small muted">{timeRange(time, clockTime(Date.parse(row.ahead.end_at), zone))}</span>
        <span className="chip xs">{DESK_TEXT.ahead}</span>
      </>
    );
  }
  const { meeting } = row;
  const people = meeting.people_ids.map(nameOf).filter((name): name is string => Boolean(name));
  return (
    <>
      <span className="meetings-row__time small">{dayWords ? `${dayWords(row.day)} ${time}` : time}</span>
      <span className="meetings-row__title">{meetingTitle(meeting)}</span>
      <span className="small muted">{people.length > 0 ? people.join(", ") : platformName(meeting.platform)}</span>
      {meeting.ended_at === null ? (
        <span className="chip xs meetings-desk__live">{DESK_TEXT.live}</span>
      ) : (
        meeting.brief_status === "ready" && (
          <span className="chip xs">
            <Icon name="check" size={12} />
            {DESK_TEXT.brief}
          </span>
        )
      )}
    </>
  );
}

export function MeetingsDesk({ meetingId }: { meetingId?: string }) {
  useMeetingsLiveRefresh();
  const zone = useTimeZone();
  const now = useTick(MEETINGS_TIMING.DAY_TICK_MS);
  const today = dayOf(now, zone);
  const navigate = useNavigate();
  const catalog = useCatalog();
  const nameOf = (id: string) => catalog.person(id)?.name;
  const { settings } = useMeetingSettings();
  const all = useMeetingsList("all");
  const ahead = useMeetingsAhead(today, zone).data ?? [];
  const [query, setQuery] = useState("");
  const [picked, setPicked] = useState<string | null>(null);
  const list = useRef<HTMLElement>(null);

  // A meeting opened by its address is shown, not a calendar row picked before.
  useEffect(() => setPicked(null), [meetingId]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || keyIsTaken(event)) return;
      if (event.key === "/") {
        event.preventDefault();
        void navigate({ to: "/find" });
      } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        moveFocus(list.current, event.key === "ArrowDown" ? 1 : -1);
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [navigate]);

  const sections = useMemo(() => deskSections(all.meetings, ahead, query, now, zone, (id) => catalog.person(id)?.name), [all.meetings, ahead, query, now, zone, catalog]);
  const selected = deskSelection(picked, meetingId, all.meetings);
  const calendarRow = selected?.kind === "calendar" ? ahead.find((entry) => entry.id === selected.id) : undefined;
  const capture = settings?.on ?? false;

  const onSearchKey = (event: ReactKeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape" && query !== "") {
      event.preventDefault();
      setQuery("");
    } else if (event.key === "ArrowDown") {
      event.preventDefault();
      list.current?.querySelector<HTMLElement>(ROW)?.focus();
    }
  };

  let middle;
  if (selected?.kind === "meeting") middle = <MeetingView key={selected.id} meetingId={selected.id} desk calendar={ahead} />;
  else if (calendarRow) {
    const start = Date.parse(calendarRow.start_at);
    middle = (
      <section className="meetings-desk__card" aria-label={calendarRow.title}>
        <h2 className="quv-title">{calendarRow.title}</h2>
        <p className="small muted">{timeRange(clockTime(start, zone), clockTime(Date.parse(calendarRow.end_at), zone))}</p>
        <EmptyState level={3} title={DESK_TEXT.notStarted} body={DESK_TEXT.notStartedBody} />
      </section>
    );
  } else if (all.status !== "ready")
    // Nothing is chosen until the list has answered: "no meetings" would be a guess.
    middle = <section className="meetings-desk__card" aria-label={DESK_TEXT.title} aria-busy={all.status === "loading"} />;
  else
    middle = (
      <section className="meetings-desk__card">
        {capture || settings === null ? (
          <EmptyState title={LIST_TEXT.none} body={LIST_TEXT.noneQuiet} />
        ) : (
          <CaptureOff />
        )}
      </section>
    );

  return (
    <Page title={DESK_TEXT.title} titleSmall={DESK_TEXT.today} measure="full" id="meetings">
      <div className="meetings-desk">
        <nav className="meetings-desk__list" aria-label={DESK_TEXT.title} ref={list}>
          <input
            className="input"
            type="search"
            value={query}
            placeholder={DESK_TEXT.search}
            aria-label={DESK_TEXT.searchLabel}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={onSearchKey}
          />
          {all.status === "error" ? (
            <ListFailed retry={all.retry} />
          ) : (
            query.trim() !== "" && sections.length === 0 && <p className="small muted">{DESK_TEXT.noMatch}</p>
          )}
          {sections.map((section) => (
            <section key={section.title} className="meetings-desk__section" aria-label={section.title}>
              <h3 className="meetings-section__day small muted">{section.title}</h3>
              <ul className="meetings-rows">
                {section.rows.map((row) => {
                  const current = selected?.kind === row.kind && selected.id.toLowerCase() === row.id.toLowerCase();
                  const className = cx("meetings-row meetings-desk__row press", current && "meetings-desk__row--current");
                  const text = <RowText row={row} zone={zone} nameOf={nameOf} dayWords={section.dayWords} />;
                  return (
                    <li key={`${row.kind}:${row.id}`}>
                      {row.kind === "meeting" ? (
                        <Link to="/meetings/$meetingId" params={{ meetingId: row.id }} className={className} data-desk-row="" aria-current={current ? "page" : undefined} onClick={() => setPicked(null)}>
                          {text}
                        </Link>
                      ) : (
                        <button type="button" className={className} data-desk-row="" aria-current={current ? "page" : undefined} onClick={() => setPicked(row.id)}>
                          {text}
                        </button>
                      )}
                    </li>
                  );
                })}
              </ul>
            </section>
          ))}
          {all.hasMore && (
            <Button size="sm" variant="ghost" busy={all.loadingMore} onClick={all.more}>
              {LIST_TEXT.earlier}
            </Button>
          )}
        </nav>
        {middle}
      </div>
    </Page>
  );
}
