// The area desk's side column: the day's notice and the cards that suit the area (projects for work, what the user
// counts, meals and sleep for health, people for relationships), and finance's money of the month.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState, type ReactNode } from "react";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Glyph } from "../../kit/icons.tsx";
import { isSettled, monthFigures, monthSentence, shortBalance, useBalances, useMoneySummary } from "../../kit/money/money.ts";
import { SettleSheet } from "../../kit/money/settle-sheet.tsx";
import { useStore } from "../../lib/store.ts";
import { dayOf, shortDuration } from "../../lib/time.ts";
import { areaDescription } from "../../lib/vocabulary.ts";
import { useWeekFigures, type AreaDay } from "../../services/areas/area-day.ts";
import type { AreaEntry } from "../../services/areas/areas-model.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import { answerPair, duplicatesKey, duplicatesLine, hiddenPairs, pairReason, type DuplicatePair } from "../../services/areas/duplicates.ts";
import { dailyCountRows, measureRows, useEarlierMoments } from "../../services/areas/measures.ts";
import { usualBedText } from "../../services/areas/pictures.ts";
import { initialsOf } from "../../lib/labels.ts";
import { useDayInsights, useWeekSpread } from "../../services/insights/figures.ts";
import { countCardRows } from "../../services/insights/numbers.ts";
import { COUNT_GLYPHS, type CountKind } from "../../services/moments/marks.ts";
import { useSwitches } from "../../services/settings/hooks.ts";
import { useUsualDay } from "../../services/you/hooks.ts";
import { pageRoute } from "../../lib/page-links.ts";
import { projectAreaIds } from "../../services/projects/projects.ts";
import { sleptMs } from "./area-figures.ts";

/** The caffeine cut-off until the user sets one: 2 PM. */
const DEFAULT_CUTOFF_MINUTE = 840;

/** The desk's side column: the day's notice and a card that suits the area. */
export function SideColumn({ area, notice, day, period }: { area: AreaEntry; notice: string | null; day: AreaDay; period: "day" | "week" }) {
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
          <CountsCard period={period} day={day} />
          <SideCard title="Meals">Snap a meal on the phone; it shows here with its photo.</SideCard>
          <SleepCard day={day} />
        </>
      );
      break;
    case "work":
      card = <ProjectsCard areaId={area.id} />;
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

/** Work's side card: the area's projects with the most time this week, and names that may be the same project. */
function ProjectsCard({ areaId }: { areaId: string }) {
  const core = useAppCore();
  const names = useCatalogueNames();
  const week = useWeekFigures();
  const duplicates = useQuery({ queryKey: duplicatesKey(), queryFn: async () => (await core.api.projectDuplicates()).duplicates as DuplicatePair[] });
  const hidden = useStore(hiddenPairs(core), (state) => state.keys);
  const [reviewing, setReviewing] = useState(false);
  const pairs = (duplicates.data ?? []).filter((pair) => !hidden.has(pair.key));
  // The week's figures hold every project; the card is the area's.
  const inArea = (id: string) => {
    const project = names.catalog.project(id);
    return project !== undefined && projectAreaIds(project).some((entry) => entry.toLowerCase() === areaId.toLowerCase());
  };
  const projects = (week.data?.projects ?? [])
    .filter((project) => project.ms > 0 && inArea(project.id))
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
              <Link to={pageRoute("person", id).to as never} params={pageRoute("person", id).params as never} className="area-page__project press">
                <span className="area-page__initials" aria-hidden="true">
                  {initialsOf(names.person(id))}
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

/**
 * Health's side card: what the user counts, today or over the week, the weight and height last taken, with the
 * caffeine cut-off when it is on.
 */
function CountsCard({ period, day }: { period: "day" | "week"; day: AreaDay }) {
  const zone = useTimeZone();
  const core = useAppCore();
  const today = useDayInsights(dayOf(core.now(), zone), zone);
  const week = useWeekFigures();
  const earlier = useEarlierMoments();
  const { switches } = useSwitches();
  const counts = countCardRows(today.data?.health, week.data?.health, period, {
    on: switches?.caffeine_cutoff === true,
    minute: switches?.caffeine_cutoff_minute ?? DEFAULT_CUTOFF_MINUTE,
  });
  const cutoff = counts.findIndex((row) => row.key === "cutoff");
  const moments = [...earlier, ...day.view.moments];
  const measures = [...dailyCountRows(moments, period, day.now, zone), ...measureRows(moments, period, day.now, zone)];
  // The cut-off closes the card, after every figure.
  const rows = cutoff < 0 ? [...counts, ...measures] : [...counts.slice(0, cutoff), ...measures, ...counts.slice(cutoff)];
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
export function MoneySection() {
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
                    <Link to={pageRoute("person", balance.person_id).to as never} params={pageRoute("person", balance.person_id).params as never}>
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

/** Health's sleep: last night's, and the usual bed time from the user's rhythm when it is known. */
function SleepCard({ day }: { day: AreaDay }) {
  const slept = sleptMs(day);
  const usualBed = usualBedText(useUsualDay().data?.sleep);
  return (
    <SideCard title="Sleep" bare>
      <dl className="area-page__rows small">
        <div>
          <dt className="muted">Last night</dt>
          <dd>{slept > 0 ? shortDuration(slept) : "–"}</dd>
        </div>
        {usualBed && (
          <div>
            <dt className="muted">Usual bed</dt>
            <dd>{usualBed}</dd>
          </div>
        )}
      </dl>
    </SideCard>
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
