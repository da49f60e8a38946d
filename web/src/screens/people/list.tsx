// The people list: the search, the filter chips, the turn-on card, the group suggestion, the requests row and one row
// per person, group and shared group; and the layout that puts it beside the open page on the desk.
import { Link, Outlet, useNavigate, useRouterState } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { escapeClears } from "../../kit/ask-field.tsx";
import { Button } from "../../kit/button.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { TextField } from "../../kit/fields.tsx";
import { useMedia } from "../../kit/hooks.ts";
import { Icon } from "../../kit/icons.tsx";
import { Page, SplitView } from "../../kit/page.tsx";
import { nameList } from "../../lib/labels.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import {
  connectionActions,
  useConnectMe,
  useConnections,
  useGroups,
  usePeopleLatest,
  usePeopleLiveRefresh,
} from "../../services/people/connections.ts";
import { emptyListTexts, filterRows, peopleChips, peopleRows, timeWord, type PeopleChip, type PeopleRow } from "../../services/people/words.ts";
import { DESK_TEXT, usePeopleDesk, type DeskEntry } from "../../services/people/desk.ts";
import { useVisibleSuggestions } from "../../services/moments/group-suggestions.ts";
import { suggestionActions } from "../../services/moments/suggestion-actions.ts";
import { useSharedGroups } from "../../services/shared-groups/shared-groups.ts";
import { AddSheet } from "./add-sheet.tsx";
import { Section, SkeletonRows } from "../../kit/page-view.tsx";
import { Face, GroupPicture } from "./parts.tsx";
import { TurnOnCard } from "./turn-on.tsx";

export const DESK_QUERY = "(min-width: 900px)";

export const LIST_TEXT = {
  title: "People",
  thisWeek: "This week",
  add: "Add someone or make a group",
  search: "Search people and groups",
  searchPlaceholder: "Search, like “mom” or “Nils”",
  show: "Show",
  loading: "Loading your people",
  failed: "Couldn’t load your people.",
  retry: "Try again",
  edit: "Edit projects and people",
  requests: "Requests",
  pick: "Pick someone",
  pickBody: "Their page shows what you call them, your time together, and every moment you shared.",
  foot: "People come from your logs and meetings. Nobody sees this but you.",
} as const;

/** Everything the people screens read about the people list, loaded once per screen. */
export function usePeopleData() {
  usePeopleLiveRefresh();
  const catalog = useCatalog();
  const me = useConnectMe();
  const on = me.data?.on ?? false;
  const links = useConnections(on);
  const groups = useGroups();
  const latest = usePeopleLatest();
  const shared = useSharedGroups(on);
  const rows = useMemo(
    () =>
      peopleRows({
        people: catalog.people,
        groups: groups.data ?? [],
        latest: latest.data,
        links: links.data ?? [],
        sharedGroups: shared.data ?? [],
      }),
    [catalog.people, groups.data, latest.data, links.data, shared.data],
  );
  const loading = catalog.status === "loading" || groups.isPending;
  const failed = catalog.status === "error" || catalog.status === "offline" || groups.isError;
  return { catalog, me, on, links: links.data ?? [], groups: groups.data ?? [], shared: shared.data ?? [], rows, loading, failed, latest };
}

export type PeopleData = ReturnType<typeof usePeopleData>;

/** What waits on the requests page: incoming requests, shared-group asks and requests the user sent. */
export function waiting(data: Pick<PeopleData, "links" | "shared">) {
  const incoming = data.links.filter((link) => link.state === "incoming");
  const sent = data.links.filter((link) => link.state === "requested");
  const asks = data.shared.filter((group) => group.my_state === "asked");
  const same = data.links.filter((link) => link.state === "connected" && link.same_person?.state === "ask");
  return { incoming, sent, asks, same };
}

