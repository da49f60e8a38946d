// Projects: their rows (areas, kept private, this week's time, what is running or next), the project page's lines,
// the project notes with their undo, and the name checks of the editor.
import { useQuery } from "@tanstack/react-query";
import { NetworkError, ApiError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { LifeArea, Person, Project, ProjectNote } from "../../client/schemas/catalogue.ts";
import type { Block, PlanItem } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { addDays, clockTime, dayOf, shortDayLabel, shortDuration } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";

export const PROJECT_TEXT = {
  title: "Projects",
  lead: "Every project, with its area, this week’s time and what’s next.",
  filterLabel: "Show projects in",
  all: "All",
  thisWeek: "this week",
  keptPrivate: "Kept private",
  keptLine: "Kept private: out of your other areas and Insights, and never shared.",
  privateLine: "Private: out of your groups’ time, and never shared with people on QUV.",
  edit: "Edit",
  editLabel: (name: string) => `Edit ${name}: its name, areas and more`,
  noneInArea: "No projects in this area yet.",
  sayOne: "To start one, say it: “a new project: Diwali gifts”. QUV puts it in an area.",
  emptyTitle: "No projects yet.",
  emptyBody: "Say one, like “a new project: the pitch deck”. It gets a page here.",
  failed: "Couldn’t load your projects.",
  retry: "Try again",
  log: (name: string) => `Log ${name}`,
  logText: (name: string) => `Working on ${name}`,
  timesheet: "Timesheet",
  plans: "Plans",
  people: "People",
  recent: "Recent",
  nothingOpen: (name: string) => `Nothing planned. Say it, like “${name.toLowerCase()} tomorrow at 10”.`,
  justYou: "Just you so far.",
  justYouKept: "Just you. It’s kept private, so it never shows in what others see.",
  nothingRecent: "Its stretches show here as they happen, from every area it’s in.",
  goneTitle: "This project is gone.",
  goneBody: "It may have been renamed or merged.",
  noArea: "No area yet",
  editLink: "Edit projects and people",
} as const;

export const NOTE_TEXT = {
  title: "Notes",
  aside: "Only you see them",
  none: "Nothing yet. A note keeps what you want to remember about it, in your own words.",
  failed: "Couldn’t load its notes.",
  add: "Add a note",
  field: (name: string) => `A note on ${name}`,
  addIt: "Add the note",
  cancel: "Cancel",
  delete: "Delete",
  deleteLabel: (text: string) => `Delete the note “${text}”`,
  added: "Note added.",
  deleted: "Note deleted.",
  offline: "No connection. Nothing changed; try again when you’re back online.",
  tooMany: "That’s as many notes as one project keeps. Delete one first.",
  failedChange: "That didn’t work. Nothing changed; try again.",
} as const;

const MINUTE_MS = 60_000;

/** A project's areas, the main one first; without a list, the main area alone. */
export function projectAreaIds(project: Pick<Project, "area_id" | "area_ids">): string[] {
  if (project.area_ids && project.area_ids.length > 0) return project.area_ids;
  return project.area_id ? [project.area_id] : [];
}

/** Kept private: one of its areas is the private one. */
export function isKept(project: Pick<Project, "area_id" | "area_ids">, areas: readonly Pick<LifeArea, "id" | "key">[]): boolean {
  const privateIds = new Set(areas.filter((area) => area.key === "private").map((area) => area.id.toLowerCase()));
  return projectAreaIds(project).some((id) => privateIds.has(id.toLowerCase()));
}

/** "2 h 05 m", "45 m", or "–" for none. */
export function weekTime(ms: number): string {
  return ms >= MINUTE_MS ? shortDuration(ms) : "–";
}

/** "Today", "Tomorrow", "Yesterday" or the short day label. */
export function projectDayWord(day: string, today: string): string {
  if (day === today) return "Today";
  if (day === addDays(today, 1)) return "Tomorrow";
  if (day === addDays(today, -1)) return "Yesterday";
  return shortDayLabel(day);
}

const same = (a: string | null | undefined, b: string) => a?.toLowerCase() === b.toLowerCase();

export type NextLine = { kind: "now" | "next" | "none"; text: string };

/** What the project is doing: running now, the next plan of today or tomorrow, or nothing planned. */
export function nextLine(projectId: string, blocks: readonly Block[], plans: readonly PlanItem[], now: number, zone: string): NextLine {
  const live = blocks.find(
    (block) =>
      same(block.project_id, projectId) &&
      block.deleted_at === null &&
      block.type !== "untracked" &&
      Date.parse(block.start_at) <= now &&
      Date.parse(block.end_at) >= now - MINUTE_MS,
  );
  if (live) return { kind: "now", text: `Now: ${live.title?.trim() || "on it"}` };
  const today = dayOf(now, zone);
  const next = plans
    .filter(
      (item) =>
        same(item.project_id, projectId) &&
        item.deleted_at === null &&
        item.status === "planned" &&
        Date.parse(item.end_at) > now &&
        (item.day === today || item.day === addDays(today, 1)),
    )
    .sort((a, b) => Date.parse(a.start_at) - Date.parse(b.start_at))[0];
  if (next) {
    const start = Date.parse(next.start_at);
    return { kind: "next", text: `Next: ${next.title.trim() || "A plan"} · ${projectDayWord(dayOf(start, zone), today)}, ${clockTime(start, zone)}` };
  }
  return { kind: "none", text: "Nothing planned yet" };
}

export interface ProjectRow {
  project: Project;
  areaIds: string[];
  kept: boolean;
  weekMs: number;
  next: NextLine;
  /** The latest end of today's blocks of the project, or null. */
  latestToday: number | null;
}

const collator = new Intl.Collator("en", { sensitivity: "base" });

export function projectRows(input: {
  projects: readonly Project[];
  areas: readonly LifeArea[];
  byProject: readonly { project_id: string | null; ms: number }[];
  blocks: readonly Block[];
  plans: readonly PlanItem[];
  now: number;
  zone: string;
}): ProjectRow[] {
  const week = new Map(input.byProject.filter((entry) => entry.project_id).map((entry) => [entry.project_id!.toLowerCase(), entry.ms]));
  const rows = input.projects
    .filter((project) => !project.archived)
    .map((project): ProjectRow => {
      const ends = input.blocks
        .filter((block) => same(block.project_id, project.id) && block.deleted_at === null)
        .map((block) => Math.min(Date.parse(block.end_at), input.now));
      return {
        project,
        areaIds: projectAreaIds(project),
        kept: isKept(project, input.areas),
        weekMs: week.get(project.id.toLowerCase()) ?? 0,
        next: nextLine(project.id, input.blocks, input.plans, input.now, input.zone),
        latestToday: ends.length > 0 ? Math.max(...ends) : null,
      };
    });
  return rows.sort((a, b) => {
    if (a.latestToday !== null || b.latestToday !== null) {
      if (a.latestToday === null) return 1;
      if (b.latestToday === null) return -1;
      if (a.latestToday !== b.latestToday) return b.latestToday - a.latestToday;
    }
    return collator.compare(a.project.name, b.project.name);
  });
}

// ---- notes ----

export const notesKey = (projectId: string) => ["projects", "notes", projectId.toLowerCase()] as const;

export function useProjectNotes(projectId: string) {
  const { api } = useAppCore();
  return useQuery({ queryKey: notesKey(projectId), queryFn: async () => (await api.projectNotes(projectId)).notes });
}

export function useProjectWeek(day: string) {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.projectWeek(day), queryFn: () => api.week({ date: day }) });
}

