// @vitest-environment jsdom
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { device, group, layer, lifeArea, place, project, rule, testerRecord, uuid } from "../../testing/fixtures/records.ts";
import { mountWithCore, typeInto, unmountWithCore } from "../../testing/mounted.tsx";
import { useAppCore } from "../../core/context.tsx";
import { ToastRegion } from "../../kit/toast-region.tsx";
import { HelpSection } from "./help-sections.tsx";
import { deviceActivity } from "./account-sections.tsx";
import { cacheTold, untilFound, until as waitFor } from "../../testing/until.ts";

beforeAll(() => registerBuildScreens());

let wide = true;
const mediaListeners = new Set<() => void>();

function stubMedia() {
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return wide && query.includes("min-width");
    },
    addEventListener: (_: string, listener: () => void) => mediaListeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => mediaListeners.delete(listener),
  }));
}

async function show(path: string, setUp: (stack: CoreStack) => void = () => {}): Promise<{ stack: CoreStack; history: RouterHistory }> {
  stubMedia();
  const history = createMemoryHistory({ initialEntries: [path] });
  const stack = await showApp(path, {
    now: Date.now(),
    history,
    setUp: (made) => {
      made.service.on("journalSettings", () => ({ json: { settings: { insights: true } } }));
      setUp(made);
    },
  });
  return { stack, history };
}

afterEach(() => {
  wide = true;
  mediaListeners.clear();
  vi.unstubAllGlobals();
  closeApp();
  unmountWithCore();
});

const section = (name: string) => document.querySelector(`section[aria-label="${name}"]`) as HTMLElement | null;
const text = () => document.body.textContent ?? "";
const switchNamed = (name: string) => document.querySelector(`[role="switch"][aria-label="${name}"]`) as HTMLButtonElement | null;
const buttonNamed = (name: string) => [...document.querySelectorAll("button")].find((button) => button.textContent?.trim() === name) as HTMLButtonElement | undefined;

describe("the settings layout", () => {
  it("shows the privacy section with the journal rows for /settings/journal in a wide window", async () => {
    await show("/settings/journal");
    // The section can show before its journal rows, which wait for the journal's settings.
    await waitFor(() => expect(section("Privacy")?.textContent).toContain("Use my journal"));
    expect(document.querySelector(".set-nav [aria-current='page']")?.textContent).toBe("Privacy");
  });

  it("turns the side navigation into pages when the window narrows, keeping the open section's address", async () => {
    const { history } = await show("/settings/places");
    await waitFor(() => expect(section("Places")).toBeTruthy());
    expect(document.querySelector(".set-nav")).toBeTruthy();
    wide = false;
    act(() => mediaListeners.forEach((listener) => listener()));
    await waitFor(() => expect(document.querySelector(".set-nav")).toBeNull());
    expect([section("Places") !== null, history.location.pathname]).toEqual([true, "/settings/places"]);
  });

  it.each([
    ["/settings/journal", "Journal", ["Use my journal"], ["Private apps", "Timeline (CSV)"]],
    ["/settings/data", "Your data", ["Timeline (CSV)", "Delete your account"], ["Use my journal", "Private apps"]],
  ])("in a narrow window %s is a page of its own rows only", async (path, title, shown, hidden) => {
    wide = false;
    await show(path);
    await waitFor(() => {
      for (const row of shown) expect(section(title)?.textContent).toContain(row);
    });
    expect(section("Privacy")).toBeNull();
    for (const row of hidden) expect(text()).not.toContain(row);
  });

  it.each([
    ["the list without a section", "/settings", "Devices and apps"],
    ["the not-found page for another name", "/settings/wallpaper", "Nothing here"],
  ])("in a narrow window shows %s", async (_, path, expected) => {
    wide = false;
    await show(path);
    await waitFor(() => expect(text()).toContain(expected));
  });
});