function requestsLine(wait: ReturnType<typeof waiting>): string {
  const first = wait.incoming[0];
  if (first) return `${first.name || first.email} wants to connect`;
  if (wait.asks.length > 0) return wait.asks.length === 1 ? "A group is waiting for you" : `${wait.asks.length} groups are waiting for you`;
  return `${wait.sent.length} sent, waiting for an answer`;
}

const rowPath = (row: PeopleRow) => (row.kind === "person" ? `/people/${row.id}` : row.kind === "group" ? `/people/group/${row.id}` : `/people/shared/${row.id}`);

/**
 * The most rows that wait their turn to come in (a stagger apart); those after them come in with the last, so the
 * whole list is in within the arrival time below.
 */
const STAGGER_MAX = 8;

function Row({ row, now, zone, arrival = null }: { row: PeopleRow; now: number; zone: string; arrival?: number | null }) {
  const word = timeWord(row.at, row.running, now, zone);
  return (
    <li className={arrival === null ? undefined : "people-row--arriving"} style={arrival === null ? undefined : ({ "--people-i": Math.min(arrival, STAGGER_MAX) } as CSSProperties)}>
      <Link to={rowPath(row)} className="pv-item people-row press" activeProps={{ "aria-current": "page" }}>
        {row.kind === "person" ? <Face name={row.name} /> : <GroupPicture name={row.name} icon={row.icon} />}
        <span className="people-row__text">
          <span className="people-row__name">{row.name}</span>
          {row.relationLine && <span className="small muted"> · {row.relationLine}</span>}
          <span className="people-row__line small muted">{row.line}</span>
        </span>
        <span className="people-row__end small muted">
          {word}
          {row.toCheck > 0 && (
            <span className="people-badge" aria-label={`${row.toCheck} to check`}>
              {row.toCheck}
            </span>
          )}
        </span>
      </Link>
    </li>
  );
}

/** A short desk list of people: each opening their page, with what comes next or the week's time. */
function DeskList({ title, entries }: { title: string; entries: readonly DeskEntry[] }) {
  if (entries.length === 0) return null;
  return (
    <Section title={title}>
      <ul className="pv-rows">
        {entries.map((entry) => (
          <li key={entry.personId}>
            <Link to="/people/$personId" params={{ personId: entry.personId }} className="pv-item people-row press" activeProps={{ "aria-current": "page" }}>
              <Face name={entry.name} />
              <span className="people-row__text">
                <span className="people-row__name">{entry.name}</span>
                <span className="people-row__line small muted">{entry.line}</span>
              </span>
            </Link>
          </li>
        ))}
      </ul>
    </Section>
  );
}

function ChipRadios({ value, onChange }: { value: PeopleChip; onChange(chip: PeopleChip): void }) {
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const move = (event: KeyboardEvent, index: number) => {
    const step = event.key === "ArrowRight" || event.key === "ArrowDown" ? 1 : event.key === "ArrowLeft" || event.key === "ArrowUp" ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = (index + step + peopleChips.length) % peopleChips.length;
    onChange(peopleChips[next]!.key);
    refs.current[next]?.focus();
  };
  return (
    <div role="radiogroup" aria-label={LIST_TEXT.show} className="chip-row">
      {peopleChips.map((chip, index) => (
        <button
          key={chip.key}
          ref={(element) => void (refs.current[index] = element)}
          type="button"
          role="radio"
          aria-checked={value === chip.key}
          tabIndex={value === chip.key ? 0 : -1}
          className={value === chip.key ? "chip press chip--selected" : "chip press"}
          onClick={() => onChange(chip.key)}
          onKeyDown={(event) => move(event, index)}
        >
          {chip.label}
        </button>
      ))}
    </div>
  );
}

