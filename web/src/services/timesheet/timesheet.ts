// The timesheet's words and numbers: the forms of hours in cells, sentences, the CSV and the AI text; the week
// ranges; the rows; the line about what is not counted yet; the fix list's reasons; and the text copied for an AI
// chat, kept under its length limit.
import type { NoProjectStretch, NotCounted, Timesheet } from "../../client/schemas/money.ts";
import { addDays, clockTime, dayOf, parseDay, shortDayLabel, shortDuration, weekLabel } from "../../lib/time.ts";
import { blockTypeWords, isBlockType } from "../../lib/vocabulary.ts";

export const TIMESHEET_AI_MAX_CHARS = 4000;
export const CSV_PREVIEW_LINES = 8;
export const RUNNING_GRACE_MS = 180_000;

const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;
const HALF_MINUTE_MS = 30_000;

const longMonths = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

export const TS_TEXT = {
  title: "Timesheet",
  sub: (range: string) => `${range}, hours per project, each day.`,
  screenSub: "Hours per project, each day.",
  jump: "Timesheet",
  jumpLabel: "Go to the timesheet",
  previous: "Previous week",
  next: "Next week",
  thisWeek: "This week",
  loading: "Loading the timesheet…",
  emptyTitle: "No hours this week yet",
  emptyBody: "They show here as your days fill in on Today.",
  noProjectTitle: (duration: string) => `No project: ${duration}`,
  noProjectBody: (n: number) => (n === 1 ? "1 stretch. Fix it before the sheet goes anywhere." : `${n} stretches. Fix them before the sheet goes anywhere.`),
  fix: "Fix",
  allHaveProject: "Every hour has a project.",
  caption: (range: string) => `Hours per project, ${range}`,
  project: "Project",
  noProject: "No project",
  total: "Total",
  exportButton: "Export",
  exportTitle: "Export the timesheet",
  exportSub: (range: string) => `${range}, hours per project for each day.`,
  format: "Format",
  csv: "Spreadsheet (CSV)",
  pdf: "PDF",
  exportWarn: (duration: string) => `${duration} has no project yet. It goes in as “No project”.`,
  fixFirst: "Fix it first",
  exportCsv: "Export CSV",
  exportPdf: "Export PDF",
  pdfHint: "Your print window opens: choose Save as PDF there.",
  printFailed: "Couldn't open the print window. Try again.",
  csvPreview: "The first lines of the CSV",
  pagePreview: (range: string, total: string) => `A preview of the page: the timesheet for ${range}, ${total} in all`,
  exported: (range: string) => `Exported the timesheet for ${range} as a spreadsheet (CSV).`,
  exportFailed: "Couldn't export the timesheet. Try again.",
  fixTitle: "Give these a project",
  fixSub: "QUV’s guess for each, and why. Tap another to change it.",
  projectFor: (title: string) => `Project for ${title}`,
  noGuess: "No guess yet. Tap its project.",
  noProjects: "You have no projects yet. Add one in Projects and people, then come back.",
  assign: (n: number, all: boolean) => (all ? `Assign all ${n}` : `Assign ${n}`),
  done: "Done",
  assigned: (n: number, parts: string) => (n === 1 ? `Assigned 1 stretch: ${parts}.` : `Assigned ${n} stretches: ${parts}.`),
  assignFailed: (n: number) => (n === 1 ? "1 stretch wasn't saved. Try again." : `${n} stretches weren't saved. Try again.`),
  copyForAi: "Copy for AI",
  copied: (range: string) => `Copied the timesheet for ${range}. Paste it into any AI chat.`,
  copyFailed: "Couldn't copy the timesheet. Try again.",
  pageFoot: (range: string) => `Hours from QUV, ${range}.`,
  pageFootNoProject: "Dashed: no project yet.",
  pageFootNotCounted: (duration: string) => `${duration} not counted yet.`,
  deskBanner: (duration: string) => `${duration} is still QUV’s guess. Check it before you send this.`,
  deskFix: "Fix them",
  deskInk: "Every hour this week is yours, in ink.",
  deskLegend: "Dashed underline: QUV’s guess. Today runs to the now; the days ahead stay empty. Time with no project yet has its own row.",
  deskAll: "All projects",
  pencilTip: (duration: string) => `${duration} is QUV’s guess`,
} as const;

