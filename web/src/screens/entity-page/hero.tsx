// The entity page's hero: the mark and what it is (in the page's title line), its members or groups, and the names
// it usually goes with, each a link to its own page.
import { Link } from "@tanstack/react-router";
import type { Group } from "../../client/schemas/catalogue.ts";
import { useCatalog } from "../../core/day-data.ts";
import { AreaMark } from "../../kit/area-mark.tsx";
import { pageRoute } from "../../lib/page-links.ts";
import { pageSubLine, usuallyLines, type PageAnswer, type PageKind } from "../../services/entity-page/page.ts";
import { pageEmpty } from "../../services/people/page-view.ts";
import { useGroups } from "../../services/people/connections.ts";

const same = (a: string | null | undefined, b: string | null | undefined) => Boolean(a && b && a.toLowerCase() === b.toLowerCase());

/** A face's initials: the first letters of the first two words. */
function faceLetters(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  return words.length === 1 ? words[0]!.slice(0, 2).toUpperCase() : words.slice(0, 2).map((word) => word.charAt(0).toUpperCase()).join("");
}

function NameChips({ kind, items }: { kind: PageKind; items: { id: string; name: string }[] }) {
  return (
    <span className="pg-chips">
      {items.map((item) => {
        const route = pageRoute(kind, item.id);
        return (
          <Link key={item.id} to={route.to as never} params={route.params as never} className="chip press">
            {item.name}
          </Link>
        );
      })}
    </span>
  );
}

/**
 * What the hero knows of the page's name: its members, groups, projects and area, and the line that says what it is.
 * Read once by the page for the mark and the line in its title's place and for the hero below.
 */
export function useHeroFacts(kind: PageKind, id: string, archived: boolean) {
  const catalog = useCatalog();
  const groups: Group[] = useGroups().data ?? [];
  const group = kind === "group" ? groups.find((entry) => same(entry.id, id)) : undefined;
  const project = kind === "project" ? catalog.project(id) : undefined;
  const area = kind === "area" ? catalog.area(id) : project ? catalog.area(project.area_id) : undefined;
  const members = (group?.person_ids ?? []).flatMap((personId) => {
    const person = catalog.person(personId);
    return person ? [{ id: person.id, name: person.name }] : [];
  });
  const personGroups = kind === "person" ? groups.filter((entry) => !entry.archived && entry.person_ids.some((member) => same(member, id))) : [];
  const projects = kind === "area" ? catalog.projects.filter((entry) => !entry.archived && same(entry.area_id, id)).map(({ id: projectId, name }) => ({ id: projectId, name })) : [];
  const sub = pageSubLine(kind, {
    groups: personGroups.map((entry) => entry.name),
    members: group?.person_ids.length ?? 0,
    area: project ? (area?.name ?? null) : null,
    archived,
  });
  return { members, personGroups, projects, project, area, sub };
}

export type HeroFacts = ReturnType<typeof useHeroFacts>;

/** The page's mark, which stands first in its title's line: initials, a group's faces, or the area mark. */
export function HeroMark({ kind, answer, facts: { members, area } }: { kind: PageKind; answer: PageAnswer; facts: HeroFacts }) {
  return kind === "person" ? (
    <span className="pg-face">{faceLetters(answer.name)}</span>
  ) : kind === "group" ? (
    <span className="pg-faces">
      {members.slice(0, 3).map((member) => (
        <span key={member.id} className="pg-face pg-face--small">
          {faceLetters(member.name)}
        </span>
      ))}
    </span>
  ) : (
    <span className="pg-mark">
      <AreaMark area={area ?? null} size={20} />
    </span>
  );
}

export function Hero({ kind, answer, facts: { members, personGroups, projects, project, area } }: { kind: PageKind; answer: PageAnswer; facts: HeroFacts }) {
  return (
    <section className="pg-hero" aria-label={answer.name}>
      {members.length > 0 && <NameChips kind="person" items={members} />}
      {personGroups.length > 0 && <NameChips kind="group" items={personGroups.map(({ id: groupId, name }) => ({ id: groupId, name }))} />}
      {usuallyLines(answer, kind).map((line) => (
        <p key={line.lead} className="pg-line small">
          {line.lead} <NameChips kind={line.kind} items={line.items} />.
        </p>
      ))}
      {projects.length > 0 && (
        <p className="pg-line small">
          Its projects: <NameChips kind="project" items={projects} />.
        </p>
      )}
      {project && area && (
        <Link to="/areas/$areaId" params={{ areaId: area.id }} className="chip press pg-area">
          <AreaMark area={area} /> {area.name}
        </Link>
      )}
      {kind === "group" && <p className="small muted">{pageEmpty.onlyYou}</p>}
    </section>
  );
}
