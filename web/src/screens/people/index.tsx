// The people screens' module, loaded on first use: the list with its detail, requests, a new group, a group's page,
// a shared group's page and a person's page.
import { GroupPage } from "./group.tsx";
import { PeopleLayout as Layout } from "./list.tsx";
import { NewGroup } from "./new-group.tsx";
import { PersonPage } from "./person.tsx";
import { Requests } from "./requests.tsx";
import { SharedGroupPage } from "./shared-group.tsx";
import "./people.css";

export function PeopleLayout() {
  return <Layout />;
}

export function RequestsPage() {
  return <Requests />;
}

export function NewGroupPage() {
  return <NewGroup />;
}

export function GroupRoute({ groupId }: { groupId: string }) {
  return <GroupPage key={groupId} groupId={groupId} />;
}

export function SharedGroupRoute({ sharedId }: { sharedId: string }) {
  return <SharedGroupPage key={sharedId} sharedId={sharedId} />;
}

export function PersonRoute({ personId }: { personId: string }) {
  return <PersonPage key={personId} personId={personId} />;
}
