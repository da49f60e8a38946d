// The timesheet screen's module, loaded on first use: the week's hours per project and per day, with the week steps,
// the no-project banner and fix sheet, what is not counted yet, copying for an AI chat, and the export sheet.
import { useState } from "react";
import type { Timesheet } from "../../client/schemas/money.ts";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { copyText } from "../../kit/copy-text.ts";
import { EmptyState } from "../../kit/empty-state.tsx";
import { useMedia } from "../../kit/hooks.ts";
import { Icon } from "../../kit/icons.tsx";
import { Page } from "../../kit/page.tsx";
import { Failed, SkeletonRows } from "../../kit/page-view.tsx";
import { projectNamer } from "../../core/edit-texts.ts";
import { prefersReducedMotion } from "../../lib/motion.ts";
import { TIMING } from "../../lib/timing.ts";
import { shortDayLabel } from "../../lib/time.ts";
import {
  aiText,
  cellHours,
  deskCell,
  deskGroups,
  duration,
  longWeekRange,
  notCountedLine,
  spokenHours,
  timesheetRows,
  TS_TEXT,
  weekRange,
  type TimesheetRow,
} from "../../services/timesheet/timesheet.ts";
import { useCatalog } from "../../core/day-data.ts";
import { AreaMark } from "../../kit/area-mark.tsx";
import { areaTint } from "../../kit/log/rows.ts";
import { areaList } from "../../services/areas/areas-model.ts";
import { stepWeek, useTimesheetWeek } from "../../services/timesheet/week.ts";
import { ExportSheet, FixSheet, PrintPage } from "./sheets.tsx";
import "./timesheet.css";

const DESK_QUERY = "(min-width: 900px)";
const FAILED = "Couldn't load the timesheet. Try again.";
const OFFLINE = "You’re offline. The timesheet shows once you’re back.";

function Row({ row, sheet, today, desk }: { row: TimesheetRow; sheet: Timesheet; today: string; desk: boolean }) {
  const cell = (ms: number, day: string | null) => (desk ? (day !== null && day > today ? "·" : deskCell(ms)) : cellHours(ms));
  return (
    <tr className={row.projectId === null ? "ts-row--none" : undefined}>
      <th scope="row">{row.label}</th>
      {row.daysMs.map((ms, index) => (
        <td
          key={index}
          className={sheet.days[index] === today ? "ts-today" : undefined}
          aria-label={desk ? undefined : spokenHours(ms)}
          title={desk && row.projectId === null && ms > 0 ? TS_TEXT.pencilTip(duration(ms)) : undefined}
        >
          {cell(ms, sheet.days[index] ?? null)}
        </td>
      ))}
      <td>{cell(row.ms, null)}</td>
    </tr>
  );
}

/** The desk's body: the rows under their projects' areas, each area headed by its tinted chip, no project last. */
function DeskBody({ sheet, today, rows }: { sheet: Timesheet; today: string; rows: TimesheetRow[] }) {
  const catalog = useCatalog();
  const areas = areaList(catalog.areas).map((entry) => catalog.area(entry.id)!);
  const groups = deskGroups(rows, areas, (projectId) => catalog.project(projectId)?.area_id);
  return (
    <>
      {groups.map((group, index) => (
        <tbody key={group.area?.id ?? `without-${index}`}>
          {group.area && (
            <tr className="ts-group">
              <th scope="rowgroup">
                <span className="chip ts-area" style={areaTint(group.area)}>
                  <AreaMark area={group.area} /> {group.area.name}
                </span>
              </th>
              {/* Cells of their own, so that today's shaded column runs through the area's head unbroken. */}
              {sheet.days.map((day) => (
                <td key={day} className={day === today ? "ts-today" : undefined} />
              ))}
              <td />
            </tr>
          )}
          {group.rows.map((row) => (
            <Row key={row.key} row={row} sheet={sheet} today={today} desk />
          ))}
        </tbody>
      ))}
    </>
  );
}

