// The settings sections, their order and the side navigation's entries.
import type { NavIconName } from "../../lib/nav-icons.ts";

export const SETTINGS_SECTIONS = [
  "account",
  "general",
  "meetings",
  "privacy",
  "devices",
  "tracking",
  "shortcut",
  "places",
  "nudges",
  "rules",
  "count",
  "areas",
  "people",
  "journal",
  "look",
  "data",
  "help",
  "testing",
] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

export function isSettingsSection(name: string): name is SettingsSection {
  return (SETTINGS_SECTIONS as readonly string[]).includes(name);
}

/** The section the wide layout shows for an address: none means general; the journal and data rows live in privacy. */
export function shownSection(section: SettingsSection | null): SettingsSection {
  if (section === null) return "general";
  return section === "journal" || section === "data" ? "privacy" : section;
}

export interface NavEntry {
  section: SettingsSection;
  label: string;
  icon: NavIconName;
}

export const NAV_TOP: readonly NavEntry[] = [
  { section: "general", label: "General", icon: "settings" },
  { section: "tracking", label: "On this computer", icon: "focus" },
  { section: "meetings", label: "Meetings", icon: "meetings" },
  { section: "shortcut", label: "Shortcuts", icon: "keyboard" },
  { section: "look", label: "Look", icon: "sun" },
  { section: "devices", label: "Your devices", icon: "phone" },
  { section: "privacy", label: "Privacy", icon: "private" },
];

export const NAV_ACCOUNT: readonly NavEntry[] = [
  { section: "account", label: "Account", icon: "you" },
  { section: "nudges", label: "Nudges", icon: "goal" },
  { section: "rules", label: "Rules", icon: "tag" },
  { section: "count", label: "Things you count", icon: "timesheet" },
  { section: "areas", label: "Life areas", icon: "areas" },
  { section: "people", label: "People on QUV", icon: "people" },
  { section: "places", label: "Places", icon: "pin" },
  { section: "help", label: "Help", icon: "help" },
  { section: "testing", label: "Testing QUV", icon: "ask" },
];