// ---- number forms ----

/** Hours with one decimal for the section table and the page; empty below 30 seconds. */
export function cellHours(ms: number): string {
  return ms < HALF_MINUTE_MS ? "" : (ms / HOUR_MS).toFixed(1);
}

/** How a screen reader says a cell. */
export function spokenHours(ms: number): string {
  const text = cellHours(ms);
  if (text === "") return "none";
  return text === "1.0" ? "1.0 hour" : `${text} hours`;
}

/** Hours with two decimals, as the CSV and the AI text give them. */
export function decimalHours(ms: number): string {
  return (ms / HOUR_MS).toFixed(2);
}

/** The desk table's cell: whole minutes (half a minute rounds up), "–" for none. */
export function deskCell(ms: number): string {
  const minutes = Math.floor(ms / MINUTE_MS + 0.5);
  if (minutes <= 0) return "–";
  const hours = Math.floor(minutes / 60);
  return hours > 0 ? `${hours} h ${String(minutes % 60).padStart(2, "0")} m` : `${minutes} m`;
}

/** Durations in sentences: whole minutes, rounded down. */
export const duration = shortDuration;

// ---- ranges and labels ----

/** "3–9 Mar", "28 Feb – 6 Mar", "29 Dec 2025 – 4 Jan 2026". */
export const weekRange = weekLabel;

/** "3 to 9 March", "28 February to 6 March", or with both years across two. */
export function longWeekRange(weekStart: string): string {
  const first = parseDay(weekStart);
  const last = parseDay(addDays(weekStart, 6));
  const month = (month: number) => longMonths[month - 1]!;
  if (first.year !== last.year) return `${first.day} ${month(first.month)} ${first.year} to ${last.day} ${month(last.month)} ${last.year}`;
  if (first.month === last.month) return `${first.day} to ${last.day} ${month(last.month)}`;
  return `${first.day} ${month(first.month)} to ${last.day} ${month(last.month)}`;
}

export const dayLabel = shortDayLabel;

/** "Mon 3 to Wed 5 Mar": the first without its month when both are in one month. */
export function footRange(firstDay: string, lastDay: string): string {
  const first = shortDayLabel(firstDay);
  const last = shortDayLabel(lastDay);
  const sameMonth = firstDay.slice(0, 7) === lastDay.slice(0, 7);
  return `${sameMonth ? first.replace(/ \w+$/, "") : first} to ${last}`;
}

/** A clock time with ordinary spaces. */
const plainClock = (instant: number, zone: string) => clockTime(instant, zone).replace(/\s/g, " ");

export const typeName = (type: string) => (isBlockType(type) ? blockTypeWords[type].label : type.charAt(0).toUpperCase() + type.slice(1));

// ---- rows ----

export interface TimesheetRow {
  key: string;
  projectId: string | null;
  label: string;
  daysMs: number[];
  ms: number;
}

/** The no-project row first when it has time, then the projects in the service's order. */
export function timesheetRows(sheet: Timesheet): TimesheetRow[] {
  const rows: TimesheetRow[] = [];
  if (sheet.no_project.ms > 0) rows.push({ key: "none", projectId: null, label: TS_TEXT.noProject, daysMs: sheet.no_project.days_ms, ms: sheet.no_project.ms });
  for (const project of sheet.projects) rows.push({ key: project.project_id, projectId: project.project_id, label: project.name, daysMs: project.days_ms, ms: project.ms });
  return rows;
}

export interface DeskGroup<Area> {
  /** The area its projects are in; null for projects without one, and for the no-project row. */
  area: Area | null;
  rows: TimesheetRow[];
}

/**
 * The desk's rows, grouped by their project's main area: the areas in their order, then the projects without an
 * area, and the no-project row last. Within a group the projects keep the service's order.
 */