function Table({ sheet, today, desk }: { sheet: Timesheet; today: string; desk: boolean }) {
  const rows = timesheetRows(sheet);
  const cell = (ms: number, day: string | null) => (desk ? (day !== null && day > today ? "·" : deskCell(ms)) : cellHours(ms));
  const range = weekRange(sheet.week_start);
  return (
    <table className={desk ? "ts-table ts-table--desk" : "ts-table"}>
      <caption className="sr-only">{TS_TEXT.caption(range)}</caption>
      <thead>
        <tr>
          <th scope="col">{TS_TEXT.project}</th>
          {sheet.days.map((day) => (
            <th key={day} scope="col" className={day === today ? "ts-today" : undefined}>
              {desk ? shortDayLabel(day).replace(/ \w+$/, "") : shortDayLabel(day).slice(0, 3)}
            </th>
          ))}
          <th scope="col">{TS_TEXT.total}</th>
        </tr>
      </thead>
      {rows.length === 0 && desk ? (
        <tbody>
          <tr>
            <td colSpan={9}>
              {TS_TEXT.emptyTitle} {TS_TEXT.emptyBody}
            </td>
          </tr>
        </tbody>
      ) : desk ? (
        <DeskBody sheet={sheet} today={today} rows={rows} />
      ) : (
        <tbody>
          {rows.map((row) => (
            <Row key={row.key} row={row} sheet={sheet} today={today} desk={false} />
          ))}
        </tbody>
      )}
      <tfoot>
        <tr className="ts-total">
          <th scope="row">{desk ? TS_TEXT.deskAll : TS_TEXT.total}</th>
          {sheet.days_ms.map((ms, index) => (
            <td key={index} className={sheet.days[index] === today ? "ts-today" : undefined}>
              {cell(ms, sheet.days[index] ?? null)}
            </td>
          ))}
          <td>{cell(sheet.ms, null)}</td>
        </tr>
      </tfoot>
    </table>
  );
}

export function TimesheetScreen() {
  const desk = useMedia(DESK_QUERY);
  const [chosen, setChosen] = useState<string | null>(null);
  const week = useTimesheetWeek(chosen);
  const [exporting, setExporting] = useState(false);
  const longRange = longWeekRange(week.start);
  const steps = (
    <div className="ts-steps">
      <Button icon size="sm" variant="quiet" aria-label={TS_TEXT.previous} onClick={() => setChosen(stepWeek(week.start, week.current, -1))}>
        <Icon name="chevronLeft" size={16} />
      </Button>
      {!week.isCurrent && (
        <Button size="sm" variant="quiet" onClick={() => setChosen(null)}>
          {TS_TEXT.thisWeek}
        </Button>
      )}
      <Button icon size="sm" variant="quiet" aria-label={TS_TEXT.next} disabled={week.isCurrent} onClick={() => setChosen(stepWeek(week.start, week.current, 1))}>
        <Icon name="chevronRight" size={16} />
      </Button>
      {desk && (
        <Button size="sm" disabled={!week.sheet} onClick={() => setExporting(true)}>
          {TS_TEXT.exportCsv}
        </Button>
      )}
    </div>
  );

  return (
    <Page
      title={desk ? TS_TEXT.title : `${TS_TEXT.title} · ${weekRange(week.start)}`}
      titleSmall={desk ? longRange : undefined}
      sub={desk ? undefined : TS_TEXT.screenSub}
      actions={steps}
      measure="full"
      id="timesheet"
    >
      <TimesheetCard week={week} desk={desk} ownScreen exporting={exporting} onExporting={setExporting} />
    </Page>
  );
}

