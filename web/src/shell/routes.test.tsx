// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { renderToStaticMarkup } from "react-dom/server";
import { NavIcon } from "../kit/nav-icon.tsx";
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { registerBuildScreens } from "../testing/screens.ts";
import { createCoreStack, type CoreStack } from "../testing/core-stack.ts";
import { until } from "../testing/until.ts";
import { block, capturedMeeting, place, v7, voiceLog } from "../testing/fixtures/records.ts";
import { voiceLogSchema } from "../client/schemas/logs.ts";
import { blockSchema } from "../client/schemas/timeline.ts";
import { QuvApp } from "./app.tsx";
import { screen } from "./routes.tsx";
import { registerScreens, type ScreenFolder } from "./screens.ts";
import { keyAction, stepBlock, type KeyContext } from "./keyboard.ts";
import { acceleratorKeys, modifierLabel, owns, places, readSidebar, sortAreas } from "./navigation.ts";
import { findSearch, journalSearch, projectsSearch } from "./search.ts";
import { windowOf } from "../testing/window-width.ts";

beforeAll(() => registerBuildScreens());

let stack: CoreStack | null = null;
let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  stack?.dispose();
  stack = null;
  document.body.innerHTML = "";
  vi.unstubAllGlobals();
  localStorage.clear();
});

async function mount(path: string, options: { width?: number; signedOut?: boolean; before?: (made: CoreStack) => void } = {}): Promise<RouterHistory> {
  windowOf(options.width ?? 1280);
  window.scrollTo = () => {};
  stack = createCoreStack(options.signedOut ? { signedOut: true } : {});
  options.before?.(stack);
  const history = createMemoryHistory({ initialEntries: [path] });
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<QuvApp core={stack!.core} history={history} />));
  return history;
}

const at = (history: RouterHistory) => `${history.location.pathname}${history.location.search}`;
const waitFor = <T,>(check: () => T | Promise<T>) => until(check);
const text = () => document.body.textContent ?? "";

describe("routes", { timeout: 30_000 }, () => {
  it.each([
    ["/", "/today"],
    ["/ask?q=lunch", "/find?q=lunch"],
    ["/insights?view=week", "/areas?view=week"],
    ["/insights?view=month", "/areas"],
    ["/week", "/areas?view=week"],
    ["/you/tracking", "/settings/tracking"],
    ["/you/people", "/people"],
    ["/you/life", "/projects"],
    ["/settings/integrations", "/connections"],
    ["/rules", "/settings/rules"],
    ["/more", "/you"],
    ["/page/person/42c5e3a0-0000-4000-8000-000000000001", "/people/42c5e3a0-0000-4000-8000-000000000001"],
    ["/page/group/42c5e3a0-0000-4000-8000-000000000001", "/people/group/42c5e3a0-0000-4000-8000-000000000001"],
  ])("%s lands on %s", async (from, to) => {
    const history = await mount(from);
    await waitFor(() => expect(at(history)).toBe(to));
  });

  it("an entity page of a kind that has no page (a place) says so inside the app", async () => {
    await mount("/page/place/42c5e3a0-0000-4000-8000-000000000001");
    await waitFor(() => expect(text()).toContain("That page doesn't exist."));
  });

  it.each(["/you/elsewhere", "/no/such/page", "/day/2026-02-30"])("%s shows the not-found screen", async (path) => {
    await mount(path);
    await waitFor(() => expect(text()).toContain("Nothing here"));
    expect(text()).toContain("That page doesn't exist.");
    expect(document.querySelector('a[href="/today"]')?.textContent).toBe("Open Today");
  });

  it.each([
    [{ q: "   " }, {}],
    [{ q: "x".repeat(300) }, { q: "x".repeat(200) }],
    [{ q: 12 }, { q: "12" }],
  ])("the find query %j is kept as %j", (search, expected) => {
    expect(findSearch(search)).toEqual(expected);
  });

  it.each([
    [{ export: true, talk: "true" }, { export: true }],
    [{ person: "p", project: "x" }, { person: "p" }],
  ])("search %j keeps %j", (search, expected) => {
    expect("export" in search ? journalSearch(search) : projectsSearch(search)).toEqual(expected);
  });

  it("a screen whose module is still loading on a first visit shows a busy frame in its place, not a blank one", async () => {
    const folder = "still-loading" as ScreenFolder;
    let arrive = (_module: Record<string, unknown>) => {};
    registerScreens({ [folder]: () => new Promise((resolve) => (arrive = resolve)) });
    const Screen = screen(folder, "Screen");
    const container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    await act(async () => root!.render(<Screen />));
    expect(container.querySelector('[aria-busy="true"]')?.getAttribute("aria-label")).toBe("Loading");
    await act(async () => arrive({ Screen: () => <h1>Arrived</h1> }));
    await waitFor(() => expect(container.textContent).toBe("Arrived"));
  });

  it("a signed-out window goes to sign-in from any screen of the shell", async () => {
    const history = await mount("/meetings", { signedOut: true });
    await waitFor(() => expect(history.location.pathname).toBe("/sign-in"));
    await waitFor(() => expect(text()).toContain("Your day, kept for you"));
  });
});