export function deskGroups<Area extends { id: string }>(
  rows: readonly TimesheetRow[],
  areas: readonly Area[],
  areaOf: (projectId: string) => string | null | undefined,
): DeskGroup<Area>[] {
  const byArea = new Map<string, TimesheetRow[]>();
  const loose: TimesheetRow[] = [];
  const none: TimesheetRow[] = [];
  for (const row of rows) {
    if (row.projectId === null) {
      none.push(row);
      continue;
    }
    const areaId = areaOf(row.projectId)?.toLowerCase();
    const area = areaId ? areas.find((entry) => entry.id.toLowerCase() === areaId) : undefined;
    if (!area) loose.push(row);
    else byArea.set(area.id.toLowerCase(), [...(byArea.get(area.id.toLowerCase()) ?? []), row]);
  }
  const groups: DeskGroup<Area>[] = areas.flatMap((area) => {
    const inArea = byArea.get(area.id.toLowerCase());
    return inArea ? [{ area, rows: inArea }] : [];
  });
  if (loose.length > 0) groups.push({ area: null, rows: loose });
  if (none.length > 0) groups.push({ area: null, rows: none });
  return groups;
}

export const csvFileName = (weekStart: string) => `quv-timesheet-${weekStart}.csv`;

// ---- not counted yet ----

const sum = (entries: readonly { ms: number }[]) => entries.reduce((total, entry) => total + entry.ms, 0);

export function notCountedLine(entries: readonly NotCounted[], now: number, zone: string): string | null {
  if (entries.length === 0) return null;
  const today = dayOf(now, zone);
  const gaps = entries.filter((entry) => entry.kind === "gap");
  const guesses = entries.filter((entry) => entry.kind !== "gap");
  const answerable = (entry: NotCounted) => {
    const end = Date.parse(entry.end_at);
    return dayOf(end, zone) === today && end < now - RUNNING_GRACE_MS;
  };
  const gapClause = (n: number) =>
    gaps.every(answerable)
      ? n === 1
        ? "until you answer it on Today"
        : "until you answer them on Today"
      : n === 1
        ? "until you say what it was on Today"
        : "until you say what they were on Today";
  const allMeetings = guesses.every((entry) => entry.type === "meeting");
  const guessClause = (n: number) =>
    allMeetings
      ? n === 1
        ? "a meeting not confirmed yet"
        : `${n} meetings not confirmed yet`
      : n === 1
        ? "a stretch QUV guessed, not confirmed yet"
        : `${n} stretches QUV guessed, not confirmed yet`;

  if (gaps.length > 0 && guesses.length > 0) {
    return `Not counted yet: ${duration(sum(gaps))} ${gapClause(gaps.length)}, and ${duration(sum(guesses))} in ${guessClause(guesses.length)}.`;
  }
  if (entries.length === 1) {
    const entry = entries[0]!;
    const start = Date.parse(entry.start_at);
    const day = dayOf(start, zone);
    const when = day === today ? "today" : day === addDays(today, -1) ? "yesterday" : `on ${shortDayLabel(day)}`;
    const clause = entry.kind === "gap" ? gapClause(1) : entry.type === "meeting" ? "a meeting not confirmed yet" : "QUV's guess, not confirmed yet";
    return `Not counted yet: ${duration(entry.ms)} ${when}, ${plainClock(start, zone)} – ${plainClock(Date.parse(entry.end_at), zone)}, ${clause}.`;
  }
  const part = gaps.length > 0 ? `${gaps.length === 1 ? "1 stretch" : `${gaps.length} stretches`}, ${gapClause(gaps.length)}` : guessClause(guesses.length);
  return `Not counted yet: ${duration(sum(entries))} in ${part}.`;
}

// ---- the fix list ----

