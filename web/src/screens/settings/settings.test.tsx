// @vitest-environment jsdom
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { device, lifeArea, uuid } from "../../testing/fixtures/records.ts";
import { typeInto } from "../../testing/mounted.tsx";
import { deviceActivity } from "./account-sections.tsx";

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
});

const waitFor = (check: () => void) => vi.waitFor(check, { timeout: 10_000 });
const section = (name: string) => document.querySelector(`section[aria-label="${name}"]`) as HTMLElement | null;
const text = () => document.body.textContent ?? "";
const switchNamed = (name: string) => document.querySelector(`[role="switch"][aria-label="${name}"]`) as HTMLButtonElement | null;
const buttonNamed = (name: string) => [...document.querySelectorAll("button")].find((button) => button.textContent?.trim() === name) as HTMLButtonElement | undefined;

describe("the settings layout", () => {
  it("shows the privacy section with the journal rows for /settings/journal in a wide window", async () => {
    await show("/settings/journal");
    await waitFor(() => expect(section("Privacy")).toBeTruthy());
    expect(section("Privacy")!.textContent).toContain("Use my journal");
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
    ["the list without a section", "/settings", "Devices and apps"],
    ["the not-found page for another name", "/settings/wallpaper", "Nothing here"],
  ])("in a narrow window shows %s", async (_, path, expected) => {
    wide = false;
    await show(path);
    await waitFor(() => expect(text()).toContain(expected));
  });
});

describe("sections", () => {
  it("turns Places off and back on with Undo, each as its own request", async () => {
    const { stack } = await show("/settings/places");
    await waitFor(() => expect(switchNamed("Places")?.getAttribute("aria-checked")).toBe("true"));
    await act(async () => switchNamed("Places")!.click());
    await waitFor(() => expect(text()).toContain("Places is off, on every device. What it noted stays."));
    expect(switchNamed("Places")!.getAttribute("aria-checked")).toBe("false");
    await act(async () => buttonNamed("Undo")!.click());
    await waitFor(() => expect(switchNamed("Places")!.getAttribute("aria-checked")).toBe("true"));
    expect(stack.service.requestsOf("updateSwitches").map((request) => request.body)).toEqual([{ places: false }, { places: true }]);
  });

  it("says when a refused download may be tried again, in whole minutes", async () => {
    await show("/settings/data", (stack) => stack.service.answer("downloadExport", { status: 429, json: { error: "rate_limited", message: "Slow down." }, retryAfter: 90 }));
    await waitFor(() => expect(buttonNamed("Download")).toBeTruthy());
    await act(async () => buttonNamed("Download")!.click());
    await waitFor(() => expect(text()).toContain("That’s 2 exports this hour. Try again in 2 minutes."));
  });

  it("pauses tracking for every device from its switch", async () => {
    const { stack } = await show("/settings/tracking");
    await waitFor(() => expect(switchNamed("On for every device")).toBeTruthy());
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
    const field = await vi.waitFor(() => document.querySelector('input[aria-label="6-digit code"]') as HTMLInputElement);
    expect(buttonNamed("Delete everything")!.disabled).toBe(true);
    await typeInto(field, "12 34 56");
    expect([field.value, buttonNamed("Delete everything")!.disabled]).toEqual(["123456", false]);
    await act(async () => buttonNamed("Delete everything")!.click());
    await waitFor(() => expect(stack.service.requestsOf("confirmAccountDeletion").map((request) => request.body)).toEqual([{ code: "123456" }]));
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
});
