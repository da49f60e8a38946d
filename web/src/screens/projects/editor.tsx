// The editor of projects and people: both lists, and a sheet per row to rename it (checked against every other
// name), change its colour, areas, relationship, e-mail, other names or privacy (each with an undo), archive or bring
// it back, or merge it into another of its kind.
import { useRouter } from "@tanstack/react-router";
import { useState, type KeyboardEvent } from "react";
import type { Person, Project } from "../../client/schemas/catalogue.ts";
import { CATALOG_LIMITS } from "../../client/constants.ts";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Page } from "../../kit/page.tsx";
import { Failed, Section, SkeletonRows } from "../../kit/page-view.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { cx } from "../../kit/class-join.ts";
import { AreaPicker, AreasPicker, areaColorCategory, ColourPicker } from "../../kit/controls/pickers.tsx";
import { Switch } from "../../kit/controls/switch.tsx";
import { SayChangeButton } from "../../kit/log-entry.tsx";
import { Sheet, SheetFooter, SheetGroup, SheetRow, SheetRows, type MoreItem } from "../../kit/sheet.tsx";
import {
  CATALOGUE_TEXT,
  catalogueEdits,
  cleanAliases,
  EDIT_TEXT,
  RELATIONSHIP_LABELS,
  sayChangeExample,
  type PersonChange,
  type ProjectChange,
  type Relationship,
} from "../../services/projects/catalogue-edits.ts";
import { nameClash } from "../../services/projects/projects.ts";
import { AreaTags } from "./list.tsx";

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
  areas: "Life areas",
  areasSub: "Tap to add or take one off. The first is its main area.",
  areasFull: "A project can be in 8 areas at most.",
  noArea: "No area yet",
  kept: "Kept private",
  keptSub: "Out of your groups’ time and never shared with people on QUV.",
  who: "Who they are",
  notSet: "Not set",
  area: "Life area",
  email: "Email",
  emailHint: "Add one, to match calendar invites",
  save: "Save",
  alsoHears: "QUV also hears",
  nothingElse: "Nothing else yet",
  another: (example: string) => `Another name, like “${example}”`,
  sayHint: "Say a change, like",
} as const;

type Row = { kind: "project"; row: Project } | { kind: "person"; row: Person };

const collator = new Intl.Collator("en", { sensitivity: "base" });
const byName = <T extends { name: string }>(list: readonly T[]) => [...list].sort((a, b) => collator.compare(a.name, b.name));
const AREAS_MAX = 8;
const EMAIL_MAX = 254;

/** The colour word of a project: its colour category, or none. */
const colourWord = (color: string | null | undefined) => areaColorCategory(color, null);

/** A project's areas, the first its main one; the main area alone when the list is empty. */
const projectAreas = (row: Project) => (row.area_ids && row.area_ids.length > 0 ? row.area_ids : row.area_id ? [row.area_id] : []);

function Aliases({ editing, onChange }: { editing: Row; onChange(aliases: string[], message: string, added: string | null): void }) {
  const [word, setWord] = useState("");
  const { row } = editing;
  const example = editing.kind === "person" ? (row.name.trim().split(/\s+/)[0] ?? row.name) : row.name.trim().split(/\s+/)[0]!.toLowerCase();
  const add = () => {
    const added = word.trim();
    setWord("");
    const next = cleanAliases(row.name, [...row.aliases, added]);
    if (!added || next.length === row.aliases.length || next.length > CATALOG_LIMITS.ALIASES_MAX) return;
    onChange(next, EDIT_TEXT.aliasAdded(added), added);
  };
  return (
    <SheetGroup label={EDITOR_TEXT.alsoHears}>
      <div className="chip-row">
        {row.aliases.length === 0 && <span className="small muted">{EDITOR_TEXT.nothingElse}</span>}
        {row.aliases.map((alias) => (
          <ChipButton key={alias} aria-label={`${alias}: remove`} onClick={() => onChange(row.aliases.filter((entry) => entry !== alias), EDIT_TEXT.aliasRemoved(alias), null)}>
            {alias} ×
          </ChipButton>
        ))}
      </div>
      {row.aliases.length < CATALOG_LIMITS.ALIASES_MAX && (
        <TextField
          aria-label={EDITOR_TEXT.another(example)}
          placeholder={EDITOR_TEXT.another(example)}
          maxLength={CATALOG_LIMITS.ALIAS_MAX_CHARS}
          value={word}
          onChange={(event) => setWord(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            add();
          }}
        />
      )}
    </SheetGroup>
  );
}