export function noteWarning(error: unknown): string {
  if (error instanceof NetworkError) return NOTE_TEXT.offline;
  if (error instanceof ApiError && error.code === "too_many") return NOTE_TEXT.tooMany;
  return NOTE_TEXT.failedChange;
}

const newestFirst = (a: ProjectNote, b: ProjectNote) => Date.parse(b.created_at) - Date.parse(a.created_at);

type NotesCore = Pick<AppCore, "api" | "queryClient" | "toasts" | "now">;

export function noteActions(core: NotesCore, projectId: string) {
  const key = notesKey(projectId);
  const list = () => core.queryClient.getQueryData<ProjectNote[]>(key) ?? [];
  const set = (notes: ProjectNote[]) => core.queryClient.setQueryData(key, notes);
  const warn = (error: unknown) => core.toasts.push({ tone: "warning", text: noteWarning(error), durationMs: TIMING.NOTICE_TOAST_MS });
  const told = (text: string, undo: () => void) => undoToast(core.toasts, { tone: "info", text }, undo);

  const actions = {
    async add(text: string): Promise<boolean> {
      const trimmed = text.trim();
      if (!trimmed) return false;
      const at = new Date(core.now()).toISOString();
      const shown: ProjectNote = { id: uuidv7({ now: core.now }), project_id: projectId, text: trimmed, created_at: at, updated_at: at };
      set([shown, ...list()]);
      try {
        const { note } = await core.api.putProjectNote(projectId, shown.id, { text: trimmed });
        set(list().map((entry) => (entry.id === shown.id ? note : entry)));
        told(NOTE_TEXT.added, () => void actions.remove(note, false));
        return true;
      } catch (error) {
        set(list().filter((entry) => entry.id !== shown.id));
        warn(error);
        return false;
      }
    },
    async remove(note: ProjectNote, offerUndo = true): Promise<boolean> {
      const before = list();
      set(before.filter((entry) => entry.id !== note.id));
      try {
        await core.api.deleteProjectNote(projectId, note.id);
      } catch (error) {
        set(before);
        warn(error);
        return false;
      }
      if (offerUndo) {
        told(NOTE_TEXT.deleted, () => {
          set([...list().filter((entry) => entry.id !== note.id), note].sort(newestFirst));
          core.api.restoreProjectNote(projectId, note.id).then(
            ({ note: restored }) => set(list().map((entry) => (entry.id === restored.id ? restored : entry))),
            (error: unknown) => {
              set(list().filter((entry) => entry.id !== note.id));
              warn(error);
            },
          );
        });
      }
      return true;
    },
  };
  return actions;
}

