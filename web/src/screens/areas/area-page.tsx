// One life area: its sentence for today or this week, its figures, the day's notice and today's logs, with the way to
// turn it on or off. The narrow page opens beside the areas list; the desk page walks the areas with [ and ].
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import { Button } from "../../kit/button.tsx";
import { LogRow } from "../../kit/log/log-row.tsx";
import type { RowItem } from "../../kit/log/rows.ts";
import { areaTint } from "../../kit/log/rows.ts";
import { Page } from "../../kit/page.tsx";
import { openLog } from "../../kit/log/log-pages.ts";
import { OWN_ESCAPE } from "../../kit/sheet.tsx";
import { shortDuration } from "../../lib/time.ts";
import { areaDescription } from "../../lib/vocabulary.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { Glyph } from "../../kit/icons.tsx";
import { isSettled, monthFigures, monthSentence, shortBalance, useBalances, useMoneySummary } from "../../kit/money/money.ts";
import { SettleSheet } from "../../kit/money/settle-sheet.tsx";
import { COUNT_GLYPHS, type CountKind } from "../../services/moments/marks.ts";
import { initials } from "../../services/areas/pictures.ts";
import { useDayInsights, useWeekSpread } from "../../services/insights/figures.ts";
import { countCardRows } from "../../services/insights/numbers.ts";
import { useSwitches } from "../../services/settings/hooks.ts";
import { dayOf } from "../../lib/time.ts";
import { useStore } from "../../lib/store.ts";
import { useSwitchArea, useWeekFigures, type AreaDay } from "../../services/areas/area-day.ts";
import { answerPair, duplicatesKey, duplicatesLine, hiddenPairs, pairReason, type DuplicatePair } from "../../services/areas/duplicates.ts";
import { blockAreaId, rupees, todaySentence, type AreaEntry, type AreaFigures } from "../../services/areas/areas-model.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import { pageKey } from "./keys.ts";
import { DayPicture, DeskPicture, pictureInput } from "./pictures.tsx";
import { pictureLogs, workNumbers } from "../../services/areas/pictures.ts";
import { AreaIcon, PeriodSwitch, periodSearch, usePeriodData, type PeriodData, type RoutePeriod } from "./parts.tsx";

const HIDDEN_TYPES = new Set(["untracked", "away", "phone"]);
/** The caffeine cut-off until the user sets one: 2 PM. */
const DEFAULT_CUTOFF_MINUTE = 840;


/** The area's logs of the day that started by now, newest first. */
export function areaLogs(day: AreaDay, areaId: string): RowItem[] {
  const id = areaId.toLowerCase();
  const blocks = day.view.blocks
    .filter((block) => !HIDDEN_TYPES.has(block.type) && blockAreaId(block) === id && Date.parse(block.start_at) <= day.now)
    .map((block) => ({ at: Date.parse(block.start_at), item: { kind: "block", block } as RowItem }));
  const moments = day.view.moments
    .filter((moment) => day.momentArea(moment) === id && Date.parse(moment.at) <= day.now)
    .map((moment) => ({ at: Date.parse(moment.at), item: { kind: "moment", moment } as RowItem }));
  return [...blocks, ...moments].sort((a, b) => b.at - a.at).map((entry) => entry.item);
}

/** Total sleep of the day: sleep stretches that ended inside it. */
export function sleptMs(day: Pick<AreaDay, "view" | "dayFrom">): number {
  const end = day.dayFrom + 86_400_000;
  return day.view.blocks
    .filter((block: Block) => block.type === "sleep" && block.deleted_at === null && Date.parse(block.end_at) > day.dayFrom && Date.parse(block.end_at) <= end)
    .reduce((sum, block) => sum + Date.parse(block.end_at) - Date.parse(block.start_at), 0);
}

interface Number_ {
  label: string;
  value: string | null;
  missing?: string;
}