function SuggestionCard({ names }: { names: Map<string, string> }) {
  const core = useAppCore();
  const [suggestion] = useVisibleSuggestions();
  const [name, setName] = useState("");
  if (!suggestion) return null;
  const who = nameList(suggestion.person_ids.map((id) => names.get(id.toLowerCase()) ?? "Someone"));
  // Hidden at once; the dismissal is sent only once its undo has gone by.
  const no = () => suggestionActions(core).dismiss(suggestion, { said: () => `You said no to ${who} as a group, so QUV won’t suggest them again. Say it if you change your mind.` });
  const make = async (groupName: string) => {
    if (!groupName.trim()) return;
    const made = await connectionActions(core).newGroup(groupName, suggestion.person_ids, null, null, suggestion.key);
    if (made.ok) void core.queryClient.invalidateQueries({ queryKey: queryKeys.groupSuggestions() });
  };
  return (
    <section className="people-card" aria-label="A group?">
      <p>{who} meet most weeks. Call them a group?</p>
      {suggestion.title && <p className="small muted">{suggestion.title}</p>}
      <div className="pv-actions">
        {suggestion.name ? (
          <Button size="sm" variant="primary" onClick={() => void make(suggestion.name)}>
            Call them {suggestion.name}
          </Button>
        ) : (
          <form
            onSubmit={(event) => {
              event.preventDefault();
              void make(name);
            }}
          >
            <TextField aria-label="Name it, like Family" placeholder="Name it, like Family" value={name} maxLength={60} onChange={(event) => setName(event.target.value)} />
            <Button size="sm" variant="primary" type="submit">
              Make it
            </Button>
          </form>
        )}
        <Button size="sm" variant="quiet" onClick={no}>
          No, thanks
        </Button>
      </div>
    </section>
  );
}

export type PeopleDesk = ReturnType<typeof usePeopleDesk>;

/** How long the first rows take to come in, all of them: their stagger and their own entrance. */
const ARRIVAL_MS = 1_200;

/**
 * Whether the rows come in one after the other now: only when they first arrive after loading. Rows the cache
 * already holds, a filter or a search, or a row added later just show.
 */
function useFirstArrival(loading: boolean): boolean {
  const { timers } = useAppCore();
  const [phase, setPhase] = useState<"waiting" | "arriving" | "done">(loading ? "waiting" : "done");
  if (phase === "waiting" && !loading) setPhase("arriving");
  useEffect(() => {
    if (phase !== "arriving") return;
    const handle = timers.setTimeout(() => setPhase("done"), ARRIVAL_MS);
    return () => timers.clearTimeout(handle);
  }, [phase, timers]);
  return phase === "arriving";
}

