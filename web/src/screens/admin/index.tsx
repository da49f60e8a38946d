// The admin area, outside the application's shell: the service's sections with their figures over a window of days,
// and the built-in testers section. Only administrators get in; everyone else sees the not-found screen.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import type { AdminSectionSummary, DesignLink } from "../../client/schemas/admin.ts";
import { useAppCore, useMe, useSession, useTick } from "../../core/context.tsx";
import { openOutside } from "../../core/open-outside.ts";
import { Button } from "../../kit/button.tsx";
import { BrandMark } from "../../kit/brand-mark.tsx";
import { Segmented } from "../../kit/segmented.tsx";
import { ToastRegion } from "../../kit/toast-region.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { queryStatus } from "../../lib/query-status.ts";
import { relativeTime } from "../../services/admin/values.ts";
import { NotFoundScreen } from "../../shell/not-found.tsx";
import "./admin.css";
import { SectionLayout } from "./metrics.tsx";
import { TestersSection } from "./testers/index.tsx";
import { ADMIN_TEXT as T, DAYS_DEFAULT, REFRESH_MS, TESTERS_SECTION, WINDOW_CHOICES } from "./texts.ts";
import { backedOffPeriod } from "../../core/backoff.ts";

const READ_TICK_MS = 30_000;

const builtInTesters: AdminSectionSummary = { id: TESTERS_SECTION, title: "Testers", summary: "", group: "testers", windowed: false };

/** A failure in place of the admin area or its section list is still a view with its title; in a section, under its. */
function Failure({ offline, text, retry, titled = true }: { offline: boolean; text: string; retry(): void; titled?: boolean }) {
  return (
    <div className="admin-failure" role="alert">
      {titled && <h1 className="quv-title page__title">{T.title}</h1>}
      <p>{offline ? T.offline : text}</p>
      <Button onClick={retry}>{T.tryAgain}</Button>
    </div>
  );
}

export function AdminScreen() {
  const session = useSession();
  const navigate = useNavigate();
  const me = useMe();
  useEffect(() => {
    if (session === "signed_out") void navigate({ to: "/sign-in", replace: true });
  }, [session, navigate]);
  if (session === "signed_out") return null;
  if (me.isError && !me.data) return <Failure offline={queryStatus(me) === "offline"} text={T.loadFailed} retry={() => void me.refetch()} />;
  if (!me.data) return <p className="sr-only">{T.loading}</p>;
  if (me.data.is_admin !== true) return <NotFoundScreen />;
  return <AdminArea />;
}

function AdminArea() {
  const core = useAppCore();
  const navigate = useNavigate();
  const { section: current } = useParams({ strict: false }) as { section?: string };
  const [days, setDays] = useState(DAYS_DEFAULT);
  const sections = useQuery({ queryKey: queryKeys.adminSections(), queryFn: () => core.api.adminSections() });
  const entries = sections.data
    ? [...sections.data.sections, ...(sections.data.sections.some((section) => section.id === TESTERS_SECTION) ? [] : [builtInTesters])]
    : [];
  const first = entries[0]?.id;
  useEffect(() => {
    if (current === undefined && first !== undefined) void navigate({ to: "/admin/$section", params: { section: first }, replace: true });
  }, [current, first, navigate]);

  const status = queryStatus(sections);
  const chosen = entries.find((entry) => entry.id === current);
  return (
    <div className="admin">
      <AdminNav entries={entries} links={sections.data?.links ?? []} current={current} />
      <main className="admin-main" id="main" tabIndex={-1}>
        {status === "loading" ? (
          <>
            <h1 className="sr-only">{T.title}</h1>
            <div className="admin-skeleton" role="status" aria-busy="true" aria-label={T.loading} />
          </>
        ) : status !== "ready" ? (
          <Failure offline={status === "offline"} text={T.loadFailed} retry={() => void sections.refetch()} />
        ) : !chosen ? (
          current === undefined ? (
            <h1 className="sr-only">{T.title}</h1>
          ) : (
            <>
              <h1 className="quv-title page__title">{T.title}</h1>
              <p>{T.noSuchSection}</p>
            </>
          )
        ) : chosen.id === TESTERS_SECTION && !sections.data?.sections.some((section) => section.id === TESTERS_SECTION) ? (
          <TestersSection />
        ) : (
          <ServiceSection summary={chosen} days={days} onDays={setDays} />
        )}
      </main>
      <ToastRegion toasts={core.toasts} />
    </div>
  );
}

