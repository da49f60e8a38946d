// The plans screen: the coming week's plans, each with its bar on the day track, its end handle and its stepper; on
// wide windows also what is ahead today; and the plan review route, which opens a log's plan in the drafting sheet.
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState } from "react";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { isMissingService } from "../../core/services.ts";
import { useCatalog, useMeetingsAhead, type Catalog } from "../../core/day-data.ts";
import { useComingPlans } from "../../core/coming-plans.ts";
import { ApiError, RequestValidationError } from "../../client/errors.ts";
import { Button } from "../../kit/button.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { useMedia } from "../../kit/hooks.ts";
import { Icon } from "../../kit/icons.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { areaTint } from "../../kit/log/rows.ts";
import { Page } from "../../kit/page.tsx";
import { LengthStepper, PlanEndHandle } from "../../kit/plan-length.tsx";
import { addDays, clockTime, dayOf, shortDayLabel } from "../../lib/time.ts";
import { MINUTE_MS, lengthText, planMinutes } from "../../services/plans/length.ts";
import { aheadKind, aheadToday, barPlacement, compactRange, trackOf, type AheadEntry } from "./track.ts";
import "./plans.css";

export const PLANS_TEXT = {
  title: "Plans",
  action: "Plan something",
  ahead: "Ahead today",
  nothingAhead: "Nothing planned for the rest of today.",
  sayPlan: "Say a plan, like “gym at 7:30”, with Log. It stays dashed on the day until it happens.",
  three: "Your 3 for today",
  threeBody: "Each morning QUV picks three from your plans and meetings, the hardest first, when you’re sharp.",
  hint: "Dashed until it happens. Drag a plan's end, or use its arrow keys, 15 minutes a step.",
  someFailed: "Some days didn't load.",
  retry: "Try again",
  loading: "Loading your plans",
  empty: "Nothing planned this week. Say “plan a workout tomorrow”, or plan something here.",
} as const;

const DAYS_SHOWN = 7;
const WIDE_QUERY = "(min-width: 900px)";

export function aheadTitle(count: number): string {
  return count > 0 ? `${count} ahead today` : "Today";
}

const projectArea = (catalog: Catalog, projectId: string | null) => catalog.area(catalog.project(projectId)?.area_id);

function AheadToday({ entries, loading, now, zone, catalog }: { entries: AheadEntry[]; loading: boolean; now: number; zone: string; catalog: Catalog }) {
  return (
    <section className="plans-head__column" aria-labelledby="plans-ahead">
      <h2 id="plans-ahead" className="plans-head__title">
        {PLANS_TEXT.ahead}
      </h2>
      {entries.length > 0 ? (
        <ul className="plans-ahead">
          {entries.map((entry) => (
            <li key={`${entry.kind}:${entry.id}`}>
              <Link to={entry.kind === "plan" ? `/today/plan/${entry.id}` : "/today"} className="plans-ahead__link press">
                <span className="plans-ahead__time small muted">{compactRange(clockTime(entry.start, zone), clockTime(entry.end, zone))}</span>
                <NavIcon name={entry.kind === "plan" ? "plan" : "meetings"} size={16} />
                <span className="plans-ahead__name" style={areaTint(projectArea(catalog, entry.projectId))}>
                  {entry.title}
                </span>
                <span className="plans-ahead__kind xs muted">{aheadKind(entry, now)}</span>
              </Link>
            </li>
          ))}
        </ul>
      ) : (
        !loading && <p className="small muted">{PLANS_TEXT.nothingAhead}</p>
      )}
      <p className="small muted">{PLANS_TEXT.sayPlan}</p>
    </section>
  );
}

function PlanRow({ item, zone }: { item: PlanItem; zone: string }) {
  const track = useRef<HTMLDivElement>(null);
  const [preview, setPreview] = useState<number | null>(null);
  const start = Date.parse(item.start_at);
  const minutes = preview ?? planMinutes(item);
  const end = preview === null ? Date.parse(item.end_at) : start + preview * MINUTE_MS;
  const range = trackOf(item.day, zone);
  const bar = barPlacement(start, end, range);
  return (
    <li className="plan-row">
      <span className="plan-row__start small">{clockTime(start, zone)}</span>
      <span className="plan-row__title">{item.title}</span>
      <span className="plan-row__span small muted">
        {clockTime(start, zone)} to {clockTime(end, zone)} · {lengthText(minutes)}
      </span>
      <div className="plan-row__track" ref={track} data-plan-track="">
        <div className="plan-row__bar" style={{ left: `${bar.left}%`, width: `${bar.width}%` }}>
          <PlanEndHandle item={item} trackMinutes={(range.to - range.from) / MINUTE_MS} track={() => track.current} onPreview={setPreview} />
        </div>
      </div>
      <LengthStepper item={item} minutes={minutes} />
    </li>
  );
}

function dayLabel(day: string, today: string): string {
  if (day === today) return "Today";
  if (day === addDays(today, 1)) return "Tomorrow";
  return shortDayLabel(day);
}

