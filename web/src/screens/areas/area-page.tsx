// One life area: its sentence for today or this week, its figures, the day's notice and today's logs, with the way to
// turn it on or off. The narrow page opens beside the areas list; the desk page walks the areas with [ and ].
import { Link, useNavigate } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import { Button } from "../../kit/button.tsx";
import { LogRow } from "../../kit/log/log-row.tsx";
import { areaGlyph, areaTint, type RowBlock, type RowData, type RowItem } from "../../kit/log/rows.ts";
import { Page } from "../../kit/page.tsx";
import { useLogSheet } from "../../kit/log/log-sheet.tsx";
import { OWN_ESCAPE } from "../../kit/sheet.tsx";
import { shortDuration } from "../../lib/time.ts";
import type { LogGlyphName } from "../../lib/log-glyphs.ts";
import { areaDescription } from "../../lib/vocabulary.ts";
import { useSwitchArea } from "../../services/areas/area-day.ts";
import { todaySentence, type AreaEntry } from "../../services/areas/areas-model.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import { areaLogs, areaNumbers, sleptMs, workNumberList } from "./area-figures.ts";
import { MoneySection, SideColumn } from "./area-side.tsx";
import { pageKey } from "./keys.ts";
import { DayPicture, DeskPicture } from "./pictures.tsx";
import { AreaIcon, PeriodSwitch, periodSearch, usePeriodData, type PeriodData, type RoutePeriod } from "./parts.tsx";

/**
 * On work's desk page a stretch without a logged type shows the area's glyph, a meeting or a call its own, instead of
 * the glyph of a task.
 */
/** Work's logs are drawn with the area's glyph, but a meeting or a call keeps its own: those are what work's day is cut by. */
function workRowGlyph(_row: RowData, item: RowItem): LogGlyphName {
  const record = "block" in item ? (item.block as RowBlock & { type?: string }) : "moment" in item ? item.moment : null;
  const types = [record?.log?.type, record && "type" in record ? record.type : null];
  return types.find((type): type is "meeting" | "call" => type === "meeting" || type === "call") ?? areaGlyph("work");
}

/** The desk's sub-line of a log: its type and place, its project, and whether it is QUV's guess. */
function deskSubLine(row: RowData, item: RowItem, projectName: (id: string | null | undefined) => string | undefined): string {
  const record = "block" in item ? (item.block as { project_id?: string | null }) : "moment" in item ? (item.moment as { project_id?: string | null }) : {};
  return [row.sub, projectName(record.project_id), row.pencil ? "QUV's guess" : null].filter(Boolean).join(" · ");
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
  const logSheet = useLogSheet();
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
  const numbers =
    desk && area.key === "work" && data.period === "day"
      ? workNumberList(data.day, area.id)
      : today
        ? areaNumbers(area, today, week?.ms ?? null, week?.usualMs ?? null, sleptMs(data.day), data.day.health.steps)
        : [];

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
      <div style={areaTint(catalogArea ?? null)} className={desk && !area.off ? "area-page__body area-page__body--desk" : "area-page__body"}>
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
            <div className="area-page__main">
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
                        withRange={desk}
                        {...(desk ? { subLine: (row: RowData, opened: RowItem) => deskSubLine(row, opened, names.project) } : {})}
                        {...(desk && area.key === "work" ? { glyph: workRowGlyph } : {})}
                        open={logSheet.open}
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
            </div>
            {desk && <SideColumn area={area} notice={notice?.text ?? null} day={data.day} period={data.period} />}
          </>
        )}
      </div>
      {logSheet.sheet}
    </Page>
  );
}

