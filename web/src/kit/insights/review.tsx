// The weekly review on screen: the list of findings with their cards, the not-now lines, the new-area card and the
// Monday card of the areas list. The findings' states live on the service; a card that was answered here fades out
// until the refreshed review shows its new form.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useEffect, useId, useState } from "react";
import { useAppCore, useMe, useSession, useTick, useTimeZone } from "../../core/context.tsx";
import type { AppCore } from "../../core/app-core.ts";
import { AreaMark } from "../../kit/area-mark.tsx";
import { Button } from "../../kit/button.tsx";
import { cx } from "../../kit/class-join.ts";
import { Icon } from "../../kit/icons.tsx";
import { NetworkError } from "../../client/errors.ts";
import { createStore, useStore, type Store } from "../../lib/store.ts";
import { dayOf, holdDurations, weekStart } from "../../lib/time.ts";
import { useCatalogueNames, type CatalogueNames } from "../../services/areas/catalogue-names.ts";
import { insightActions } from "../../services/insights/actions.ts";
import { readReview, shownFindings, type Insight, type Review } from "../../services/insights/review.ts";
import {
  USUAL_MIN_WEEKS,
  cardTexts,
  evidenceView,
  hasCard,
  newAreaColor,
  newAreaTexts,
  notNowLine,
  triedLine,
  type EvidenceView,
  type TextContext,
} from "../../services/insights/texts.ts";
import "./review.css";

export const REVIEW_TEXT = {
  loading: "Loading Insights…",
  firstWeek: "After a week of your days, QUV writes a review here each Monday: at most three things it found, each from your own data.",
  nothing: "Nothing stood out from your last few weeks. The next review comes on Monday.",
  allAnswered: "That's this week's review. The next one comes on Monday.",
} as const;

const MINUTE_MS = 60_000;

/** The review of the current local week, fetched again whenever a screen showing it mounts. */
export function useReview() {
  const core = useAppCore();
  const zone = useTimeZone();
  const signedIn = useSession() === "signed_in";
  const me = useMe();
  const monday = weekStart(dayOf(core.now(), zone));
  return useQuery({
    queryKey: ["insights", "review", monday, zone],
    queryFn: async () => readReview(await core.api.insightsReview({ date: monday })),
    enabled: signedIn && (me.isSuccess || me.isError),
    staleTime: 0,
    refetchOnMount: "always",
  });
}

// ---- leaving marks ----

const leavingStores = new WeakMap<AppCore, Store<{ ids: ReadonlySet<string> }>>();

/** The ids of the cards answered here that wait for the service's new form; one set per app core. */
function leavingStore(core: AppCore) {
  let store = leavingStores.get(core);
  if (!store) leavingStores.set(core, (store = createStore<{ ids: ReadonlySet<string> }>({ ids: new Set() })));
  return store;
}

function markLeaving(core: AppCore, id: string) {
  const store = leavingStore(core);
  store.setState({ ids: new Set([...store.getState().ids, id.toLowerCase()]) });
}

/** Drops the marks of the findings the review no longer shows open. */
function pruneLeaving(core: AppCore, review: Review) {
  const store = leavingStore(core);
  const open = new Set([...review.insights, ...(review.new_area ? [review.new_area] : [])].filter((entry) => entry.status === "open").map((entry) => entry.id.toLowerCase()));
  const kept = [...store.getState().ids].filter((id) => open.has(id));
  if (kept.length !== store.getState().ids.size) store.setState({ ids: new Set(kept) });
}

function useLeaving(id: string): boolean {
  const core = useAppCore();
  return useStore(leavingStore(core), (state) => state.ids.has(id.toLowerCase()));
}

// ---- shared pieces ----

