// The connections model: which connections a screen lists, each one's state and action from what the service
// says, and how the list is sorted into its sections. Everything here is a pure function of the service's answers,
// so the list, the sheets and the settings' count of connections read the same views.
import type { Device } from "../../client/schemas/account.ts";
import partners from "../../host/contract/partners.json";
import { connectionEntry, type ConnectionKey } from "../../lib/connections.ts";
import { shortDuration } from "../../lib/time.ts";

export type Fill = "meetings" | "health" | "work" | "ai" | "phone";

interface ConnectionRow {
  fill: Fill;
  /** The service's data kind. */
  kind: string | null;
  provider: string | null;
  suggestion: string | null;
}

export const CONNECTIONS = {
  calendar: { fill: "meetings", kind: "google_calendar", provider: null, suggestion: "google_calendar" },
  outlook: { fill: "meetings", kind: "outlook_calendar", provider: "microsoft", suggestion: "outlook_calendar" },
  health: { fill: "health", kind: "health_connect", provider: null, suggestion: null },
  clickup: { fill: "work", kind: "clickup", provider: "clickup", suggestion: "clickup" },
  github: { fill: "work", kind: "github", provider: "github", suggestion: "github" },
  linear: { fill: "work", kind: "linear", provider: "linear", suggestion: "linear" },
  jira: { fill: "work", kind: "jira", provider: "atlassian", suggestion: "jira" },
  notion: { fill: "work", kind: "notion", provider: "notion", suggestion: "notion" },
  claude: { fill: "ai", kind: null, provider: null, suggestion: null },
  chatgpt: { fill: "ai", kind: null, provider: null, suggestion: null },
  assistants: { fill: "ai", kind: null, provider: null, suggestion: null },
  activity: { fill: "phone", kind: null, provider: null, suggestion: null },
  calls: { fill: "phone", kind: "calls", provider: null, suggestion: null },
  places: { fill: "phone", kind: "places", provider: null, suggestion: null },
} as const satisfies Record<string, ConnectionRow>;

export type ConnectionId = keyof typeof CONNECTIONS;
export const INTEGRATIONS = ["outlook", "clickup", "github", "linear", "jira", "notion"] as const;
export type IntegrationId = (typeof INTEGRATIONS)[number];
export const MEETING_CAPTURE = "meeting-capture";

export function isConnectionId(id: string): id is ConnectionId {
  return Object.hasOwn(CONNECTIONS, id);
}

export function isIntegration(id: string): id is IntegrationId {
  return (INTEGRATIONS as readonly string[]).includes(id);
}

export const providerOf = (id: string): string | null => (isConnectionId(id) ? CONNECTIONS[id].provider : null);
export const kindOf = (id: string): string | null => (isConnectionId(id) ? CONNECTIONS[id].kind : null);

/** The catalogue entry of a listed connection; every id of the table has one. */
export const entryOf = (id: ConnectionKey | ConnectionId) => connectionEntry(id)!;

// ---- assistants ----

export type KnownAssistant = "claude" | "chatgpt";

export interface AssistantPlace {
  /** The host name the assistant's devices report. */
  host: string;
  /** Its connector settings page. */
  connectorPage: string;
}

/**
 * Where the known assistants live. The hosts come from the file the desktop's list of pages it opens is built from,
 * and the desktop opens an assistant's page only at its exact path with nothing after it, so these are the pages
 * "Open Claude" and "Open ChatGPT" can open.
 */
export const ASSISTANT_PLACES: Readonly<Record<KnownAssistant, AssistantPlace>> = {
  claude: { host: partners.assistant_host, connectorPage: `https://${partners.assistant_host}/customize/connectors` },
  chatgpt: { host: partners.second_assistant_host, connectorPage: `https://${partners.second_assistant_host}/plugins` },
};

const wholeWord = (name: string, word: string) => new RegExp(`(^|[^a-z0-9])${word}([^a-z0-9]|$)`, "i").test(name);

/** Which known assistant a device is: by the host it reports, else by its name holding the assistant's name as a word. */
export function recogniseAssistant(device: Pick<Device, "name" | "client_host">, places = ASSISTANT_PLACES): KnownAssistant | null {
  const assistants = Object.keys(places) as KnownAssistant[];
  if (device.client_host) {
    const host = device.client_host.toLowerCase();
    return assistants.find((assistant) => places[assistant].host.toLowerCase() === host) ?? null;
  }
  return assistants.find((assistant) => wholeWord(device.name, assistant)) ?? null;
}

/** The assistant devices (platform "assistant", not revoked), oldest first. */
export function assistantDevices(devices: readonly Device[]): Device[] {
  return devices
    .filter((device) => device.platform === "assistant" && !device.revoked_at)
    .sort((a, b) => Date.parse(a.created_at) - Date.parse(b.created_at));
}

/** The devices a view of an assistant stands for: Claude's, ChatGPT's, or the unrecognised ones for "assistants". */
export function devicesOf(id: ConnectionId, devices: readonly Device[]): Device[] {
  const wanted = id === "claude" || id === "chatgpt" ? id : null;
  return assistantDevices(devices).filter((device) => recogniseAssistant(device) === wanted);
}

