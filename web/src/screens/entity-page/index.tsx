// The page of a name: a project or a life area (a person or a group has its own page in People). The hero says who
// or what it is and what it usually goes with, then the time this week against the usual, what happened lately and
// what is still open.
import { Link, useParams, useRouter } from "@tanstack/react-router";
import type { MouseEvent as ReactMouseEvent } from "react";
import { useTick, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { Page } from "../../kit/page.tsx";
import { Failed, Section, SkeletonRows } from "../../kit/page-view.tsx";
import { isPageKind, PAGE_TEXT, timeHeading, useEntityPage, type PageKind } from "../../services/entity-page/page.ts";
import { pageEmpty } from "../../services/people/page-view.ts";
import { NotFoundScreen } from "../../shell/not-found.tsx";
import { Hero, HeroMark, useHeroFacts } from "./hero.tsx";
import { OpenList, RecentList, WeekTime } from "./sections.tsx";
import "./entity-page.css";

const MINUTE_MS = 60_000;

export function PageScreen() {
  const { kind, id } = useParams({ strict: false }) as { kind?: string; id?: string };
  if (!kind || !id || !isPageKind(kind)) return <NotFoundScreen />;
  return <EntityPage key={`${kind}:${id}`} kind={kind} id={id} />;
}

/** The catalogue's name of the page's row, for the title while the page loads. */
function useRowName(kind: PageKind, id: string): string | null {
  const catalog = useCatalog();
  const row = kind === "project" ? catalog.project(id) : kind === "area" ? catalog.area(id) : kind === "person" ? catalog.person(id) : undefined;
  return row?.name ?? null;
}

function EntityPage({ kind, id }: { kind: PageKind; id: string }) {
  const router = useRouter();
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  const page = useEntityPage(kind, id);
  const rowName = useRowName(kind, id);
  const facts = useHeroFacts(kind, id, page.answer?.archived ?? false);
  const name = page.answer?.name ?? rowName ?? "";
  const first = kind === "person" ? name.trim().split(/\s+/)[0] : undefined;
  // Back to the page the user came from; opened on its own, to You.
  const back = {
    to: "/you",
    label: PAGE_TEXT.back,
    onClick: (event: ReactMouseEvent) => {
      if (!router.history.canGoBack()) return;
      event.preventDefault();
      router.history.back();
    },
  };

  if (page.missing) {
    return (
      <Page title={PAGE_TEXT.notFound} id="entity-page" back={back}>
        <p className="muted">
          <Link to="/you">You</Link>
        </p>
      </Page>
    );
  }

  return (
    <Page
      title={name || " "}
      icon={page.answer && <HeroMark kind={kind} answer={page.answer} facts={facts} />}
      note={page.answer && facts.sub}
      back={back}
      id="entity-page"
      className="pg"
    >
      {page.status === "loading" && !page.answer ? (
        <SkeletonRows rows={4} label="Loading this page" />
      ) : !page.answer ? (
        <Failed text={page.status === "offline" ? "You’re offline. This shows once you’re back." : PAGE_TEXT.loadFailed} retry={page.retry} />
      ) : (
        <>
          <Hero kind={kind} answer={page.answer} facts={facts} />
          <Section title={timeHeading(kind)}>
            <WeekTime time={page.answer.time} empty={pageEmpty.time(kind, first)} />
          </Section>
          <Section title={PAGE_TEXT.recent}>
            <RecentList recent={page.answer.recent} now={now} zone={zone} empty={pageEmpty.recent(first)} />
          </Section>
          <Section title={PAGE_TEXT.open}>
            <OpenList open={page.answer.open} now={now} zone={zone} />
          </Section>
        </>
      )}
    </Page>
  );
}
