// Every query key of the interface, in one place: screens, live invalidations and the account-change table all
// build their keys here, never inline.

export const queryKeys = {
  me: () => ["me"] as const,
  day: (date: string, timeZone: string) => ["day", date, timeZone] as const,
  days: () => ["day"] as const,
  projects: () => ["catalog", "projects"] as const,
  people: () => ["catalog", "people"] as const,
  areas: () => ["catalog", "areas"] as const,
  logs: () => ["logs"] as const,
  pendingLogs: () => ["logs", "pending"] as const,
  log: (id: string) => ["logs", id] as const,
  settings: () => ["settings"] as const,
  switches: () => ["settings", "switches"] as const,
  search: () => ["search"] as const,
  searchResults: (params: object) => ["search", "results", params] as const,
  searchBrowse: () => ["search", "browse"] as const,
  searchDay: (day: string, timeZone: string) => ["search", "day", day, timeZone] as const,
  tags: () => ["catalog", "tags"] as const,
  money: () => ["money"] as const,
  moneySummary: (time: string, timeZone: string) => ["money", "summary", time, timeZone] as const,
  moneyPeople: (personId: string) => ["money", "people", personId] as const,
  sharedGroups: () => ["connect", "shared-groups"] as const,
  sharedMoments: (id: string) => ["connect", "shared-moments", id] as const,
  myStatus: () => ["connect", "status", "mine"] as const,
  theirStatuses: () => ["connect", "status", "theirs"] as const,
  journal: () => ["journal"] as const,
  insights: () => ["insights"] as const,
  meetings: () => ["meetings"] as const,
  meetingSettings: () => ["meetings", "settings"] as const,
  meetingsList: (filter: string) => ["meetings", "list", filter] as const,
  meetingActions: () => ["meetings", "actions"] as const,
  meeting: (id: string) => ["meetings", "one", id.toLowerCase()] as const,
  meetingsWith: (personId: string, limit: number) => ["meetings", "with", personId.toLowerCase(), String(limit)] as const,
  connections: () => ["settings", "connections"] as const,
};

export type QueryKey = readonly string[];
