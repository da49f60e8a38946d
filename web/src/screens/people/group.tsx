// A group's page: its picture and name, time together, the projects it is usually on, what is open, its members
// (taken out or added with an undo), and the moments shared; its More menu removes the group.
import { Link, useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { useAppCore, useTick } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { Page } from "../../kit/page.tsx";
import { connectionActions, usePage } from "../../services/people/connections.ts";
import { pageEmpty, pageHint } from "../../services/people/page-view.ts";
import { connectTexts, greetingName } from "../../services/people/words.ts";
import { usePeopleData } from "./list.tsx";
import { OpenItems, SayText, SharedMoments, TimeTogether, UsuallyOn } from "./page-parts.tsx";
import { Section, SkeletonRows } from "../../kit/page-view.tsx";
import { Face, GroupPicture } from "./parts.tsx";
import { LogWith } from "./person.tsx";
import { SharedGroupSection, ShareWithThem } from "./shared-group.tsx";

export const GROUP_TEXT = {
  loading: "Loading the group",
  missing: "No such group",
  missingBody: "It may have been removed or merged with another.",
  members: "Members",
  you: "You",
  remove: "Remove",
  addMembers: "Add members",
  shared: "Shared moments",
} as const;

export function GroupPage({ groupId }: { groupId: string }) {
  const core = useAppCore();
  const now = useTick();
  const navigate = useNavigate();
  const data = usePeopleData();
  const page = usePage("group", groupId);
  const [adding, setAdding] = useState(false);
  const group = data.groups.find((entry) => entry.id.toLowerCase() === groupId.toLowerCase());

  if (!group || group.archived) {
    return data.loading ? <SkeletonRows rows={4} label={GROUP_TEXT.loading} /> : <EmptyState title={GROUP_TEXT.missing} body={GROUP_TEXT.missingBody} />;
  }
  const shared = data.shared.find((entry) => entry.my_state === "joined" && entry.group_id?.toLowerCase() === group.id.toLowerCase());
  const members = group.person_ids.map((id) => data.catalog.person(id)).filter((person) => person !== undefined);
  const others = data.catalog.people.filter((person) => !person.archived && !group.person_ids.some((id) => id.toLowerCase() === person.id.toLowerCase()));
  const firstWord = group.name.trim().split(/\s+/)[0] ?? group.name;
  const answer = page.data;
  const actions = connectionActions(core);
  const hint = pageHint("group", { first: "", member: members[0] ? greetingName(members[0].name) : null, group: group.name });
  const count = members.length;
  // Members the user is connected with on QUV: the ones a shared group can ask.
  const connected = members.filter((person) => data.links.some((link) => link.state === "connected" && link.person_id?.toLowerCase() === person.id.toLowerCase())).length;

  return (
    <Page
      title={group.name}
      back={{ to: "/people", label: "People" }}
      icon={<GroupPicture name={group.name} icon={group.icon} size="lg" />}
      actions={
        <Button
          size="sm"
          variant="quiet"
          onClick={() => {
            actions.removeGroup(group);
            void navigate({ to: "/people" });
          }}
        >
          Remove {group.name}
        </Button>
      }
    >
      <p className="small muted">
        {shared
          ? `Shared · ${shared.members.filter((member) => member.state === "joined").length} people in it`
          : `Group · ${count} ${count === 1 ? "member" : "members"}`}
      </p>
      {group.about && <p>{group.about}</p>}
      <LogWith first={firstWord} />
      {!shared && <p className="small muted">{pageEmpty.onlyYou}</p>}
      <TimeTogether page={page} now={now} />
      <UsuallyOn answer={answer} />
      <OpenItems answer={answer} now={now} />
      <Section title={GROUP_TEXT.members} aside={String(count + 1)}>
        <ul className="pv-rows">
          <li>
            <Link to="/you" className="pv-item press">
              {GROUP_TEXT.you}
            </Link>
          </li>
          {members.map((person) => (
            <li key={person.id} className="pv-line">
              <Link to="/people/$personId" params={{ personId: person.id }} className="pv-item press">
                <Face name={person.name} /> {person.name}
              </Link>
              <Button
                size="sm"
                variant="quiet"
                aria-label={`${GROUP_TEXT.remove} ${person.name}`}
                onClick={() =>
                  void actions.setMembers(
                    group,
                    group.person_ids.filter((id) => id.toLowerCase() !== person.id.toLowerCase()),
                    connectTexts.outOfGroup(person.name, group.name),
                  )
                }
              >
                {GROUP_TEXT.remove}
              </Button>
            </li>
          ))}
        </ul>
        <Button size="sm" variant="quiet" aria-expanded={adding} onClick={() => setAdding(!adding)}>
          {GROUP_TEXT.addMembers}
        </Button>
        {adding && (
          <ul className="pv-rows" aria-label={GROUP_TEXT.addMembers}>
            {others.map((person) => (
              <li key={person.id}>
                <button
                  type="button"
                  className="pv-item press"
                  onClick={() => void actions.setMembers(group, [...group.person_ids, person.id], connectTexts.inGroup(person.name, group.name))}
                >
                  + {person.name}
                </button>
              </li>
            ))}
          </ul>
        )}
      </Section>
      {shared ? <SharedGroupSection group={shared} /> : data.on && <ShareWithThem group={group} connected={connected} />}
      <Section title={GROUP_TEXT.shared} aside={answer ? String(answer.recent.length) : undefined}>
        <SharedMoments recent={answer?.recent ?? []} now={now} empty={pageEmpty.recent()} />
      </Section>
      {hint && (
        <p className="small muted">
          <SayText text={hint} />
        </p>
      )}
    </Page>
  );
}