describe("sections", () => {
  it.each([
    ["rules", "/settings/rules", "rules", "Couldn't load your rules.", "No rules yet"],
    ["things you count", "/settings/count", "switches", "Couldn’t load what you count.", "Alcohol"],
  ] as const)("%s that fail to load say so in their own words, and Try again asks again", async (_name, path, method, failed, loaded) => {
    const down = { status: 500, json: { error: "internal", message: "down" } };
    const { stack } = await show(path, (made) => made.service.answer(method, down, down));
    await waitFor(() => expect(document.querySelector(".set-failed")?.textContent).toContain(failed));
    await act(async () => buttonNamed("Try again")!.click());
    await waitFor(() => expect(text()).toContain(loaded));
    expect(document.querySelector(".set-failed")).toBeNull();
    expect(stack.service.requestsOf(method)).toHaveLength(3);
  });

  it("turns Places off and back on with Undo, each as its own request, and this computer's tracker follows", async () => {
    const office = place({ id: uuid(1701), name: "Office", wifi_names: ["Office-5G"] });
    const { stack } = await show("/settings/places", (made) =>
      made.service.account().catalogue.set("places", new Map([[uuid(1701), office], [uuid(1702), place({ id: uuid(1702), name: "Old", archived: true })]])),
    );
    const toldTracker = () => stack.host.callsOf("places_set").at(-1)?.args;
    await waitFor(() => expect(switchNamed("Places")?.getAttribute("aria-checked")).toBe("true"));
    await waitFor(() => expect(toldTracker()).toEqual({ places: [{ id: uuid(1701), wifi_names: ["Office-5G"] }], on: true }));
    await act(async () => switchNamed("Places")!.click());
    await waitFor(() => expect(text()).toContain("Places is off, on every device. What it noted stays."));
    await cacheTold();
    expect(switchNamed("Places")!.getAttribute("aria-checked")).toBe("false");
    await waitFor(() => expect(toldTracker()).toMatchObject({ on: false }));
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(switchNamed("Places")!.getAttribute("aria-checked")).toBe("true"));
    await waitFor(() => expect(toldTracker()).toMatchObject({ on: true }));
    expect(stack.service.requestsOf("updateSwitches").map((request) => request.body)).toEqual([{ places: false }, { places: true }]);
  });

  it("says when a refused download may be tried again, in whole minutes", async () => {
    await show("/settings/data", (stack) => stack.service.answer("downloadExport", { status: 429, json: { error: "rate_limited", message: "Slow down." }, retryAfter: 90 }));
    await waitFor(() => expect(buttonNamed("Download")).toBeTruthy());
    await act(async () => buttonNamed("Download")!.click());
    await waitFor(() => expect(text()).toContain("That’s 2 exports this hour. Try again in 2 minutes."));
  });

  it("says before an export what it leaves out, only for what the account has and keeps out", async () => {
    await show("/settings/data", (stack) =>
      stack.service.on("exportSwitches", () => ({ json: { medicines: { has: true, on: false }, body: { has: false, on: false } } })),
    );
    await waitFor(() => expect(document.querySelector('[aria-label="Left out of exports"]')).toBeTruthy());
    const note = document.querySelector('[aria-label="Left out of exports"]')!.textContent;
    expect(note).toBe("Medicines aren't included: “Medicines in AI tools and exports” is off. Turn it on in Medicines’ settings, then export again.");
  });

  it("asks once before a private count is on: Not now changes nothing, Turn on sends it with the question marked asked", async () => {
    const { stack } = await show("/settings/count", (made) => {
      made.service.account().switches = { ...made.service.account().switches, count_asked: { alcohol: false, nicotine: false } };
    });
    await waitFor(() => expect(switchNamed("Alcohol")).toBeTruthy());
    const dialogText = () => document.querySelector('[role="dialog"]')?.textContent ?? "";
    await act(async () => switchNamed("Alcohol")!.click());
    await waitFor(() => expect(dialogText()).toContain("Turn on Alcohol?"));
    expect(dialogText()).toContain("Pegs, beer, wine. QUV counts what you tap, say or scan, as standard drinks. Private to you: never on the lock screen, never shared.");
    await act(async () => buttonNamed("Not now")!.click());
    await waitFor(() => expect(dialogText()).toBe(""));
    expect([switchNamed("Alcohol")!.getAttribute("aria-checked"), stack.service.requestsOf("updateSwitches").length]).toEqual(["false", 0]);

    await act(async () => switchNamed("Alcohol")!.click());
    await waitFor(() => expect(dialogText()).toContain("Turn on Alcohol?"));
    await act(async () => buttonNamed("Turn on")!.click());
    await waitFor(() => expect(text()).toContain("A drink: on. A mark on Today when you say it."));
    await cacheTold();
    expect(switchNamed("Alcohol")!.getAttribute("aria-checked")).toBe("true");

    // Asked once: off and on again asks nothing more.
    await act(async () => switchNamed("Alcohol")!.click());
    await waitFor(() => expect(switchNamed("Alcohol")!.getAttribute("aria-checked")).toBe("false"));
    await act(async () => switchNamed("Alcohol")!.click());
    await waitFor(() => expect(switchNamed("Alcohol")!.getAttribute("aria-checked")).toBe("true"));
    expect(dialogText()).toBe("");
    expect(stack.service.requestsOf("updateSwitches").map((request) => request.body)).toEqual([
      { count: { alcohol: true }, count_asked: { alcohol: true } },
      { count: { alcohol: false } },
      { count: { alcohol: true } },
    ]);
  });

  it("turns on chewing tobacco without asking once smoking was asked about, and undoes it", async () => {
    const { stack } = await show("/settings/count", (made) => {
      made.service.account().switches = { ...made.service.account().switches, count_asked: { alcohol: false, nicotine: true } };
    });
    await waitFor(() => expect(switchNamed("Chew")).toBeTruthy());
    await act(async () => switchNamed("Chew")!.click());
    await waitFor(() => expect(text()).toContain("Chewing tobacco: on. A mark on Today when you say it."));
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(text()).toContain("Undone."));
    expect(switchNamed("Chew")!.getAttribute("aria-checked")).toBe("false");
    expect(stack.service.requestsOf("updateSwitches").map((request) => request.body)).toEqual([{ count: { chew: true } }, { count: { chew: false } }]);
  });

  it("pauses tracking for every device from its switch", async () => {
    const { stack } = await show("/settings/tracking");
    await waitFor(() => expect(switchNamed("On for every device")).toBeTruthy());
    expect(section("On this computer")!.textContent).toContain("Say a change“pause tracking for an hour”");
    await act(async () => switchNamed("On for every device")!.click());
    await waitFor(() => expect(text()).toContain("Tracking paused on every device"));
    expect(stack.service.requestsOf("updateSettings").map((request) => request.body)).toEqual([{ tracking: { paused: true } }]);
  });
});

