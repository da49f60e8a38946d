// A person's page: what the user calls them, the connection, money with them, time together, the projects they are
// usually on, what is open, meetings and calls together, the groups they are in and the moments shared.
import { Link } from "@tanstack/react-router";
import { useState, type KeyboardEvent } from "react";
import type { Group, Person } from "../../client/schemas/catalogue.ts";
import type { Connection } from "../../client/schemas/people.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { TextField } from "../../kit/fields.tsx";
import { TypedLogForm } from "../../kit/log-entry.tsx";
import { balanceSentence, isSettled, useBalances } from "../../kit/money/money.ts";
import { SettleSheet } from "../../kit/money/settle-sheet.tsx";
import { Page } from "../../kit/page.tsx";
import { Sheet } from "../../kit/sheet.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { useMedia } from "../../kit/hooks.ts";
import { clockTime, shortDuration, whenLabel } from "../../lib/time.ts";
import { useMeeting, useMeetingsWith } from "../../services/meetings/data.ts";
import { connectionActions, usePage, useTogether } from "../../services/people/connections.ts";
import { daysWithTime, lastLinesOf, nextPlanOf, planWords, useWeekPeople } from "../../services/people/desk.ts";
import { pageEmpty } from "../../services/people/page-view.ts";
import { statusWords, useTheirStatuses } from "../../services/shared-groups/shared-groups.ts";
import { connectTexts, greetingName } from "../../services/people/words.ts";
import { DESK_QUERY, usePeopleData } from "./list.tsx";
import { itemPath, OpenItems, recentText, SharedMoments, TimeTogether, UsuallyOn, type PageAnswer, type RecentItem } from "./page-parts.tsx";
import { Section, SkeletonRows } from "../../kit/page-view.tsx";
import { Face } from "./parts.tsx";

export const PERSON_TEXT = {
  loading: "Loading their page",
  missing: "No such person",
  missingBody: "It may have been removed or merged with another.",
  rename: "Rename or merge",
  addRelation: "Add a relation",
  another: "Another",
  relationField: "Your word for them",
  loadingTime: "Loading your time together",
  timeFailed: "Couldn’t load your time together.",
  usuallyOn: "Usually on",
  together: "Together",
  togetherAside: "meetings and calls you’re both in",
  inMeetings: "Together in meetings",
  inMeetingsAside: "from your captures, latest first",
  shared: "Shared moments",
  noneShared: "None yet. A meeting or call you’re both in shows here, and on both your days, dashed until each of you says it’s right.",
  notConfirmed: " · not confirmed yet",
  next: (words: string) => `Next: ${words}`,
  summary: "This week with them",
  weekTogether: (time: string) => `${time} together this week`,
  beforeYouMeet: "Before you meet: open between you",
  openBetween: "Open between you",
  nothingOpen: "Nothing open.",
  lastTime: (meeting: string) => `Last time · ${meeting}`,
  youSaid: "What you said",
  togetherWeek: "Together this week",
  /** With no day told apart (an answer without days), the time stands alone. */
  overDays: (time: string, days: number) => (days === 0 ? `${time} this week.` : `${time} over ${days} ${days === 1 ? "day" : "days"}.`),
} as const;

const RELATION_MAX = 40;

function RelationChips({ person }: { person: Person }) {
  const core = useAppCore();
  const words = person.relations ?? [];
  const [typing, setTyping] = useState(false);
  const [word, setWord] = useState("");
  const set = (next: string[]) => void connectionActions(core).setRelations(person, next);
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape") setTyping(false);
    if (event.key !== "Enter") return;
    event.preventDefault();
    const added = word.trim();
    setWord("");
    setTyping(false);
    if (added && !words.some((entry) => entry.toLowerCase() === added.toLowerCase())) set([...words, added]);
  };
  return (
    <div className="chip-row" aria-label="What you call them">
      {words.map((entry) => (
        <ChipButton key={entry} aria-label={`${entry}: remove`} onClick={() => set(words.filter((other) => other !== entry))}>
          {entry} ×
        </ChipButton>
      ))}
      {typing ? (
        <TextField aria-label={PERSON_TEXT.relationField} maxLength={RELATION_MAX} autoFocus value={word} onChange={(event) => setWord(event.target.value)} onKeyDown={onKey} />
      ) : (
        <ChipButton onClick={() => setTyping(true)}>{words.length > 0 ? PERSON_TEXT.another : PERSON_TEXT.addRelation}</ChipButton>
      )}
    </div>
  );
}