/** The area's three figures. */
export function areaNumbers(area: AreaEntry, today: AreaFigures, weekMs: number | null, usualMs: number | null, slept: number): Number_[] {
  const week: Number_ = { label: "This week", value: weekMs ? shortDuration(weekMs) : null };
  switch (area.key) {
    case "health":
      return [{ label: "Slept", value: slept > 0 ? shortDuration(slept) : null, missing: "Not noted" }, { label: "Moved", value: shortDuration(today.movedMs) }, week];
    case "finance":
      return [{ label: "Spent today", value: rupees(today.money) }, { label: "Amounts", value: String(today.moneyCount) }, week];
    case "relationships":
      return [{ label: "Today", value: shortDuration(today.ms) }, { label: "People", value: String(today.people) }, week];
    case "knowledge":
      return [{ label: "Today", value: String(today.logs) }, { label: "With AI", value: String(today.ai) }, week];
    case "private":
      return [{ label: "Moments", value: String(today.logs) }, { label: "Mood", value: today.mood, missing: "Not said" }, week];
    default:
      return [{ label: "Today", value: shortDuration(today.ms) }, week, { label: "Usual week", value: usualMs ? shortDuration(usualMs) : null, missing: "Not yet" }];
  }
}

function MoreMenu({ area }: { area: AreaEntry }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const item = useRef<HTMLButtonElement>(null);
  const switchArea = useSwitchArea();
  useEffect(() => {
    if (!open) return;
    item.current?.focus();
    const outside = (event: PointerEvent) => {
      if (!(event.target as Element).closest?.(".area-more")) setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);
  return (
    <div className="area-more" {...OWN_ESCAPE}>
      <Button
        ref={button}
        variant="quiet"
        size="sm"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={`More for ${area.name}`}
        onClick={() => setOpen((was) => !was)}
      >
        …
      </Button>
      {open && (
        <div
          role="menu"
          className="area-more__menu card"
          onKeyDown={(event) => {
            if (event.key !== "Escape") return;
            event.preventDefault();
            event.stopPropagation();
            setOpen(false);
            button.current?.focus();
          }}
        >
          <button
            ref={item}
            type="button"
            role="menuitem"
            className="area-more__item press"
            onClick={() => {
              setOpen(false);
              void switchArea(area, true);
            }}
          >
            <span>Turn off {area.name}</span>
            <span className="small muted">It stops showing in your areas. Nothing you logged is lost.</span>
          </button>
        </div>
      )}
    </div>
  );
}

function Sentence({ area, data, desk, name }: { area: AreaEntry; data: PeriodData; desk: boolean; name: (id: string) => string | undefined }) {
  const today = data.day.facts.get(area.id.toLowerCase());
  const weekMs = data.week?.areas.get(area.id.toLowerCase())?.ms ?? 0;
  if (!today) return null;
  if (desk && data.period === "week") {
    return (
      <p className="area-page__sentence">
        <b>{shortDuration(weekMs)}</b> in {area.name} this week, {shortDuration(today.ms)} of it today.
      </p>
    );
  }
  if (desk && area.key === "work" && !area.off) {
    const top = today.topProject ? name(today.topProject) : undefined;
    return (
      <p className="area-page__sentence">
        <b>{shortDuration(today.ms)}</b> worked so far{top ? `, most of it on ${top}.` : "."}
      </p>
    );
  }
  const [bold, rest] = todaySentence(area, today, name);
  return (
    <p className="area-page__sentence">
      <b>{bold}</b>
      {rest}
    </p>
  );
}

export function AreaPage({ areaId, period, desk = false }: { areaId: string; period: RoutePeriod; desk?: boolean }) {
  const data = usePeriodData(period);
  const names = useCatalogueNames();
  const navigate = useNavigate();
  const switchArea = useSwitchArea();
  const order = data.day.order;
  const index = order.findIndex((entry) => entry.id.toLowerCase() === areaId.toLowerCase());
  const area = index >= 0 ? order[index] : undefined;
  const go = (to: AreaEntry) => void navigate({ to: "/areas/$areaId", params: { areaId: to.id }, search: periodSearch(period) } as never);
  const previous = order.length > 0 ? order[(index - 1 + order.length) % order.length] : undefined;
  const next = order.length > 0 ? order[(index + 1) % order.length] : undefined;

  useEffect(() => {
    if (!desk || index < 0) return;
    const onKey = (event: KeyboardEvent) => {
      if (!pageKey(event) || (event.key !== "[" && event.key !== "]")) return;
      const to = event.key === "[" ? previous : next;
      if (!to) return;
      event.preventDefault();
      go(to);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  if (data.status === "error") {
    return (
      <div className="card areas-failed" role="alert">
        <p>This area didn't load.</p>
        <Button size="sm" onClick={data.retry}>
          Try again
        </Button>
      </div>
    );
  }
  if (data.status === "loading") {
    return (
      <div className="areas-skeleton" aria-busy="true">
        <span className="sr-only" role="status">
          Loading the area
        </span>
      </div>
    );
  }
  if (!area) {
    return (
      <div className="card areas-failed">
        <p>This area isn't here any more.</p>
        <Link to="/areas" className="btn press">
          Back to Areas
        </Link>
      </div>
    );
  }

  const catalogArea = names.catalog.area(area.id);
  const today = data.day.facts.get(area.id.toLowerCase());
  const week = data.week?.areas.get(area.id.toLowerCase());
  const notice = data.week?.notices.find((entry) => entry.areaId === area.id.toLowerCase());
  const logs = areaLogs(data.day, area.id);
  let numbers = today ? areaNumbers(area, today, week?.ms ?? null, week?.usualMs ?? null, sleptMs(data.day)) : [];
  if (desk && area.key === "work" && data.period === "day") {
    const work = workNumbers(pictureLogs({ ...pictureInput(data.day, area.id), withPlans: false }));
    numbers = [
      { label: "Worked", value: shortDuration(work.workedMs) },
      { label: "Meetings", value: shortDuration(work.meetingMs) },
      { label: "Longest focus", value: shortDuration(work.longestFocusMs) },
    ];
  }

  const actions = desk ? (
    <>
      {previous && (
        <Button variant="quiet" size="sm" aria-label={`Previous area, ${previous.name}`} title={`${previous.name} ([)`} onClick={() => go(previous)}>
          ‹
        </Button>
      )}
      {next && (
        <Button variant="quiet" size="sm" aria-label={`Next area, ${next.name}`} title={`${next.name} (])`} onClick={() => go(next)}>
          ›
        </Button>
      )}
      <PeriodSwitch period={period} quiet />
    </>
  ) : (
    <>
      <Link to="/find" className="btn btn--quiet btn--sm press">
        Ask about {area.name}
      </Link>
      {!area.off && area.canTurnOff && <MoreMenu area={area} />}
    </>
  );

  return (
    <Page
      title={area.name}
      icon={<AreaIcon area={catalogArea} />}
      back={{ to: "/areas", label: "Areas", ...(desk ? { crumb: "Areas" } : {}) }}
      actions={actions}
      measure={desk ? "full" : "reading"}
      className="area-page"
    >
      <div style={areaTint(catalogArea ?? null)} className="area-page__body">
        {area.off ? (
          <>
            <p className="area-page__sentence">
              {desk ? (
                `${area.name} is off. Turn it on to see it in your areas again.`
              ) : (
                <>
                  <b>Off.</b> Turn it on to see its time again.
                </>
              )}
            </p>
            <p className="small muted">{areaDescription(area.key)}</p>
            <Button variant="primary" size="sm" onClick={() => void switchArea(area, false)}>
              Turn on
            </Button>
          </>
        ) : (
          <>
            <Sentence area={area} data={data} desk={desk} name={(id) => names.project(id)} />
            {desk ? <DeskPicture day={data.day} area={area} week={data.period === "week"} large caption /> : <DayPicture day={data.day} area={area} caption />}
            <dl className="area-page__numbers">
              {numbers.map((entry) => (
                <div key={entry.label} className="area-page__number">
                  <dt className="small muted">{entry.label}</dt>
                  <dd className={entry.value === null ? "muted" : undefined}>{entry.value ?? (desk ? "–" : (entry.missing ?? "–"))}</dd>
                </div>
              ))}
            </dl>
            {notice && !desk && (
              <p className="area-page__notice small">
                <span aria-hidden="true">✦ </span>
                <b>QUV noticed:</b> {notice.text}
              </p>
            )}
            <section aria-label={logs.length > 0 || desk ? "Today's logs" : "Recent"} className="area-page__logs">
              <h2 className="quv-heading">{logs.length > 0 || desk ? "Today's logs" : "Recent"}</h2>
              {desk && logs.length > 0 && <p className="xs muted">{logs.length} · click one to open it</p>}
              {logs.length === 0 ? (
                <p className="small muted">
                  {desk
                    ? `Nothing in ${area.name} today yet. Say “${area.key === "knowledge" ? "reading Deep Work" : "starting …"}” and it lands here.`
                    : "Nothing here yet. It fills in as you log."}
                </p>
              ) : (
                <ul className="area-page__rows">
                  {(desk ? logs.slice().reverse() : logs.slice(0, 3)).map((item) => (
                    <LogRow
                      key={"block" in item ? item.block.id : "moment" in item ? item.moment.id : ""}
                      item={item}
                      timeZone={data.day.zone}
                      lookups={{ area: (id) => names.catalog.area(id) ?? null }}
                      open={(opened) => openLog(navigate, opened, data.day.zone)}
                    />
                  ))}
                </ul>
              )}
            </section>
            <nav className="areas-links">
              <Link to="/areas/$areaId/logs" params={{ areaId: area.id } as never} className="areas-link press">
                <span className="areas-link__title">All logs in {area.name}</span>
                <span className="small muted">Filter by type, tag or person</span>
              </Link>
              {area.key === "work" && (
                <Link to="/timesheet" className="areas-link press">
                  <span className="areas-link__title">Timesheet</span>
                  <span className="small muted">Hours by project, ready to send</span>
                </Link>
              )}
              {area.key === "private" && (
                <Link to="/journal" className="areas-link press">
                  <span className="areas-link__title">Your journal</span>
                  <span className="small muted">Today's page and the earlier ones</span>
                </Link>
              )}
            </nav>
            {area.key === "finance" && <MoneySection />}
            {desk && <SideColumn area={area} notice={notice?.text ?? null} sleptMs={sleptMs(data.day)} period={data.period} />}
          </>
        )}
      </div>
    </Page>
  );
}

/** The desk's side column: the day's notice and a card that suits the area. */
function SideColumn({ area, notice, sleptMs: slept, period }: { area: AreaEntry; notice: string | null; sleptMs: number; period: "day" | "week" }) {
  let card: ReactNode;
  switch (area.key) {
    case "knowledge":
      card = (
        <SideCard title="Find" link={{ to: "/find", label: "Find" }}>
          Ask, or find something you said.
        </SideCard>
      );
      break;
    case "private":
      card = (
        <SideCard title="Your journal" link={{ to: "/journal", label: "Open" }}>
          Today's page and the earlier ones. Only you can see it.
        </SideCard>
      );
      break;
    case "health":
      card = (
        <>
          <CountsCard period={period} />
          <SideCard title="Meals">Snap a meal on the phone; it shows here with its photo.</SideCard>
          <SideCard title="Sleep">
            Last night: {slept > 0 ? shortDuration(slept) : "–"}
          </SideCard>
        </>
      );
      break;
    case "work":
      card = <ProjectsCard />;
      break;
    case "relationships":
      card = <PeopleCard />;
      break;
    default:
      card = <SideCard title="What goes here">{area.key === "misc" ? "Anything QUV couldn't place in an area. Give a log an area and it moves." : areaDescription(area.key)}</SideCard>;
  }
  return (
    <aside aria-label={`More in ${area.name}`} className="area-page__side">
      {notice && (
        <p className="area-page__notice small">
          <span aria-hidden="true">✦ </span>
          <b>QUV noticed:</b> {notice}
        </p>
      )}
      {card}
    </aside>
  );
}

/** Work's side card: the projects with the most time this week, and names that may be the same project. */
function ProjectsCard() {
  const core = useAppCore();
  const names = useCatalogueNames();
  const week = useWeekFigures();
  const duplicates = useQuery({ queryKey: duplicatesKey(), queryFn: async () => (await core.api.projectDuplicates()).duplicates as DuplicatePair[] });
  const hidden = useStore(hiddenPairs(core), (state) => state.keys);
  const [reviewing, setReviewing] = useState(false);
  const pairs = (duplicates.data ?? []).filter((pair) => !hidden.has(pair.key));
  const projects = (week.data?.projects ?? [])
    .filter((project) => project.ms > 0)
    .sort((a, b) => b.ms - a.ms)
    .slice(0, 5);
  const line = duplicatesLine(pairs);
  const pair = pairs[0];
  return (
    <SideCard title="Projects this week" link={{ to: "/timesheet", label: "Timesheet" }} bare>
      {projects.length === 0 ? (
        <p className="small muted">No project time this week yet.</p>
      ) : (
        <ul className="area-page__rows">
          {projects.map((project) => (
            <li key={project.id}>
              <Link to="/projects" className="area-page__project press">
                <span>{names.project(project.id) ?? "A project"}</span> <span className="small muted">{shortDuration(project.ms)}</span>
              </Link>
            </li>
          ))}
        </ul>
      )}
      {line && (
        <p className="small">
          {line}{" "}
          <Button variant="quiet" size="sm" aria-expanded={reviewing} onClick={() => setReviewing((open) => !open)}>
            Review
          </Button>
        </p>
      )}
      {reviewing && pair && (
        <div className="area-page__pair">
          <p className="small">
            <b>{pair.keep.name}</b> {shortDuration(pair.keep.time_ms)} · <b>{pair.merge.name}</b> {shortDuration(pair.merge.time_ms)}
          </p>
          <p className="small muted">{pairReason(pair)}</p>
          <Button size="sm" variant="primary" onClick={() => void answerPair(core, pair, true)}>
            Merge into {pair.keep.name}
          </Button>
          <Button size="sm" variant="quiet" onClick={() => void answerPair(core, pair, false)}>
            Not the same
          </Button>
        </div>
      )}
    </SideCard>
  );
}

/** Relationships' side card: the five people with the most time this week. */
function PeopleCard() {
  const names = useCatalogueNames();
  const spread = useWeekSpread("people");
  const people = [...(spread.data?.byId.entries() ?? [])]
    .filter(([, entry]) => entry.ms > 0)
    .sort((a, b) => b[1].ms - a[1].ms)
    .slice(0, 5);
  return (
    <SideCard title="People this week" link={{ to: "/people", label: "People" }} bare>
      {people.length === 0 ? (
        <p className="small muted">No time with anyone this week yet.</p>
      ) : (
        <ul className="area-page__rows">
          {people.map(([id, entry]) => (
            <li key={id}>
              <Link to="/page/$kind/$id" params={{ kind: "person", id } as never} className="area-page__project press">
                <span className="area-page__initials" aria-hidden="true">
                  {initials(names.person(id))}
                </span>
                <span>{names.person(id) ?? "Someone"}</span> <span className="small muted">{shortDuration(entry.ms)}</span>
              </Link>
            </li>
          ))}
        </ul>
      )}
    </SideCard>
  );
}

/** Health's side card: what the user counts, today or over the week, with the caffeine cut-off when it is on. */
function CountsCard({ period }: { period: "day" | "week" }) {
  const zone = useTimeZone();
  const core = useAppCore();
  const today = useDayInsights(dayOf(core.now(), zone), zone);
  const week = useWeekFigures();
  const { switches } = useSwitches();
  const rows = countCardRows(today.data?.health, week.data?.health, period, {
    on: switches?.caffeine_cutoff === true,
    minute: switches?.caffeine_cutoff_minute ?? DEFAULT_CUTOFF_MINUTE,
  });
  if (rows.length === 0) return null;
  return (
    <SideCard title="What you count" bare>
      <ul className="area-page__rows">
        {rows.map((row) => (
          <li key={row.key} className="small">
            {row.item && row.item in COUNT_GLYPHS && <Glyph name={COUNT_GLYPHS[row.item as CountKind]} size={16} />} {row.name}{" "}
            <span className={row.estimate ? "area-page__estimate" : undefined} title={row.estimate ? "QUV's estimate" : undefined}>
              {row.value}
            </span>
          </li>
        ))}
      </ul>
    </SideCard>
  );
}

/** Finance's money this month and who owes whom, each balance with its settle sheet. */
function MoneySection() {
  const names = useCatalogueNames();
  const summary = useMoneySummary();
  const balances = useBalances();
  const [settling, setSettling] = useState<{ personId: string; name: string; balance: number; currency: string } | null>(null);
  const owed = (balances.data ?? []).filter((balance) => !isSettled(balance.balance));
  let body: ReactNode;
  if (summary.status === "loading" && !summary.data) {
    body = (
      <p className="sr-only" role="status">
        Reading your money
      </p>
    );
  } else if (!summary.data) {
    body = (
      <div role="alert">
        <p className="small">Couldn't load your money.</p>
        <Button size="sm" onClick={summary.retry}>
          Try again
        </Button>
      </div>
    );
  } else if (!summary.data.totals.some((total) => total.spends > 0) && owed.length === 0) {
    body = <p className="small muted">Say a spend with its amount, like “₹640, lunch with Ilse”, and it adds up here.</p>;
  } else {
    body = (
      <>
        <p>{monthSentence(summary.data, "this month")}</p>
        <dl className="area-page__numbers">
          {monthFigures(summary.data).map((figure) => (
            <div key={figure.label} className="area-page__number">
              <dt className="small muted">{figure.label}</dt>
              <dd>{figure.text}</dd>
            </div>
          ))}
        </dl>
        {owed.length > 0 && (
          <>
            <h3 className="small">Who owes whom</h3>
            <ul className="area-page__rows">
              {owed.map((balance) => {
                const name = names.person(balance.person_id) ?? "Someone";
                return (
                  <li key={`${balance.person_id}-${balance.currency}`} className="small">
                    <Link to="/page/$kind/$id" params={{ kind: "person", id: balance.person_id } as never}>
                      {name}
                    </Link>{" "}
                    {shortBalance(balance.balance, balance.currency)}{" "}
                    <Button size="sm" aria-label={`Settle with ${name}`} onClick={() => setSettling({ personId: balance.person_id, name, balance: balance.balance, currency: balance.currency })}>
                      Settle
                    </Button>
                  </li>
                );
              })}
            </ul>
          </>
        )}
      </>
    );
  }
  return (
    <section className="area-page__money" aria-label="Money this month">
      <h2 className="quv-heading">Money this month</h2>
      {body}
      {settling && (
        <SettleSheet open onOpenChange={(open) => !open && setSettling(null)} personId={settling.personId} name={settling.name} balance={settling.balance} currency={settling.currency} />
      )}
    </section>
  );
}

function SideCard({ title, link, bare = false, children }: { title: string; link?: { to: string; label: string }; bare?: boolean; children?: ReactNode }) {
  return (
    <section className="card area-page__card" aria-label={title}>
      <h2 className="quv-heading">
        {title}
        {link && (
          <Link to={link.to} className="small area-page__card-link">
            {link.label}
          </Link>
        )}
      </h2>
      {bare ? children : <p className="small">{children}</p>}
    </section>
  );
}