describe("what the signed-in shell tells the desktop", { timeout: 30_000 }, () => {
  it.each([
    ["on", true],
    ["off", false],
  ])("tells the tracker the account's places, leaving out the archived, with places %s", async (_name, on) => {
    await mount("/today", {
      before: ({ service }) => {
        const office = place();
        const old = place({ id: "42c5e3a0-0000-4000-8000-000000000002", name: "Old flat", wifi_names: ["Flat"], archived: true });
        service.account().catalogue.set("places", new Map([office, old].map((row) => [row.id, row])));
        service.account().switches = { ...service.account().switches, places: on };
      },
    });
    await waitFor(() => expect(stack!.host.callsOf("places_set").at(-1)?.args).toEqual({ places: [{ id: place().id, wifi_names: ["Office-5G"] }], on }));
  });
});

describe("navigation on both sides of the desk width", { timeout: 30_000 }, () => {
  it("900 px and wider: the side navigation with its groups; Goals is coming and Places is hidden", async () => {
    await mount("/plans", { width: 900 });
    await waitFor(() => expect(document.querySelector("nav.sidenav")).not.toBeNull());
    expect(document.querySelector(".rail")).toBeNull();
    const nav = document.querySelector("nav.sidenav")!;
    expect(nav.querySelector('a[aria-current="page"]')?.textContent).toContain("Plans");
    expect([...nav.querySelectorAll(".navlink--soon")].map((entry) => entry.textContent)).toEqual(["GoalsComing"]);
    expect(nav.querySelector('a[href="/goals"]')).toBeNull();
    expect(nav.textContent).not.toContain("Places");
    const fold = [...nav.querySelectorAll("button")].find((button) => button.getAttribute("aria-label") === "Fold the sidebar")!;
    await act(async () => fold.click());
    expect(JSON.parse(localStorage.getItem("quv.sidebar")!)).toMatchObject({ folded: true });
  });

  it("850 px: the rail and a side panel that closes on Escape and on a chosen entry", async () => {
    const history = await mount("/today", { width: 850 });
    await waitFor(() => expect(document.querySelector("nav.rail")).not.toBeNull());
    expect(document.querySelector(".sidenav")).toBeNull();
    const open = () => document.querySelector<HTMLButtonElement>('button[aria-label="Show the side panel"]')!;
    await act(async () => open().click());
    const panel = () => document.querySelector('[aria-label="Everything in QUV"]');
    expect(panel()).not.toBeNull();
    await act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(panel()).toBeNull();
    await act(async () => open().click());
    await act(async () => panel()!.querySelector<HTMLAnchorElement>('a[href="/plans"]')!.click());
    await waitFor(() => expect(history.location.pathname).toBe("/plans"));
    expect(panel()).toBeNull();
  });

  it.each([
    ["/today", true, true],
    ["/today/blocks/x", true, false],
    ["/insights", false, false],
  ])("%s: Today is current in the side navigation %s, on the rail %s", (path, wide, rail) => {
    expect(owns(places[0]!, path)).toBe(wide);
    expect(owns(places[0]!, path, true)).toBe(rail);
  });

  it("the narrow panel orders areas by the fixed order, unknown keys last, then by name", () => {
    const areas = [{ key: "misc", name: "Misc" }, { key: null, name: "Garden" }, { key: "health", name: "Health" }, { key: "work", name: "Work" }, { key: "boats", name: "Boats" }];
    expect(sortAreas(areas).map((area) => area.name)).toEqual(["Work", "Health", "Misc", "Boats", "Garden"]);
  });

  it.each([
    [null, { folded: false, groups: { days: true, areas: true, find: false } }],
    ['{"folded":"yes","groups":{"find":true}}', { folded: false, groups: { days: true, areas: true, find: true } }],
    ["not json", { folded: false, groups: { days: true, areas: true, find: false } }],
  ])("stored side navigation %s reads as %j", (stored, expected) => {
    expect(readSidebar({ getItem: () => stored })).toEqual(expected);
  });

  it.each([
    ["macos", "", "⌘"],
    ["windows", "Macintosh", "Ctrl"],
    [undefined, "Mozilla/5.0 (iPad)", "⌘"],
  ])("the modifier on %s (%s) is %s", (os, agent, label) => {
    expect(modifierLabel(os, agent)).toBe(label);
  });

  it("an accelerator becomes key chips", () => {
    expect(acceleratorKeys("Ctrl+Alt+Backquote")).toEqual(["Ctrl", "Alt", "`"]);
  });
});

