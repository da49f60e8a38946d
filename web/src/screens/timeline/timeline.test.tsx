// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { Block, Layer, PlanItem } from "../../client/schemas/timeline.ts";
import { QuvApp } from "../../shell/app.tsx";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { block, layer, place, planItem, rule, uuid, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { typeInto } from "../../testing/mounted.tsx";
import { createLogsService } from "../../services/logs/logs-service.ts";
import { createPlansService } from "../../services/plans/plans-service.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { deviceUses } from "./block-sheet.tsx";
import { timelineHandlers } from "../../testing/fake-service/timeline.ts";
import { until as waitFor } from "../../testing/until.ts";

// Every drawn piece takes its area's tint once per drawing; counting the calls counts the pieces drawn.
const tints = vi.hoisted(() => ({ calls: 0 }));
vi.mock("../../kit/tints.ts", async (actual) => {
  const tinted = await actual<typeof import("../../kit/tints.ts")>();
  return { ...tinted, areaTint: (...args: Parameters<typeof tinted.areaTint>) => (tints.calls++, tinted.areaTint(...args)) };
});

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

// 14:00 in Kolkata, the fixture account's zone, on Monday 2 March.
const NOW = Date.parse("2026-03-02T08:30:00.000Z");
const ist = (clock: string, day = "2026-03-02") => new Date(Date.parse(`${day}T${clock}:00.000+05:30`)).toISOString();

let stack: CoreStack | null = null;
let root: Root | null = null;
let history: RouterHistory | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  stack?.dispose();
  stack = null;
  document.body.innerHTML = "";
});

const text = () => document.body.textContent ?? "";
const piece = (label: string) => [...document.querySelectorAll<HTMLButtonElement>(".tl-piece")].find((button) => button.getAttribute("aria-label")?.startsWith(label));
const button = (name: string) =>
  [...document.querySelectorAll<HTMLButtonElement>("button")].find((entry) => entry.textContent?.trim() === name || entry.getAttribute("aria-label") === name);

async function showDay(
  path: string,
  rows: { blocks?: Record<string, unknown>[]; layers?: Record<string, unknown>[] } = {},
  before?: (stack: CoreStack) => void,
  now = NOW,
) {
  const timers = steppedTimers();
  stack = createCoreStack({ plans: createPlansService, logs: createLogsService, platform: { clock: { now: () => now }, timers: timers.timers } });
  for (const overrides of rows.blocks ?? []) {
    const made = block(overrides) as Block;
    stack.service.account().blocks.set(made.id.toLowerCase(), made);
  }
  for (const overrides of rows.layers ?? []) {
    const made = layer(overrides) as Layer;
    stack.service.account().layers.set(made.id.toLowerCase(), made);
  }
  before?.(stack);
  history = createMemoryHistory({ initialEntries: [path] });
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<QuvApp core={stack!.core} history={history!} />));
}

const path = () => history!.location.pathname;

