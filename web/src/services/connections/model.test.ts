import { describe, expect, it } from "vitest";
import type { Device } from "../../client/schemas/account.ts";
import { at, device, uuid } from "../../testing/fixtures/records.ts";
import {
  calendarReconnect,
  connectionView,
  connectionViews,
  connectionsOn,
  listedIds,
  recogniseAssistant,
  sortConnections,
  suggestionLine,
  type CalendarConnection,
  type DataConnection,
  type ModelInputs,
} from "./model.ts";

const ready = <T>(data: T) => ({ status: "ready", data }) as const;
const google = (overrides: Partial<CalendarConnection> = {}): CalendarConnection => ({
  id: uuid(1),
  email: "asha@example.com",
  status: "active",
  last_synced_at: null,
  plans: "on",
  ...overrides,
});
const assistant = (n: number, name: string, clientHost?: string | null, createdAt = at("08:00")) =>
  device({ id: uuid(n), platform: "assistant", name, client_host: clientHost, created_at: createdAt, current: false }) as Device;

const inputs = (overrides: Partial<ModelInputs> = {}): ModelInputs => ({
  desktop: true,
  tracking: true,
  data: ready<DataConnection[]>([]),
  calendar: ready<CalendarConnection[]>([]),
  devices: ready<Device[]>([]),
  purging: new Set(),
  ...overrides,
});

describe("which connections are listed", () => {
  it.each([
    ["the desktop with nothing on", inputs(), ["calendar", "activity", "claude", "chatgpt", "health", "outlook", "clickup", "github", "linear", "jira", "notion"]],
    ["calls on and places with data only", inputs({ data: ready([{ kind: "calls", state: "on", has_data: false }, { kind: "places", state: "off", has_data: true }]) }), ["calendar", "activity", "calls", "places", "claude"]],
    ["a calls entry that is off and empty", inputs({ data: ready([{ kind: "calls", state: "off", has_data: false }]) }), ["calendar", "activity", "claude"]],
    ["the web", inputs({ desktop: false }), ["calendar", "claude"]],
    ["devices still loading", inputs({ devices: { status: "loading" } }), ["calendar", "activity", "claude", "chatgpt", "assistants", "health"]],
    ["an unrecognised assistant", inputs({ devices: ready([assistant(2, "Cursor")]) }), ["calendar", "activity", "claude", "chatgpt", "assistants", "health"]],
  ])("%s", (_, given, expectedStart) => {
    expect(listedIds(given).slice(0, expectedStart.length)).toEqual(expectedStart);
  });
});

describe("recognising an assistant", () => {
  it.each([
    ["a name holding claude as a word", { name: "Claude Desktop on Mac", client_host: null }, "claude"],
    ["claude only inside a longer word", { name: "Claudette's bot", client_host: null }, null],
    ["chatgpt in any case", { name: "my CHATGPT", client_host: undefined }, "chatgpt"],
    ["the host wins over the name", { name: "Claude", client_host: "chatgpt.com" }, "chatgpt"],
    ["an unknown host", { name: "Claude", client_host: "example.org" }, null],
  ])("%s", (_, given, expected) => {
    expect(recogniseAssistant(given)).toBe(expected);
  });
});