describe("the shortcut recorder", () => {
  const press = (init: KeyboardEventInit) =>
    act(async () => {
      document.querySelector(".set-keys--recording")!.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, ...init }));
    });

  it("refuses a combination apps use, sends an acceptable one, and cancels on Escape alone", async () => {
    let current = { accelerator: "Alt+Backquote", registered: true };
    const { stack } = await show("/settings/shortcut", ({ host }) => {
      host.on("quick_log_shortcut_get", () => current);
      host.on("quick_log_shortcut_set", (args) => (current = { accelerator: (args as { accelerator?: string }).accelerator ?? "Alt+Backquote", registered: true }));
    });
    await waitFor(() => expect(buttonNamed("Change")).toBeTruthy());
    expect(buttonNamed("Use the default")).toBeUndefined();
    await act(async () => buttonNamed("Change")!.click());
    await press({ code: "KeyC", ctrlKey: true });
    expect(text()).toContain("Apps use that one (copy, paste, tabs, menus). Try one with Space or an F key.");
    await press({ code: "Backquote", ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(text()).toContain("Saved. Press it anywhere to log."));
    expect(stack.host.callsOf("quick_log_shortcut_set").map((call) => call.args)).toEqual([{ accelerator: "Ctrl+Shift+Backquote" }]);

    await act(async () => buttonNamed("Use the default")!.click());
    await waitFor(() => expect(buttonNamed("Use the default")).toBeUndefined());
    expect(stack.host.callsOf("quick_log_shortcut_set").at(-1)!.args).toEqual({});

    await act(async () => buttonNamed("Change")!.click());
    await press({ code: "Escape" });
    expect(document.querySelector(".set-keys--recording")).toBeNull();
  });
});

describe("the shortcuts section", () => {
  it("starts recording from the key caps, and the list of every shortcut shows the keys just set", async () => {
    let current = { accelerator: "Alt+Backquote", registered: true };
    await show("/settings/shortcut", ({ host }) => {
      host.on("quick_log_shortcut_get", () => current);
      host.on("quick_log_shortcut_set", (args) => (current = { accelerator: (args as { accelerator?: string }).accelerator ?? "Alt+Backquote", registered: true }));
    });
    const caps = () => document.querySelector('button[aria-label^="Change Log: now"]') as HTMLButtonElement | null;
    await waitFor(() => expect(caps()?.getAttribute("aria-label")).toBe("Change Log: now Alt + `"));
    await act(async () => caps()!.click());
    await act(async () => {
      document.querySelector(".set-keys--recording")!.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, code: "F9", ctrlKey: true }));
    });
    await waitFor(() => expect(caps()?.getAttribute("aria-label")).toBe("Change Log: now Ctrl + F9"));
    await act(async () => buttonNamed("Show")!.click());
    const row = await waitFor(() => {
      const found = [...document.querySelectorAll(".shortcut-row")].find((entry) => entry.querySelector("dt")?.textContent === "Log over any app");
      if (!found) throw new Error("no row for the quick-log shortcut");
      return found;
    });
    expect(row.querySelector(".sr-only")?.textContent).toBe("Ctrl F9");
  });
});

describe("help", () => {
  it("opens the key to the day's lines and marks", async () => {
    await show("/settings/help");
    await waitFor(() => expect(buttonNamed("Show")).toBeTruthy());
    await act(async () => buttonNamed("Show")!.click());
    await waitFor(() => expect(document.querySelector('[role="dialog"]')?.textContent).toContain("Dashed, with a wash"));
  });
});

