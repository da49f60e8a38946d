// The meetings list: the meeting being captured now, the action items to check, what is coming up from the calendar
// and the captured meetings by day, for everyone, for a group or for one person of the listed meetings.
import { Link } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { useTick, useTimeZone } from "../../core/context.tsx";
import { useCatalog, useMeetingsAhead, type MeetingAhead } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { Page } from "../../kit/page.tsx";
import { addDays, clockTime, dayOf, timeRange } from "../../lib/time.ts";
import {
  MEETINGS_TIMING,
  useActionItems,
  useCalendarState,
  useMeetingSettings,
  useLiveMeeting,
  useMeetingsList,
  useMeetingsLiveRefresh,
} from "../../services/meetings/data.ts";
import {
  bareTime,
  briefLine,
  countsLine,
  dayGroups,
  filterChips,
  meetingRange,
  meetingTitle,
  platformName,
  plural,
  reassignChoices,
  whenLine,
} from "../../services/meetings/texts.ts";
import { useGroups } from "../../services/people/connections.ts";
import { ActionItem } from "./action-item.tsx";
import { Failed } from "../../kit/page-view.tsx";

export const LIST_TEXT = {
  title: "Meetings",
  leadOn: "From your calendar, each with a brief from its own captions.",
  leadOff: "From your calendar.",
  none: "No meetings yet.",
  noneConnect: "They come from your calendar. Connect it, and each meeting shows here with what’s next.",
  connect: "Connect Google Calendar",
  noneConnected: "Meetings from your calendar, and the ones you capture, show here as they come.",
  noneQuiet: "Meetings you capture show here as they come.",
  filters: "Meetings with",
  now: "Now",
  toCheck: "Action items to check",
  allChecked: "all checked",
  showFewer: "Show fewer",
  comingUp: "Coming up",
  fromCalendar: "from your calendar",
  fromCalendarEveryone: "from your calendar, everyone",
  badge: "Captions",
  captionsNote:
    "Captions: when it runs in Meet, Teams or Zoom where QUV captures, QUV reads its captions and writes its brief. No bot joins; nothing is recorded.",
  nothingAhead: "Nothing else on your calendar today or tomorrow.",
  captured: "Captured",
  newestFirst: "newest first",
  failed: "Couldn’t load your meetings.",
  retry: "Try again",
  noneCaptured: "None yet. Each meeting shows here once it ends, with its brief.",
  earlier: "Show earlier meetings",
  offTitle: "Meeting capture is off",
  offBody: "Turn it on and each meeting gets a brief from its own captions: the decisions and the action items. No bot joins, and nothing is recorded.",
  setUp: "Set up meeting capture",
  loading: "Loading meetings",
} as const;

const FOLDED_ITEMS = 3;

export function Skeleton({ rows, label = LIST_TEXT.loading }: { rows: number; label?: string }) {
  return (
    <div className="meetings-skeleton" role="status" aria-busy="true" aria-label={label}>
      {Array.from({ length: rows }, (_, row) => (
        <div key={row} className="meetings-skeleton__row" />
      ))}
    </div>
  );
}

function Section({ title, aside, children }: { title: string; aside?: string; children?: React.ReactNode }) {
  return (
    <section className="meetings-section" aria-label={title}>
      <h2 className="meetings-section__title">
        {title}
        {aside && <span className="meetings-section__aside small muted"> {aside}</span>}
      </h2>
      {children}
    </section>
  );
}

function AheadRows({ label, rows, zone, capture }: { label: string; rows: MeetingAhead[]; zone: string; capture: boolean }) {
  if (rows.length === 0) return null;
  return (
    <>
      <h3 className="meetings-section__day small muted">{label}</h3>
      <ul className="meetings-rows">
        {rows.map((row) => {
          const start = Date.parse(row.start_at);
          return (
            <li key={row.id} className="meetings-row">
              <span className="meetings-row__time small">{bareTime(start, zone)}</span>
              <span className="meetings-row__title">{row.title}</span>
              <span className="small muted">{timeRange(clockTime(start, zone), clockTime(Date.parse(row.end_at), zone))}</span>
              {capture && <span className="chip">{LIST_TEXT.badge}</span>}
            </li>
          );
        })}
      </ul>
    </>
  );
}

