// A project's page: its areas and privacy, logging it, the three figures, plans and promises, the people it is usually
// with, its notes and its recent stretches and moments.
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import type { ProjectNote } from "../../client/schemas/catalogue.ts";
import { PROJECT_NOTE_MAX_CHARS } from "../../client/schemas/catalogue.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { Failed, Figures, SkeletonRows } from "../../kit/page-view.tsx";
import { clockTime, dayOf, dayRange, shortDayLabel, shortDuration } from "../../lib/time.ts";
import { useTypedSend } from "../../services/logs/hooks.ts";
import { usePage } from "../../services/people/connections.ts";
import { timeWithin } from "../../services/people/page-view.ts";
import { NOTE_TEXT, PROJECT_TEXT, isKept, noteActions, projectAreaIds, projectDayWord, useProjectNotes } from "../../services/projects/projects.ts";
import { AreaTags, FolderTile, useProjectsData } from "./list.tsx";

function Notes({ projectId, name, kept }: { projectId: string; name: string; kept: boolean }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const notes = useProjectNotes(projectId);
  const [adding, setAdding] = useState(false);
  const [text, setText] = useState("");
  const actions = noteActions(core, projectId);
  const list: ProjectNote[] = notes.data ?? [];
  return (
    <section className="pv-section" aria-label={NOTE_TEXT.title}>
      <h2 className="pv-section__title">
        {NOTE_TEXT.title}
        {!kept && <span className="small muted"> {NOTE_TEXT.aside}</span>}
      </h2>
      {notes.isError && list.length === 0 ? (
        <Failed text={NOTE_TEXT.failed} retry={() => void notes.refetch()} />
      ) : list.length === 0 && !notes.isPending ? (
        <p className="small muted">{NOTE_TEXT.none}</p>
      ) : (
        <ul className="pv-rows">
          {list.map((note) => (
            <li key={note.id} className="pv-line">
              <span>
                {note.text} <span className="small muted">· {shortDayLabel(dayOf(Date.parse(note.created_at), zone))}</span>
              </span>
              <Button size="sm" variant="quiet" aria-label={NOTE_TEXT.deleteLabel(note.text)} onClick={() => void actions.remove(note)}>
                {NOTE_TEXT.delete}
              </Button>
            </li>
          ))}
        </ul>
      )}
      {adding ? (
        <form
          className="pv-form"
          onSubmit={(event) => {
            event.preventDefault();
            const typed = text;
            setText("");
            setAdding(false);
            void actions.add(typed);
          }}
        >
          <textarea className="input" rows={3} aria-label={NOTE_TEXT.field(name)} maxLength={PROJECT_NOTE_MAX_CHARS} value={text} autoFocus onChange={(event) => setText(event.target.value)} />
          <div className="pv-actions">
            <Button type="submit" variant="primary" size="sm" disabled={!text.trim()}>
              {NOTE_TEXT.addIt}
            </Button>
            <Button size="sm" variant="quiet" onClick={() => setAdding(false)}>
              {NOTE_TEXT.cancel}
            </Button>
          </div>
        </form>
      ) : (
        <Button size="sm" variant="quiet" flush onClick={() => setAdding(true)}>
          {NOTE_TEXT.add}
        </Button>
      )}
    </section>
  );
}

