// The page of an entity by its kind: people, groups, projects and areas have their own pages, which the routes lead
// to; any other kind (a place, a type of a newer version) is not a page here.
import { NotFoundScreen } from "../../shell/not-found.tsx";

export function PageScreen() {
  return <NotFoundScreen />;
}
