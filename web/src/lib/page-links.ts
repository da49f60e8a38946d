// Where a name's page lives. The generic page address of a person, group, project or area only forwards to its own
// screen; linking there directly spares the forward, and the router's complaint that the generic address built a path
// that another route owns.

export type PageKind = "person" | "group" | "project" | "area";

export function pageRoute(kind: string, id: string): { to: string; params: Record<string, string> } {
  switch (kind) {
    case "person":
      return { to: "/people/$personId", params: { personId: id } };
    case "group":
      return { to: "/people/group/$groupId", params: { groupId: id } };
    case "project":
      return { to: "/projects/$projectId", params: { projectId: id } };
    case "area":
      return { to: "/areas/$areaId", params: { areaId: id } };
    default:
      return { to: "/page/$kind/$id", params: { kind, id } };
  }
}