export function ProjectPage({ projectId }: { projectId: string }) {
  const { catalog, rows, now, zone, today, day } = useProjectsData();
  const page = usePage("project", projectId);
  const { send, sending } = useTypedSend();
  const project = catalog.project(projectId);

  if (!project || project.archived) {
    if (catalog.status === "loading") {
      return <SkeletonRows rows={2} label="Loading the project" />;
    }
    return <EmptyState title={PROJECT_TEXT.goneTitle} body={PROJECT_TEXT.goneBody} />;
  }
  const row = rows.find((entry) => entry.project.id === project.id);
  const kept = isKept(project, catalog.areas);
  const areaIds = projectAreaIds(project);
  const range = dayRange(today, zone);
  const todayMs = timeWithin(
    day.view.blocks.filter((block) => block.project_id?.toLowerCase() === project.id.toLowerCase() && block.type !== "untracked"),
    range.from,
    Math.min(now, range.to),
  );
  const answer = page.data;
  const people = (answer?.usually_with ?? []).filter((entry) => entry.kind === "person");
  const when = (at: number) => `${projectDayWord(dayOf(at, zone), today)}, ${clockTime(at, zone)}`;

  return (
    <article className="projects-page" aria-label={project.name}>
      <header className="projects-hero">
        <FolderTile area={catalog.area(areaIds[0] ?? "")} size={28} />
        <h2 className="quv-title">{project.name}</h2>
        <Link to="/you/projects" search={{ project: project.id } as never} className="btn btn--quiet btn--sm btn--flush press" aria-label={PROJECT_TEXT.editLabel(project.name)}>
          {PROJECT_TEXT.edit}
        </Link>
        <AreaTags areaIds={areaIds} area={(id) => catalog.area(id)} />
        {kept ? <p className="small muted">{PROJECT_TEXT.keptLine}</p> : project.private ? <p className="small muted">{PROJECT_TEXT.privateLine}</p> : null}
        <div className="pv-actions">
          <Button variant="primary" size="sm" disabled={sending} onClick={() => void send(PROJECT_TEXT.logText(project.name))}>
            {PROJECT_TEXT.log(project.name)}
          </Button>
          <Link to="/timesheet" className="btn btn--quiet btn--sm press">
            {PROJECT_TEXT.timesheet}
          </Link>
        </div>
        {row && <p className="small">{row.next.text}</p>}
      </header>
      <Figures
        items={[
          { label: "Today", ms: todayMs },
          { label: "This week", ms: answer ? answer.time.ms : null },
          { label: "Usual week", ms: answer && answer.time.usual_ms > 0 ? answer.time.usual_ms : null },
        ]}
      />
      <section className="pv-section" aria-label={PROJECT_TEXT.plans}>
        <h2 className="pv-section__title">{PROJECT_TEXT.plans}</h2>
        {answer && answer.open.length > 0 ? (
          <ul className="pv-rows">
            {answer.open.map((item, index) =>
              item.plan_item ? (
                <li key={item.plan_item.id}>
                  {item.plan_item.title || "A plan"}{" "}
                  <span className="small muted">
                    · {when(Date.parse(item.plan_item.start_at))} · {shortDuration(Date.parse(item.plan_item.end_at) - Date.parse(item.plan_item.start_at))}
                  </span>
                </li>
              ) : item.moment ? (
                <li key={item.moment.id} className={item.moment.status === "suggested" ? "muted" : undefined}>
                  {item.moment.text || "A promise"} <span className="small muted">· A promise · {projectDayWord(dayOf(Date.parse(item.moment.at), zone), today)}</span>
                </li>
              ) : (
                <li key={index} />
              ),
            )}
          </ul>
        ) : (
          <p className="small muted">{PROJECT_TEXT.nothingOpen(project.name)}</p>
        )}
      </section>
      <section className="pv-section" aria-label={PROJECT_TEXT.people}>
        <h2 className="pv-section__title">{PROJECT_TEXT.people}</h2>
        {people.length > 0 ? (
          <div className="chip-row">
            {people.map((person) => (
              <Link key={person.id} to="/people/$personId" params={{ personId: person.id }} className="chip press">
                {person.name}
              </Link>
            ))}
          </div>
        ) : (
          <p className="small muted">{kept ? PROJECT_TEXT.justYouKept : PROJECT_TEXT.justYou}</p>
        )}
      </section>
      <Notes projectId={project.id} name={project.name} kept={kept} />
      <section className="pv-section" aria-label={PROJECT_TEXT.recent}>
        <h2 className="pv-section__title">{PROJECT_TEXT.recent}</h2>
        {answer && answer.recent.length > 0 ? (
          <ul className="pv-rows">
            {answer.recent.map((item, index) =>
              item.stretch ? (
                <li key={item.stretch.id} className={item.stretch.status === "suggested" ? "muted" : undefined}>
                  {item.stretch.title?.trim() || project.name}{" "}
                  <span className="small muted">
                    · {when(Date.parse(item.stretch.start_at))} ·{" "}
                    {shortDuration(Math.min(now, Date.parse(item.stretch.end_at)) - Date.parse(item.stretch.start_at))}
                  </span>
                </li>
              ) : (
                <li key={item.moment?.id ?? index}>{item.moment?.text || "A moment"}</li>
              ),
            )}
          </ul>
        ) : (
          <p className="small muted">{PROJECT_TEXT.nothingRecent}</p>
        )}
      </section>
    </article>
  );
}
