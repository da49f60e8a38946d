// The editor of projects and people: both lists, and a sheet per row to rename it (checked against every other
// name), archive or bring it back, or merge it into another of its kind.
import { useRouter } from "@tanstack/react-router";
import { useState, type KeyboardEvent } from "react";
import type { Person, Project } from "../../client/schemas/catalogue.ts";
import { CATALOG_LIMITS } from "../../client/constants.ts";
import { ApiError } from "../../client/errors.ts";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Page } from "../../kit/page.tsx";
import { Failed, Section, SkeletonRows } from "../../kit/page-view.tsx";
import { Sheet } from "../../kit/sheet.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { nameClash } from "../../services/projects/projects.ts";

export const EDITOR_TEXT = {
  title: "Projects and people",
  sub: "Made from your logs. Rename, tidy and merge them here.",
  projects: "Projects",
  people: "People",
  noProjects: "No projects yet",
  noProjectsBody: "A project appears the first time a log names one: “starting the pitch deck for abc”.",
  noPeople: "No people yet",
  noPeopleBody: "People appear when a log or a meeting names them: “call with Nils”.",
  failed: "Couldn't load your projects and people.",
  archived: (n: number) => `Archived (${n})`,
  archive: "Archive",
  archiveSub: "Left out of QUV’s guesses until a log names it again.",
  bringBack: "Bring back",
  bringBackSub: "QUV suggests it again.",
  done: "Done",
  nameTaken: "That name is already used, here or as another name.",
} as const;

type Row = { kind: "project"; row: Project } | { kind: "person"; row: Person };

const collator = new Intl.Collator("en", { sensitivity: "base" });
const byName = <T extends { name: string }>(list: readonly T[]) => [...list].sort((a, b) => collator.compare(a.name, b.name));

function EditSheet({ editing, onClose }: { editing: Row; onClose(): void }) {
  const core = useAppCore();
  const catalog = useCatalog();
  const [name, setName] = useState(editing.row.name);
  const [renaming, setRenaming] = useState(false);
  const [merging, setMerging] = useState(false);
  const [into, setInto] = useState<{ id: string; name: string } | null>(null);
  const [problem, setProblem] = useState<{ text: string; mergeInto: { id: string; name: string } | null } | null>(null);
  const { kind, row } = editing;
  const others = (kind === "project" ? catalog.projects : catalog.people).filter((entry) => entry.id !== row.id && !entry.archived);
  const told = (text: string) => core.toasts.push({ tone: "success", text, durationMs: TIMING.NOTICE_TOAST_MS });
  const stale = () => void core.queryClient.invalidateQueries({ queryKey: kind === "project" ? queryKeys.projects() : queryKeys.people() });
  const fail = (error: unknown) =>
    core.toasts.push({
      tone: "danger",
      text: error instanceof ApiError && error.code === "name_taken" ? EDITOR_TEXT.nameTaken : "That didn’t work. Nothing changed; try again.",
      durationMs: TIMING.NOTICE_TOAST_MS,
    });
  const update = async (changes: { name?: string; archived?: boolean }, message: string) => {
    try {
      if (kind === "project") await core.api.updateProject(row.id, changes);
      else await core.api.updatePerson(row.id, changes);
      stale();
      told(message);
      return true;
    } catch (error) {
      fail(error);
      return false;
    }
  };
  const rename = async () => {
    const wanted = name.trim();
    if (wanted === row.name.trim() || wanted === "") {
      setRenaming(false);
      setName(row.name);
      return;
    }
    const clash = nameClash(wanted, { kind, id: row.id }, catalog);
    if (clash) return setProblem(clash);
    if (await update({ name: wanted }, `Renamed ${row.name} to ${wanted}, from today on.`)) setRenaming(false);
  };
  const merge = async (target: { id: string; name: string }) => {
    try {
      if (kind === "project") await core.api.mergeProject(row.id, { into: target.id });
      else await core.api.mergePerson(row.id, { into: target.id });
      stale();
      told(`${row.name} is part of ${target.name} now.`);
      onClose();
    } catch (error) {
      fail(error);
    }
  };
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void rename();
    }
    if (event.key === "Escape") {
      event.stopPropagation();
      setRenaming(false);
      setName(row.name);
    }
  };

  if (merging) {
    return (
      <Sheet open onOpenChange={(open) => !open && onClose()} label={`Merge ${row.name} into…`} title={`Merge ${row.name} into…`} summary="Pick the one to keep." back={{ label: "Back", onPress: () => setMerging(false) }}>
        <ul className="pv-rows">
          {byName(others).map((other) => (
            <li key={other.id}>
              <button type="button" className="pv-item press" aria-pressed={into?.id === other.id} onClick={() => setInto({ id: other.id, name: other.name })}>
                {other.name}
              </button>
            </li>
          ))}
        </ul>
        {into && (
          <p className="small">
            {row.name}’s blocks, logs and rules move to {into.name}, and “{row.name}” becomes another name for it. You can undo it.
          </p>
        )}
        <Button variant="primary" disabled={!into} onClick={() => into && void merge(into)}>
          {into ? `Merge into ${into.name}` : "Merge"}
        </Button>
      </Sheet>
    );
  }
  return (
    <Sheet open onOpenChange={(open) => !open && onClose()} label={`Edit ${row.name}`} header={<span />}>
      {renaming ? (
        <TextField aria-label="Its name" autoFocus maxLength={CATALOG_LIMITS.NAME_MAX_CHARS} value={name} onChange={(event) => setName(event.target.value)} onKeyDown={onKey} />
      ) : (
        <button type="button" className="quv-title press" aria-label={`${row.name}. Rename`} onClick={() => setRenaming(true)}>
          {row.name}
        </button>
      )}
      {problem && (
        <div role="alert" className="small">
          <p>{problem.text}</p>
          {problem.mergeInto && (
            <div className="pv-actions">
              <Button size="sm" onClick={() => void merge(problem.mergeInto!)}>
                Merge into {problem.mergeInto.name}
              </Button>
              <Button
                size="sm"
                variant="quiet"
                onClick={() => {
                  setProblem(null);
                  setName(row.name);
                  setRenaming(false);
                }}
              >
                Keep “{row.name}”
              </Button>
            </div>
          )}
        </div>
      )}
      {row.aliases.length > 0 && <p className="small muted">QUV also hears {row.aliases.map((alias) => `“${alias}”`).join(", ")}</p>}
      <div className="pv-actions">
        <Button size="sm" variant="quiet" title={row.archived ? EDITOR_TEXT.bringBackSub : EDITOR_TEXT.archiveSub} onClick={() => void update({ archived: !row.archived }, row.archived ? `${row.name} is back.` : `${row.name} is archived.`).then((ok) => ok && onClose())}>
          {row.archived ? EDITOR_TEXT.bringBack : EDITOR_TEXT.archive}
        </Button>
        {others.length > 0 && (
          <Button size="sm" variant="quiet" title="For a duplicate. Undo is there after." onClick={() => setMerging(true)}>
            {kind === "project" ? "Merge into another project…" : "Merge into another person…"}
          </Button>
        )}
        <Button size="sm" variant="primary" onClick={onClose}>
          {EDITOR_TEXT.done}
        </Button>
      </div>
    </Sheet>
  );
}