/** The card shown when insights fail to load. */
export function InsightsError({ error, onRetry }: { error: unknown; onRetry: () => void }) {
  const offline = error instanceof NetworkError;
  return (
    <div className="card insight-error" role="alert">
      <p className="insight-error__title">{offline ? "You're offline. Insights comes back when you are." : "QUV couldn't load Insights."}</p>
      <p className="small muted">
        {offline ? "Nothing is lost: your days are kept on QUV's server." : "Nothing is lost: your days are kept on QUV's server. Check the connection, then try again."}
      </p>
      <Button size="sm" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
}

export function InsightsSkeleton({ cards = 1 }: { cards?: number }) {
  return (
    <div className="insight-skeletons">
      <span className="sr-only" role="status">
        {REVIEW_TEXT.loading}
      </span>
      {Array.from({ length: cards }, (_, index) => (
        <div key={index} className="card skeleton insight-skeleton" aria-hidden="true" />
      ))}
    </div>
  );
}

function useTextContext(names: CatalogueNames): TextContext {
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  return { names, zone, now };
}

/** The see toggle and the evidence below it; nothing when there is no evidence to see. */
function Evidence({ label, view }: { label: string; view: EvidenceView }) {
  const [open, setOpen] = useState(false);
  const id = useId();
  if (view.rows.length === 0) return null;
  return (
    <div className="insight-evidence">
      <Button variant="quiet" size="sm" flush aria-expanded={open} aria-controls={id} onClick={() => setOpen((was) => !was)}>
        {label}
        <Icon name="chevronDown" size={14} className={cx("insight-evidence__chevron", open && "insight-evidence__chevron--open")} />
      </Button>
      {open && (
        <div id={id} className="insight-evidence__list">
          <ul className="insight-evidence__rows">
            {view.rows.map((row) => (
              <li key={row.key} className={cx("insight-evidence__row", !row.hit && "insight-evidence__row--muted")} aria-label={row.label}>
                <span aria-hidden="true" className="insight-evidence__day">
                  {row.day}
                </span>
                {row.bar && (
                  <span aria-hidden="true" className="insight-evidence__track">
                    <span
                      className={cx("insight-evidence__bar", !row.hit && "insight-evidence__bar--outline")}
                      style={{ left: `${row.bar.from * 100}%`, width: `${row.bar.width * 100}%` }}
                    />
                  </span>
                )}
                {row.what && (
                  <span aria-hidden="true" className="insight-evidence__what">
                    {row.what}
                  </span>
                )}
                <span aria-hidden="true" className="insight-evidence__value">
                  {row.value}
                </span>
              </li>
            ))}
          </ul>
          {view.axis && (
            <div className="insight-evidence__axis" aria-hidden="true">
              <span className="insight-evidence__marker" style={{ left: `${view.axis.marker.at * 100}%` }}>
                {view.axis.marker.label}
              </span>
              <span className="insight-evidence__end">{view.axis.endLabel}</span>
            </div>
          )}
          {view.note && <p className="small muted">{view.note}</p>}
        </div>
      )}
    </div>
  );
}

// ---- the review card ----

export function ReviewCard({ finding, lead, names }: { finding: Insight; lead: boolean; names: CatalogueNames }) {
  const core = useAppCore();
  const navigate = useNavigate();
  const context = useTextContext(names);
  const actions = insightActions(core);
  const busyElsewhere = useStore(actions.running, (running) => running.has(finding.id));
  const leaving = useLeaving(finding.id);
  const [doing, setDoing] = useState<"try" | "not_now" | null>(null);
  const texts = cardTexts(finding, context);
  if (!texts) return null;

  const answer = async (which: "try" | "not_now") => {
    if (doing !== null || busyElsewhere) return;
    setDoing(which);
    const done = which === "try" ? await actions.tryIt(finding, names) : await actions.notNow(finding);
    setDoing(null);
    if (done && which === "not_now") markLeaving(core, finding.id);
  };
  const blocked = doing !== null || busyElsewhere;
  const tried = finding.status === "tried" && finding.try !== null;

  return (
    <article
      className={cx("card insight-card", leaving && finding.status === "open" && "insight-card--leaving")}
      aria-label={texts.say}
      data-leaving={leaving && finding.status === "open" ? "true" : undefined}
      data-movable={finding.id}
    >
      <p className="insight-card__say">{holdDurations(texts.say)}</p>
      <p className="small muted">{holdDurations(texts.sure)}</p>
      <Evidence label={texts.see} view={evidenceView(finding, context)} />
      {tried ? (
        <div className="insight-card__tried" role="status">
          <Icon name="check" size={16} />
          <span>{triedLine(finding, context)}</span>
          {finding.plan_item_id && (
            <Button
              variant="quiet"
              size="sm"
              onClick={() =>
                void navigate({
                  to: "/day/$date/plan/$itemId",
                  params: { date: dayOf(Date.parse(finding.try!.start_at), context.zone), itemId: finding.plan_item_id! },
                } as never)
              }
            >
              See it
            </Button>
          )}
        </div>
      ) : (
        <div className="insight-card__try">
          {texts.try && <p className="small">{holdDurations(texts.try)}</p>}
          <div className="insight-card__buttons">
            {finding.try && (
              <Button variant={lead ? "primary" : "secondary"} size="sm" busy={doing === "try"} disabled={blocked} onClick={() => void answer("try")}>
                Make it a plan
              </Button>
            )}
            <Button variant="quiet" size="sm" flush={!finding.try} busy={doing === "not_now"} disabled={blocked} onClick={() => void answer("not_now")}>
              Not now
            </Button>
          </div>
        </div>
      )}
    </article>
  );
}

function NotNowLine({ finding, weekStart: week }: { finding: Insight; weekStart: string }) {
  const core = useAppCore();
  const [undoing, setUndoing] = useState(false);
  return (
    <p className="card insight-not-now small">
      {notNowLine(finding.kind, week)}{" "}
      <Button
        variant="quiet"
        size="sm"
        busy={undoing}
        onClick={async () => {
          if (undoing) return;
          setUndoing(true);
          await insightActions(core).undoNotNow(finding);
          setUndoing(false);
        }}
      >
        Undo
      </Button>
    </p>
  );
}

// ---- the list ----

export function ReviewList({ usualWeeks }: { usualWeeks?: number | undefined }) {
  const core = useAppCore();
  const review = useReview();
  const names = useCatalogueNames();
  const data = review.data;
  useEffect(() => {
    if (data) pruneLeaving(core, data);
  }, [core, data]);

  if (review.isPending) return <InsightsSkeleton />;
  if (review.isError || !data) return <InsightsError error={review.error} onRetry={() => void review.refetch()} />;
  const findings = shownFindings(data).filter((finding) => finding.status === "dismissed" || hasCard(finding));
  if (findings.length === 0) {
    return <p className="small muted insight-quiet">{usualWeeks !== undefined && usualWeeks < USUAL_MIN_WEEKS ? REVIEW_TEXT.firstWeek : REVIEW_TEXT.nothing}</p>;
  }
  const leadId = findings.find((finding) => finding.status === "open")?.id;
  const noneOpen = leadId === undefined;
  return (
    <>
      <div className="insight-grid">
        {findings.map((finding) =>
          finding.status === "dismissed" ? (
            <NotNowLine key={finding.id} finding={finding} weekStart={data.week_start} />
          ) : (
            <ReviewCard key={finding.id} finding={finding} lead={finding.id === leadId} names={names} />
          ),
        )}
      </div>
      {noneOpen && <p className="small muted insight-quiet">{REVIEW_TEXT.allAnswered}</p>}
    </>
  );
}

// ---- the new-area card ----

export function NewAreaCard() {
  const core = useAppCore();
  const review = useReview();
  const names = useCatalogueNames();
  const [doing, setDoing] = useState<"create" | "keep" | null>(null);
  const context = useTextContext(names);
  const proposal = review.data?.new_area ?? null;
  const leaving = useLeaving(proposal?.id ?? "");
  if (!proposal || proposal.status !== "open" || !review.data) return null;
  const texts = newAreaTexts(proposal, names);
  if (!texts) return null;
  const actions = insightActions(core);
  const everyAnswered = review.data.insights.every((finding) => finding.status !== "open");
  const ownAreas = names.catalog.areas.filter((area) => !area.is_default).length;
  const [before, after] = texts.say.split(texts.name) as [string, string];

  const answer = async (which: "create" | "keep") => {
    if (doing !== null || actions.busy(proposal.id)) return;
    setDoing(which);
    const done = which === "create" ? await actions.createArea(proposal, names) : await actions.keep(proposal, names);
    setDoing(null);
    if (done) markLeaving(core, proposal.id);
  };

  return (
    <article className={cx("card insight-card insight-card--new-area", leaving && "insight-card--leaving")} aria-label={texts.say}>
      <p className="insight-card__say">
        {before}
        <em>{texts.name}</em>
        {after}
      </p>
      <p className="small muted">{holdDurations(texts.sure)}</p>
      <Evidence label="See them" view={evidenceView(proposal, context)} />
      <div className="insight-card__buttons">
        <Button variant={everyAnswered ? "primary" : "secondary"} size="sm" busy={doing === "create"} disabled={doing !== null} onClick={() => void answer("create")}>
          <AreaMark color={newAreaColor(ownAreas)} />
          {texts.create}
        </Button>
        <Button variant="quiet" size="sm" busy={doing === "keep"} disabled={doing !== null} onClick={() => void answer("keep")}>
          {texts.keep}
        </Button>
      </div>
    </article>
  );
}

// ---- the Monday card ----

/** On a Monday, the review's first open or tried finding on the areas list, with a way to the whole review. */
export function MondayCard() {
  const review = useReview();
  const names = useCatalogueNames();
  const finding = review.data?.insights.find((entry) => (entry.status === "open" || entry.status === "tried") && hasCard(entry));
  if (!finding) return null;
  return (
    <section aria-label="Monday's review" className="insight-monday">
      <h2 className="quv-heading">Monday's review</h2>
      <ReviewCard finding={finding} lead={finding.status === "open"} names={names} />
      <Link to="/areas" search={{ view: "week" } as never} className="small">
        See the review
      </Link>
    </section>
  );
}