describe("the account's sections", () => {
  const NOW = Date.parse("2026-03-02T12:00:00.000Z");
  it.each([
    ["seen 90 seconds ago", { last_seen_at: "2026-03-02T11:58:30.000Z" }, "Active now"],
    ["seen 4 minutes ago", { last_seen_at: "2026-03-02T11:56:00.000Z" }, "Active now"],
    ["seen 6 minutes ago", { last_seen_at: "2026-03-02T11:54:00.000Z" }, "Last seen 6 min ago"],
    ["never seen", { last_seen_at: null }, "Not seen yet"],
    ["this device, long ago", { last_seen_at: "2026-02-01T11:54:00.000Z", current: true }, "Active now"],
  ])("a device %s reads %s", (_, overrides, activity) => {
    expect(deviceActivity(device({ current: false, ...overrides }) as never, NOW, "UTC")).toBe(activity);
  });

  it("keeps the six digits of a pasted code and only then lets the account go", async () => {
    const { stack } = await show("/settings/account", ({ service }) => {
      service.on("requestAccountDeletion", () => ({ status: 202, json: { expires_at: "2026-03-02T12:15:00.000Z" } }));
      service.on("confirmAccountDeletion", () => ({ status: 204 }));
    });
    await waitFor(() => expect(buttonNamed("Delete account…")).toBeTruthy());
    await act(async () => buttonNamed("Delete account…")!.click());
    await act(async () => buttonNamed("Email me a code")!.click());
    const field = await untilFound(() => document.querySelector<HTMLInputElement>('input[aria-label="6-digit code"]'));
    expect(buttonNamed("Delete everything")!.disabled).toBe(true);
    await typeInto(field, "12 34 56");
    expect([field.value, buttonNamed("Delete everything")!.disabled]).toEqual(["123456", false]);
    await act(async () => buttonNamed("Delete everything")!.click());
    await waitFor(() => expect(stack.service.requestsOf("confirmAccountDeletion").map((request) => request.body)).toEqual([{ code: "123456" }]));
    // The deletion signs this computer out; the test ends once it has, so the sign-out cannot reach the next test.
    await waitFor(() => expect(stack.core.api.session.state).toBe("signed_out"));
  });
});

describe("life areas", () => {
  it("refuses another area's name in a different case, and sends nothing", async () => {
    const { stack } = await show("/settings/areas", ({ service }) => {
      service.on("lifeAreas", () => ({ json: { life_areas: [lifeArea(), lifeArea({ id: uuid(1102), key: "health", name: "Health", color: "#22C55E" })] } }));
    });
    await waitFor(() => expect(buttonNamed("HealthDefault")).toBeTruthy());
    await act(async () => buttonNamed("HealthDefault")!.click());
    const field = document.querySelector('input[placeholder="e.g. Learning"]') as HTMLInputElement;
    await typeInto(field, "WORK");
    await act(async () => buttonNamed("Save")!.click());
    expect(text()).toContain("That name is already used, here or as another name.");
    expect(stack.service.requestsOf("updateLifeArea")).toEqual([]);
  });

  it("adds an area and archives another, each through the catalogue edits, sending only what changed", async () => {
    const learning = lifeArea({ id: uuid(1105), key: null, name: "Reading", color: "#0EA5E9", is_default: false });
    const { stack } = await show("/settings/areas", ({ service }) => {
      service.account().catalogue.set("life_areas", new Map([[uuid(1101), lifeArea()], [uuid(1105), learning]]));
    });
    await waitFor(() => expect(buttonNamed("Add area")).toBeTruthy());
    await act(async () => buttonNamed("Add area")!.click());
    await typeInto(document.querySelector('input[placeholder="e.g. Learning"]') as HTMLInputElement, "  Learning ");
    await act(async () => document.querySelector<HTMLFormElement>(".set-editor")!.requestSubmit());
    await waitFor(() => expect(text()).toContain("Added Learning"));
    expect(buttonNamed("Learning")).toBeTruthy();

    await act(async () => buttonNamed("Reading")!.click());
    await act(async () => buttonNamed("Save")!.click());
    expect(stack.service.requestsOf("updateLifeArea")).toEqual([]);
    await act(async () => buttonNamed("Reading")!.click());
    await act(async () => buttonNamed("Archive")!.click());
    await waitFor(() => expect(text()).toContain("Archived Reading"));
    expect(buttonNamed("ReadingArchived")).toBeTruthy();
    expect(stack.service.requestsOf("createLifeArea").map((request) => request.body)).toEqual([{ name: "Learning", color: "#2f716b" }]);
    expect(stack.service.requestsOf("updateLifeArea").map((request) => request.body)).toEqual([{ archived: true }]);
  });
});