describe("the timeline page", { timeout: 30_000 }, () => {
  it("draws a past day's blocks, gaps and apps, and opens a block by its address", async () => {
    await showDay("/day/2026-03-01", {
      blocks: [
        { id: v7(1), start_at: ist("09:00", "2026-03-01"), end_at: ist("10:30", "2026-03-01"), title: "Quarterly report" },
        { id: v7(2), start_at: ist("10:30", "2026-03-01"), end_at: ist("11:00", "2026-03-01"), type: "untracked", title: null },
      ],
      layers: [{ id: uuid(301), start_at: ist("09:00", "2026-03-01"), end_at: ist("09:40", "2026-03-01"), app: "figma.exe" }],
    });
    await waitFor(() => expect(piece("Quarterly report")).toBeDefined());
    expect(text()).toContain("Yesterday");
    expect(piece("What was it?")?.getAttribute("aria-label")).toBe("What was it? 10:30 – 11:00 AM");
    await act(async () => piece("Quarterly report")!.click());
    await waitFor(() => expect(path()).toBe(`/day/2026-03-01/blocks/${v7(1)}`));
  });

  it("draws a crowded day without reading the layout once its pieces exist, and draws again only the piece chosen", async () => {
    const blocks = Array.from({ length: 80 }, (_, index) => {
      const start = Date.parse(ist("07:00", "2026-03-01")) + index * 12 * 60_000;
      return { id: v7(500 + index), start_at: new Date(start).toISOString(), end_at: new Date(start + 10 * 60_000).toISOString(), title: `Piece ${index + 1}` };
    });
    await showDay("/day/2026-03-01", { blocks });
    await waitFor(() => expect(piece("Piece 80")).toBeDefined());
    // Back to a day already loaded: its pieces can be drawn at once.
    await act(async () => history!.push("/settings"));
    await waitFor(() => expect(piece("Piece 80")).toBeUndefined());
    const measure = Element.prototype.getBoundingClientRect;
    let readsOverPieces = 0;
    const spy = vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      if (document.querySelector(".tl-piece")) readsOverPieces += 1;
      return measure.call(this);
    });
    try {
      await act(async () => history!.push("/day/2026-03-01"));
      await waitFor(() => expect(piece("Piece 80")).toBeDefined());
      expect(readsOverPieces).toBe(0);
    } finally {
      spy.mockRestore();
    }

    tints.calls = 0;
    await act(async () => piece("Piece 40")!.click());
    await waitFor(() => expect(piece("Piece 40")!.getAttribute("aria-pressed")).toBe("true"));
    expect(tints.calls).toBeLessThan(10);
  });

  it("moves a day with the arrow keys, and stops at tomorrow", async () => {
    await showDay("/timeline");
    await waitFor(() => expect(button("Previous day")).toBeDefined());
    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft" })));
    await waitFor(() => expect(path()).toBe("/day/2026-03-01"));
    await act(async () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight" })));
    await waitFor(() => expect(path()).toBe("/timeline"));
    await act(async () => button("Next day")!.click());
    await waitFor(() => expect(path()).toBe("/day/2026-03-03"));
    await waitFor(() => expect(text()).toContain("Tomorrow"));
    expect(button("Next day")!.disabled).toBe(true);
  });

  it("moves a day with a touch swipe and a sideways wheel, but not with a mouse drag", async () => {
    await showDay("/day/2026-03-01");
    await waitFor(() => expect(document.querySelector(".tl-day")).not.toBeNull());
    const drag = async (pointerType: string, dx: number) => {
      const day = document.querySelector(".tl-main")!;
      const event = (type: string, x: number) => Object.assign(new MouseEvent(type, { bubbles: true, clientX: x, clientY: 100 }), { pointerType });
      await act(async () => {
        day.dispatchEvent(event("pointerdown", 200));
        for (const step of [0.25, 0.5, 1]) day.dispatchEvent(event("pointermove", 200 + dx * step));
        day.dispatchEvent(event("pointerup", 200 + dx));
      });
    };
    await drag("mouse", 150);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 200)));
    expect(path()).toBe("/day/2026-03-01");
    await drag("touch", 150);
    await waitFor(() => expect(path()).toBe("/day/2026-02-28"));
    await waitFor(() => expect(document.querySelector(".tl-main--in.tl-main--to-previous")).not.toBeNull());
    await act(async () => void document.querySelector(".tl-main")!.dispatchEvent(new WheelEvent("wheel", { deltaX: 90, bubbles: true })));
    await waitFor(() => expect(path()).toBe("/day/2026-03-01"));
  });

  it("leaves a sideways wheel on a card to the card", async () => {
    await showDay("/timeline");
    await waitFor(() => expect(document.querySelector(".tl-main .dock")).not.toBeNull());
    await act(async () => void document.querySelector(".tl-main .dock")!.dispatchEvent(new WheelEvent("wheel", { deltaX: -90, bubbles: true })));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 200)));
    expect(path()).toBe("/timeline");
  });

  it("shows a day after tomorrow as tomorrow, and a malformed date as not found", async () => {
    await showDay("/day/2026-03-20");
    await waitFor(() => expect(text()).toContain("Tomorrow"));
    act(() => root?.unmount());
    stack?.dispose();
    await showDay("/day/2026-02-30");
    await waitFor(() => expect(document.querySelector(".tl-page")).toBeNull());
    expect(text()).not.toContain("Tomorrow");
  });

  it("explains from the Key only what the day shows", async () => {
    await showDay("/day/2026-03-01", { blocks: [{ id: v7(1), type: "meeting", status: "suggested", start_at: ist("09:00", "2026-03-01"), end_at: ist("10:00", "2026-03-01") }] });
    await waitFor(() => expect(piece("Quarterly report")).toBeDefined());
    await act(async () => button("Key")!.click());
    const legend = () => document.querySelector(".legend")?.textContent ?? "";
    await waitFor(() => expect(legend()).toContain("Dashed: not yet."));
    expect(legend()).not.toContain("Solid:");
    expect(legend()).not.toContain("The teal line");
    expect(legend()).toContain("Kinds of time");
    expect([...document.querySelectorAll(".legend__types li")].map((entry) => entry.textContent?.trim())).toEqual(["Meeting"]);
  });

  it("says when the day did not load and tries again", async () => {
    let broken = true;
    const dayStart = ist("00:00", "2026-03-01");
    await showDay("/day/2026-03-01", { blocks: [{ start_at: ist("09:00", "2026-03-01"), end_at: ist("10:00", "2026-03-01") }] }, (made) => {
      made.service.on("timeline", (request, account, service) =>
        broken && (request.query as { from: string }).from === dayStart
          ? { status: 500, json: { error: "internal", message: "Broken." } }
          : timelineHandlers.timeline!(request, account, service),
      );
    });
    await waitFor(() => expect(document.querySelector(".tl-body")?.textContent).toContain("Something went wrong. Try again."));
    broken = false;
    await act(async () => button("Try again")!.click());
    await waitFor(() => expect(piece("Quarterly report")).toBeDefined());
  });

  it("walks through today's guesses one at a time", async () => {
    await showDay("/timeline", {
      blocks: [
        { id: v7(1), start_at: ist("09:00"), end_at: ist("10:00"), status: "suggested", title: "Standup" },
        { id: v7(2), start_at: ist("10:00"), end_at: ist("11:00"), status: "suggested", title: "Review" },
        { id: v7(3), start_at: ist("11:00"), end_at: ist("12:00"), title: "Mine" },
      ],
    });
    await waitFor(() => expect(button("2 to check")).toBeDefined());
    await act(async () => button("2 to check")!.click());
    await waitFor(() => expect(text()).toContain("1 of 2"));
    expect(text()).toContain("Standup");
    await act(async () => button("Skip")!.click());
    expect(text()).toContain("2 of 2");
    await act(async () => button("Skip")!.click());
    expect(text()).toContain("All checked. Nothing else is QUV's guess today.");
  });

  it("scrolls to a guess once it is confirmed", async () => {
    const scrolled: string[] = [];
    // jsdom draws nothing, so it has no scrolling of its own.
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      scrolled.push(this.dataset.key ?? "");
    };
    await showDay("/timeline", { blocks: [{ id: v7(1), start_at: ist("09:00"), end_at: ist("10:00"), status: "suggested", title: "Standup" }] }, (made) =>
      // The service inks a guess that the user said looks right.
      made.service.on("patchBlock", (request, account, service) => {
        // Past the fixture's own change sequence, so that the answer is taken.
        account.seq = 100n;
        account.blocks.set(v7(1), { ...account.blocks.get(v7(1))!, status: "confirmed" });
        return timelineHandlers.patchBlock!(request, account, service);
      }),
    );
    await waitFor(() => expect(button("1 to check")).toBeDefined());
    expect(scrolled).toEqual([]);
    await act(async () => button("1 to check")!.click());
    await act(async () => button("Looks right")!.click());
    await waitFor(() => expect(stack!.service.requestsOf("patchBlock")).toHaveLength(1));
    await waitFor(() => expect(scrolled).toContain(`block:${v7(1)}`));
    delete (HTMLElement.prototype as Partial<HTMLElement>).scrollIntoView;
  });

  it("a block's sheet names its life area once: its group's heading, without the area row's own label under it", async () => {
    await showDay(`/day/2026-03-01/blocks/${v7(1)}`, { blocks: [{ id: v7(1), start_at: ist("09:00", "2026-03-01"), end_at: ist("10:30", "2026-03-01") }] });
    await waitFor(() => expect(document.querySelector(".area-row")).not.toBeNull());
    const group = document.querySelector(".area-row")!.closest(".sheet-group")!;
    expect(group.querySelector(".sheet-group__label")?.textContent).toBe("Life area");
    expect(group.querySelector(".area-row__label")).toBeNull();
  });

  it("a block's sheet offers Say a change with the quick-log shortcut's keys", async () => {
    await showDay(`/day/2026-03-01/blocks/${v7(1)}`, { blocks: [{ id: v7(1), start_at: ist("09:00", "2026-03-01"), end_at: ist("10:30", "2026-03-01") }] });
    await waitFor(() => expect(document.querySelector('[role="dialog"] .say-change__keys .sr-only')?.textContent).toBe("Alt `"));
    expect(document.querySelector('[role="dialog"] .say-change__keys')?.textContent).toContain("or press");
  });

  it("renames a block from its sheet and puts a time that is no time back", async () => {
    await showDay(`/day/2026-03-01/blocks/${v7(1)}`, { blocks: [{ id: v7(1), start_at: ist("09:00", "2026-03-01"), end_at: ist("10:30", "2026-03-01") }] });
    await waitFor(() => expect(button("Quarterly report. Rename")).toBeDefined());
    await act(async () => button("Quarterly report. Rename")!.click());
    const name = document.querySelector<HTMLInputElement>('input[aria-label="Name"]')!;
    await typeInto(name, "Deep work");
    await act(async () => name.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await waitFor(() => expect(stack!.service.requestsOf("patchBlock")).toHaveLength(1));
    expect(stack!.service.requestsOf("patchBlock")[0]!.body).toMatchObject({ changes: { title: "Deep work" } });
    await waitFor(() => expect(text()).toContain("Renamed to Deep work."));

    const end = document.querySelector<HTMLInputElement>('input[aria-label="End"]')!;
    await typeInto(end, "later");
    await act(async () => end.dispatchEvent(new FocusEvent("blur", { bubbles: true })));
    await act(async () => end.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(end.value).toBe("10:30 AM");
    expect(stack!.service.requestsOf("patchBlock")).toHaveLength(1);
  });

  it("stops a block that started 30 seconds ago a minute after its start", async () => {
    const started = new Date(NOW).toISOString();
    await showDay("/timeline/blocks/now", { blocks: [{ id: v7(1), start_at: started, end_at: started }] }, undefined, NOW + 30_000);
    const stop = () => [...document.querySelectorAll<HTMLButtonElement>(".tl-when button")].find((entry) => entry.textContent === "Stop");
    await waitFor(() => expect(stop()).toBeDefined());
    await act(async () => stop()!.click());
    await waitFor(() => expect(stack!.service.requestsOf("patchBlock")).toHaveLength(1));
    expect(stack!.service.requestsOf("patchBlock")[0]!.body).toMatchObject({ changes: { end_at: new Date(Date.parse(started) + 60_000).toISOString() } });
  });

  it("shows a block deleted on another device with a way to bring it back", async () => {
    await showDay(`/day/2026-03-01/blocks/${v7(1)}`, { blocks: [{ id: v7(1), start_at: ist("09:00", "2026-03-01"), end_at: ist("10:30", "2026-03-01") }] });
    await waitFor(() => expect(button("Quarterly report. Rename")).toBeDefined());
    const gone = stack!.core.timeline.getState().rows.blocks.get(v7(1))!;
    await act(async () => stack!.core.issues.addGone({ ...gone, deleted_at: ist("11:00", "2026-03-01") }, "person"));
    expect(text()).toContain("Deleted at 11:00 AM");
    expect(text()).toContain("It was deleted, so the change you made wasn’t kept.");
    await act(async () => button("Bring it back")!.click());
    await waitFor(() => expect(stack!.service.requestsOf("createBlock")).toHaveLength(1));
    await waitFor(() => expect(stack!.core.issues.getState().gone).toEqual([]));
  });

  it("marks a plan done from its sheet and undoes it", async () => {
    const item = { id: v7(201), day: "2026-03-01", title: "Gym", start_at: ist("18:00", "2026-03-01"), end_at: ist("19:00", "2026-03-01") };
    await showDay(`/day/2026-03-01/plan/${v7(201)}`, {}, (made) => {
      const planned = planItem(item) as PlanItem;
      made.service.account().planItems.set(planned.id.toLowerCase(), planned);
    });
    await waitFor(() => expect(button("Mark done")).toBeDefined());
    expect(text()).toContain("On your plan");
    await act(async () => button("Mark done")!.click());
    await waitFor(() => expect(stack!.service.requestsOf("updatePlanItem")).toHaveLength(1));
    expect(stack!.service.requestsOf("updatePlanItem")[0]!.body).toMatchObject({ changes: { status: "done" } });
    expect(text()).toContain("Gym is done.");
  });

  it.each([
    ["today, with a block open", `/timeline/blocks/${v7(1)}`, true],
    ["another day", "/day/2026-03-01", false],
  ])("the Plan lane's add button on %s", async (_name, at, offered) => {
    await showDay(at, { blocks: [{ id: v7(1), title: "Deck", start_at: ist("09:00"), end_at: ist("10:00") }] });
    await waitFor(() => expect(button("Plan")).toBeDefined());
    await act(async () => button("Plan")!.click());
    await waitFor(() => expect(document.querySelector(".tl-lane--plan")).not.toBeNull());
    if (!offered) {
      expect(button("Plan something")).toBeUndefined();
      return;
    }
    await act(async () => button("Plan something")!.click());
    // An empty draft opens, and the block's detail gives way to it.
    expect(stack!.core.plans.drafting.sheet.getState()).toMatchObject({ open: true, drafts: [] });
    await waitFor(() => expect(path()).toBe("/timeline"));
  });

  it("teaches how an app fit from the block's devices view", async () => {
    await showDay(
      `/day/2026-03-01/blocks/${v7(1)}`,
      {
        blocks: [{ id: v7(1), type: "meeting", start_at: ist("09:00", "2026-03-01"), end_at: ist("10:30", "2026-03-01") }],
        layers: [{ id: uuid(301), block_id: v7(1), start_at: ist("09:10", "2026-03-01"), end_at: ist("09:20", "2026-03-01"), app: "slack.exe", relation: "neutral" }],
      },
      (made) => made.service.answer("createRule", { status: 201, json: { rule: rule() } }),
    );
    await waitFor(() => expect(button("More")).toBeDefined());
    await act(async () => button("More")!.click());
    await waitFor(() => expect(button("On your devices")).toBeDefined());
    await act(async () => button("On your devices")!.click());
    await waitFor(() => expect(text()).toContain("Mark how each app fit."));
    // The lane opens on a press and reads its first app with its time.
    const lane = document.querySelector<HTMLButtonElement>(".devices__toggle")!;
    expect(lane.textContent).toContain("Laptop Slack 10 m");
    await act(async () => lane.click());
    await act(async () => button("Distracted")!.click());
    await waitFor(() => expect(stack!.service.requestsOf("createRule")).toHaveLength(1));
    expect(stack!.service.requestsOf("createRule")[0]!.body).toEqual({ match: { app: "slack.exe", during_type: "meeting" }, effect: { relation: "distracting" } });
  });

  it("shows what was said, edits it, and says while it is read again", async () => {
    const said = { id: v7(601), transcript: "working on the deck", fallback: true };
    await showDay(`/day/2026-03-01/blocks/${v7(1)}`, { blocks: [{ id: v7(1), voice_log_id: v7(601), start_at: ist("09:00", "2026-03-01"), end_at: ist("10:30", "2026-03-01") }] }, (made) => {
      made.service.answer("voiceLog", { json: { voice_log: voiceLog(said) } });
      made.service.answer("editLogText", { status: 202, json: { voice_log: voiceLog({ ...said, transcript: "working on the pitch deck", status: "parsing", fallback: false }) } });
    });
    await waitFor(() => expect(text()).toContain("“working on the deck”"));
    expect(text()).toContain("QUV couldn't fully understand this log, so it used your words. Check the time and project.");
    await act(async () => button("Edit")!.click());
    const field = document.querySelector<HTMLTextAreaElement>('textarea[aria-label="You said"]')!;
    expect(field.value).toBe("working on the deck");
    await typeInto(field, "working on the pitch deck");
    await act(async () => button("Save")!.click());
    await waitFor(() => expect(stack!.service.requestsOf("editLogText")).toHaveLength(1));
    expect(stack!.service.requestsOf("editLogText")[0]!.body).toEqual({ text: "working on the pitch deck" });
    await waitFor(() => expect(text()).toContain("Reading it again…"));
    expect(text()).toContain("“working on the pitch deck”");
    expect(text()).not.toContain("couldn't fully understand");
  });

  it.each([
    ["a block at a known place names it", { place_id: uuid(1601) }, false, "Office"],
    ["a block without a place, while places are on", {}, true, "No place"],
    ["a block without a place, while places are off", {}, false, null],
  ])("the place section: %s", async (_name, fields, placesOn, shown) => {
    await showDay(`/day/2026-03-01/blocks/${v7(1)}`, { blocks: [{ id: v7(1), start_at: ist("09:00", "2026-03-01"), end_at: ist("10:30", "2026-03-01"), ...fields }] }, (made) => {
      made.service.account().catalogue.set("places", new Map([[uuid(1601), place()]]));
      made.service.account().switches.places = placesOn;
    });
    await waitFor(() => expect(button("Quarterly report. Rename")).toBeDefined());
    const section = () => [...document.querySelectorAll(".sheet-group")].find((entry) => entry.querySelector("h3")?.textContent === "Place");
    if (shown === null) {
      await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
      expect(section()).toBeUndefined();
    } else {
      await waitFor(() => expect(section()?.textContent).toContain(shown));
    }
  });

  it("lengthens a plan by its grip in hours zoom, a quarter hour a key, with an undo", async () => {
    const item = { id: v7(201), day: "2026-03-02", title: "Gym", start_at: ist("18:00"), end_at: ist("19:00") };
    await showDay("/timeline", {}, (made) => {
      const planned = planItem(item) as PlanItem;
      made.service.account().planItems.set(planned.id.toLowerCase(), planned);
    });
    await waitFor(() => expect(button("Hours")).toBeDefined());
    await act(async () => button("Hours")!.click());
    await act(async () => button("Plan")?.click());
    const grip = () => document.querySelector<HTMLButtonElement>(".tl-grip");
    await waitFor(() => expect(grip()?.getAttribute("aria-label")).toBe("How long: Gym, 1 h. Drag the edge, or use the up and down arrow keys, 15 minutes a step"));
    await act(async () => grip()!.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true })));
    await waitFor(() => expect(stack!.service.requestsOf("updatePlanItem")).toHaveLength(1));
    expect(stack!.service.requestsOf("updatePlanItem")[0]!.body).toMatchObject({ changes: { end_at: ist("19:15") } });
    expect(text()).toContain("Gym: 1 h 15 m, till 7:15 PM.");
  });
});

