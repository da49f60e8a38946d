// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import { at, device, uuid } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { entryOf } from "../../services/connections/model.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { until as waitFor } from "../../testing/until.ts";

beforeAll(() => registerBuildScreens());

const NOW = Date.parse("2026-03-02T12:00:00.000Z");

interface Fill {
  data?: { kind: string; state: string; since: null; has_data: boolean }[];
  google?: Record<string, unknown>[];
  accounts?: Record<string, unknown>[];
  devices?: Record<string, unknown>[];
  suggestions?: Record<string, unknown>[];
  /** While it answers true, the data connections fail as a service that is down. */
  down?: () => boolean;
}

async function show(path: string, fill: Fill = {}, timers?: unknown) {
  return showApp(path, {
    now: NOW,
    timers,
    setUp: ({ service }) => {
      const google = fill.google ?? [];
      const accounts = fill.accounts ?? [];
      service.on("connections", () =>
        fill.down?.() ? { status: 503, json: { error: "unavailable", message: "Down for now." } } : { json: { connections: fill.data ?? [] } },
      );
      service.on("integrations", () => ({ json: { connections: google } }));
      service.on("integrationAccounts", () => ({ json: { accounts } }));
      service.on("connectionSuggestions", () => ({ json: { suggestions: fill.suggestions ?? [] } }));
      service.on("meetingSettings", () => ({ json: { settings: { on: false, language_alone: "en", retention_days: null, agreed_at: null } } }));
      service.on("disconnectGoogleCalendar", (request) => {
        google.splice(google.findIndex((entry) => entry.id === request.params.id), 1);
        return { status: 204 };
      });
      service.on("disconnectIntegration", (request) => {
        accounts.splice(accounts.findIndex((entry) => entry.id === request.params.id), 1);
        return { status: 204 };
      });
      service.on("startIntegration", () => ({ json: { url: "https://tools.example/authorize" } }));
      if (fill.devices) service.on("devices", () => ({ json: { devices: fill.devices } }));
    },
  });
}

afterEach(closeApp);

const text = () => document.body.textContent ?? "";
const section = (name: string) => document.querySelector(`section[aria-label="${name}"]`) as HTMLElement | null;
const buttons = (within: ParentNode = document) => [...within.querySelectorAll("button")];
const button = (name: string, within: ParentNode = document) =>
  buttons(within).find((element) => element.getAttribute("aria-label") === name || element.textContent?.trim() === name) as HTMLButtonElement | undefined;
const rowNamed = (name: string) => buttons().find((element) => element.getAttribute("aria-label")?.startsWith(`${name}:`));
const press = async (element: HTMLElement | undefined) => {
  expect(element).toBeTruthy();
  await act(async () => element!.click());
};
const dialog = () => document.querySelector('[role="dialog"]') as HTMLElement | null;
const googleConnection = (n: number, overrides: Record<string, unknown> = {}) => ({
  id: uuid(n),
  provider: "google",
  email: `asha${n}@example.com`,
  hosted_domain: null,
  status: "active",
  last_synced_at: at("11:59"),
  created_at: at("08:00"),
  plans: "on",
  ...overrides,
});
const account = (n: number, name: string, provider = "github") => ({ id: uuid(n), provider, name, status: "active", last_synced_at: null, created_at: at("08:00") });

describe("the connections list", () => {
  it("on the desktop lists this computer's apps as on and never the phone's notifications or usage", async () => {
    await show("/connections");
    await waitFor(() => expect(section("Your devices")).toBeTruthy());
    const devices = section("Your devices")!;
    expect(rowNamed("Apps on this computer")?.getAttribute("aria-label")).toBe("Apps on this computer: Computer time, by app. on");
    expect([text().includes("Notifications"), text().includes("App usage on this phone"), devices.querySelectorAll("li").length]).toEqual([false, false, 1]);
  });

  it("sorts a suggested tool under what would save typing, with its own Turn on that starts the connect", async () => {
    const stack = await show("/connections", {
      data: [{ kind: "github", state: "off", since: null, has_data: false }],
      suggestions: [{ kind: "github", reason: "stretches_by_hand", count: 3, minutes: 90 }],
    });
    await waitFor(() => expect(section("Would save you typing")).toBeTruthy());
    expect(rowNamed("GitHub")?.getAttribute("aria-label")).toBe("GitHub: 3 stretches this week named by hand · 1 h 30 m in GitHub. off");
    await press(button("Turn on GitHub"));
    await waitFor(() => expect(stack.host.callsOf("open_external").map((call) => call.args)).toEqual([{ url: "https://tools.example/authorize" }]));
    // The toast's code loads with the first toast.
    await waitFor(() => expect(text()).toContain("Finish in GitHub’s page, then come back here."));
    expect(stack.service.requestsOf("startIntegration").map((request) => request.params.provider)).toEqual(["github"]);
  });

  it("turns on a suggested Google calendar from its sheet, where the calendar's notice is", async () => {
    await show("/connections", { suggestions: [{ kind: "google_calendar", reason: "meetings_by_hand", count: 2, minutes: null }] });
    await waitFor(() => expect(button("Turn on Google Calendar")).toBeTruthy());
    await press(button("Turn on Google Calendar"));
    expect(button("Agree and connect", dialog()!)).toBeTruthy();
  });

  it("shows an unknown connection's address as no such connection beside the list", async () => {
    await show("/connections/fax-machine");
    await waitFor(() => expect(text()).toContain("No such connection."));
    expect(section("Connections")?.textContent).toContain("Google Calendar");
  });
});