describe("the Log button", { timeout: 30_000 }, () => {
  const logButton = () => document.querySelector<HTMLButtonElement>(".sidenav__log, nav.rail .btn--primary");
  const dialog = () => document.querySelector('[role="dialog"]');
  const drawing = (name: "mic" | "keyboard") => {
    const holder = document.createElement("div");
    holder.innerHTML = renderToStaticMarkup(<NavIcon name={name} />);
    return holder.querySelector("svg")!.innerHTML;
  };

  it.each([
    { case: "a microphone, wide", width: 1280, permission: "granted", label: "Log", icon: "mic" },
    { case: "a microphone, narrow", width: 850, permission: "granted", label: "Log", icon: "mic" },
    { case: "no microphone, wide", width: 1280, permission: "unavailable", label: "Type a log", icon: "keyboard" },
    { case: "no microphone, narrow", width: 850, permission: "unavailable", label: "Type a log", icon: "keyboard" },
  ])("with $case it reads $label and opens what can take the log", async ({ width, permission, label, icon }) => {
    await mount("/plans", { width, before: (made) => void made.host.answer("voice_permission", permission) });
    await waitFor(() => expect(logButton()?.getAttribute("aria-label")).toBe(label));
    expect(logButton()!.querySelector("svg")!.innerHTML).toBe(drawing(icon as "mic" | "keyboard"));
    await act(async () => logButton()!.click());
    if (permission === "granted") {
      await waitFor(() => expect(stack!.host.callsOf("voice_start")).toHaveLength(1));
      expect(dialog()?.textContent).toContain("Listening");
    } else {
      await waitFor(() => expect(dialog()?.querySelector('[aria-label="Type a log"]')).toBeTruthy());
      expect(stack!.host.callsOf("voice_start")).toEqual([]);
    }
  });

  it("a microphone that turns out missing when the log starts gives way to typing, and the button says so from then on", async () => {
    await mount("/plans", { before: (made) => void made.host.answer("voice_permission", "granted").fail("voice_start", "no_microphone") });
    await waitFor(() => expect(logButton()?.getAttribute("aria-label")).toBe("Log"));
    await act(async () => logButton()!.click());
    await waitFor(() => expect(dialog()?.querySelector('[aria-label="Type a log"]')).toBeTruthy());
    // Said in a toast, whose code loads with the first toast.
    await waitFor(() => expect(text()).toContain("No microphone here. Type instead."));
    expect(logButton()!.getAttribute("aria-label")).toBe("Type a log");
  });
});