export function suggestionReason(suggestion: NonNullable<NoProjectStretch["suggestion"]>, title: string): string {
  const { count, of } = suggestion;
  switch (suggestion.basis) {
    case "title_names":
      return "its title names it.";
    case "same_title":
      if (count === of) return of === 1 ? `another “${title}” was for it.` : `your ${of} other “${title}” stretches were for it.`;
      return `${count} of your ${of} other “${title}” stretches were for it.`;
    case "same_people":
      if (count === of) return of === 1 ? "another stretch with the same people was for it." : `${of} other stretches with the same people were for it.`;
      return `${count} of ${of} other stretches with the same people were for it.`;
    case "most_of_week":
      return "most of your work this week is for it.";
  }
}

export interface FixItem {
  id: string;
  title: string;
  when: string;
  ms: number;
  stretch: NoProjectStretch;
}

export function fixItems(stretches: readonly NoProjectStretch[], now: number, zone: string): FixItem[] {
  const today = dayOf(now, zone);
  return stretches.map((stretch) => {
    const start = Date.parse(stretch.block.start_at);
    const day = dayOf(start, zone);
    const dayWord = day === today ? "Today" : day === addDays(today, -1) ? "Yesterday" : shortDayLabel(day);
    return {
      id: stretch.block.id,
      title: stretch.block.title?.trim() || typeName(stretch.block.type),
      when: `${dayWord}, ${plainClock(start, zone)} – ${plainClock(Date.parse(stretch.block.end_at), zone)} · ${typeName(stretch.block.type)}`,
      ms: stretch.ms,
      stretch,
    };
  });
}

/** "{project}, as you picked." / "{project}, because {reason}" / the no-guess text. */
export function reasonLine(item: FixItem, picked: string | null, projectName: (id: string) => string | undefined): string {
  if (picked) return `${projectName(picked) ?? "That project"}, as you picked.`;
  const suggestion = item.stretch.suggestion;
  const name = suggestion ? projectName(suggestion.project_id) : undefined;
  if (!suggestion || !name) return TS_TEXT.noGuess;
  return `${name}, because ${suggestionReason(suggestion, item.title)}`;
}

/** The assigned toast's parts: the time given to each project, in the order first assigned. */
export function assignedParts(done: readonly { ms: number; projectId: string }[], projectName: (id: string) => string | undefined): string {
  const totals = new Map<string, number>();
  for (const entry of done) totals.set(entry.projectId, (totals.get(entry.projectId) ?? 0) + entry.ms);
  return [...totals].map(([id, ms]) => `${duration(ms)} to ${projectName(id) ?? "a project"}`).join(", ");
}

// ---- the AI text ----

const WHAT_MAX = 80;

function whatOf(title: string | null, type: string): string {
  const collapsed = (title ?? "").replace(/\s+/g, " ").trim();
  const typeWord = typeName(type).toLowerCase();
  if (!collapsed) return typeWord;
  const cut = collapsed.length > WHAT_MAX ? `${collapsed.slice(0, WHAT_MAX - 1)}…` : collapsed;
  return `${cut} (${typeWord})`;
}