export function PlansScreen() {
  const core = useAppCore();
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  const today = dayOf(now, zone);
  const days = useMemo(() => Array.from({ length: DAYS_SHOWN }, (_, index) => addDays(today, index)), [today]);
  const { grouped, failed, loading } = useComingPlans(days, zone);
  const meetings = useMeetingsAhead(today, zone);
  const catalog = useCatalog();
  const wide = useMedia(WIDE_QUERY);

  const ahead = useMemo(() => aheadToday(grouped.get(today) ?? [], meetings.data ?? [], now), [grouped, meetings.data, today, now]);

  // Every layout lists the week's days with their rows, today's too: "Ahead today" names what is still to come, the
  // rows are where a plan's length is changed.
  const withPlans = days.filter((day) => (grouped.get(day)?.length ?? 0) > 0);
  const retry = () => void core.queryClient.invalidateQueries({ queryKey: ["plans", "day"] });

  return (
    <Page
      title={PLANS_TEXT.title}
      measure="full"
      titleSmall={wide ? aheadTitle(ahead.length) : undefined}
      actions={
        <Button variant="primary" size="sm" onClick={() => core.plans.drafting.openNew()}>
          <Icon name="plus" size={18} />
          {PLANS_TEXT.action}
        </Button>
      }
    >
      {wide && (
        <div className="plans-head">
          <AheadToday entries={ahead} loading={meetings.isPending || loading} now={now} zone={zone} catalog={catalog} />
          <section className="plans-head__column" aria-labelledby="plans-three">
            <h2 id="plans-three" className="plans-head__title">
              {PLANS_TEXT.three}
            </h2>
            <p className="small muted">{PLANS_TEXT.threeBody}</p>
          </section>
        </div>
      )}
      <p className="plans-hint small muted">{PLANS_TEXT.hint}</p>
      {failed && (
        <p className="plans-failed small" role="alert">
          {PLANS_TEXT.someFailed}{" "}
          <Button variant="quiet" size="sm" onClick={retry}>
            {PLANS_TEXT.retry}
          </Button>
        </p>
      )}
      {loading && withPlans.length === 0 ? (
        <div className="plans-skeleton" role="status" aria-busy="true" aria-label={PLANS_TEXT.loading}>
          {[0, 1, 2].map((row) => (
            <div key={row} className="plans-skeleton__row" />
          ))}
        </div>
      ) : withPlans.length === 0 ? (
        !failed && <p className="plans-empty">{PLANS_TEXT.empty}</p>
      ) : (
        withPlans.map((day) => (
          <section key={day} className="plans-day" aria-labelledby={`plans-day-${day}`}>
            <h2 id={`plans-day-${day}`} className="plans-day__title">
              {dayLabel(day, today)}
            </h2>
            <ul className="plans-day__rows">
              {grouped.get(day)!.map((item) => (
                <PlanRow key={item.id} item={item} zone={zone} />
              ))}
            </ul>
          </section>
        ))
      )}
    </Page>
  );
}

export const REVIEW_TEXT = {
  opening: "Opening your plan…",
  missingTitle: "No such plan",
  missingBody: "The log that plan came from isn't here. It may have been deleted.",
  noPlanTitle: "Nothing to plan",
  noPlanBody: "That log made no plans.",
  failedTitle: "Your plan didn't load",
  failedBody: "Check your connection, then try again.",
  today: "Open Today",
  retry: "Try again",
} as const;

type Review = "opening" | "missing" | "no plan" | "failed";

/**
 * A small window asks the main window to show a log's plan here: the log is read, its plan opened in the sheet (again,
 * if it was opened before), and the day shown. A log that is not there, made no plan or did not load says so here.
 */
export function PlanReviewRoute() {
  const core = useAppCore();
  const navigate = useNavigate();
  const { logId } = useParams({ strict: false }) as { logId?: string };
  const [tries, setTries] = useState(0);
  const [review, setReview] = useState<{ of: string; state: Review }>({ of: "", state: "opening" });
  const at = `${logId}:${tries}`;
  useEffect(() => {
    let current = true;
    const toToday = () => {
      if (current) void navigate({ to: "/today", replace: true });
    };
    if (!logId || isMissingService(core.plans)) {
      toToday();
      return;
    }
    // A plan that cannot be opened because its code did not load says so as a failed read does.
    core.api
      .voiceLog(logId)
      .then(({ voice_log }) => (current ? core.plans.drafting.reviewLog(voice_log) : null))
      .then(
        (opened) => {
          if (!current || opened === null) return;
          if (opened) toToday();
          else setReview({ of: at, state: "no plan" });
        },
        (error: unknown) => {
          if (!current) return;
          const missing = error instanceof ApiError ? error.status === 404 || error.status === 400 : error instanceof RequestValidationError;
          setReview({ of: at, state: missing ? "missing" : "failed" });
        },
      );
    return () => {
      current = false;
    };
  }, [core, logId, navigate, at]);
  const state = review.of === at ? review.state : "opening";
  if (state === "opening") {
    return (
      <p className="sr-only" role="status">
        {REVIEW_TEXT.opening}
      </p>
    );
  }
  const [title, body] =
    state === "missing"
      ? [REVIEW_TEXT.missingTitle, REVIEW_TEXT.missingBody]
      : state === "no plan"
        ? [REVIEW_TEXT.noPlanTitle, REVIEW_TEXT.noPlanBody]
        : [REVIEW_TEXT.failedTitle, REVIEW_TEXT.failedBody];
  return (
    <Page title={PLANS_TEXT.title}>
      <div role={state === "failed" ? "alert" : undefined}>
        <EmptyState
          title={title}
          body={body}
          action={
            <div className="pv-actions">
              {state === "failed" && (
                <Button variant="primary" onClick={() => setTries((count) => count + 1)}>
                  {REVIEW_TEXT.retry}
                </Button>
              )}
              <Link to="/today" className={state === "failed" ? "btn press" : "btn btn--primary press"}>
                {REVIEW_TEXT.today}
              </Link>
            </div>
          }
        />
      </div>
    </Page>
  );
}