function EmailField({ row, onSave }: { row: Person; onSave(email: string | null): void }) {
  const [email, setEmail] = useState(row.email ?? "");
  return (
    <form
      className="pv-actions"
      onSubmit={(event) => {
        event.preventDefault();
        const wanted = email.trim() || null;
        if (wanted !== (row.email ?? null)) onSave(wanted);
      }}
    >
      <TextField type="email" aria-label={EDITOR_TEXT.email} placeholder={EDITOR_TEXT.emailHint} maxLength={EMAIL_MAX} value={email} onChange={(event) => setEmail(event.target.value)} />
      <Button size="sm" type="submit">
        {EDITOR_TEXT.save}
      </Button>
    </form>
  );
}

type Choice = "colour" | "areas" | "relationship" | "area" | "email" | null;

function EditSheet({ editing, onClose }: { editing: Row; onClose(): void }) {
  const core = useAppCore();
  const catalog = useCatalog();
  const edits = catalogueEdits(core);
  const [name, setName] = useState(editing.row.name);
  const [renaming, setRenaming] = useState(false);
  const [merging, setMerging] = useState(false);
  const [choosing, setChoosing] = useState<Choice>(null);
  const [into, setInto] = useState<Project | Person | null>(null);
  const [problem, setProblem] = useState<{ text: string; mergeInto: { id: string; name: string } | null } | null>(null);
  const { kind, row } = editing;
  const others = (kind === "project" ? catalog.projects : catalog.people).filter((entry) => entry.id !== row.id && !entry.archived);
  const areaName = (id: string) => catalog.area(id)?.name ?? "An area";
  const change = async (changes: ProjectChange | PersonChange, message: string) => {
    const result =
      editing.kind === "project" ? await edits.update("project", editing.row, changes as ProjectChange, message) : await edits.update("person", editing.row, changes as PersonChange, message);
    if (result === "name_taken") setProblem({ text: CATALOGUE_TEXT.nameTaken, mergeInto: null });
    return result;
  };
  /** A new other name is checked against every name first, as a rename is. */
  const changeAliases = (aliases: string[], message: string, added: string | null) => {
    const clash = added ? nameClash(added, { kind, id: row.id }, catalog) : null;
    if (clash) return setProblem({ text: clash.text, mergeInto: null });
    setProblem(null);
    void change({ aliases }, message);
  };
  const toggle = (choice: Choice) => setChoosing((current) => (current === choice ? null : choice));

  const rename = async () => {
    const wanted = name.trim();
    if (wanted === row.name.trim() || wanted === "") {
      setRenaming(false);
      setName(row.name);
      return;
    }
    const clash = nameClash(wanted, { kind, id: row.id }, catalog);
    if (clash) return setProblem(clash);
    if ((await change({ name: wanted }, EDIT_TEXT.renamed(row.name, wanted))) === "ok") setRenaming(false);
  };
  const merge = (target: { id: string; name: string }) => {
    const found = others.find((entry) => entry.id === target.id);
    if (!found) return;
    void edits.mergeWithUndo(kind, row, found);
    onClose();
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
              <button type="button" className="pv-item press" aria-pressed={into?.id === other.id} onClick={() => setInto(other)}>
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
        <Button variant="primary" disabled={!into} onClick={() => into && merge(into)}>
          {into ? `Merge into ${into.name}` : "Merge"}
        </Button>
      </Sheet>
    );
  }

  const colour = editing.kind === "project" ? colourWord(editing.row.color) : null;
  const more: MoreItem[] = [
    {
      label: row.archived ? EDITOR_TEXT.bringBack : EDITOR_TEXT.archive,
      sub: row.archived ? EDITOR_TEXT.bringBackSub : EDITOR_TEXT.archiveSub,
      onPress: () => void edits.setArchived(kind, row, !row.archived).then((ok) => ok && onClose()),
    },
    ...(others.length > 0
      ? [{ label: kind === "project" ? "Merge into another project…" : "Merge into another person…", sub: "For a duplicate. Undo is there after.", onPress: () => setMerging(true) }]
      : []),
  ];
  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label={`Edit ${row.name}`}
      header={<span />}
      footer={<SheetFooter primary={{ label: EDITOR_TEXT.done, onPress: onClose }} more={more} />}
    >
      <div className="projects-editor__title">
        {editing.kind === "project" && (
          <button
            type="button"
            className={cx("projects-editor__swatch press", !editing.row.color && "projects-editor__swatch--none")}
            style={editing.row.color ? { background: editing.row.color } : undefined}
            aria-label={`Colour: ${colour ?? "none"}. Change`}
            aria-expanded={choosing === "colour"}
            onClick={() => toggle("colour")}
          />
        )}
        {renaming ? (
          <TextField aria-label="Its name" autoFocus maxLength={CATALOG_LIMITS.NAME_MAX_CHARS} value={name} onChange={(event) => setName(event.target.value)} onKeyDown={onKey} />
        ) : (
          <button type="button" className="quv-title press" aria-label={`${row.name}. Rename`} onClick={() => setRenaming(true)}>
            {row.name}
          </button>
        )}
      </div>
      {editing.kind === "project" && choosing === "colour" && (
        <ColourPicker
          label="Colour"
          allowNone
          value={editing.row.color}
          onChange={(color) => void change({ color }, EDIT_TEXT.colour(row.name, colourWord(color) ?? "without a colour")).then(() => setChoosing(null))}
        />
      )}
      {problem && (
        <div role="alert" className="small">
          <p>{problem.text}</p>
          {problem.mergeInto && (
            <div className="pv-actions">
              <Button size="sm" onClick={() => merge(problem.mergeInto!)}>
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
      <SheetRows>
        {editing.kind === "project" ? (
          <>
            <SheetRow
              label={EDITOR_TEXT.areas}
              value={projectAreas(editing.row).map(areaName).join(", ") || EDITOR_TEXT.noArea}
              sub={projectAreas(editing.row).length >= AREAS_MAX ? EDITOR_TEXT.areasFull : EDITOR_TEXT.areasSub}
              wrap
              onPress={() => toggle("areas")}
            />
            {choosing === "areas" && (
              <AreasPicker
                label={EDITOR_TEXT.areas}
                areas={catalog.areas}
                value={projectAreas(editing.row)}
                max={AREAS_MAX}
                onChange={(ids) => void change({ area_ids: ids, area_id: ids[0] ?? null }, EDIT_TEXT.areas(row.name, ids.map(areaName)))}
              />
            )}
            <SheetRow
              label={EDITOR_TEXT.kept}
              sub={EDITOR_TEXT.keptSub}
              wrap
              end={
                <Switch
                  aria-label={EDITOR_TEXT.kept}
                  checked={editing.row.private ?? false}
                  onCheckedChange={(kept) => void change({ private: kept }, EDIT_TEXT.kept(row.name, kept))}
                />
              }
            />
          </>
        ) : (
          <>
            <SheetRow
              label={EDITOR_TEXT.who}
              value={editing.row.relationship && editing.row.relationship in RELATIONSHIP_LABELS ? RELATIONSHIP_LABELS[editing.row.relationship as Relationship] : EDITOR_TEXT.notSet}
              onPress={() => toggle("relationship")}
            />
            {choosing === "relationship" && (
              <div className="chip-row" role="group" aria-label={EDITOR_TEXT.who}>
                {(Object.keys(RELATIONSHIP_LABELS) as Relationship[]).map((relationship) => (
                  <ChipButton
                    key={relationship}
                    selected={editing.row.relationship === relationship}
                    onClick={() => void change({ relationship }, EDIT_TEXT.relationship(row.name, relationship)).then(() => setChoosing(null))}
                  >
                    {RELATIONSHIP_LABELS[relationship]}
                  </ChipButton>
                ))}
              </div>
            )}
            <SheetRow label={EDITOR_TEXT.area} value={editing.row.area_id ? areaName(editing.row.area_id) : EDITOR_TEXT.noArea} onPress={() => toggle("area")} />
            {choosing === "area" && (
              <AreaPicker
                label={EDITOR_TEXT.area}
                areas={catalog.areas}
                value={editing.row.area_id}
                onChange={(id) => void change({ area_id: id }, EDIT_TEXT.area(row.name, id ? areaName(id) : null)).then(() => setChoosing(null))}
              />
            )}
            <SheetRow label={EDITOR_TEXT.email} value={editing.row.email ?? EDITOR_TEXT.emailHint} onPress={() => toggle("email")} />
            {choosing === "email" && (
              <EmailField row={editing.row} onSave={(email) => void change({ email }, EDIT_TEXT.email(row.name, email)).then((result) => result === "ok" && setChoosing(null))} />
            )}
          </>
        )}
      </SheetRows>
      <Aliases editing={editing} onChange={changeAliases} />
      <SayChangeButton example={sayChangeExample(kind, row, colour)} />
    </Sheet>
  );
}

/** A row's second line: a project's other names; a person's relationship, the area they pull toward and other names. */
function rowLine(kind: Row["kind"], row: Project | Person, areaName: (id: string) => string | undefined): string {
  const parts: string[] = [];
  if (kind === "person") {
    const person = row as Person;
    if (person.relationship && person.relationship in RELATIONSHIP_LABELS) parts.push(RELATIONSHIP_LABELS[person.relationship as Relationship]);
    const area = person.area_id ? areaName(person.area_id) : undefined;
    if (area) parts.push(`pulls toward ${area}`);
  }
  if (row.aliases.length > 0) parts.push(row.aliases.join(", "));
  return parts.join(" · ");
}

function Card({ title, rows, kind, empty, onOpen }: { title: string; rows: (Project | Person)[]; kind: Row["kind"]; empty: { title: string; body: string }; onOpen(row: Row): void }) {
  const catalog = useCatalog();
  const areaName = (id: string) => catalog.area(id)?.name;
  const active = byName(rows.filter((row) => !row.archived));
  const archived = byName(rows.filter((row) => row.archived));
  const item = (row: Project | Person) => {
    const project = kind === "project" ? (row as Project) : null;
    const line = rowLine(kind, row, areaName);
    return (
      <li key={row.id}>
        <button type="button" className="pv-item press" onClick={() => onOpen({ kind, row } as Row)}>
          {project && (
            <span
              className={cx("projects-editor__dot", !project.color && "projects-editor__dot--none")}
              style={project.color ? { background: project.color } : undefined}
              aria-hidden="true"
            />
          )}
          <span className="people-row__text">
            {row.name}
            {line && <span className="small muted"> · {line}</span>}
          </span>
          {project?.area_id && <AreaTags areaIds={[project.area_id]} area={catalog.area} />}
        </button>
      </li>
    );
  };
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
  const activeProjects = byName(catalog.projects.filter((row) => !row.archived));
  const back = () => (router.history.length > 1 ? router.history.back() : void router.navigate({ to: "/projects" }));

  return (
    <Page title={EDITOR_TEXT.title} sub={EDITOR_TEXT.sub} actions={<Button size="sm" variant="quiet" onClick={back}>Back</Button>}>
      {catalog.status === "loading" ? (
        <SkeletonRows rows={4} label="Loading your projects and people" />
      ) : catalog.status !== "ready" ? (
        <Failed text={catalog.status === "offline" ? "You’re offline. This shows once you’re back." : EDITOR_TEXT.failed} retry={() => void core.queryClient.refetchQueries({ queryKey: ["catalog"] })} />
      ) : (
        <>
          {activeProjects.length >= 2 && (
            <p className="small muted">
              {EDITOR_TEXT.sayHint} “{activeProjects[1]!.name} and {activeProjects[0]!.name} are the same project”
            </p>
          )}
          <Card title={EDITOR_TEXT.projects} rows={catalog.projects} kind="project" empty={{ title: EDITOR_TEXT.noProjects, body: EDITOR_TEXT.noProjectsBody }} onOpen={(row) => setEditing({ kind: row.kind, id: row.row.id })} />
          <Card title={EDITOR_TEXT.people} rows={catalog.people} kind="person" empty={{ title: EDITOR_TEXT.noPeople, body: EDITOR_TEXT.noPeopleBody }} onOpen={(row) => setEditing({ kind: row.kind, id: row.row.id })} />
        </>
      )}
      {current && <EditSheet key={`${current.kind}-${current.row.id}`} editing={current} onClose={() => setEditing(null)} />}
    </Page>
  );
}