// ---- the views ----

export type ConnectionState = "on" | "attention" | "off" | "unknown" | "soon" | "unavailable" | "checking";
export type ConnectionGroup = "connected" | "ready" | "soon" | "unavailable";
export type ConnectionAction = "connect" | "reconnect" | "disconnect" | "retry";

export interface ConnectionView {
  id: ConnectionId;
  state: ConnectionState;
  group: ConnectionGroup | null;
  action: ConnectionAction | null;
  word: string;
  spoken: string;
  turnOff: boolean;
  canDelete: boolean;
}

export interface DataConnection {
  kind: string;
  state: string;
  has_data: boolean;
}

export interface CalendarConnection {
  id: string;
  email: string;
  status: "active" | "needs_reconnect";
  last_synced_at: string | null;
  plans: "on" | "off" | "needs_reconnect" | "removed";
}

/** A query's side of the model: still loading, failed (offline or not), or its data. */
export type Loaded<T> = { status: "loading" } | { status: "failed"; offline: boolean; notConfigured?: boolean } | { status: "ready"; data: T };

export interface ModelInputs {
  desktop: boolean;
  tracking: boolean;
  data: Loaded<readonly DataConnection[]>;
  calendar: Loaded<readonly CalendarConnection[]>;
  devices: Loaded<readonly Device[]>;
  /** Data kinds whose deletion is under way. */
  purging: ReadonlySet<string>;
}

const CANDIDATES_DESKTOP: readonly ConnectionId[] = ["calendar", "activity", "calls", "places"];
const CANDIDATES_OTHER: readonly ConnectionId[] = ["calendar", "calls", "places"];
const CANDIDATES_REST: readonly ConnectionId[] = ["claude", "chatgpt", "assistants", "health", "outlook", "clickup", "github", "linear", "jira", "notion"];

const entryFor = (data: readonly DataConnection[], kind: string | null) => (kind ? data.find((entry) => entry.kind === kind) : undefined);

/** The connections this screen lists, in order. */
export function listedIds(inputs: Pick<ModelInputs, "desktop" | "tracking" | "data" | "devices">): ConnectionId[] {
  const candidates = [...(inputs.desktop && inputs.tracking ? CANDIDATES_DESKTOP : CANDIDATES_OTHER), ...CANDIDATES_REST];
  return candidates.filter((id) => {
    if (id === "calls" || id === "places") {
      if (inputs.data.status !== "ready") return false;
      const entry = entryFor(inputs.data.data, CONNECTIONS[id].kind);
      return entry !== undefined && (entry.state === "on" || entry.has_data);
    }
    if (id === "assistants") {
      return inputs.devices.status === "loading" || (inputs.devices.status === "ready" && devicesOf("assistants", inputs.devices.data).length > 0);
    }
    return true;
  });
}

const WORDS: Record<Exclude<ConnectionState, "checking">, [word: string, spoken: string]> = {
  on: ["On", "on"],
  attention: ["Stopped", "stopped, connect it again"],
  off: ["Off", "off"],
  soon: ["Soon", "coming soon"],
  unavailable: ["Not available", "not available here"],
  unknown: ["Couldn’t check", "couldn’t check"],
};

function stateOf(id: ConnectionId, inputs: ModelInputs): [ConnectionState, ConnectionAction | null] {
  const { data, calendar, devices } = inputs;
  switch (id) {
    case "calendar": {
      if (calendar.status === "loading") return ["checking", null];
      if (calendar.status === "failed") return calendar.notConfigured ? ["unavailable", null] : ["unknown", "retry"];
      if (calendar.data.length === 0) return ["off", "connect"];
      if (calendar.data.some((connection) => connection.status === "needs_reconnect")) return ["attention", "reconnect"];
      return ["on", "disconnect"];
    }
    case "activity":
      return ["on", null];
    case "calls":
    case "places":
    case "health": {
      if (data.status === "loading") return ["checking", null];
      const entry = data.status === "ready" ? entryFor(data.data, CONNECTIONS[id].kind) : undefined;
      return entry?.state === "on" ? ["on", null] : ["unavailable", null];
    }
    case "claude":
    case "chatgpt": {
      if (devices.status === "loading") return ["checking", null];
      if (devices.status === "failed") return ["unknown", "connect"];
      return devicesOf(id, devices.data).length > 0 ? ["on", "disconnect"] : ["off", "connect"];
    }
    case "assistants":
      return devices.status === "loading" ? ["checking", null] : ["on", "disconnect"];
    default: {
      if (data.status === "loading") return ["checking", null];
      if (data.status === "failed") return ["unknown", "retry"];
      const state = entryFor(data.data, CONNECTIONS[id].kind)?.state;
      if (state === "on") return ["on", "disconnect"];
      if (state === "needs_attention") return ["attention", "reconnect"];
      if (state === "off") return ["off", "connect"];
      return ["soon", null];
    }
  }
}