function AdminNav({ entries, links, current }: { entries: AdminSectionSummary[]; links: DesignLink[]; current: string | undefined }) {
  const core = useAppCore();
  const currentLink = useRef<HTMLAnchorElement>(null);
  // Braced: a browser's scrollIntoView may answer a promise, which React would take for a clean-up and call.
  useEffect(() => {
    currentLink.current?.scrollIntoView?.({ block: "nearest" });
  }, [current]);
  const groups = [...new Set(entries.map((entry) => entry.group))];
  return (
    <nav className="admin-nav" aria-label={T.nav}>
      <Link to="/today" className="admin-nav__brand">
        <BrandMark height={20} label="QUV" />
        <span>{T.title}</span>
      </Link>
      {groups.map((group) => (
        <section key={group} className="admin-nav__group">
          <h2 className="xs muted">{T.groups[group] ?? group}</h2>
          <ul>
            {entries
              .filter((entry) => entry.group === group)
              .map((entry) => (
                <li key={entry.id}>
                  <Link
                    to="/admin/$section"
                    params={{ section: entry.id }}
                    ref={entry.id === current ? currentLink : undefined}
                    aria-current={entry.id === current ? "page" : undefined}
                    className="admin-nav__link"
                  >
                    {entry.title}
                  </Link>
                </li>
              ))}
          </ul>
        </section>
      ))}
      {links.length > 0 && (
        <section className="admin-nav__group">
          <h2 className="xs muted">{T.design}</h2>
          <ul>
            {links.map((link) => (
              <li key={link.id}>
                {link.served ? (
                  <a
                    href={link.url}
                    className="admin-nav__link"
                    title={link.summary}
                    onClick={(event) => {
                      event.preventDefault();
                      void openOutside(core, link.url);
                    }}
                  >
                    {link.label}
                    <span className="sr-only">{`, ${T.opensInBrowser}`}</span>
                  </a>
                ) : (
                  <span className="admin-nav__link muted" aria-disabled="true" title={link.summary}>
                    {link.label}
                    <span className="sr-only">{`, ${T.designNotServed}`}</span>
                  </span>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
      <Link to="/today" className="admin-nav__back small">
        {T.backToApp}
      </Link>
    </nav>
  );
}

function ServiceSection({ summary, days, onDays }: { summary: AdminSectionSummary; days: number; onDays(days: number): void }) {
  const core = useAppCore();
  const now = useTick(READ_TICK_MS);
  const query = useQuery({
    queryKey: queryKeys.adminSection(summary.id, days),
    queryFn: () => core.api.adminSection(summary.id, { days: String(days) }),
    staleTime: 0,
    refetchInterval: (query) => backedOffPeriod(query, REFRESH_MS),
  });
  const status = queryStatus(query);
  const section = query.data;
  return (
    <article className="admin-section">
      <header className="admin-section__head">
        <h1 className="quv-title page__title">{section?.section.title ?? summary.title ?? T.title}</h1>
        {(section?.section.summary ?? summary.summary) && <p className="muted">{section?.section.summary ?? summary.summary}</p>}
        <div className="admin-section__tools">
          {summary.windowed && (
            <Segmented
              label={T.window}
              value={String(days)}
              options={WINDOW_CHOICES.map((choice) => ({ value: String(choice), label: T.days(choice) }))}
              onChange={(value) => onDays(Number(value))}
            />
          )}
          {section && (
            <span className="small muted" aria-live="polite">
              {T.readAt(relativeTime(Date.parse(section.generated_at), now, section.time_zone))}
            </span>
          )}
          <Button size="sm" variant="quiet" busy={query.isFetching} onClick={() => void query.refetch()}>
            {query.isFetching ? T.refreshing : T.refresh}
          </Button>
        </div>
      </header>
      {status === "loading" ? (
        <div className="admin-grid" role="status" aria-busy="true" aria-label={T.loading}>
          <div className="card admin-card admin-card--skeleton" />
          <div className="card admin-card admin-card--skeleton" />
        </div>
      ) : !section ? (
        <Failure offline={status === "offline"} text={T.sectionFailed} retry={() => void query.refetch()} titled={false} />
      ) : (
        <div key={`${summary.id}-${days}`} className="admin-enter">
          <SectionLayout section={section} now={now} />
        </div>
      )}
    </article>
  );
}
