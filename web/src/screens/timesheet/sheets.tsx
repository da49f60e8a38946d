// The timesheet's sheets: giving no-project stretches a project (with QUV's guess and why), and exporting the week
// as a CSV file or a printed page; and the printable page itself.
import { useState } from "react";
import { createPortal } from "react-dom";
import type { Timesheet } from "../../client/schemas/money.ts";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { ChipButton, KindChip } from "../../kit/chips.tsx";
import { saveFile, type FileSaver } from "../../kit/save-file.ts";
import { Segmented } from "../../kit/segmented.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { TIMING } from "../../lib/timing.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import {
  CSV_PREVIEW_LINES,
  cellHours,
  csvFileName,
  duration,
  fixItems,
  footRange,
  longWeekRange,
  reasonLine,
  timesheetRows,
  TS_TEXT,
  weekRange,
} from "../../services/timesheet/timesheet.ts";
import { timesheetActions, useTimesheetCsv } from "../../services/timesheet/week.ts";
import { addDays } from "../../lib/time.ts";

export function FixSheet({ sheet, open, onOpenChange, now }: { sheet: Timesheet; open: boolean; onOpenChange(open: boolean): void; now: number }) {
  const core = useAppCore();
  const catalog = useCatalog();
  const [picked, setPicked] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState<string | null>(null);
  const [said, setSaid] = useState("");
  const items = fixItems(sheet.no_project.stretches, now, sheet.time_zone);
  const projects = catalog.projects.filter((project) => !project.archived);
  const name = (id: string) => catalog.project(id)?.name;
  const actions = timesheetActions(core);
  const remaining = items.filter((item) => !picked[item.id] && item.stretch.suggestion && name(item.stretch.suggestion.project_id));
  const pick = async (itemId: string, projectId: string) => {
    const item = items.find((entry) => entry.id === itemId)!;
    setBusy(itemId);
    const ok = await actions.pick(item, projectId);
    setBusy(null);
    if (ok) {
      setPicked((before) => ({ ...before, [itemId]: projectId }));
      setSaid((before) => `${before}${item.title}: ${name(projectId) ?? ""}. `);
    }
  };
  const assignAll = async () => {
    await actions.assign(remaining.map((item) => ({ item, projectId: item.stretch.suggestion!.project_id })));
    onOpenChange(false);
  };
  return (
    <Sheet
      open={open}
      onOpenChange={onOpenChange}
      label={TS_TEXT.fixTitle}
      title={TS_TEXT.fixTitle}
      summary={TS_TEXT.fixSub}
      footer={
        <SheetFooter
          primary={
            remaining.length > 0
              ? { label: TS_TEXT.assign(remaining.length, remaining.length === items.length), onPress: () => void assignAll() }
              : { label: TS_TEXT.done, onPress: () => onOpenChange(false) }
          }
        />
      }
    >
      {projects.length === 0 ? (
        <p className="small muted">{TS_TEXT.noProjects}</p>
      ) : (
        <ul className="ts-fix">
          {items.map((item) => {
            const chosen = picked[item.id] ?? null;
            const suggested = item.stretch.suggestion?.project_id ?? null;
            const first = chosen ?? suggested;
            const ordered = [...projects].sort((a, b) => Number(b.id === first) - Number(a.id === first));
            // Pencil marks a guess not yet sure; with no guess at all there is nothing in pencil.
            const pencil = chosen === null && item.stretch.suggestion !== null && !item.stretch.suggestion.sure;
            return (
              <li key={item.id} className="ts-fix__item">
                <div className="ts-fix__head">
                  {isBlockType(item.stretch.block.type) && <KindChip type={item.stretch.block.type} />}
                  <span className="ts-fix__title">{item.title}</span>
                  <span className="num small">{duration(item.ms)}</span>
                </div>
                <p className="small muted">{item.when}</p>
                <p className={pencil ? "small ts-pencil" : "small"}>{reasonLine(item, chosen, name)}</p>
                <div className="chip-row" role="group" aria-label={TS_TEXT.projectFor(item.title)}>
                  {ordered.map((project) => (
                    <ChipButton key={project.id} selected={chosen === project.id} disabled={busy !== null} onClick={() => void pick(item.id, project.id)}>
                      {project.name}
                    </ChipButton>
                  ))}
                </div>
              </li>
            );
          })}
        </ul>
      )}
      <p className="sr-only" aria-live="polite">
        {said}
      </p>
    </Sheet>
  );
}