export function aiText(sheet: Timesheet, now: number, projectName: (id: string) => string | undefined): string {
  const zone = sheet.time_zone;
  const today = dayOf(now, zone);
  const dayOfStretch = (at: string) => shortDayLabel(dayOf(Date.parse(at), zone));
  const stretchLine = (start: string, end: string, ms: number, what: string) =>
    `- ${dayOfStretch(start)}, ${plainClock(Date.parse(start), zone)} – ${plainClock(Date.parse(end), zone)}, ${decimalHours(ms)} h: ${what}`;

  const head: string[] = [`QUV timesheet, week of ${longWeekRange(sheet.week_start)} (Monday to Sunday), times in ${zone}.`];
  if (sheet.days.includes(today)) head.push(`The week isn't over: these are the hours so far, up to ${shortDayLabel(today)}.`);
  head.push("Hours are decimal (1.50 = 1 h 30 m), the same numbers as the timesheet's CSV.", "", "Hours per project, the week's total and each day with time:");
  const rowLine = (label: string, daysMs: readonly number[], ms: number) => {
    const days = sheet.days.flatMap((day, index) => ((daysMs[index] ?? 0) > 0 ? [`${shortDayLabel(day)} ${decimalHours(daysMs[index]!)}`] : []));
    return days.length > 0 ? `- ${label}: ${decimalHours(ms)} h (${days.join(", ")})` : `- ${label}: ${decimalHours(ms)} h`;
  };
  for (const row of timesheetRows(sheet)) head.push(rowLine(row.label, row.daysMs, row.ms));
  head.push(rowLine(TS_TEXT.total, sheet.days_ms, sheet.ms), "");
  const gapMs = sum(sheet.not_counted.filter((entry) => entry.kind === "gap"));
  const guessMs = sum(sheet.not_counted.filter((entry) => entry.kind !== "gap"));
  if (gapMs + guessMs === 0) head.push("Not counted yet: nothing. Every stretch in the week is confirmed.");
  else {
    const parts = [gapMs > 0 ? `${decimalHours(gapMs)} h untracked` : null, guessMs > 0 ? `${decimalHours(guessMs)} h not confirmed` : null].filter(Boolean);
    head.push(`Not counted yet: ${decimalHours(gapMs + guessMs)} h (${parts.join(", ")}). It isn't in the hours above; it counts once confirmed in QUV.`);
  }

  // The lists: each a heading and its stretch lines; a heading only goes in with its first line.
  type Group = { heading: string[]; lines: string[] };
  const groups: Group[] = [];
  const noProject = sheet.no_project.stretches.map((stretch) => stretchLine(stretch.block.start_at, stretch.block.end_at, stretch.ms, whatOf(stretch.block.title, stretch.block.type)));
  if (noProject.length > 0) groups.push({ heading: ["", "No project, each stretch (work time with no project yet):"], lines: noProject });
  let mainHeading: string[] = ["", "Main stretches, each project's 3 longest:"];
  for (const project of sheet.projects) {
    if (project.main_stretches.length === 0) continue;
    const k = project.main_stretches.length;
    const n = project.stretch_count ?? k;
    const heading = k < n ? `${project.name}, ${k} of ${n} stretches:` : n === 1 ? `${project.name}, 1 stretch:` : `${project.name}, ${n} stretches:`;
    groups.push({
      heading: [...mainHeading, heading],
      lines: project.main_stretches.map((stretch) => stretchLine(stretch.start_at, stretch.end_at, stretch.ms, whatOf(stretch.title, stretch.type))),
    });
    mainHeading = [];
  }
  const notCounted = sheet.not_counted.map((entry) => {
    const what =
      entry.kind === "gap"
        ? "untracked"
        : entry.project_id && projectName(entry.project_id)
          ? `${typeName(entry.type).toLowerCase()} for ${projectName(entry.project_id)}, not confirmed`
          : `${typeName(entry.type).toLowerCase()}, not confirmed`;
    return stretchLine(entry.start_at, entry.end_at, entry.ms, what);
  });
  if (notCounted.length > 0) groups.push({ heading: ["", "Not counted yet, each stretch:"], lines: notCounted });

  const total = groups.reduce((count, group) => count + group.lines.length, 0);
  const closing = (n: number) =>
    `${n === 1 ? "1 more stretch isn't listed" : `${n} more stretches aren't listed`}: stretches are listed only while this text stays under ${TIMESHEET_AI_MAX_CHARS.toLocaleString("en-US")} characters.`;
  const budget = TIMESHEET_AI_MAX_CHARS - closing(total).length - 2;
  const lines = [...head];
  let length = lines.join("\n").length;
  let listed = 0;
  let full = false;
  for (const group of groups) {
    for (const [index, line] of group.lines.entries()) {
      const adding = index === 0 ? [...group.heading, line] : [line];
      const extra = adding.reduce((count, entry) => count + entry.length + 1, 0);
      if (full || length + extra > budget) {
        full = true;
        break;
      }
      lines.push(...adding);
      length += extra;
      listed += 1;
    }
  }
  if (listed < total) lines.push("", closing(total - listed));
  return lines.join("\n");
}
