// The search parameters each route keeps, and the redirects of old and short paths.

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : typeof value === "number" ? String(value) : undefined);

/** The ask screen's query: kept when not blank after trimming, cut to its first 200 characters. */
export function findSearch(search: Record<string, unknown>): { q?: string } {
  const q = text(search.q);
  return q !== undefined && q.trim() !== "" ? { q: q.slice(0, 200) } : {};
}

export function viewSearch(search: Record<string, unknown>): { view?: "week" } {
  return search.view === "week" ? { view: "week" } : {};
}

export function lineSearch(search: Record<string, unknown>): { line?: string } {
  const line = text(search.line);
  return line !== undefined ? { line } : {};
}

/** /you/projects: a person or, failing that, a project. */
export function projectsSearch(search: Record<string, unknown>): { person?: string; project?: string } {
  const person = text(search.person);
  if (person !== undefined) return { person };
  const project = text(search.project);
  return project !== undefined ? { project } : {};
}

export function fromSearch(search: Record<string, unknown>): { from?: string } {
  const from = text(search.from);
  return from !== undefined ? { from } : {};
}

/** The journal's flags, kept only when exactly true. */
export function journalSearch(search: Record<string, unknown>): { export?: true; talk?: true } {
  return { ...(search.export === true ? { export: true as const } : {}), ...(search.talk === true ? { talk: true as const } : {}) };
}

/** The settings sections an old /you/ page leads to. */
export const youSettingsPages = new Set(["tracking", "nudges", "areas", "devices", "account", "shortcut", "rules", "count"]);

/** Where an old /you/{page} leads: another path, or null for a page that does not exist. */
export function youPageTarget(page: string): string | null {
  if (page === "people") return "/people";
  if (youSettingsPages.has(page)) return `/settings/${page}`;
  return null;
}

/** Settings sections that live elsewhere now. */
export function settingsSectionTarget(section: string): string | null {
  if (section === "integrations") return "/connections";
  if (section === "admin") return "/admin";
  return null;
}