describe("nudges", () => {
  const rhythm = (overrides: Record<string, unknown> = {}) => ({
    checkins: { mode: "live", times: ["09:00", "13:00", "19:00"], by: "service" },
    first_day: false,
    offers: {},
    write_page: false,
    closed: null,
    page_later: null,
    ...overrides,
  });
  const pressed = (name: string) => buttonNamed(name)?.getAttribute("aria-pressed");

  it("asks a few times a day with the times in words, and Undo sends the old mode back", async () => {
    const { stack } = await show("/settings/nudges", ({ service }) => {
      service.on("rhythm", () => ({ json: { rhythm: rhythm() } }));
      service.on("patchRhythm", (request) => {
        const { checkins } = request.body as { checkins: { mode: string; times: string[] } };
        return { json: { rhythm: rhythm({ checkins: { ...checkins, by: "user" } }) } };
      });
    });
    await waitFor(() => expect(text()).toContain("Each question at its minute, within your limits."));
    await act(async () => buttonNamed("A few times a day")!.click());
    await waitFor(() => expect(text()).toContain("QUV asks a few times a day now."));
    await cacheTold();
    expect(text()).toContain("QUV's questions wait for 9 AM, 1 PM and 7 PM. None on your first day.");
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(stack.service.requestsOf("patchRhythm")).toHaveLength(2));
    expect(stack.service.requestsOf("patchRhythm").map((request) => (request.body as { checkins: { mode: string } }).checkins.mode)).toEqual(["few", "live"]);
  });

  it("moves a check-in round midnight, and puts the rhythm back with a warning when the service refuses", async () => {
    const { stack } = await show("/settings/nudges", ({ service }) => {
      service.on("rhythm", () => ({ json: { rhythm: rhythm({ checkins: { mode: "few", times: ["09:00", "13:00", "23:45"], by: "service" } }) } }));
      service.answer("patchRhythm", { status: 400, json: { error: "invalid_request", message: "Bad times." } });
    });
    await waitFor(() => expect(buttonNamed("11:45 PM")).toBeTruthy());
    await act(async () => buttonNamed("11:45 PM")!.click());
    expect(text()).toContain("The 11:45 PM check-in:");
    await act(async () => buttonNamed("+30 min")!.click());
    await waitFor(() => expect(text()).toContain("Something went wrong. Try again."));
    expect(stack.service.requestsOf("patchRhythm").map((request) => request.body)).toEqual([{ checkins: { mode: "few", times: ["00:15", "09:00", "13:00"] } }]);
    expect(buttonNamed("11:45 PM")).toBeTruthy();
    expect(buttonNamed("12:15 AM")).toBeUndefined();
  });

  it("reads limits of its own, chooses a preset with an undo, and stops the steppers at their ends", async () => {
    const { stack } = await show("/settings/nudges", ({ service }) => {
      service.on("rhythm", () => ({ json: { rhythm: rhythm() } }));
      service.on("settings", () => ({
        json: { settings: { nudges: { quiet_hours: { start: "22:00", end: "08:00" }, max_per_hour: 3, max_per_day: 9, rules: { "N-gap": false, "N-day-end": false } }, work_domains: [], tracking: { paused: false, changed_at: null } } },
      }));
    });
    await waitFor(() => expect(text()).toContain("Your own limits: At most 3 an hour and 9 a day."));
    expect([pressed("Less"), pressed("Usual"), pressed("More")]).toEqual(["false", "false", "false"]);
    expect(buttonNamed("10 PM – 8 AM")).toBeTruthy();
    await act(async () => buttonNamed("8 of 10 on")!.click());
    const fewer = document.querySelector('[aria-label="Fewer, At most an hour"]') as HTMLButtonElement;
    const more = document.querySelector('[aria-label="More, At most an hour"]') as HTMLButtonElement;
    expect([fewer.disabled, more.disabled]).toEqual([false, true]);

    await act(async () => buttonNamed("Usual")!.click());
    await waitFor(() => expect(text()).toContain("Nudges: Usual. At most 2 an hour and 10 a day."));
    await cacheTold();
    expect(pressed("Usual")).toBe("true");
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(stack.service.requestsOf("updateSettings")).toHaveLength(2));
    expect(stack.service.requestsOf("updateSettings").map((request) => request.body)).toEqual([
      { nudges: { max_per_hour: 2, max_per_day: 10 } },
      { nudges: { max_per_hour: 3, max_per_day: 9 } },
    ]);
    await waitFor(() => expect(text()).toContain("Your own limits: At most 3 an hour and 9 a day."));
  });
});