export function LogWith({ first }: { first: string }) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState(` with ${first}`);
  return (
    <>
      <Button variant="primary" size="sm" onClick={() => setOpen(true)}>
        Log with {first}
      </Button>
      <Sheet open={open} onOpenChange={setOpen} label={`Log with ${first}`} title={`Log with ${first}`} summary={`Say what you did; “with ${first}” is already in it.`}>
        <TypedLogForm
          placeholder={`Lunch with ${first}`}
          text={text}
          onTextChange={setText}
          onCancel={() => setOpen(false)}
          onDone={() => {
            setText(` with ${first}`);
            setOpen(false);
          }}
        />
      </Sheet>
    </>
  );
}

function MoneyWith({ person }: { person: Person }) {
  const balances = useBalances(person.id);
  const [settling, setSettling] = useState<{ balance: number; currency: string } | null>(null);
  const first = greetingName(person.name);
  const list = balances.data ?? [];
  if (list.length === 0) return null;
  return (
    <Section title="Money">
      <ul className="pv-rows">
        {list.map((balance) => (
          <li key={balance.currency} className="pv-line">
            <span>{balanceSentence(first, balance.balance, balance.currency)}</span>
            {!isSettled(balance.balance) && (
              <Button size="sm" onClick={() => setSettling({ balance: balance.balance, currency: balance.currency })}>
                Settle
              </Button>
            )}
          </li>
        ))}
      </ul>
      {settling && (
        <SettleSheet open onOpenChange={(open) => !open && setSettling(null)} personId={person.id} name={first} balance={settling.balance} currency={settling.currency} />
      )}
    </Section>
  );
}

/** The groups-of sheet: every group with a tick when the person is in it, and a new group with them. */
export function GroupsOfSheet({ person, groups, open, onOpenChange }: { person: Person; groups: Group[]; open: boolean; onOpenChange(open: boolean): void }) {
  const core = useAppCore();
  const [name, setName] = useState("");
  const first = greetingName(person.name);
  const inIt = (group: Group) => group.person_ids.some((id) => id.toLowerCase() === person.id.toLowerCase());
  const toggle = (group: Group) => {
    const next = inIt(group) ? group.person_ids.filter((id) => id.toLowerCase() !== person.id.toLowerCase()) : [...group.person_ids, person.id];
    void connectionActions(core).setMembers(group, next, inIt(group) ? connectTexts.outOfGroup(person.name, group.name) : connectTexts.inGroup(person.name, group.name));
  };
  return (
    <Sheet
      open={open}
      onOpenChange={onOpenChange}
      label={`${first}’s groups`}
      title={`${first}’s groups`}
      summary={`Tap to put ${first} in or out. Only you see groups.`}
      footer={
        <Button variant="primary" onClick={() => onOpenChange(false)}>
          Done
        </Button>
      }
    >
      <ul className="pv-rows">
        {groups
          .filter((group) => !group.archived)
          .map((group) => (
            <li key={group.id}>
              <label className="people-check">
                <input type="checkbox" checked={inIt(group)} onChange={() => toggle(group)} />
                {group.name}
              </label>
            </li>
          ))}
      </ul>
      <form
        aria-label="A new group"
        onSubmit={(event) => {
          event.preventDefault();
          if (!name.trim()) return;
          void connectionActions(core).newGroup(name, [person.id]);
          setName("");
        }}
      >
        <h3 className="quv-heading">A new group</h3>
        <TextField aria-label="Name it, like Family" placeholder="Name it, like Family" maxLength={60} value={name} onChange={(event) => setName(event.target.value)} />
        <Button type="submit" size="sm">
          Make it
        </Button>
      </form>
    </Sheet>
  );
}

function TogetherSection({ link }: { link: Connection }) {
  const zone = useTimeZone();
  const now = useTick();
  const together = useTogether(link.id);
  const items = together.data?.items ?? [];
  if (items.length === 0) return null;
  return (
    <Section title={PERSON_TEXT.together} aside={PERSON_TEXT.togetherAside}>
      <ul className="pv-rows">
        {items.map((item) => (
          <li key={item.block_id}>
            <Link to={itemPath("blocks", item.block_id, Date.parse(item.start_at), now, zone)} className="pv-item press">
              <span>
                {item.title?.trim() || (item.kind === "call" ? "A call" : "A meeting")}
                <span className="small muted">
                  {" "}
                  · {clockTime(Date.parse(item.start_at), zone)}
                  {item.state !== "confirmed" && PERSON_TEXT.notConfirmed}
                </span>
              </span>
            </Link>
          </li>
        ))}
      </ul>
    </Section>
  );
}