// ---- the editor's name checks ----

export type NamedKind = "project" | "person" | "area";

export interface NameClash {
  text: string;
  /** The row of the same kind to offer merging into. */
  mergeInto: { id: string; name: string } | null;
}

const REPEAT = "Names can’t repeat, so a log always means one thing.";
const kindWords: Record<NamedKind, string> = { project: "a project", person: "someone in your people", area: "a life area" };

/** What a new name clashes with among projects, people and areas (the edited row left out), or null. */
export function nameClash(
  name: string,
  editing: { kind: "project" | "person"; id: string },
  catalogue: { projects: readonly Project[]; people: readonly Person[]; areas: readonly LifeArea[] },
): NameClash | null {
  const wanted = name.trim().toLowerCase();
  if (!wanted) return null;
  const rows: { kind: NamedKind; id: string; name: string; aliases: readonly string[] }[] = [
    ...catalogue.projects.map((row) => ({ kind: "project" as const, id: row.id, name: row.name, aliases: row.aliases })),
    ...catalogue.people.map((row) => ({ kind: "person" as const, id: row.id, name: row.name, aliases: row.aliases })),
    ...catalogue.areas.map((row) => ({ kind: "area" as const, id: row.id, name: row.name, aliases: [] as string[] })),
  ];
  for (const row of rows) {
    if (row.kind === editing.kind && same(row.id, editing.id)) continue;
    const byName = row.name.trim().toLowerCase() === wanted;
    const byAlias = row.aliases.some((alias) => alias.trim().toLowerCase() === wanted);
    if (!byName && !byAlias) continue;
    const mergeInto = row.kind === editing.kind ? { id: row.id, name: row.name } : null;
    if (!byName) return { text: `“${name.trim()}” is already another name for ${row.name}. ${REPEAT}`, mergeInto };
    if (row.kind === "person" && editing.kind === "person") {
      const first = row.name.trim().split(/\s+/)[0] ?? row.name;
      return { text: `There’s already a ${row.name}. Add a letter to tell them apart, like “${first} K”. ${REPEAT}`, mergeInto };
    }
    return { text: `“${name.trim()}” is already ${kindWords[row.kind]}. ${REPEAT}`, mergeInto };
  }
  return null;
}