describe("rules", () => {
  const emptyTest = { from: "2026-03-02T00:00:00.000Z", to: "2026-03-02T12:00:00.000Z", blocks: [], layers: [] };
  const layerTest = {
    ...emptyTest,
    layers: [{ device_id: uuid(1), lane: "laptop", app: "Chrome", domain: "figma.com", start_at: "2026-03-02T06:00:00.000Z", end_at: "2026-03-02T06:20:00.000Z", before: "neutral", after: "supporting" }],
  };

  it("deletes a rule at once and, undone within the toast, sends nothing", async () => {
    const { stack } = await show("/settings/rules", ({ service }) => {
      service.on("rules", () => ({ json: { rules: [rule({ origin: "learned" })] } }));
    });
    await waitFor(() => expect(buttonNamed("In Slack → DistractedLearned from your edits · used 3 times")).toBeTruthy());
    await act(async () => buttonNamed("In Slack → DistractedLearned from your edits · used 3 times")!.click());
    await waitFor(() => expect(text()).toContain("Learned from your edits. Change it and it’s yours."));
    await act(async () => buttonNamed("More")!.click());
    await act(async () => buttonNamed("Delete ruleYou can undo it.")!.click());
    await waitFor(() => expect(text()).toContain("Rule deleted. QUV won’t learn it again."));
    expect(text()).not.toContain("In Slack → Distracted");
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(text()).toContain("In Slack → Distracted"));
    expect(text()).toContain("Undone.");
    expect(stack.service.requestsOf("deleteRule")).toEqual([]);
  });

  it("reads an app seen on today's timeline, or named by a rule, as an app; an unknown name as a word", async () => {
    const now = Date.now();
    await show("/settings/rules", ({ service }) => {
      service.on("rules", () => ({ json: { rules: [rule({ match: { app: "Obsidian" } })] } }));
      const today = layer({ id: uuid(1801), block_id: null, app: "Linear", start_at: new Date(now - 60_000).toISOString(), end_at: new Date(now + 60_000).toISOString() });
      service.account().layers.set(today.id, today as never);
    });
    await waitFor(() => expect(text()).toContain("In Obsidian"));
    await act(async () => buttonNamed("Add rule")!.click());
    const field = document.querySelector('input[placeholder="Figma, figma.com or a word"]') as HTMLInputElement;
    for (const [typed, reads] of [
      ["linear", "an app"],
      ["OBSIDIAN", "an app"],
      ["Jira", "a word in a window title"],
    ]) {
      await typeInto(field, typed!);
      await waitFor(() => expect(text()).toContain(`QUV reads this as ${reads}.`));
    }
  });

  it("shows only the preview of the latest text, and adds the rule to the list", async () => {
    // The answer for the earlier text is let go only once the later one shows: it comes late every time.
    let answerEarlier = () => {};
    const earlier = new Promise<{ json: typeof emptyTest }>((resolve) => (answerEarlier = () => resolve({ json: emptyTest })));
    const { stack } = await show("/settings/rules", ({ service }) => {
      service.on("rules", () => ({ json: { rules: [] } }));
      service.on("projects", () => ({ json: { projects: [project({ name: "Atlas" })] } }));
      service.on("testRule", (request) => ((request.body as { match: { app?: string } }).match.app === "Figma" ? { json: layerTest } : earlier));
      service.on("createRule", (request) => ({ status: 201, json: { rule: rule({ id: uuid(1799), ...(request.body as object) }) } }));
    });
    // The spy's own record of a call settles before the screen's handler of the same answer runs.
    const asked = vi.spyOn(stack.core.api, "testRule");
    await waitFor(() => expect(text()).toContain("No rules yet"));
    await act(async () => buttonNamed("Add rule")!.click());
    await act(async () => buttonNamed("+ Choose")!.click());
    await act(async () => buttonNamed("Atlas")!.click());
    const field = document.querySelector('input[placeholder="Figma, figma.com or a word"]') as HTMLInputElement;
    await typeInto(field, "Figm");
    await waitFor(() => expect(asked).toHaveBeenCalledTimes(1));
    expect(text()).toContain("QUV reads this as a word in a window title.");
    await typeInto(field, "Figma");
    expect(text()).toContain("QUV reads this as an app.");
    await waitFor(() => expect(text()).toContain("Today, 1 stretch would become Atlas:"));
    answerEarlier();
    await waitFor(() => expect(asked.mock.settledResults.map((settled) => settled.type)).toEqual(["fulfilled", "fulfilled"]));
    expect(text()).not.toContain("Nothing today would change.");
    expect(text()).toContain("Today, 1 stretch would become Atlas:");

    await act(async () => [...document.querySelectorAll(".sheet button")].find((button) => button.textContent === "Add rule")!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    await waitFor(() => expect(text()).toContain("Saved. Today is relabelled."));
    expect(stack.service.requestsOf("createRule").map((request) => request.body)).toEqual([{ match: { app: "Figma" }, effect: { project_id: uuid(1201) } }]);
    await waitFor(() => expect(text()).toContain("In Figma → Atlas"));
  });
});