function MeetingsTogether({ personId }: { personId: string }) {
  const zone = useTimeZone();
  const meetings = useMeetingsWith(personId);
  if (meetings.length === 0) return null;
  return (
    <Section title={PERSON_TEXT.inMeetings} aside={PERSON_TEXT.inMeetingsAside}>
      <ul className="pv-rows">
        {meetings.map((meeting) => (
          <li key={meeting.id}>
            <Link to="/meetings/$meetingId" params={{ meetingId: meeting.id }} className="pv-item press">
              <span>
                {meeting.title?.trim() || "A meeting"}
                <span className="small muted">
                  {" "}
                  · {clockTime(Date.parse(meeting.started_at), zone)} ·{" "}
                  {meeting.summary?.trim() || `${meeting.lines} ${meeting.lines === 1 ? "line" : "lines"}`}
                </span>
              </span>
            </Link>
          </li>
        ))}
      </ul>
    </Section>
  );
}

/** "Last time · {meeting}": when it was and the person's last two lines in it. */
function LastMeeting({ meetingId, title, at, person, now }: { meetingId: string; title: string; at: number; person: Person; now: number }) {
  const zone = useTimeZone();
  const { meeting } = useMeeting(meetingId);
  const lines = lastLinesOf(meeting?.transcript ?? [], person);
  return (
    <Section title={PERSON_TEXT.lastTime(title)}>
      <p className="small muted">{whenLabel(at, now, zone)}</p>
      {lines.map((line) => (
        <p key={line.id} className="small">
          “{line.text}”
        </p>
      ))}
    </Section>
  );
}

const dayLetters = ["M", "T", "W", "T", "F", "S", "S"];

/** The newest moment with them in the user's own words: what they said (or typed) to QUV, as they put it. */
export function lastSaid(recent: readonly RecentItem[]): NonNullable<RecentItem["moment"]> | null {
  const moments = recent.flatMap((item) => (item.moment && item.moment.deleted_at === null && item.moment.text?.trim() ? [item.moment] : []));
  return moments.sort((a, b) => Date.parse(b.at) - Date.parse(a.at))[0] ?? null;
}

/** The desk's summary of a person: this week's time, what happened last, what comes next, what is open, the last meeting. */
function DeskSummary({ person, answer, now }: { person: Person; answer: PageAnswer | undefined; now: number }) {
  const zone = useTimeZone();
  const catalog = useCatalog();
  const week = useWeekPeople(true);
  const meetings = useMeetingsWith(person.id, 1);
  const nextPlan = nextPlanOf(answer?.open.flatMap((item) => (item.plan_item ? [item.plan_item] : [])) ?? [], now);
  const promises = answer?.open.flatMap((item) => (item.moment ? [item.moment] : [])) ?? [];
  const at = (item: RecentItem) => Date.parse(item.stretch?.start_at ?? item.moment?.at ?? "");
  const last = meetings[0];
  // The last meeting has a section of its own below, with its time: its line is not repeated up here.
  const lastAt = last ? Date.parse(last.started_at) : null;
  const lastTitle = last?.title?.trim().toLowerCase() ?? null;
  const recent = [...(answer?.recent ?? [])]
    .filter((item) => Number.isFinite(at(item)))
    .filter((item) => !(lastAt !== null && Math.abs(at(item) - lastAt) < 60_000 && recentText(item, () => undefined).trim().toLowerCase() === lastTitle))
    .sort((a, b) => at(b) - at(a))
    .slice(0, 2);
  const mine = week.data?.get(person.id.toLowerCase());
  const days = mine?.daysMs ?? [];
  const busiest = Math.max(...days, 1);
  const said = lastSaid(answer?.recent ?? []);
  return (
    <section className="people-summary" aria-label={PERSON_TEXT.summary}>
      {/* The pane's header already shows their face and name. */}
      <div className="people-summary__head">
        <div>
          {answer && <p className="small">{PERSON_TEXT.weekTogether(shortDuration(answer.time.ms))}</p>}
          {recent.map((item, index) => (
            <p key={index} className="small muted">
              {/* With its day: two breakfasts at 7:10 on two days would read as one line twice. */}
              {recentText(item, (id) => catalog.project(id)?.name)} · {whenLabel(at(item), now, zone)}
            </p>
          ))}
          {nextPlan && <p className="small">{PERSON_TEXT.next(planWords(nextPlan, now, zone))}</p>}
        </div>
      </div>
      <Section title={nextPlan ? PERSON_TEXT.beforeYouMeet : PERSON_TEXT.openBetween}>
        {promises.length === 0 ? (
          <p className="small muted">{PERSON_TEXT.nothingOpen}</p>
        ) : (
          <ul className="pv-rows">
            {promises.slice(0, 3).map((moment) => (
              <li key={moment.id} className="pv-item">
                {moment.text?.trim() || "A promise"}
              </li>
            ))}
          </ul>
        )}
      </Section>
      {last && <LastMeeting meetingId={last.id} title={last.title?.trim() || "A meeting"} at={Date.parse(last.started_at)} person={person} now={now} />}
      {said && (
        <Section title={PERSON_TEXT.youSaid}>
          <p className="small">“{said.text!.trim()}”</p>
          <p className="small muted">{whenLabel(Date.parse(said.at), now, zone)}</p>
        </Section>
      )}
      {mine && (
        <Section title={PERSON_TEXT.togetherWeek}>
          {days.length === 7 && (
            <div className="people-week" aria-hidden="true">
              {days.map((ms, index) => (
                <span key={index} className="people-week__day">
                  <span className="people-week__bar" style={{ height: `${Math.round((ms / busiest) * 100)}%` }} />
                  <span className="xs muted">{dayLetters[index]}</span>
                </span>
              ))}
            </div>
          )}
          <p className="small">{PERSON_TEXT.overDays(shortDuration(mine.ms), daysWithTime(mine))}</p>
        </Section>
      )}
    </section>
  );
}