describe("the Google calendar sheet", () => {
  it("reads a removed plans calendar as on, and offers to connect again", async () => {
    await show("/connections", { google: [googleConnection(1, { plans: "removed" })] });
    await waitFor(() => expect(rowNamed("Google Calendar")?.getAttribute("aria-label")).toMatch(/\. on$/));
    await press(rowNamed("Google Calendar"));
    expect(dialog()?.textContent).toContain("Your QUV plans calendar was deleted in Google. Connect again to make a new one.");
    expect(button("Connect again", dialog()!)).toBeTruthy();
    expect(dialog()?.textContent).toContain("Synced just now");
  });

  it("marks what it reads with ticks and what it never reads with a slashed circle", async () => {
    await show("/connections");
    await waitFor(() => expect(rowNamed("Google Calendar")?.getAttribute("aria-label")).toMatch(/\. off$/));
    await press(rowNamed("Google Calendar"));
    const listed = (label: string) => [...dialog()!.querySelectorAll(`section.conn-facts[aria-label="${label}"] li`)];
    const { reads, never } = entryOf("calendar");
    expect(listed(reads.label).every((item) => item.querySelector("svg.icon") !== null)).toBe(true);
    expect(listed(never.label).length).toBe(never.items.length);
    expect(listed(never.label).every((item) => item.querySelector("svg.conn-never") !== null)).toBe(true);
  });

  it.each([
    ["the only connection closes the sheet", [googleConnection(1)], false],
    ["one of two keeps it open", [googleConnection(1), googleConnection(2)], true],
  ])("disconnecting %s", async (_, google, stillOpen) => {
    await show("/connections", { google });
    await waitFor(() => expect(rowNamed("Google Calendar")?.getAttribute("aria-label")).toMatch(/\. on$/));
    await press(rowNamed("Google Calendar"));
    await press(button("More", dialog()!));
    await press(button("Disconnect asha1@example.com"));
    await press(button("Disconnect", dialog()!));
    await waitFor(() => expect(text()).toContain("Disconnected"));
    expect(dialog() !== null).toBe(stillOpen);
  });
});

describe("connections that could not be checked", () => {
  it.each([
    ["the list", "/connections"],
    ["an integration's page", "/connections/github"],
  ])("%s says so with Try again, which checks them again", async (_, path) => {
    let down = true;
    const { service } = await show(path, { data: [{ kind: "github", state: "on", since: null, has_data: false }], down: () => down });
    await waitFor(() => expect(rowNamed("GitHub")?.getAttribute("aria-label")).toMatch(/\. couldn’t check$/));
    const failure = () => document.querySelector(".conn-failed");
    expect(failure()?.textContent).toBe("Couldn’t check your connections.Try again");
    expect(document.querySelectorAll(".conn-failed")).toHaveLength(1);
    down = false;
    const asked = service.requestsOf("connections").length;
    await press(button("Try again", failure()!));
    await waitFor(() => expect(rowNamed("GitHub")?.getAttribute("aria-label")).toMatch(/\. on$/));
    expect(failure()).toBeNull();
    expect(service.requestsOf("connections").length).toBeGreaterThan(asked);
  });
});