const groupOf = (state: ConnectionState): ConnectionGroup | null =>
  state === "on" || state === "attention" ? "connected" : state === "off" || state === "unknown" ? "ready" : state === "checking" ? null : state;

export function connectionView(id: ConnectionId, inputs: ModelInputs): ConnectionView {
  const [state, action] = stateOf(id, inputs);
  const kind = CONNECTIONS[id].kind;
  const entry = inputs.data.status === "ready" ? entryFor(inputs.data.data, kind) : undefined;
  const catalogue = entryOf(id);
  let word = "";
  let spoken = "";
  if (state === "soon" && entry?.state === "needs_setup") {
    word = "Needs setup";
    spoken = word.toLowerCase();
  } else if (state === "unavailable" && catalogue.unavailable) {
    word = catalogue.unavailable;
    spoken = word.toLowerCase();
  } else if (state !== "checking") {
    [word, spoken] = WORDS[state];
    if (state === "attention" && catalogue.attentionSpoken) spoken = catalogue.attentionSpoken;
  }
  return {
    id,
    state,
    group: groupOf(state),
    action,
    word,
    spoken,
    turnOff: (id === "calls" || id === "places") && entry?.state === "on",
    canDelete: entry?.has_data === true && kind !== null && !inputs.purging.has(kind),
  };
}

export function connectionViews(inputs: ModelInputs): ConnectionView[] {
  return listedIds(inputs).map((id) => connectionView(id, inputs));
}

/** Why the calendar wants connecting again, or none. */
export type CalendarReconnect = "expired" | "removed" | "plans" | null;

export function calendarReconnect(connections: readonly Pick<CalendarConnection, "status" | "plans">[]): CalendarReconnect {
  if (connections.length === 0) return null;
  if (connections.some((connection) => connection.status === "needs_reconnect")) return "expired";
  if (connections.some((connection) => connection.plans === "removed")) return "removed";
  if (connections.some((connection) => connection.plans === "on")) return null;
  if (connections.some((connection) => connection.plans === "needs_reconnect")) return "plans";
  return null;
}

// ---- the list ----

export interface Suggestion {
  kind: string;
  reason: string;
  count: number;
  minutes: number | null;
}

export interface ListSection {
  key: "on" | "save" | Exclude<Fill, "phone"> | "soon" | "devices";
  views: ConnectionView[];
  /** The suggestion behind each row of "save", by id. */
  suggestions?: ReadonlyMap<ConnectionId, Suggestion>;
}

const suggestedId = (kind: string): ConnectionId | null =>
  (Object.keys(CONNECTIONS) as ConnectionId[]).find((id) => CONNECTIONS[id].suggestion === kind) ?? null;

/** The views sorted into the list's sections, in order; a fill without views is left out. */
export function sortConnections(views: readonly ConnectionView[], suggestions: readonly Suggestion[]): ListSection[] {
  const phone = views.filter((view) => CONNECTIONS[view.id].fill === "phone");
  let rest = views.filter((view) => CONNECTIONS[view.id].fill !== "phone");
  const take = (keep: (view: ConnectionView) => boolean) => {
    const taken = rest.filter(keep);
    rest = rest.filter((view) => !taken.includes(view));
    return taken;
  };
  const on = take((view) => view.state === "on" || view.state === "attention");
  const saving = new Map<ConnectionId, Suggestion>();
  const save: ConnectionView[] = [];
  for (const suggestion of suggestions) {
    if (save.length === 2) break;
    const id = suggestedId(suggestion.kind);
    const view = rest.find((candidate) => candidate.id === id && candidate.state === "off");
    if (!view || saving.has(view.id)) continue;
    saving.set(view.id, suggestion);
    save.push(view);
  }
  rest = rest.filter((view) => !saving.has(view.id));
  const soon = take((view) => view.group === "soon");
  const sections: ListSection[] = [{ key: "on", views: on }];
  if (save.length > 0) sections.push({ key: "save", views: save, suggestions: saving });
  for (const fill of ["meetings", "health", "work", "ai"] as const) {
    const views = take((view) => CONNECTIONS[view.id].fill === fill);
    if (views.length > 0) sections.push({ key: fill, views });
  }
  if (soon.length > 0) sections.push({ key: "soon", views: soon });
  if (phone.length > 0) sections.push({ key: "devices", views: phone });
  return sections;
}

/** The sub-line a suggestion gives its row. */
export function suggestionLine(suggestion: Suggestion, name: string): string {
  const n = suggestion.count;
  if (suggestion.reason === "meetings_by_hand") return `${n} ${n === 1 ? "meeting" : "meetings"} this week typed by hand`;
  const lead = `${n} ${n === 1 ? "stretch" : "stretches"} this week named by hand`;
  return suggestion.minutes !== null && suggestion.minutes > 0 ? `${lead} · ${shortDuration(suggestion.minutes * 60_000)} in ${name}` : lead;
}

/** How many connections are on, for the settings list; null until every one is checked. */
export function connectionsOn(views: readonly ConnectionView[]): number | null {
  if (views.some((view) => view.state === "checking")) return null;
  return views.filter((view) => view.state === "on").length;
}