describe("keys", { timeout: 30_000 }, () => {
  const context = (patch: Partial<KeyContext> = {}): KeyContext => ({ wide: true, signedIn: true, inField: false, dialogOpen: false, panelOpen: false, ...patch });
  const press = (key: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });

  it.each([
    ["Ctrl+2", press("2", { ctrlKey: true }), context(), { kind: "place", index: 1 }],
    ["⌘+,", press(",", { metaKey: true }), context({ inField: true }), { kind: "settings" }],
    ["Ctrl+K in a field", press("k", { ctrlKey: true }), context({ inField: true }), { kind: "find" }],
    ["Ctrl+Alt+1", press("1", { ctrlKey: true, altKey: true }), context(), null],
    ["Ctrl+Shift+1", press("1", { ctrlKey: true, shiftKey: true }), context(), null],
    ["Ctrl+1 on a narrow window", press("1", { ctrlKey: true }), context({ wide: false }), null],
    ["?", press("?", { shiftKey: true }), context({ signedIn: false }), { kind: "shortcuts" }],
    ["? with a dialog open", press("?", { shiftKey: true }), context({ dialogOpen: true }), null],
    ["Ctrl+Z", press("z", { ctrlKey: true }), context(), { kind: "undo" }],
    ["Ctrl+Z in a field", press("z", { ctrlKey: true }), context({ inField: true }), null],
    ["Ctrl+Z signed out", press("z", { ctrlKey: true }), context({ signedIn: false }), null],
    ["L", press("l"), context(), { kind: "log" }],
    ["L in a field", press("l"), context({ inField: true }), null],
    ["L with the now panel open", press("l"), context({ panelOpen: true }), null],
    ["L with a dialog open", press("l"), context({ dialogOpen: true }), null],
    ["J", press("j"), context(), { kind: "block", step: 1 }],
    ["K", press("K"), context(), { kind: "block", step: -1 }],
  ])("%s", (_name, event, state, expected) => {
    expect(keyAction(event, state)).toEqual(expected);
  });

  it("J and K walk the day's blocks by their top, skip gaps, clamp at the ends, and start from the ends", () => {
    document.body.innerHTML = `
      <div data-nav-block id="b" style="top:20px"></div>
      <div data-nav-block data-gap id="gap"></div>
      <div data-nav-block id="a"></div>
      <div data-nav-block id="c" data-selected="true"></div>`;
    const tops: Record<string, number> = { a: 10, b: 20, c: 30, gap: 15 };
    for (const element of document.querySelectorAll<HTMLElement>("[data-nav-block]")) {
      element.getBoundingClientRect = () => ({ top: tops[element.id] }) as DOMRect;
    }
    expect(stepBlock(document, 1, null)).toMatchObject({ block: { id: "c" }, wasSelected: true });
    expect(stepBlock(document, -1, null)?.block.id).toBe("b");
    expect(stepBlock(document, -1, document.getElementById("a"))?.block.id).toBe("a");
    document.getElementById("c")!.removeAttribute("data-selected");
    expect(stepBlock(document, 1, null)).toMatchObject({ block: { id: "a" }, wasSelected: false });
    expect(stepBlock(document, -1, null)?.block.id).toBe("c");
  });

  it("undo by keyboard runs the newest undo toast, else says there is nothing to undo; typing in a field is left alone", async () => {
    await mount("/plans");
    const { core } = stack!;
    await waitFor(() => expect(document.querySelector("nav.sidenav")).not.toBeNull());
    const key = (target: EventTarget, init: KeyboardEventInit) => act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));
    const undone: string[] = [];
    await key(window, { key: "z", ctrlKey: true });
    expect(core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["Nothing to undo"]);
    act(() => {
      core.toasts.push({ tone: "info", text: "older", durationMs: 5_000, actions: [{ label: "Undo", onSelect: () => undone.push("older") }] });
      core.toasts.push({ tone: "info", text: "newer", durationMs: 5_000, actions: [{ label: "Undo", onSelect: () => undone.push("newer") }] });
    });
    await key(window, { key: "z", ctrlKey: true });
    expect(undone).toEqual(["newer"]);
    expect(core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["Nothing to undo", "older"]);

    const field = document.createElement("input");
    document.body.append(field);
    const typed = new KeyboardEvent("keydown", { key: "l", bubbles: true, cancelable: true });
    await act(async () => void field.dispatchEvent(typed));
    expect(typed.defaultPrevented).toBe(false);
    await key(field, { key: "z", ctrlKey: true });
    expect(undone).toEqual(["newer"]);

    // The shortcuts list loads its code when first asked for.
    await key(window, { key: "?" });
    await waitFor(() => expect(text()).toContain("Single keys work when you aren’t typing."));
  });
});