describe("the general section", () => {
  const phone = (fields: Record<string, unknown>) => ({ json: { phone: { state: "none", findable: false, number: null, ...fields } } });

  it.each([
    ["a number that does not read, without asking the service", "12345", null, "That doesn't look like a phone number. Type it with its country code, like +91 98765 43210."],
    ["the service's own reason", "098765 43210", { status: 429, json: { error: "rate_limited", message: "Too many numbers today." } }, "Too many numbers today."],
    ["a service where finding by number is not set up", "098765 43210", { status: 503, json: { error: "phone_not_configured", message: "phone lookup off" } }, "Finding by number isn't set up on QUV's side yet."],
  ])("keeps the field and says why for %s", async (_, typed, refusal, reason) => {
    const { stack } = await show("/settings/general", ({ service }) => {
      service.on("phoneState", () => phone({}));
      if (refusal) service.answer("addPhone", refusal);
    });
    await waitFor(() => expect(document.querySelector('input[type="tel"]')).toBeTruthy());
    const field = document.querySelector('input[type="tel"]') as HTMLInputElement;
    await typeInto(field, typed);
    await act(async () => buttonNamed("Save")!.click());
    await waitFor(() => expect(text()).toContain(reason));
    expect(stack.service.requestsOf("addPhone").map((request) => request.body)).toEqual(refusal ? [{ phone: "+919876543210" }] : []);
    expect((document.querySelector('input[type="tel"]') as HTMLInputElement).value).toBe(typed);
  });

  it("shows a kept number as not proved, and forgets it", async () => {
    const { stack } = await show("/settings/general", ({ service }) => {
      service.on("phoneState", () => phone({ state: "added", number: "+919876543210", proved: false }));
      service.on("forgetPhone", () => ({ status: 204 }));
    });
    await waitFor(() => expect(text()).toContain("+919876543210 · Not proved yet, so nobody can find you by it."));
    await act(async () => buttonNamed("Forget my number")!.click());
    await waitFor(() => expect(text()).toContain("Your number is forgotten."));
    expect(stack.service.requestsOf("forgetPhone")).toHaveLength(1);
    expect(document.querySelector('input[type="tel"]')).toBeTruthy();
  });

  it("says so when starting with the computer could not change, in the list too", async () => {
    wide = false;
    await show("/settings", ({ host }) => host.on("plugin:autostart|enable", () => Promise.reject("denied")));
    await waitFor(() => expect(switchNamed("Start at login")?.disabled).toBe(false));
    await act(async () => switchNamed("Start at login")!.click());
    await waitFor(() => expect(text()).toContain("That didn't change. Try again in a moment."));
    expect(switchNamed("Start at login")!.getAttribute("aria-checked")).toBe("false");
  });
});

