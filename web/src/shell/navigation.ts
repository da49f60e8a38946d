// The places and groups of the navigation, which of them a path belongs to, and the side navigation's remembered
// state. An item shows only when its path (or its fallback) is a route of this build; a "soon" item shows as coming.
import type { NavIconName } from "../lib/nav-icons.ts";
import { localKeys } from "../core/persisted.ts";
import { acceleratorKeys } from "../services/settings/shortcuts.ts";

export interface NavItem {
  id: string;
  label: string;
  icon: NavIconName;
  to: string;
  /** Used when `to` is not a route of this build. */
  until: string | null;
  /** Paths for which the item is the current one (prefixes), wide side navigation. */
  owns: readonly string[];
  /** The narrow rail's own list, when it differs. */
  railOwns?: readonly string[];
  /** Exact paths only. */
  exact?: boolean;
  soon?: boolean;
  /** Listed only in the narrow panel. */
  narrowOnly?: boolean;
}

const item = (id: string, label: string, icon: NavIconName, to: string, owns: readonly string[], extra: Partial<NavItem> = {}): NavItem => ({
  id,
  label,
  icon,
  to,
  until: null,
  owns,
  ...extra,
});

export const places: readonly NavItem[] = [
  item("today", "Today", "today", "/today", ["/today", "/timeline", "/day"], { railOwns: ["/today"], exact: false }),
  item("areas", "Areas", "areas", "/areas", ["/areas", "/insights", "/logs", "/page/area"], {
    until: "/insights",
    railOwns: ["/areas", "/insights", "/find", "/names", "/type", "/tag", "/logs", "/page/area"],
  }),
  item("people", "People", "people", "/people", ["/people", "/you/people", "/page/person", "/page/group"], { until: "/you/people" }),
  item("you", "You", "you", "/you", ["/you", "/connections", "/feedback"]),
];

export const dayItems: Record<string, NavItem> = {
  timeline: item("timeline", "Timeline", "timeline", "/timeline", ["/timeline", "/day", "/today/blocks", "/today/plan"], { narrowOnly: true }),
  plans: item("plans", "Plans", "plan", "/plans", ["/plans"]),
  meetings: item("meetings", "Meetings", "meetings", "/meetings", ["/meetings"]),
  journal: item("journal", "Journal", "journal", "/journal", ["/journal"]),
  goals: item("goals", "Goals", "goal", "/goals", ["/goals"], { soon: true }),
  timesheet: item("timesheet", "Timesheet", "timesheet", "/timesheet", ["/timesheet"]),
};

/** "Your days", in the order of each layout. */
export const wideDays = ["meetings", "plans", "journal", "timesheet", "goals"].map((id) => dayItems[id]!);
export const narrowDays = ["timeline", "plans", "meetings", "journal", "goals", "timesheet"].map((id) => dayItems[id]!);

export const findItems: readonly NavItem[] = [
  item("projects", "Projects", "project", "/projects", ["/projects", "/you/projects", "/page/project"], { until: "/you/projects" }),
  item("places", "Places", "pin", "/places", ["/places", "/page/place"]),
  item("names", "Types and tags", "tag", "/names", ["/names", "/type", "/tag"]),
  item("ask", "Ask", "ask", "/find", ["/find"]),
];

export const settingsItem = item("settings", "Settings", "settings", "/settings", ["/settings"], { until: "/you" });

/** Whether a path lies at or under a prefix. */
export function under(path: string, prefix: string): boolean {
  return path === prefix || path.startsWith(prefix.endsWith("/") ? prefix : `${prefix}/`);
}

/** Whether the item is the current one for a path; the rail has its own lists and "Today" there is exact. */
export function owns(navItem: NavItem, path: string, rail = false): boolean {
  if (navItem.id === "you" && under(path, "/you/people")) return false;
  if (navItem.id === "you" && under(path, "/you/projects")) return false;
  if (rail && navItem.id === "today") return path === "/today";
  const list = rail && navItem.railOwns ? navItem.railOwns : navItem.owns;
  return list.some((prefix) => under(path, prefix));
}

/** Where an item leads in this build, or null when it is hidden (a "soon" item without its route shows as coming). */
export function itemTarget(navItem: NavItem, hasRoute: (path: string) => boolean): string | null {
  if (hasRoute(navItem.to)) return navItem.to;
  if (navItem.until && hasRoute(navItem.until.split("?")[0]!)) return navItem.until;
  return null;
}

export interface SidebarState {
  folded: boolean;
  groups: { days: boolean; areas: boolean; find: boolean };
}

export const SIDEBAR_KEY = localKeys.sidebar;
export const defaultSidebar: SidebarState = { folded: false, groups: { days: true, areas: true, find: false } };

/** The stored state merged over the defaults; only `folded` exactly true counts as folded. */
export function readSidebar(storage: Pick<Storage, "getItem"> | null): SidebarState {
  try {
    const raw = storage?.getItem(SIDEBAR_KEY);
    if (!raw) return defaultSidebar;
    const stored = JSON.parse(raw) as Partial<{ folded: unknown; groups: Record<string, unknown> }>;
    const groups = { ...defaultSidebar.groups };
    for (const key of Object.keys(groups) as (keyof SidebarState["groups"])[]) {
      if (typeof stored.groups?.[key] === "boolean") groups[key] = stored.groups[key] as boolean;
    }
    return { folded: stored.folded === true, groups };
  } catch {
    return defaultSidebar;
  }
}

export function writeSidebar(storage: Pick<Storage, "setItem"> | null, state: SidebarState): void {
  try {
    storage?.setItem(SIDEBAR_KEY, JSON.stringify(state));
  } catch {
    // an unwritable storage leaves the state unsaved
  }
}

/** The fixed order of area keys in the narrow panel; unknown keys come last, then by name. */
export const areaOrder = ["work", "health", "relationships", "finance", "knowledge", "private", "misc"];

export function sortAreas<T extends { key: string | null; name: string }>(areas: readonly T[]): T[] {
  const rank = (key: string | null) => {
    const index = key === null ? -1 : areaOrder.indexOf(key);
    return index < 0 ? areaOrder.length : index;
  };
  return [...areas].sort((a, b) => rank(a.key) - rank(b.key) || a.name.localeCompare(b.name));
}

/** "⌘" on macOS (or, without the platform's word, a Mac, iPhone or iPad browser), else "Ctrl". */
export function modifierLabel(os: string | undefined, userAgent = typeof navigator === "undefined" ? "" : navigator.userAgent): string {
  if (os !== undefined) return os === "macos" ? "⌘" : "Ctrl";
  return /Mac|iPhone|iPad/.test(userAgent) ? "⌘" : "Ctrl";
}

export { acceleratorKeys };

/** The quick-log shortcut's keys while the desktop holds it registered; null where there is none. */
export function quickLogKeys(platform: unknown): string[] | null {
  const shortcut = (platform as { desktop?: { shortcut: { accelerator: string; registered: boolean } | null } }).desktop?.shortcut;
  return shortcut?.registered ? acceleratorKeys(shortcut.accelerator) : null;
}