export function PeopleList({ data, desk = null }: { data: PeopleData; desk?: PeopleDesk | null }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const now = useTick();
  const [search, setSearch] = useState("");
  const [chip, setChip] = useState<PeopleChip>("all");
  const unfiltered = chip === "all" && search.trim() === "";
  // On the desk, someone under Next or This week is not named again in the rows below.
  const above = new Set(desk && unfiltered ? [...desk.next, ...desk.thisWeek].map((entry) => entry.personId.toLowerCase()) : []);
  const matching = filterRows(data.rows, chip, search);
  const shown = matching.filter((row) => row.kind !== "person" || !above.has(row.id.toLowerCase()));
  const wait = waiting(data);
  const waitingCount = wait.incoming.length + wait.asks.length;
  const somethingWaits = waitingCount + wait.sent.length + wait.same.length > 0;
  const names = useMemo(() => new Map(data.catalog.people.map((person) => [person.id.toLowerCase(), person.name])), [data.catalog.people]);
  const empty = emptyListTexts(chip, search);
  const arriving = useFirstArrival(data.loading);

  return (
    <div className="people-list">
      <TextField
        type="search"
        aria-label={LIST_TEXT.search}
        placeholder={LIST_TEXT.searchPlaceholder}
        value={search}
        onChange={(event) => setSearch(event.target.value)}
        onKeyDown={escapeClears(search, setSearch)}
      />
      <ChipRadios value={chip} onChange={setChip} />
      {data.me.data && !data.on && <TurnOnCard />}
      {unfiltered && <SuggestionCard names={names} />}
      {desk && unfiltered && (
        <>
          <DeskList title={DESK_TEXT.next} entries={desk.next} />
          <DeskList title={DESK_TEXT.thisWeek} entries={desk.thisWeek} />
        </>
      )}
      {data.loading ? (
        <SkeletonRows rows={6} label={LIST_TEXT.loading} />
      ) : data.failed && data.rows.length === 0 ? (
        <div role="alert">
          <p>{LIST_TEXT.failed}</p>
          <Button size="sm" onClick={() => void core.queryClient.refetchQueries({ queryKey: ["catalog"] })}>
            {LIST_TEXT.retry}
          </Button>
        </div>
      ) : (
        <ul className="pv-rows" aria-label={LIST_TEXT.title}>
          {data.on && unfiltered && somethingWaits && (
            <li>
              <Link to="/people/requests" className="pv-item people-row press">
                <span className="people-face" aria-hidden="true">
                  <Icon name="plus" size={16} />
                </span>
                <span className="people-row__text">
                  <span className="people-row__name">{LIST_TEXT.requests}</span>
                  <span className="people-row__line small muted">{requestsLine(wait)}</span>
                </span>
                {waitingCount > 0 && (
                  <span className="people-badge" aria-label={`${waitingCount} waiting`}>
                    {waitingCount}
                  </span>
                )}
              </Link>
            </li>
          )}
          {shown.map((row, index) => (
            <Row key={`${row.kind}-${row.id}`} row={row} now={now} zone={zone} arrival={arriving ? index : null} />
          ))}
          {matching.length === 0 && (
            <li>
              <EmptyState title={empty.title} body={empty.body} level={3} />
            </li>
          )}
        </ul>
      )}
      {!data.loading && unfiltered && <p className="small muted">{LIST_TEXT.foot}</p>}
      <Link to="/you/projects" className="small">
        {LIST_TEXT.edit}
      </Link>
    </div>
  );
}

function PickSomeone({ data }: { data: PeopleData }) {
  const faces = data.rows.filter((row) => row.kind === "person").slice(0, 4);
  return (
    <div className="people-pick">
      <div className="people-pick__faces">
        {faces.map((row) => (
          <Face key={row.id} name={row.name} />
        ))}
      </div>
      <EmptyState title={LIST_TEXT.pick} body={LIST_TEXT.pickBody} />
    </div>
  );
}

export function PeopleLayout() {
  const data = usePeopleData();
  const desk = useMedia(DESK_QUERY);
  const [adding, setAdding] = useState(false);
  const navigate = useNavigate();
  const path = useRouterState({ select: (state) => state.location.pathname });
  const atList = path.replace(/\/+$/, "") === "/people";
  const lists = usePeopleDesk(data.catalog.people, desk);
  const firstPerson = lists.next[0]?.personId ?? lists.thisWeek[0]?.personId ?? data.rows.find((row) => row.kind === "person")?.id;
  const settled = !data.loading && lists.settled;

  // On the desk the list never stands alone: the first person opens beside it once the lists have settled.
  useEffect(() => {
    if (desk && atList && settled && firstPerson) void navigate({ to: "/people/$personId", params: { personId: firstPerson }, replace: true });
  }, [desk, atList, settled, firstPerson, navigate]);

  const addButton = (
    <Button icon variant="quiet" aria-label={LIST_TEXT.add} title={LIST_TEXT.add} onClick={() => setAdding(true)}>
      <Icon name="plus" size={18} />
    </Button>
  );
  return (
    <Page title={LIST_TEXT.title} titleSmall={desk ? LIST_TEXT.thisWeek : undefined} actions={addButton} measure="full" className="people-page">
      <SplitView list={<PeopleList data={data} desk={desk ? lists : null} />} listLabel={LIST_TEXT.title} open={!atList || desk}>
        {atList ? settled && !firstPerson && <PickSomeone data={data} /> : <Outlet />}
      </SplitView>
      <AddSheet open={adding} onOpenChange={setAdding} on={data.on} />
    </Page>
  );
}