describe("people on QUV", () => {
  const ME = { on: true, find_me: true, auto_start: false, name: "Ravi", identifiers: [] };
  const connected = { id: uuid(2001), state: "connected", via: "email", name: "Asha Rao", email: "asha@example.com", person_id: null, same_person: null, requested_at: null, connected_at: null, line: null, photo: null };

  it.each([["the settings' People section", "/settings/people"], ["the You profile", "/you/profile"]])(
    "in %s puts “Let people find me” back and says why when the service refuses",
    async (_, path) => {
      const { stack } = await show(path, ({ service }) => {
        service.on("connectMe", () => ({ json: { me: ME } }));
        service.on("connectLinks", () => ({ json: { links: [] } }));
        service.answer("updateConnectMe", { status: 400, json: { error: "invalid_request", message: "No." } });
      });
      await waitFor(() => expect(switchNamed("Let people find me")?.getAttribute("aria-checked")).toBe("true"));
      await act(async () => switchNamed("Let people find me")!.click());
      await waitFor(() => expect(text()).toContain("Nothing is lost. Check the connection, then try again."));
      await waitFor(() => expect(switchNamed("Let people find me")?.getAttribute("aria-checked")).toBe("true"));
      expect(stack.service.requestsOf("updateConnectMe").map((request) => request.body)).toEqual([{ find_me: false }]);
    },
  );

  it("while off, explains People and turns it on with the name from the sheet", async () => {
    let me = { ...ME, on: false, name: null as string | null };
    const { stack } = await show("/settings/people", ({ service }) => {
      service.on("connectMe", () => ({ json: { me } }));
      service.on("updateConnectMe", (request) => {
        me = { ...me, ...(request.body as object) };
        return { json: { me } };
      });
      service.on("myStatus", () => ({ json: { status: null, audience: [] } }));
    });
    await waitFor(() => expect(text()).toContain("it stays off until you turn it on."));
    expect(switchNamed("Let people find me")).toBeNull();
    await act(async () => buttonNamed("Turn on People")!.click());
    await typeInto(document.querySelector("#people-my-name") as HTMLInputElement, "  Ravi K ");
    await act(async () => [...document.querySelectorAll(".sheet button")].find((button) => button.textContent === "Turn on People")!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    await waitFor(() => expect(switchNamed("Let people find me")).toBeTruthy());
    expect(stack.service.requestsOf("updateConnectMe").map((request) => request.body)).toEqual([{ on: true, name: "Ravi K" }]);
    expect(text()).toContain("Ravi K");
  });

  it("lets the user choose who sees the status from people and groups, and counts them", async () => {
    let status = { status: { word: "In a meeting", until: null, kind: "meeting" }, audience: [] as { kind: string; id: string; name: string }[] };
    const { stack } = await show("/settings/people", ({ service }) => {
      service.on("connectMe", () => ({ json: { me: ME } }));
      service.on("connectLinks", () => ({ json: { links: [connected, { ...connected, id: uuid(2002), state: "requested", name: "Nils" }] } }));
      service.on("groups", () => ({ json: { groups: [group({ id: uuid(10), name: "Crew" }), group({ id: uuid(11), name: "Old crew", archived: true })] } }));
      service.on("sharedGroups", () => ({ json: { shared_groups: [] } }));
      service.on("myStatus", () => ({ json: status }));
      service.on("setStatusAudience", (request) => {
        const chosen = (request.body as { audience: { kind: string; id: string }[] }).audience;
        status = { ...status, audience: chosen.map((entry) => ({ ...entry, name: "x" })) };
        return { json: status };
      });
    });
    await waitFor(() => expect(text()).toContain("In a meeting · Nobody sees it"));
    await act(async () => buttonNamed("Choose")!.click());
    const box = (name: string) => [...document.querySelectorAll(".sheet label")].find((label) => label.textContent === name)?.querySelector("input") as HTMLInputElement | undefined;
    await waitFor(() => expect(box("Crew")).toBeTruthy());
    expect([box("Asha Rao") !== undefined, box("Nils"), box("Old crew")]).toEqual([true, undefined, undefined]);
    await act(async () => box("Asha Rao")!.click());
    await act(async () => box("Crew")!.click());
    await act(async () => [...document.querySelectorAll(".sheet button")].find((button) => button.textContent === "Save")!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    await waitFor(() => expect(text()).toContain("Saved. 2 see your status."));
    expect(stack.service.requestsOf("setStatusAudience").map((request) => request.body)).toEqual([
      { audience: [{ kind: "link", id: uuid(2001) }, { kind: "group", id: uuid(10) }] },
    ]);
    await waitFor(() => expect(text()).toContain("In a meeting · 2 see it"));
  });
});

describe("help", () => {
  it("without a guide in the build shows it as not available, with nothing to press", async () => {
    await show("/settings/help");
    await waitFor(() => expect(section("Help")).toBeTruthy());
    const row = [...section("Help")!.querySelectorAll(".set-row")].find((entry) => entry.textContent?.includes("The user guide"))!;
    expect(row.textContent).toContain("Not part of this build");
    expect(row.querySelector("button")).toBeNull();
  });

  it("with a guide opens it, and says so when the desktop refuses it", async () => {
    const stack = await mountWithCore(
      <>
        <HelpSection guide="https://api.quv.example/guide" />
        <ToastRegionOfCore />
      </>,
      {},
      (made) => made.host.fail("open_external", { kind: "refused", message: "QUV opens only its own and its partners' pages.", status: null, code: null }),
    );
    await act(async () => buttonNamed("Open")!.click());
    await waitFor(() => expect(document.querySelector(".toasts")?.textContent).toContain("Couldn't open that page. QUV opens only its own and its partners' pages."));
    expect(stack.host.callsOf("open_external").map((call) => call.args)).toEqual([{ url: "https://api.quv.example/guide" }]);
  });
});

describe("testing QUV", () => {
  it("shows the tester's contact choice on its switch and sends the opposite when pressed", async () => {
    const { stack } = await show("/settings/testing", (made) => {
      made.service.on("myTester", () => ({ json: { tester: testerRecord({ ok_to_contact: true }) } }));
      made.service.on("setTesterContact", (request) => ({ json: { tester: testerRecord({ ok_to_contact: (request.body as { ok_to_contact: boolean }).ok_to_contact }) } }));
    });
    await waitFor(() => expect(switchNamed("OK to be contacted")?.getAttribute("aria-checked")).toBe("true"));
    await act(async () => switchNamed("OK to be contacted")!.click());
    await waitFor(() => expect(switchNamed("OK to be contacted")!.getAttribute("aria-checked")).toBe("false"));
    expect(stack.service.requestsOf("setTesterContact").map((request) => request.body)).toEqual([{ ok_to_contact: false }]);
  });
});

function ToastRegionOfCore() {
  return <ToastRegion toasts={useAppCore().toasts} />;
}