export function ListFailed({ retry }: { retry(): void }) {
  return <Failed text={LIST_TEXT.failed} retry={retry} />;
}

/** Meeting capture is off: what it would give, and the way to set it up. */
export function CaptureOff({ level }: { level?: 2 | 3 }) {
  return (
    <EmptyState
      level={level}
      title={LIST_TEXT.offTitle}
      body={LIST_TEXT.offBody}
      action={
        <Link to="/connections/meeting-capture" className="btn btn--primary press">
          {LIST_TEXT.setUp}
        </Link>
      }
    />
  );
}

export function MeetingsList() {
  useMeetingsLiveRefresh();
  const zone = useTimeZone();
  const now = useTick(MEETINGS_TIMING.DAY_TICK_MS);
  const today = dayOf(now, zone);
  const catalog = useCatalog();
  const nameOf = (id: string) => catalog.person(id)?.name;
  const { settings } = useMeetingSettings();
  const capture = settings?.on ?? false;
  const [filter, setFilter] = useState("all");
  const [unfolded, setUnfolded] = useState(false);
  const all = useMeetingsList("all");
  const list = useMeetingsList(filter);
  const actions = useActionItems(capture);
  const calendar = useCalendarState();
  // A calendar meeting that has started is no longer ahead.
  const todayAhead = useMeetingsAhead(today, zone);
  const tomorrowAhead = useMeetingsAhead(addDays(today, 1), zone);
  const aheadToday = (todayAhead.data ?? []).filter((row) => Date.parse(row.start_at) > now);
  const aheadTomorrow = tomorrowAhead.data ?? [];
  const aheadFailed = [todayAhead, tomorrowAhead].filter((query) => query.isError && query.data === undefined);
  const groups = useGroups().data;
  const nothingAhead = aheadToday.length === 0 && aheadTomorrow.length === 0;

  const live = useLiveMeeting();
  const finished = list.meetings.filter((meeting) => meeting.ended_at !== null);
  const chips = useMemo(() => filterChips(all.meetings, groups ?? [], (id) => catalog.person(id)?.name), [all.meetings, groups, catalog]);
  const peopleOf = (meetingId: string) => all.meetings.find((meeting) => meeting.id.toLowerCase() === meetingId.toLowerCase())?.people_ids ?? [];
  const filterName = chips.find((chip) => chip.id === filter)?.name ?? "";
  const chosenIds = new Set(list.meetings.map((meeting) => meeting.id.toLowerCase()));
  const rows = filter === "all" ? actions.rows : actions.rows.filter((row) => chosenIds.has(row.meeting_id.toLowerCase()));
  const open = rows.filter((row) => row.item.status === "proposed").length;
  const shownRows = unfolded ? rows : rows.slice(0, FOLDED_ITEMS);

  const empty = settings !== null && all.status === "ready" && all.meetings.length === 0 && filter === "all" && nothingAhead && aheadFailed.length === 0;
  const page = (children: React.ReactNode) => (
    <Page title={LIST_TEXT.title} sub={capture ? LIST_TEXT.leadOn : LIST_TEXT.leadOff} back={{ to: "/today", label: "Today", crumb: "Today" }} id="meetings">
      {children}
    </Page>
  );

  if (empty) {
    if (calendar === "checking") return page(<Skeleton rows={2} />);
    if (calendar === "connect")
      return page(
        <EmptyState
          title={LIST_TEXT.none}
          body={LIST_TEXT.noneConnect}
          action={
            <Link to="/connections" className="btn btn--primary press">
              {LIST_TEXT.connect}
            </Link>
          }
        />,
      );
    return page(<EmptyState title={LIST_TEXT.none} body={calendar === "connected" ? LIST_TEXT.noneConnected : LIST_TEXT.noneQuiet} />);
  }

  return page(
    <div className="meetings-list">
      {chips.length >= 2 && (
        <div className="meetings-chips" role="group" aria-label={LIST_TEXT.filters}>
          {chips.map((chip) => (
            <ChipButton
              key={chip.id}
              selected={chip.id === filter}
              aria-pressed={chip.id === filter}
              onClick={() => {
                setFilter(chip.id);
                setUnfolded(false);
              }}
            >
              {chip.name}
            </ChipButton>
          ))}
        </div>
      )}

      {capture && live && (
        <Section title={LIST_TEXT.now}>
          <Link to="/meetings/$meetingId" params={{ meetingId: live.id }} className="meetings-row meetings-row--live press">
            <span className="meetings-live-dot" aria-hidden="true" />
            <span className="meetings-row__title">{meetingTitle(live)}</span>
            <span className="small muted">{whenLine(live, now, zone)}</span>
            <span className="small">Capturing captions · {plural(live.lines, "line")}</span>
          </Link>
        </Section>
      )}

      {capture && rows.length > 0 && (
        <Section title={LIST_TEXT.toCheck} aside={open === 0 ? LIST_TEXT.allChecked : `${open} left`}>
          <ul className="meeting-actions">
            {shownRows.map((row) => (
              <ActionItem
                key={row.item.id}
                meetingId={row.meeting_id}
                item={row.item}
                today={today}
                nameOf={nameOf}
                choices={reassignChoices(peopleOf(row.meeting_id), row.item, nameOf)}
                meetingLink={{ title: meetingTitle({ title: row.meeting_title }) }}
              />
            ))}
          </ul>
          {rows.length > FOLDED_ITEMS && (
            <Button size="sm" variant="quiet" flush onClick={() => setUnfolded((value) => !value)}>
              {unfolded ? LIST_TEXT.showFewer : `Show all ${rows.length}`}
            </Button>
          )}
        </Section>
      )}

      <Section title={LIST_TEXT.comingUp} aside={filter === "all" ? LIST_TEXT.fromCalendar : LIST_TEXT.fromCalendarEveryone}>
        <AheadRows label="Today" rows={aheadToday} zone={zone} capture={capture} />
        <AheadRows label="Tomorrow" rows={aheadTomorrow} zone={zone} capture={capture} />
        {aheadFailed.length > 0 ? (
          <ListFailed retry={() => aheadFailed.forEach((query) => void query.refetch())} />
        ) : nothingAhead ? (
          <p className="small muted">{LIST_TEXT.nothingAhead}</p>
        ) : (
          capture && <p className="small muted">{LIST_TEXT.captionsNote}</p>
        )}
      </Section>

      {(capture || finished.length > 0 || list.status === "error") && (
        <Section title={LIST_TEXT.captured} aside={LIST_TEXT.newestFirst}>
          {list.status === "loading" ? (
            <Skeleton rows={3} />
          ) : list.status === "error" ? (
            <ListFailed retry={list.retry} />
          ) : finished.length === 0 ? (
            <p className="small muted">{filter === "all" ? LIST_TEXT.noneCaptured : `No captured meetings with ${filterName} yet.`}</p>
          ) : (
            dayGroups(finished, now, zone).map((group) => (
              <div key={group.day} className="meetings-day">
                <h3 className="meetings-section__day small muted">{group.label}</h3>
                <ul className="meetings-rows">
                  {group.meetings.map((meeting) => {
                    const counts = countsLine(meeting);
                    return (
                      <li key={meeting.id}>
                        <Link to="/meetings/$meetingId" params={{ meetingId: meeting.id }} className="meetings-row press">
                          <span className="meetings-row__title">{meetingTitle(meeting)}</span>
                          <span className="small muted">
                            {meetingRange(meeting, zone)} · {platformName(meeting.platform)}
                          </span>
                          <span className={meeting.brief_status === "ready" ? "small" : "small muted"}>{briefLine(meeting)}</span>
                          {counts && <span className="xs muted">{counts}</span>}
                        </Link>
                      </li>
                    );
                  })}
                </ul>
              </div>
            ))
          )}
          {list.hasMore && (
            <Button size="sm" variant="ghost" busy={list.loadingMore} onClick={list.more}>
              {LIST_TEXT.earlier}
            </Button>
          )}
        </Section>
      )}

      {settings !== null && !capture && <CaptureOff level={3} />}
    </div>,
  );
}
