// The projects list: each project with its areas, whether it is kept private, what runs or comes next and this
// week's time, filtered by area when more than one is in use; the project page opens beside it.
import { TIME_MS } from "../../client/constants.ts";
import { Link } from "@tanstack/react-router";
import { useMemo, useState, type ReactNode } from "react";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { useCatalog, useDay } from "../../core/day-data.ts";
import { useComingPlans } from "../../core/coming-plans.ts";
import { CategoryChip, ChipButton, IconTile } from "../../kit/chips.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { Glyph, Icon } from "../../kit/icons.tsx";
import { Page, SplitView } from "../../kit/page.tsx";
import { Failed, SkeletonRows } from "../../kit/page-view.tsx";
import { areaCategory, categoryTint, tint } from "../../kit/tints.ts";
import { addDays, dayOf } from "../../lib/time.ts";
import { PROJECT_TEXT, projectRows, useProjectWeek, weekTime, type ProjectRow } from "../../services/projects/projects.ts";

/** The folder tile of a project, in its main area's colours. */
export function FolderTile({ area, size = 16 }: { area: LifeArea | undefined; size?: number }) {
  return (
    <IconTile tint={tint({ category: areaCategory(area ?? null) })}>
      <Glyph name="folder" size={size} />
    </IconTile>
  );
}

export function AreaTags({ areaIds, area }: { areaIds: string[]; area(id: string): LifeArea | undefined }) {
  const areas = areaIds.map((id) => area(id)).filter((entry) => entry !== undefined);
  if (areas.length === 0) return <span className="small muted">{PROJECT_TEXT.noArea}</span>;
  return (
    <span className="projects-tags">
      {areas.map((entry) => (
        <CategoryChip key={entry.id} category={areaCategory(entry)}>
          {entry.name}
        </CategoryChip>
      ))}
    </span>
  );
}

export function KeptTag() {
  return (
    <span className="projects-kept small">
      <Icon name="lock" size={14} /> {PROJECT_TEXT.keptPrivate}
    </span>
  );
}

/** What the list and the page read: the catalogue, this week's times, today's blocks and today's and tomorrow's plans. */
export function useProjectsData() {
  const zone = useTimeZone();
  const now = useTick(TIME_MS.MINUTE);
  const today = dayOf(now, zone);
  const catalog = useCatalog();
  const week = useProjectWeek(today);
  const day = useDay(today, zone);
  const days = useMemo(() => [today, addDays(today, 1)], [today]);
  const coming = useComingPlans(days, zone);
  const rows = useMemo(
    () =>
      projectRows({
        projects: catalog.projects,
        areas: catalog.areas,
        byProject: week.data?.by_project ?? [],
        blocks: day.view.blocks,
        plans: [...coming.grouped.values()].flat(),
        now,
        zone,
      }),
    [catalog.projects, catalog.areas, week.data, day.view.blocks, coming.grouped, now, zone],
  );
  return { catalog, rows, today, now, zone, day };
}

function Row({ row, area }: { row: ProjectRow; area(id: string): LifeArea | undefined }) {
  return (
    <li>
      <Link to="/projects/$projectId" params={{ projectId: row.project.id }} className="pv-item projects-row press" activeProps={{ "aria-current": "page" }}>
        <FolderTile area={area(row.areaIds[0] ?? "")} />
        <span className="projects-row__text">
          <span className="projects-row__name">{row.project.name}</span>
          <span className="projects-row__tags">
            <AreaTags areaIds={row.areaIds} area={area} />
            {row.kept && <KeptTag />}
          </span>
          <span className={row.next.kind === "none" ? "small muted" : "small"}>
            {row.next.kind === "now" && <span className="pv-live-dot" aria-hidden="true" />}
            {row.next.text}
          </span>
        </span>
        <span className="projects-row__week">
          <span className="num">{weekTime(row.weekMs)}</span>
          <span className="xs muted">{PROJECT_TEXT.thisWeek}</span>
        </span>
        <Icon name="chevronRight" size={16} />
      </Link>
    </li>
  );
}

export function ProjectsList({ detail }: { detail?: ReactNode }) {
  const core = useAppCore();
  const { catalog, rows } = useProjectsData();
  const [areaId, setAreaId] = useState<string | null>(null);
  const used = useMemo(() => {
    const ids = new Set(rows.flatMap((row) => row.areaIds.map((id) => id.toLowerCase())));
    return catalog.areas.filter((area) => !area.archived && ids.has(area.id.toLowerCase()));
  }, [rows, catalog.areas]);
  const shown = areaId ? rows.filter((row) => row.areaIds.some((id) => id.toLowerCase() === areaId.toLowerCase())) : rows;
  const area = (id: string) => catalog.area(id);

  const list = (
    <div className="projects-list">
      {catalog.status === "loading" ? (
        <SkeletonRows rows={5} label="Loading your projects" />
      ) : catalog.status !== "ready" && rows.length === 0 ? (
        <Failed text={PROJECT_TEXT.failed} retry={() => void core.queryClient.refetchQueries({ queryKey: ["catalog"] })} />
      ) : rows.length === 0 ? (
        <EmptyState title={PROJECT_TEXT.emptyTitle} body={PROJECT_TEXT.emptyBody} />
      ) : (
        <>
          {used.length > 1 && (
            <div role="group" aria-label={PROJECT_TEXT.filterLabel} className="chip-row">
              <ChipButton selected={areaId === null} onClick={() => setAreaId(null)}>
                {PROJECT_TEXT.all}
              </ChipButton>
              {used.map((entry) => (
                <ChipButton key={entry.id} selected={areaId === entry.id} onClick={() => setAreaId(entry.id)}>
                  <span className="projects-area-dot" style={categoryTint(areaCategory(entry))} aria-hidden="true" /> {entry.name}
                </ChipButton>
              ))}
            </div>
          )}
          {shown.length === 0 ? (
            <p className="small muted">
              {PROJECT_TEXT.noneInArea} {PROJECT_TEXT.sayOne}
            </p>
          ) : (
            <ul className="projects-rows" aria-label={PROJECT_TEXT.title}>
              {shown.map((row) => (
                <Row key={row.project.id} row={row} area={area} />
              ))}
            </ul>
          )}
        </>
      )}
      <Link to="/you/projects" className="small">
        {PROJECT_TEXT.editLink}
      </Link>
    </div>
  );
  return (
    <Page title={PROJECT_TEXT.title} sub={PROJECT_TEXT.lead} back={{ to: "/you", label: "You", crumb: "You" }} measure="full">
      <SplitView list={list} listLabel={PROJECT_TEXT.title} open={detail !== undefined}>
        {detail}
      </SplitView>
    </Page>
  );
}