describe("a connection's state, action and words", () => {
  it.each([
    ["calendar loading", "calendar", inputs({ calendar: { status: "loading" } }), ["checking", null, null, "", ""]],
    ["calendar offline", "calendar", inputs({ calendar: { status: "failed", offline: true } }), ["unknown", "ready", "retry", "Couldn’t check", "couldn’t check"]],
    ["calendar not set up on the service", "calendar", inputs({ calendar: { status: "failed", offline: false, notConfigured: true } }), ["unavailable", "unavailable", null, "Not set up", "not set up"]],
    ["calendar without connections", "calendar", inputs(), ["off", "ready", "connect", "Off", "off"]],
    ["calendar with one stopped", "calendar", inputs({ calendar: ready([google(), google({ id: uuid(2), status: "needs_reconnect" })]) }), ["attention", "connected", "reconnect", "Stopped", "stopped, connect it again"]],
    ["calendar whose plans were removed", "calendar", inputs({ calendar: ready([google({ plans: "removed" })]) }), ["on", "connected", "disconnect", "On", "on"]],
    ["calls stopped reads the catalogue's words", "calls", inputs({ data: ready([{ kind: "calls", state: "needs_attention", has_data: true }]) }), ["unavailable", "unavailable", null, "Android only", "android only"]],
    ["claude with a device", "claude", inputs({ devices: ready([assistant(3, "Claude")]) }), ["on", "connected", "disconnect", "On", "on"]],
    ["claude when devices failed", "claude", inputs({ devices: { status: "failed", offline: true } }), ["unknown", "ready", "connect", "Couldn’t check", "couldn’t check"]],
    ["an integration failing", "github", inputs({ data: { status: "failed", offline: false } }), ["unknown", "ready", "retry", "Couldn’t check", "couldn’t check"]],
    ["an integration needing setup", "github", inputs({ data: ready([{ kind: "github", state: "needs_setup", has_data: false }]) }), ["soon", "soon", null, "Needs setup", "needs setup"]],
    ["an integration the service does not know", "notion", inputs(), ["soon", "soon", null, "Soon", "coming soon"]],
    ["an integration stopped", "jira", inputs({ data: ready([{ kind: "jira", state: "needs_attention", has_data: true }]) }), ["attention", "connected", "reconnect", "Stopped", "stopped, connect it again"]],
  ] as const)("%s", (_, id, given, [state, group, action, word, spoken]) => {
    const view = connectionView(id, given);
    expect([view.state, view.group, view.action, view.word, view.spoken]).toEqual([state, group, action, word, spoken]);
  });

  it("can turn off only calls or places that are on, and delete only data that is not being deleted", () => {
    const data = ready([
      { kind: "places", state: "on", has_data: true },
      { kind: "calls", state: "off", has_data: true },
      { kind: "github", state: "on", has_data: true },
    ]);
    const views = connectionViews(inputs({ data, purging: new Set(["github"]) }));
    const flags = Object.fromEntries(views.filter((view) => ["places", "calls", "github"].includes(view.id)).map((view) => [view.id, [view.turnOff, view.canDelete]]));
    expect(flags).toEqual({ calls: [false, true], places: [true, true], github: [false, false] });
  });
});

describe("the calendar's reason to connect again", () => {
  it.each([
    [[], null],
    [[google({ status: "needs_reconnect", plans: "removed" })], "expired"],
    [[google({ plans: "on" }), google({ plans: "removed" })], "removed"],
    [[google({ plans: "on" }), google({ plans: "needs_reconnect" })], null],
    [[google({ plans: "off" }), google({ plans: "needs_reconnect" })], "plans"],
    [[google({ plans: "off" })], null],
  ] as const)("%j gives %s", (connections, reason) => {
    expect(calendarReconnect(connections)).toBe(reason);
  });
});

describe("sorting the list", () => {
  const sorted = (given: ModelInputs, suggestions: Parameters<typeof sortConnections>[1] = []) =>
    sortConnections(connectionViews(given), suggestions).map((section) => [section.key, section.views.map((view) => view.id)]);

  it("puts on and stopped first, then at most two suggestions of connections that are off, then the fills, then soon and the devices", () => {
    const data = ready([
      { kind: "github", state: "off", has_data: false },
      { kind: "linear", state: "off", has_data: false },
      { kind: "outlook_calendar", state: "off", has_data: false },
      { kind: "jira", state: "needs_attention", has_data: true },
      { kind: "calls", state: "on", has_data: true },
    ]);
    const suggestions = [
      { kind: "jira", reason: "stretches_by_hand", count: 3, minutes: 90 },
      { kind: "github", reason: "stretches_by_hand", count: 4, minutes: 120 },
      { kind: "github", reason: "stretches_by_hand", count: 4, minutes: 120 },
      { kind: "linear", reason: "stretches_by_hand", count: 1, minutes: null },
      { kind: "outlook_calendar", reason: "meetings_by_hand", count: 2, minutes: null },
    ];
    expect(sorted(inputs({ data }), suggestions)).toEqual([
      ["on", ["jira"]],
      ["save", ["github", "linear"]],
      ["meetings", ["calendar", "outlook"]],
      ["health", ["health"]],
      ["ai", ["claude", "chatgpt"]],
      ["soon", ["clickup", "notion"]],
      ["devices", ["activity", "calls"]],
    ]);
  });
});

describe("texts and counts", () => {
  it.each([
    [{ kind: "outlook_calendar", reason: "meetings_by_hand", count: 1, minutes: 45 }, "1 meeting this week typed by hand"],
    [{ kind: "github", reason: "stretches_by_hand", count: 3, minutes: 90 }, "3 stretches this week named by hand · 1 h 30 m in GitHub"],
    [{ kind: "github", reason: "other", count: 1, minutes: 0 }, "1 stretch this week named by hand"],
  ])("%j reads %s", (suggestion, line) => {
    expect(suggestionLine(suggestion, "GitHub")).toBe(line);
  });

  it("counts the connections that are on only once every one is checked", () => {
    expect(connectionsOn(connectionViews(inputs({ calendar: { status: "loading" } })))).toBeNull();
    expect(connectionsOn(connectionViews(inputs({ calendar: ready([google()]) })))).toBe(2);
  });
});