function Card({ title, rows, kind, empty, onOpen }: { title: string; rows: (Project | Person)[]; kind: Row["kind"]; empty: { title: string; body: string }; onOpen(row: Row): void }) {
  const active = byName(rows.filter((row) => !row.archived));
  const archived = byName(rows.filter((row) => row.archived));
  const item = (row: Project | Person) => (
    <li key={row.id}>
      <button type="button" className="pv-item press" onClick={() => onOpen({ kind, row } as Row)}>
        {row.name}
        {row.aliases.length > 0 && <span className="small muted"> · {row.aliases.join(", ")}</span>}
      </button>
    </li>
  );
  return (
    <Section title={title}>
      {rows.length === 0 ? (
        <EmptyState title={empty.title} body={empty.body} level={3} />
      ) : (
        <>
          <ul className="pv-rows">{active.map(item)}</ul>
          {archived.length > 0 && (
            <details>
              <summary>{EDITOR_TEXT.archived(archived.length)}</summary>
              <ul className="pv-rows">{archived.map(item)}</ul>
            </details>
          )}
        </>
      )}
    </Section>
  );
}

export function ProjectsEditor({ person, project }: { person?: string; project?: string }) {
  const core = useAppCore();
  const router = useRouter();
  const catalog = useCatalog();
  const opened = (): Row | null => {
    const foundProject = project ? catalog.project(project) : undefined;
    if (foundProject) return { kind: "project", row: foundProject };
    const foundPerson = person ? catalog.person(person) : undefined;
    return foundPerson ? { kind: "person", row: foundPerson } : null;
  };
  const [editing, setEditing] = useState<{ kind: Row["kind"]; id: string } | "start" | null>("start");
  const current: Row | null =
    editing === "start"
      ? opened()
      : editing === null
        ? null
        : editing.kind === "project"
          ? ((row) => (row ? { kind: "project" as const, row } : null))(catalog.project(editing.id))
          : ((row) => (row ? { kind: "person" as const, row } : null))(catalog.person(editing.id));
  const back = () => (router.history.length > 1 ? router.history.back() : void router.navigate({ to: "/projects" }));

  return (
    <Page title={EDITOR_TEXT.title} sub={EDITOR_TEXT.sub} actions={<Button size="sm" variant="quiet" onClick={back}>Back</Button>}>
      {catalog.status === "loading" ? (
        <SkeletonRows rows={4} label="Loading your projects and people" />
      ) : catalog.status !== "ready" ? (
        <Failed text={catalog.status === "offline" ? "You’re offline. This shows once you’re back." : EDITOR_TEXT.failed} retry={() => void core.queryClient.refetchQueries({ queryKey: ["catalog"] })} />
      ) : (
        <>
          <Card title={EDITOR_TEXT.projects} rows={catalog.projects} kind="project" empty={{ title: EDITOR_TEXT.noProjects, body: EDITOR_TEXT.noProjectsBody }} onOpen={(row) => setEditing({ kind: row.kind, id: row.row.id })} />
          <Card title={EDITOR_TEXT.people} rows={catalog.people} kind="person" empty={{ title: EDITOR_TEXT.noPeople, body: EDITOR_TEXT.noPeopleBody }} onOpen={(row) => setEditing({ kind: row.kind, id: row.row.id })} />
        </>
      )}
      {current && <EditSheet key={`${current.kind}-${current.row.id}`} editing={current} onClose={() => setEditing(null)} />}
    </Page>
  );
}