/** The printable page: rendered outside the app's tree and shown only while printing. */
export function PrintPage({ sheet, today }: { sheet: Timesheet; today: string }) {
  const rows = timesheetRows(sheet);
  const range = longWeekRange(sheet.week_start);
  const last = sheet.days.includes(today) ? today : addDays(sheet.week_start, 6);
  const weekdays = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"];
  const withYear = /\d{4}/.test(range) ? range : `${range} ${sheet.week_start.slice(0, 4)}`;
  const foot = [
    TS_TEXT.pageFoot(footRange(sheet.week_start, last)),
    sheet.no_project.ms > 0 ? TS_TEXT.pageFootNoProject : null,
    sheet.not_counted.length > 0 ? TS_TEXT.pageFootNotCounted(duration(sheet.not_counted.reduce((total, entry) => total + entry.ms, 0))) : null,
  ].filter(Boolean);
  return createPortal(
    <div className="ts-print" data-theme="light">
      <h1>{TS_TEXT.title}</h1>
      <p>{withYear}</p>
      <table>
        <thead>
          <tr>
            <th scope="col">{TS_TEXT.project}</th>
            {weekdays.map((day) => (
              <th key={day} scope="col">
                {day}
              </th>
            ))}
            <th scope="col">{TS_TEXT.total}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.key} className={row.projectId === null ? "ts-row--none" : undefined}>
              <th scope="row">{row.label}</th>
              {row.daysMs.map((ms, index) => (
                <td key={index}>{cellHours(ms)}</td>
              ))}
              <td>{cellHours(row.ms)}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr>
            <th scope="row">{TS_TEXT.total}</th>
            {sheet.days_ms.map((ms, index) => (
              <td key={index}>{cellHours(ms)}</td>
            ))}
            <td>{cellHours(sheet.ms)}</td>
          </tr>
        </tfoot>
      </table>
      <p>{foot.join(" ")}</p>
    </div>,
    document.body,
  );
}

/** Prints the page: marks the document as printing, opens the print window, and clears the mark afterwards. */
export function printTimesheet(toast: (text: string) => void): void {
  const root = document.documentElement;
  root.classList.add("ts-printing");
  const clear = () => {
    root.classList.remove("ts-printing");
    window.removeEventListener("afterprint", clear);
  };
  window.addEventListener("afterprint", clear);
  try {
    window.print();
  } catch {
    clear();
    toast(TS_TEXT.printFailed);
  }
}

export function ExportSheet({
  sheet,
  open,
  onOpenChange,
  onFix,
}: {
  sheet: Timesheet;
  open: boolean;
  onOpenChange(open: boolean): void;
  onFix(): void;
}) {
  const core = useAppCore();
  const [format, setFormat] = useState<"csv" | "pdf">("pdf");
  const [saving, setSaving] = useState(false);
  const csv = useTimesheetCsv(sheet.week_start, sheet.time_zone, open && format === "csv");
  const range = weekRange(sheet.week_start);
  const notice = (tone: "success" | "danger", text: string) => core.toasts.push({ tone, text, durationMs: TIMING.NOTICE_TOAST_MS });
  const exportCsv = async () => {
    if (csv.data === undefined) return;
    setSaving(true);
    const result = await saveFile(core.platform as FileSaver, csvFileName(sheet.week_start), csv.data);
    setSaving(false);
    if (result === "unsupported") notice("danger", TS_TEXT.exportFailed);
    if (result === "saved") {
      notice("success", TS_TEXT.exported(range));
      onOpenChange(false);
    }
  };
  const total = duration(sheet.ms);
  return (
    <Sheet open={open} onOpenChange={onOpenChange} label={TS_TEXT.exportTitle} title={TS_TEXT.exportTitle} summary={TS_TEXT.exportSub(range)}>
      <Segmented
        label={TS_TEXT.format}
        value={format}
        options={[
          { value: "csv", label: TS_TEXT.csv },
          { value: "pdf", label: TS_TEXT.pdf },
        ]}
        onChange={setFormat}
      />
      {format === "csv" ? (
        csv.isPending ? (
          <div className="pv-skeleton" role="status" aria-busy="true" aria-label={TS_TEXT.csvPreview}>
            <div className="pv-skeleton__row" />
          </div>
        ) : csv.isError ? (
          <div role="alert">
            <p>{TS_TEXT.exportFailed}</p>
            <Button size="sm" onClick={() => void csv.refetch()}>
              Try again
            </Button>
          </div>
        ) : (
          <pre className="ts-csv" aria-label={TS_TEXT.csvPreview}>
            {(csv.data ?? "").split(/\r?\n/).slice(0, CSV_PREVIEW_LINES).join("\n")}
          </pre>
        )
      ) : (
        <div className="ts-preview" role="img" aria-label={TS_TEXT.pagePreview(range, total)}>
          <strong>{TS_TEXT.title}</strong> {range} · {total}
        </div>
      )}
      {sheet.no_project.ms > 0 && (
        <p className="small">
          {TS_TEXT.exportWarn(duration(sheet.no_project.ms))}{" "}
          <Button size="sm" variant="quiet" onClick={onFix}>
            {TS_TEXT.fixFirst}
          </Button>
        </p>
      )}
      {format === "pdf" && <p className="small muted">{TS_TEXT.pdfHint}</p>}
      {format === "csv" ? (
        <Button variant="primary" busy={saving} disabled={csv.data === undefined} onClick={() => void exportCsv()}>
          {TS_TEXT.exportCsv}
        </Button>
      ) : (
        <Button
          variant="primary"
          onClick={() => {
            printTimesheet((text) => notice("danger", text));
            onOpenChange(false);
          }}
        >
          {TS_TEXT.exportPdf}
        </Button>
      )}
    </Sheet>
  );
}
