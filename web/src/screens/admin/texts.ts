// The admin area's words.
export const ADMIN_TEXT = {
  title: "Admin",
  nav: "Admin sections",
  groups: { ops: "Running QUV", product: "Features", testers: "Testers" } as Record<string, string>,
  design: "Design stages",
  designNotServed: "Not served on this server",
  opensInBrowser: "opens in the browser",
  backToApp: "Back to QUV",
  loading: "Loading…",
  loadFailed: "The admin area couldn't load.",
  sectionFailed: "This section couldn't load.",
  noSuchSection: "There's no such section.",
  window: "Days counted",
  days: (n: number) => (n === 1 ? "Today" : `${n} days`),
  readAt: (when: string) => `Read ${when}`,
  refresh: "Read again",
  refreshing: "Reading…",
  health: "Health",
  figures: "Figures",
  nothingYet: "Nothing in this window yet.",
  nothingWaiting: "Nothing here.",
  pendingTitle: "Not counted yet",
  failedTitle: "Couldn't read",
  failed: (error: string) => `The reading failed (${error}). It's tried again with the next read.`,
  newerApp: "This figure needs a newer version of the app.",
  numbersByDay: "The numbers by day",
  day: "Day",
  total: "Total",
  inWindow: "In the window",
  median: "median",
  p95: "95th percentile",
  samples: (n: number) => (n === 1 ? "1 sample" : `${n} samples`),
  noSamples: "No samples in this window.",
  level: { ok: "OK", warning: "Warning", critical: "Critical", unknown: "Unknown" } as Record<string, string>,
  offline: "You're offline. Try again when you're back.",
  tryAgain: "Try again",
} as const;

export const DAYS_DEFAULT = 14;
export const DAYS_MAX = 90;
export const REFRESH_MS = 60_000;
export const WINDOW_CHOICES = [1, 7, 14, 30, 90] as const;
export const TESTERS_SECTION = "testers";