describe("the side navigation's foot and marks", { timeout: 30_000 }, () => {
  const card = () => document.querySelector(".nav-now");
  const cardButton = (label: string) => [...(card()?.querySelectorAll("button") ?? [])].find((button) => button.textContent === label);

  it("shows what runs and for how long off Today, pauses tracking from it, and leaves Today and the timeline to their own", async () => {
    const now = Date.now();
    const minute = Math.floor(now / 60_000) * 60_000;
    const history = await mount("/plans", {
      before: ({ service }) => {
        const running = block({ id: v7(1), title: "Quarterly report", start_at: new Date(minute - 65 * 60_000).toISOString(), end_at: new Date(minute).toISOString() });
        service.account().blocks.set(v7(1), running as never);
      },
    });
    await waitFor(() => expect(card()?.querySelector(".nav-now__title")?.textContent).toBe("Quarterly report"));
    expect(card()!.textContent).toMatch(/for 1 h 0[56] m/);
    await act(async () => cardButton("Pause tracking")!.click());
    await waitFor(() => expect(cardButton("Resume tracking")).toBeDefined());
    expect(card()!.querySelector(".nav-now__title")?.textContent).toBe("Paused");
    expect(stack!.service.requestsOf("updateSettings").map((request) => request.body)).toEqual([{ tracking: { paused: true } }]);

    await act(async () => history.push("/today"));
    await waitFor(() => expect(card()).toBeNull());
  });

  it("opens Now from the card, where the microphone is offered with or type a log, which turns to typing", async () => {
    await mount("/plans");
    const main = await waitFor(() => {
      const found = card()?.querySelector<HTMLButtonElement>(".nav-now__main");
      expect(found).toBeTruthy();
      return found!;
    });
    await act(async () => main.click());
    const dialog = () => document.querySelector('[role="dialog"]');
    const dialogName = () => document.getElementById(dialog()?.getAttribute("aria-labelledby") ?? "")?.textContent;
    await waitFor(() => expect(dialogName()).toBe("Now"));
    const typeLink = [...dialog()!.querySelectorAll("button")].find((button) => button.textContent === "or type a log")!;
    expect(dialog()!.querySelector("button.mic")).not.toBeNull();
    await act(async () => typeLink.click());
    await waitFor(() => expect(dialogName()).toBe("What are you doing?"));
  });

  it("shows a log still being read as Starting…, and its block's detail once the block has come", async () => {
    const history = await mount("/plans");
    const { core } = stack!;
    const minute = Math.floor(Date.now() / 60_000) * 60_000;
    const started = new Date(minute - 60_000).toISOString();
    const log = voiceLogSchema.parse(voiceLog({ id: v7(611), recorded_at: started, parse: { ...voiceLog().parse, start: started } }));
    await act(async () => core.loggedNow.take(log, Date.now()));
    await waitFor(() => expect(card()?.querySelector(".nav-now__title")?.textContent).toBe("Quarterly report"));
    await act(async () => card()!.querySelector<HTMLButtonElement>(".nav-now__main")!.click());
    const dialog = () => document.querySelector('[role="dialog"]');
    const title = await waitFor(() => {
      const found = [...(dialog()?.querySelectorAll("button") ?? [])].find((button) => button.textContent === "Quarterly report");
      expect(found).toBeDefined();
      return found!;
    });
    await act(async () => title.click());
    await waitFor(() => expect(dialog()?.textContent).toContain("Starting…"));
    expect(dialog()?.textContent).toContain("QUV is still reading your log.");

    const arrived = blockSchema.parse(block({ id: v7(612), title: "Quarterly report", origin: "voice", voice_log_id: v7(611), start_at: started, end_at: new Date(minute).toISOString() }));
    await act(async () => core.timeline.merge({ blocks: [arrived] }));
    await waitFor(() => expect(history.location.pathname).toBe(`/timeline/blocks/${v7(612)}`));
    // The timeline loads on first use; it has come once its page shows.
    await waitFor(() => expect(document.querySelector(".tl-page")).not.toBeNull());
  });

  it("marks Meetings live now while a meeting is being captured", async () => {
    await mount("/plans", {
      before: ({ service }) => service.on("meetings", () => ({ json: { meetings: [capturedMeeting({ ended_at: null })], next_before: null } })),
    });
    await waitFor(() => expect(document.querySelector('nav.sidenav a[href="/meetings"]')?.textContent).toBe("Meetingslive now"));
  });

  it("has no live mark when every meeting has ended", async () => {
    await mount("/plans", {
      before: ({ service }) => service.on("meetings", () => ({ json: { meetings: [capturedMeeting()], next_before: null } })),
    });
    await waitFor(() => expect(stack!.service.requestsOf("meetings").length).toBeGreaterThan(0));
    expect(document.querySelector('nav.sidenav a[href="/meetings"]')?.textContent).toBe("Meetings");
  });
});