describe("the apps seen during a block, per device", () => {
  let made = 400;
  const seen = (lane: string, app: string, from: string, to: string, relation = "neutral", reason: string | null = null) =>
    layer({ id: uuid((made += 1)), lane, app, start_at: `2026-03-02T${from}:00.000Z`, end_at: `2026-03-02T${to}:00.000Z`, relation, reason }) as Layer;
  const summary = (layers: Layer[]) =>
    deviceUses(layers).map((use) => [use.lane, use.apps.map((app) => [app.app, app.ms / 60_000, app.relation, app.reason ?? null, app.layers.length])]);

  it.each([
    ["overlapping layers of one app count their time once", [seen("laptop", "slack.exe", "09:00", "09:20"), seen("laptop", "slack.exe", "09:10", "09:30")], [["laptop", [["Slack", 30, "neutral", null, 2]]]]],
    [
      "an app's fit is the one it held longest, with that fit's reason",
      [seen("laptop", "slack.exe", "09:00", "09:05", "supporting", "rule"), seen("laptop", "slack.exe", "09:10", "09:30", "distracting", "category")],
      [["laptop", [["Slack", 25, "distracting", "category", 2]]]],
    ],
    [
      "lanes keep their fixed order and the most-used app leads",
      [seen("phone", "slack.exe", "09:00", "09:05"), seen("laptop", "slack.exe", "09:00", "09:05"), seen("laptop", "figma.exe", "09:05", "09:45")],
      [
        ["laptop", [["Figma", 40, "neutral", null, 1], ["Slack", 5, "neutral", null, 1]]],
        ["phone", [["Slack", 5, "neutral", null, 1]]],
      ],
    ],
  ])("%s", (_name, layers, expected) => {
    expect(summary(layers)).toEqual(expected);
  });
});