/** The week's card, on its own screen or as the section of another screen; its fix is primary on its own screen or when it leads. */
function TimesheetCard({
  week,
  desk,
  ownScreen,
  exporting,
  onExporting,
}: {
  week: ReturnType<typeof useTimesheetWeek>;
  desk: boolean;
  ownScreen: boolean;
  exporting: boolean;
  onExporting(open: boolean): void;
}) {
  const core = useAppCore();
  const [fixing, setFixing] = useState(false);
  const sheet = week.sheet;
  const longRange = longWeekRange(week.start);
  const notice = (tone: "success" | "danger", text: string) => core.toasts.push({ tone, text, durationMs: TIMING.NOTICE_TOAST_MS });
  const copy = async () => {
    if (!sheet) return;
    const copied = await copyText(aiText(sheet, week.now, projectNamer(core.queryClient)));
    notice(copied ? "success" : "danger", copied ? TS_TEXT.copied(longRange) : TS_TEXT.copyFailed);
  };
  const line = sheet ? notCountedLine(sheet.not_counted, week.now, week.zone) : null;
  const empty = sheet !== undefined && sheet.ms === 0 && sheet.no_project.ms === 0;
  if (week.status === "loading" && !sheet) return <SkeletonRows rows={4} label={TS_TEXT.loading} />;
  if (!sheet) return <Failed text={week.status === "offline" ? OFFLINE : FAILED} retry={week.retry} />;
  return (
    <div className="ts-card">
      {empty && !desk ? (
        <EmptyState title={TS_TEXT.emptyTitle} body={TS_TEXT.emptyBody} />
      ) : (
        <>
          {sheet.no_project.ms > 0 ? (
            <div className="ts-banner" role="status">
              {desk ? (
                <p>{TS_TEXT.deskBanner(duration(sheet.no_project.ms))}</p>
              ) : (
                <p>
                  <strong>{TS_TEXT.noProjectTitle(duration(sheet.no_project.ms))}</strong> {TS_TEXT.noProjectBody(sheet.no_project.stretches.length)}
                </p>
              )}
              <Button size="sm" variant={ownScreen ? "primary" : "secondary"} onClick={() => setFixing(true)}>
                {desk ? TS_TEXT.deskFix : TS_TEXT.fix}
              </Button>
            </div>
          ) : (
            <p className="ts-ink small">
              <Icon name="check" size={14} /> {desk ? TS_TEXT.deskInk : TS_TEXT.allHaveProject}
            </p>
          )}
          <Table sheet={sheet} today={week.today} desk={desk} />
          {desk && <p className="small muted">{TS_TEXT.deskLegend}</p>}
        </>
      )}
      {line && <p className="small">{line}</p>}
      <div className="pv-actions">
        {!desk && (
          <Button size="sm" onClick={() => onExporting(true)}>
            {TS_TEXT.exportButton}
          </Button>
        )}
        <Button size="sm" variant="quiet" flush={desk} onClick={() => void copy()}>
          {TS_TEXT.copyForAi}
        </Button>
      </div>
      <FixSheet sheet={sheet} open={fixing} onOpenChange={setFixing} now={week.now} />
      <ExportSheet
        sheet={sheet}
        open={exporting}
        onOpenChange={onExporting}
        onFix={() => setFixing(true)}
      />
      <PrintPage sheet={sheet} today={week.today} />
    </div>
  );
}

/** The timesheet as a section of another screen: the current week's card under its heading. */
export function TimesheetSection({ lead = false }: { lead?: boolean }) {
  const week = useTimesheetWeek(null);
  const [exporting, setExporting] = useState(false);
  return (
    <section id="timesheet" tabIndex={-1} aria-label={TS_TEXT.title} className="ts-section">
      <h2 className="quv-heading">{TS_TEXT.title}</h2>
      <p className="small muted">{TS_TEXT.sub(weekRange(week.start))}</p>
      <TimesheetCard week={week} desk={false} ownScreen={lead} exporting={exporting} onExporting={setExporting} />
    </section>
  );
}

/** The quiet button that brings the timesheet section into view, smoothly unless the page keeps still, and focuses it. */
export function TimesheetJump() {
  const jump = () => {
    const section = document.getElementById("timesheet");
    if (!section) return;
    section.scrollIntoView?.({ behavior: prefersReducedMotion() ? "auto" : "smooth", block: "start" });
    section.focus({ preventScroll: true });
  };
  return (
    <Button variant="quiet" size="sm" aria-label={TS_TEXT.jumpLabel} onClick={jump}>
      {TS_TEXT.jump}
    </Button>
  );
}