export function PersonPage({ personId }: { personId: string }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const now = useTick();
  const data = usePeopleData();
  const person = data.catalog.person(personId);
  const page = usePage("person", personId);
  const [groupsOpen, setGroupsOpen] = useState(false);
  const statuses = useTheirStatuses(data.on);
  const desk = useMedia(DESK_QUERY);

  if (!person || person.archived) {
    return data.loading ? <SkeletonRows rows={4} label={PERSON_TEXT.loading} /> : <EmptyState title={PERSON_TEXT.missing} body={PERSON_TEXT.missingBody} />;
  }
  const first = greetingName(person.name);
  const link = data.links.find((entry) => entry.state === "connected" && entry.person_id?.toLowerCase() === person.id.toLowerCase()) ?? null;
  const words = person.relations ?? [];
  const groupsIn = data.groups.filter((group) => !group.archived && group.person_ids.some((id) => id.toLowerCase() === person.id.toLowerCase()));
  const answer = page.data;
  const status = link ? statusWords(statuses.data?.get(link.id.toLowerCase()) ?? null, zone) : null;
  const nextPlan = nextPlanOf(answer?.open.flatMap((item) => (item.plan_item ? [item.plan_item] : [])) ?? [], now);
  // Logging with them is the page's main act: it stands with the others at the title, not stacked under the chips.
  const actions = (
    <>
      <LogWith first={first} />
      <Link to="/you/projects" search={{ person: person.id } as never} className="btn btn--quiet btn--sm press">
        {PERSON_TEXT.rename}
      </Link>
      {link && (
        <Button size="sm" variant="quiet" onClick={() => connectionActions(core).disconnect(link, person.name)}>
          Disconnect from {first}
        </Button>
      )}
    </>
  );

  return (
    <Page title={person.name} back={{ to: "/people", label: "People" }} actions={actions} icon={<Face name={person.name} link={link} size="lg" />}>
      {desk && <DeskSummary person={person} answer={answer} now={now} />}
      <RelationChips person={person} />
      {link && <p className="small muted">On QUV as {link.name}</p>}
      {status && (
        <p className="small people-status">
          <span className="pv-live-dot" aria-hidden="true" />
          {status}
        </p>
      )}
      {/* The desk's summary tells the next plan and what is open already. */}
      {!desk && nextPlan && <p className="small">{PERSON_TEXT.next(planWords(nextPlan, now, zone))}</p>}
      <MoneyWith person={person} />
      <p className="small muted">
        {words.length === 0 ? `Only you see “${person.name}”` : `Only you see “${person.name}” and ${words.map((word) => `“${word}”`).join(", ")}`}.{" "}
        {first} never sees what you call them.
      </p>
      <TimeTogether page={page} now={now} />
      <UsuallyOn answer={answer} />
      {!desk && <OpenItems answer={answer} now={now} />}
      {link && <TogetherSection link={link} />}
      <MeetingsTogether personId={person.id} />
      <Section title={groupsIn.length === 0 ? "Groups in common" : `${groupsIn.length} ${groupsIn.length === 1 ? "group" : "groups"} in common`}>
        <div className="chip-row">
          {groupsIn.map((group) => (
            <Link key={group.id} to="/people/group/$groupId" params={{ groupId: group.id }} className="chip press">
              {group.name}
            </Link>
          ))}
        </div>
        <Button size="sm" variant="quiet" onClick={() => setGroupsOpen(true)}>
          {groupsIn.length === 0 ? `Put ${first} in a group` : "Put in another group"}
        </Button>
        {groupsIn.length === 0 && <p className="small muted">Tap a group to put them in or out. Only you see groups.</p>}
      </Section>
      <Section title={PERSON_TEXT.shared} aside={answer ? String(answer.recent.length) : undefined}>
        <SharedMoments recent={answer?.recent ?? []} now={now} empty={answer ? PERSON_TEXT.noneShared : pageEmpty.recent(first)} />
      </Section>
      <GroupsOfSheet person={person} groups={data.groups} open={groupsOpen} onOpenChange={setGroupsOpen} />
    </Page>
  );
}
