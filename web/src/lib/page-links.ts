// Where a name's page lives, and where a block or a plan item of a page opens. The generic page address of a person, group, project or area only forwards to its own
// screen; linking there directly spares the forward, and the router's complaint that the generic address built a path
// that another route owns.

import { addDays, dayOf, shortDayLabel } from "./time.ts";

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

/** Where a block or a plan item opens: on Today when it is today's, else on its day. */
export function itemPath(kind: "blocks" | "plan", id: string, at: number, now: number, zone: string): string {
  const day = dayOf(at, zone);
  return day === dayOf(now, zone) ? `/today/${kind}/${id}` : `/day/${day}/${kind}/${id}`;
}

/** "Today", "Yesterday" or the short day label. */
export function dayWord(day: string, today: string): string {
  if (day === today) return "Today";
  if (day === addDays(today, -1)) return "Yesterday";
  return shortDayLabel(day);
}
