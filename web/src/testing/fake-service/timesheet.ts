// The week's timesheet, worked out from the account's blocks as the service does: Monday to Sunday in the account's
// zone, the time of focus and meeting blocks by project and day, the time without a project with the blocks it was
// spent in, and what is not counted (stretches nothing was logged in). Its CSV is the same numbers. Beside it, the
// week's summary: the week so far by type, area and project.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import type { Handler } from "./service.ts";
import type { AccountState } from "./state.ts";
import { addDays, dayIn, mondayOf, zonedInstant } from "./zones.ts";

const COUNTED: readonly Block["type"][] = ["focus", "meeting"];
const emptyWeek = () => [0, 0, 0, 0, 0, 0, 0];

type Row = Record<string, unknown>;

export function timesheetOf(account: AccountState, start: string | undefined, now: number) {
  const zone = account.user.time_zone;
  const weekStart = mondayOf(start ?? dayIn(zone, now));
  const days = Array.from({ length: 7 }, (_, index) => addDays(weekStart, index));
  const from = zonedInstant(weekStart, "00:00", zone);
  const to = zonedInstant(addDays(weekStart, 7), "00:00", zone);
  const projects = new Map<string, Row & { days_ms: number[]; ms: number; main_stretches: Row[] }>();
  const noProject = { days_ms: emptyWeek(), ms: 0, stretches: [] as Row[] };
  const daysMs = emptyWeek();
  const names = account.catalogue.get("projects");

  const blocks = [...account.blocks.values()]
    .filter((block) => block.deleted_at === null && COUNTED.includes(block.type))
    .filter((block) => Date.parse(block.start_at) < to && Date.parse(block.end_at) > from)
    .sort((a, b) => a.start_at.localeCompare(b.start_at));
  for (const block of blocks) {
    const start = Math.max(Date.parse(block.start_at), from);
    const ms = Math.min(Date.parse(block.end_at), to) - start;
    const index = days.indexOf(dayIn(zone, start));
    const stretch = { start_at: block.start_at, end_at: block.end_at, type: block.type, title: block.title, ms };
    daysMs[index] = daysMs[index]! + ms;
    if (block.project_id === null) {
      noProject.days_ms[index] = noProject.days_ms[index]! + ms;
      noProject.ms += ms;
      noProject.stretches.push({ block: { ...stretch, id: block.id, version: block.version }, ms, suggestion: null });
      continue;
    }
    const key = block.project_id.toLowerCase();
    let row = projects.get(key);
    if (!row) {
      const name = (names?.get(key)?.name as string | undefined) ?? "A project";
      row = { project_id: block.project_id, name, days_ms: emptyWeek(), ms: 0, main_stretches: [], stretch_count: 0 };
      projects.set(key, row);
    }
    row.days_ms[index] = row.days_ms[index]! + ms;
    row.ms += ms;
    row.stretch_count = Number(row.stretch_count) + 1;
    row.main_stretches = [...row.main_stretches, stretch].sort((a, b) => Number(b.ms) - Number(a.ms)).slice(0, 3);
  }
  return {
    time_zone: zone,
    week_start: weekStart,
    days,
    from: new Date(from).toISOString(),
    to: new Date(to).toISOString(),
    projects: [...projects.values()].sort((a, b) => b.ms - a.ms),
    no_project: noProject,
    days_ms: daysMs,
    ms: daysMs.reduce((sum, value) => sum + value, 0),
    not_counted: [],
  };
}

/** The week so far in figures, from its blocks cut to the week and to now: by type, by main area and by project. */
export function weekOf(account: AccountState, date: string | undefined, now: number) {
  const zone = account.user.time_zone;
  const weekStart = mondayOf(date ?? dayIn(zone, now));
  const from = zonedInstant(weekStart, "00:00", zone);
  const to = zonedInstant(addDays(weekStart, 7), "00:00", zone);
  const byType: Record<string, number> = {};
  const byArea = new Map<string | null, number>();
  const byProject = new Map<string | null, number>();
  const add = (into: Map<string | null, number>, key: string | null, ms: number) => into.set(key, (into.get(key) ?? 0) + ms);
  let covered = 0;
  const longFocus = { count: 0, ms: 0 };
  for (const block of account.blocks.values()) {
    if (block.deleted_at !== null) continue;
    const ms = Math.min(Date.parse(block.end_at), to, Math.max(now, from)) - Math.max(Date.parse(block.start_at), from);
    if (ms <= 0) continue;
    covered += ms;
    byType[block.type] = (byType[block.type] ?? 0) + ms;
    add(byArea, block.areas.find((area) => area.role === "main")?.area_id ?? null, ms);
    add(byProject, block.project_id, ms);
    if (block.type === "focus" && ms >= 3_600_000) {
      longFocus.count += 1;
      longFocus.ms += ms;
    }
  }
  return {
    time_zone: zone,
    week_start: weekStart,
    from: new Date(from).toISOString(),
    to: new Date(to).toISOString(),
    covered_ms: covered,
    by_type: byType,
    by_area: [...byArea].map(([area_id, ms]) => ({ area_id, ms, linked: [] })),
    by_project: [...byProject].map(([project_id, ms]) => ({ project_id, ms })),
    phone_during_work_ms: 0,
    top_distracting_apps: [],
    long_focus_blocks: longFocus,
  };
}

const hours = (ms: number) => (ms / 3_600_000).toFixed(2);

export const timesheetHandlers: Partial<Record<ApiMethodName, Handler>> = {
  week: (request, account, service) => ({ status: 200, json: weekOf(account, (request.query as { date?: string }).date, service.now()) }),
  timesheet: (request, account, service) => ({
    status: 200,
    json: timesheetOf(account, (request.query as { start?: string }).start, service.now()),
  }),
  downloadTimesheetCsv: (request, account, service) => {
    const sheet = timesheetOf(account, (request.query as { start?: string }).start, service.now());
    const rows = [
      ["project", ...sheet.days, "total"],
      ...sheet.projects.map((row) => [String(row.name), ...row.days_ms.map(hours), hours(row.ms)]),
      ["No project", ...sheet.no_project.days_ms.map(hours), hours(sheet.no_project.ms)],
      ["Total", ...sheet.days_ms.map(hours), hours(sheet.ms)],
    ];
    return {
      status: 200,
      text: rows.map((row) => row.map((cell) => (/[",\n]/.test(cell) ? `"${cell.replaceAll('"', '""')}"` : cell)).join(",")).join("\n") + "\n",
      contentType: "text/csv; charset=utf-8",
      headers: { "content-disposition": `attachment; filename="quv-timesheet-${sheet.week_start}.csv"` },
    };
  },
};