describe("the Wi-Fi place card on today", { timeout: 30_000 }, () => {
  const question = "You’re on Home. Is this a place?";
  const withOffice = (made: CoreStack) => {
    made.service.account().catalogue.set("places", new Map([[uuid(1601), place()]]));
    made.service.account().switches.places = true;
  };

  it("answers that the network is not a place, and says when that did not save", async () => {
    await showDay("/timeline", {}, (made) => {
      withOffice(made);
      made.service.answer("updateNotPlaces", { status: 500, json: { error: "internal", message: "Broken." } });
    });
    await waitFor(() => expect(text()).toContain(question));
    await act(async () => button("Not a place")!.click());
    await waitFor(() => expect(text()).toContain("That didn’t save. Check your connection and try again."));
    await act(async () => button("Not a place")!.click());
    await waitFor(() => expect(text()).not.toContain(question));
    expect(stack!.service.requestsOf("updateNotPlaces").map((request) => request.body)).toMatchObject([{ add: ["Home"] }, { add: ["Home"] }]);
  });

  it("names the network as a known place and tells the desktop", async () => {
    await showDay("/timeline", {}, withOffice);
    await waitFor(() => expect(button("Name it")).toBeDefined());
    await act(async () => button("Name it")!.click());
    await waitFor(() => expect(text()).toContain("Which place is this Wi-Fi?"));
    expect(button("Save")!.disabled).toBe(true);
    const office = [...document.querySelectorAll("label")].find((label) => label.textContent === "Office")!;
    await act(async () => office.querySelector("input")!.click());
    await act(async () => button("Save")!.click());
    await waitFor(() => expect(stack!.service.requestsOf("updatePlace")).toHaveLength(1));
    expect(stack!.service.requestsOf("updatePlace")[0]!.body).toEqual({ wifi_names: ["Office-5G", "Home"] });
    await waitFor(() => expect(text()).not.toContain(question));
    await waitFor(() =>
      expect(stack!.host.callsOf("places_set").at(-1)?.args).toEqual({ places: [{ id: uuid(1601), wifi_names: ["Office-5G", "Home"] }], on: true }),
    );
  });

  it("refuses a new place's name that a place already has, here or on the service", async () => {
    await showDay("/timeline", {}, (made) => {
      withOffice(made);
      made.service.answer("createPlace", { status: 409, json: { error: "name_taken", message: "Taken." } });
    });
    await waitFor(() => expect(button("Name it")).toBeDefined());
    await act(async () => button("Name it")!.click());
    const fresh = [...document.querySelectorAll("label")].find((label) => label.textContent === "A new place")!;
    await act(async () => fresh.querySelector("input")!.click());
    const name = document.querySelector<HTMLInputElement>('input[aria-label="The new place’s name"]')!;
    await typeInto(name, " office ");
    expect(text()).toContain("You already have Office. Pick it above, or use another name.");
    expect(button("Save")!.disabled).toBe(true);
    await typeInto(name, "Studio");
    await act(async () => button("Save")!.click());
    await waitFor(() => expect(text()).toContain("You already have Studio. Pick it above, or use another name."));
    expect(button("Save")!.disabled).toBe(true);
    expect(stack!.service.requestsOf("createPlace").map((request) => request.body)).toMatchObject([{ name: "Studio", wifi_names: ["Home"] }]);
  });

  it("waits while a card is shown, and never shows on another day", async () => {
    await showDay("/timeline", { blocks: [{ id: v7(1), type: "untracked", title: "Figma", start_at: ist("09:00"), end_at: ist("09:30"), locked_fields: ["end_at"] }] }, withOffice);
    await waitFor(() => expect(document.querySelector('[aria-label="QUV needs you"]')?.textContent).toContain("Figma"));
    expect(text()).not.toContain(question);
    act(() => root?.unmount());
    stack?.dispose();
    await showDay("/day/2026-03-01", {}, withOffice);
    await waitFor(() => expect(document.querySelector(".tl-day")).not.toBeNull());
    expect(text()).not.toContain(question);
  });
});