describe("an integration's page", () => {
  it.each([
    ["one account", [account(1, "asha")], ["Disconnect"]],
    ["two accounts", [account(1, "asha"), account(2, "work-asha")], ["Disconnect asha", "Disconnect work-asha"]],
  ])("with %s names its disconnect buttons", async (_, accounts, labels) => {
    await show("/connections/github", { data: [{ kind: "github", state: "on", since: null, has_data: false }], accounts });
    await waitFor(() => expect(text()).toContain("Accounts"));
    expect(buttons().map((element) => element.textContent).filter((label) => label?.startsWith("Disconnect"))).toEqual(labels);
  });

  it("hides a disconnected account at once, brings it back on undo, and disconnects only once the toast goes", async () => {
    const stepped = steppedTimers();
    const stack = await show("/connections/github", { data: [{ kind: "github", state: "on", since: null, has_data: true }], accounts: [account(1, "asha")] }, stepped.timers);
    await waitFor(() => expect(text()).toContain("Accounts"));
    await press(button("Disconnect"));
    expect(text()).not.toContain("Accounts");
    await press(button("Undo"));
    expect(text()).toContain("asha stays connected.");
    expect(text()).toContain("Accounts");

    await press(button("Disconnect"));
    stepped.fire();
    await waitFor(() => expect(text()).toContain("asha disconnected. What it brought stays."));
    expect(stack.service.requestsOf("disconnectIntegration").map((request) => request.params.id)).toEqual([uuid(1)]);
  });
});

describe("assistants", () => {
  it("counts a device by its name only when it holds the assistant's name as a word", async () => {
    await show("/connections", {
      devices: [
        device({ id: uuid(7), platform: "assistant", name: "Claude on my Mac", current: false, client_host: null }),
        device({ id: uuid(8), platform: "assistant", name: "Claudette", current: false, client_host: null }),
      ],
    });
    await waitFor(() => expect(rowNamed("Claude")?.getAttribute("aria-label")).toMatch(/\. on$/));
    expect(rowNamed("Other AI assistants")?.getAttribute("aria-label")).toMatch(/\. on$/);
    await press(rowNamed("Other AI assistants"));
    expect(dialog()?.textContent).toContain("Claudette");
    expect(dialog()?.textContent).not.toContain("Claude on my Mac");
  });
});

describe("when the desktop refuses to open a page", () => {
  const REFUSED = "Couldn't open that page. QUV opens only its own and its partners' pages.";
  async function showRefusing(path: string, fill: Fill = {}) {
    const stack = await show(path, fill);
    stack.host.fail("open_external", { kind: "refused", message: "QUV opens only its own and its partners' pages.", status: null, code: null });
    stack.service.on("startGoogleCalendar", () => ({ json: { url: "https://accounts.google.com/o/oauth2/auth?x=1" } }));
    return stack;
  }

  it("a suggested tool's Turn on says so, and never asks to finish in a page that did not open", async () => {
    const stack = await showRefusing("/connections", {
      data: [{ kind: "github", state: "off", since: null, has_data: false }],
      suggestions: [{ kind: "github", reason: "stretches_by_hand", count: 3, minutes: 90 }],
    });
    await waitFor(() => expect(button("Turn on GitHub")).toBeTruthy());
    await press(button("Turn on GitHub"));
    await waitFor(() => expect(text()).toContain(REFUSED));
    expect(stack.host.callsOf("open_external")).toHaveLength(1);
    expect(text()).not.toContain("Finish in GitHub’s page");
  });

  it("the calendar's connect shows the refusal in its sheet instead of sending the user to a Google window", async () => {
    await showRefusing("/connections");
    await waitFor(() => expect(rowNamed("Google Calendar")?.getAttribute("aria-label")).toMatch(/\. off$/));
    await press(rowNamed("Google Calendar"));
    await press(button("Agree and connect", dialog()!));
    await waitFor(() => expect(dialog()?.querySelector('[role="alert"]')?.textContent).toBe(REFUSED));
    expect(dialog()?.textContent).not.toContain("Finish in the Google window");
    expect(button("I’ve connected it", dialog()!)).toBeUndefined();
  });

  it("an assistant's Open button says the page did not open", async () => {
    const stack = await showRefusing("/connections", { devices: [] });
    await waitFor(() => expect(rowNamed("Claude")?.getAttribute("aria-label")).toMatch(/\. off$/));
    await press(rowNamed("Claude"));
    await press(button("Connect Claude", dialog()!));
    await press(button("Open Claude", dialog()!));
    await waitFor(() => expect(dialog()?.querySelector('[role="alert"]')?.textContent).toBe(REFUSED));
    expect(stack.host.callsOf("open_external").map((call) => call.args)).toEqual([{ url: "https://claude.ai/customize/connectors" }]);
  });

  it("a source's connect says so instead of saying it opens", async () => {
    await showRefusing("/connections", { data: [{ kind: "spotify", state: "off", since: null, has_data: false }] });
    await waitFor(() => expect(button("Connect: Spotify")).toBeTruthy());
    await press(button("Connect: Spotify"));
    await waitFor(() => expect(text()).toContain(REFUSED));
    expect(text()).not.toContain("Opening Spotify");
  });
});
