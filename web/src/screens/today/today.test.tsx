// @vitest-environment jsdom
import { createMemoryHistory, createRootRoute, createRoute, createRouter, Outlet, RouterProvider, useParams, useSearch } from "@tanstack/react-router";
import { fireEvent } from "@testing-library/react";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { Block, Layer, PlanItem } from "../../client/schemas/timeline.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { at, block, layer, lifeArea, person, planItem, project, uuid, v7 } from "../../testing/fixtures/records.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { LONG_PRESS_MS } from "../../kit/voice/voice-ring.tsx";
import { NowOpenerContext, type NowOpener } from "../../kit/contexts.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { TodayScreen } from "./index.tsx";
import { until } from "../../testing/until.ts";
import { navIcons } from "../../lib/nav-icons.ts";

// The desk's day is drawn by the timeline's module, loaded as the boot registers it.
beforeAll(() => registerBuildScreens());

afterEach(() => {
  unmountWithCore();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function Routed() {
  const root = createRootRoute({ component: Outlet });
  const pages: Record<string, () => React.ReactNode> = {
    "/today": TodayScreen,
    "/timeline": () => <p>timeline page</p>,
    "/day/$day": function Day() {
      return <p>day page {JSON.stringify(useParams({ strict: false }))}</p>;
    },
    "/timeline/plan/$itemId": function TimelinePlan() {
      return <p>timeline plan {JSON.stringify(useParams({ strict: false }))}</p>;
    },
    "/day/$date/plan/$itemId": function DayPlan() {
      return <p>day plan {JSON.stringify(useParams({ strict: false }))}</p>;
    },
    "/journal": function Journal() {
      return <p>journal page {JSON.stringify(useSearch({ strict: false }))}</p>;
    },
  };
  const routes = Object.entries(pages).map(([path, component]) => createRoute({ getParentRoute: () => root, path, component }));
  const router = createRouter({ routeTree: root.addChildren(routes), history: createMemoryHistory({ initialEntries: ["/today"] }) });
  return <RouterProvider router={router} />;
}

const rhythm = (fields: Record<string, unknown> = {}) => ({
  checkins: { mode: "live", times: ["09:00", "13:00", "19:00"], by: "default" },
  first_day: false,
  offers: {},
  write_page: true,
  closed: null,
  page_later: null,
  ...fields,
});

interface MountOptions {
  wide?: boolean;
  blocks?: Record<string, unknown>[];
  layers?: Record<string, unknown>[];
  plans?: Record<string, unknown>[];
  paused?: boolean;
  now?: string;
  rhythm?: Record<string, unknown>;
  opener?: NowOpener;
  /** A location source, so that the weather can be read. */
  located?: boolean;
  /** Catalogue rows by kind ("projects", "people", "life_areas"). */
  catalogue?: Record<string, Record<string, unknown>[]>;
  /** Quiet days the service reports. */
  away?: Record<string, unknown>;
  /** More scripts for the service. */
  setUp?: (stack: CoreStack) => void;
}

async function mount(options: MountOptions = {}) {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: options.wide === true && query.includes("min-width: 900px"), addEventListener() {}, removeEventListener() {} }));
  vi.useFakeTimers({ toFake: ["Date"], now: Date.parse(at(options.now ?? "06:30")) });
  const opener = options.opener ?? { openNow: () => {}, type: () => {} };
  const position = options.located ? { position: { current: async () => ({ lat: 12.97, lon: 77.59 }) } } : {};
  return mountWithCore(
    <NowOpenerContext.Provider value={opener}>
      <Routed />
    </NowOpenerContext.Provider>,
    { now: () => Date.now(), platform: position },
    (stack) => {
      const { service } = stack;
      if (options.rhythm) {
        const answer = options.rhythm;
        service.on("rhythm", () => ({ json: { rhythm: answer } }));
        service.on("patchRhythm", (request) => ({ json: { rhythm: { ...answer, ...(request.body as object) } } }));
      }
      for (const entry of options.blocks ?? []) service.account().blocks.set(String(entry.id).toLowerCase(), entry as Block);
      for (const entry of options.layers ?? []) service.account().layers.set(String(entry.id).toLowerCase(), layer(entry) as Layer);
      for (const entry of options.plans ?? []) service.account().planItems.set(String(entry.id).toLowerCase(), planItem(entry) as PlanItem);
      service.on("weatherNow", () => ({ json: { weather: { condition: "rain", temp_c: 26.6, at: at("06:00"), credit: "Weather by the test" } } }));
      for (const [kind, rows] of Object.entries(options.catalogue ?? {})) service.account().catalogue.set(kind, new Map(rows.map((row) => [String(row.id), row])));
      if (options.away) {
        let away: Record<string, unknown> | null = options.away;
        service.on("away", () => ({ json: { away } }));
        service.on("answerAway", (request) => {
          away = null;
          return { status: 201, json: request.body };
        });
        service.on("undoAway", () => {
          away = options.away!;
          return { status: 204 };
        });
      }
      if (options.paused) (service.account().settings as { tracking: unknown }).tracking = { paused: true, changed_at: at("06:00") };
      options.setUp?.(stack);
    },
  );
}

const text = () => document.body.textContent ?? "";
const aside = () => document.querySelector("aside")?.textContent ?? "";
const lane = (name: string) => document.querySelector<HTMLElement>(`ol[aria-label="${name}"]`);
const waitLong = <T,>(check: () => T) => until(check, 10_000);
const pointer = (target: Element, type: string, clientY: number) =>
  act(async () => void target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientY })));
const key = (name: string) => act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true })));

describe("the Today screen", () => {
  it.each([false, true])("with a day that did not load (desk: %s) shows the failure and Try again in place of the day", async (wide) => {
    let down = true;
    const { service } = await mount({
      wide,
      setUp: ({ service }) =>
        service.on("timeline", () => (down ? { status: 503, json: { error: "unavailable", message: "Down for now." } } : { json: { blocks: [], layers: [], cursor: "1" } })),
    });
    await waitLong(() => expect(document.querySelector("[role=alert]")?.textContent).toBe("Something went wrong. Try again.Try again"));
    expect(text()).not.toContain("See the whole day");
    expect(document.querySelector(".today__desk")).toBeNull();
    down = false;
    const before = service.requestsOf("timeline").length;
    await act(async () => [...document.querySelectorAll("button")].find((button) => button.textContent === "Try again")!.click());
    await waitLong(() => expect(text()).toContain(wide ? "Today so far" : "Your first day."));
    expect(document.querySelector("[role=alert]")).toBeNull();
    expect(service.requestsOf("timeline").length).toBeGreaterThan(before);
  });

  it("on a first day shows only the welcome and the first-day sentence", async () => {
    await mount();
    await until(() => expect(text()).toContain("Your first day. It fills in as you log and as your devices run."));
    expect(text()).toContain("Welcome.");
    expect(text()).not.toContain("Next");
    expect(text()).not.toContain("See the whole day");
  });

  it("asks about a gap in the card area, and reports the day as seen once", async () => {
    const stack = await mount({ blocks: [block({ id: v7(1), type: "untracked", title: "Figma", start_at: at("05:00"), end_at: at("05:30"), locked_fields: ["end_at"] })] });
    await until(() => expect(document.querySelector('[aria-label="QUV needs you"]')?.textContent).toContain("Figma was open."));
    expect(text()).toContain("See the whole day");
    await until(() => expect(stack.service.requestsOf("patchRhythm").map((request) => request.body)).toEqual([{ seen: "2026-03-02" }]), 4_000);
  });

  it.each([
    ["narrow column", false, "1 more"],
    ["desk, beside the day", true, "1 more after this"],
  ])("on the %s, the question card says how many more wait as %j", async (_name, wide, more) => {
    const gap = (n: number, from: string, to: string) => block({ id: v7(n), type: "untracked", title: "Figma", start_at: at(from), end_at: at(to), locked_fields: ["end_at"] });
    await mount({ wide, blocks: [gap(1, "04:00", "04:30"), gap(2, "05:00", "05:30")] });
    const dock = () => document.querySelector('[aria-label="QUV needs you"]');
    await waitLong(() => expect(dock()?.querySelector(".dock__more")?.textContent).toBe(more));
  });

  describe("the narrow column's now card", () => {
    const catalogue = {
      life_areas: [lifeArea()],
      projects: [project({ id: uuid(1201), name: "Pitch" })],
      people: [person({ id: uuid(1301), name: "Asha Rao" }), person({ id: uuid(1302), name: "Ben" })],
    };
    const running = block({
      id: v7(1),
      title: "Deck",
      start_at: at("05:30"),
      end_at: at("06:30"),
      project_id: uuid(1201),
      people_ids: [uuid(1301), uuid(1302)],
      areas: [{ area_id: uuid(1101), role: "main", origin: "manual", reason: null }],
    });
    const card = () => document.querySelector('.today--narrow [aria-label="Now"]')?.textContent ?? "";

    it("in the classic look stands in place of the hero: kind, area and start, what runs and with whom, its clock", async () => {
      const opened: string[] = [];
      const stack = await mount({ blocks: [running], catalogue, opener: { openNow: () => opened.push("now"), type: () => {} } });
      await act(async () => void (await stack.core.prefs.setLook("classic")));
      await until(() => expect(card()).toContain("Pitch · with Asha Rao · Ben"));
      expect(document.querySelector(".today__kind")?.textContent).toBe("Focus · Work · since 11:00 AM");
      expect(document.querySelector(".today__clock")?.textContent).toBe("1:00:00");
      expect(text()).not.toContain("You’re on");
      await act(async () => [...document.querySelectorAll("button")].find((entry) => entry.textContent?.startsWith("Deck"))!.click());
      expect(opened).toEqual(["now"]);
      await act(async () => [...document.querySelectorAll("button")].find((entry) => entry.textContent === "Stop")!.click());
      await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    });

    it.each([
      ["the aura look", { look: "next" as const, paused: false }, "You’re on"],
      ["a pause", { look: "classic" as const, paused: true }, "Tracking is paused."],
    ])("gives way to the hero in %s", async (_case, { look, paused }, hero) => {
      const stack = await mount({ blocks: [running], catalogue, paused });
      await act(async () => void (await stack.core.prefs.setLook(look)));
      await until(() => expect(document.querySelector(".today__hero")?.textContent).toContain(hero));
      expect(document.querySelector(".today__kind")).toBeNull();
    });
  });

  it.each([
    // The account's day is India's: 18:00 is 11:30 PM there, 03:30 is 9 AM.
    { theme: "light" as const, now: "18:00", hello: "Good night." },
    { theme: "night" as const, now: "03:30", hello: "Good morning." },
  ])("greets by the time of day, not by the sky the $theme theme fixes: $hello at $now UTC", async ({ theme, now, hello }) => {
    const stack = await mount({ now, blocks: [block({ id: v7(1), title: "Deck", start_at: at("05:00"), end_at: at("05:30") })] });
    await act(async () => void (await stack.core.prefs.setLook("next")));
    await act(async () => void (await stack.core.prefs.setTheme(theme)));
    await until(() => expect(document.querySelector(".today__hello")?.textContent).toBe(hello));
  });

  it.each([
    // India's 2:30 AM (21:00 UTC) lies before the picture's 6 AM, and its 10 AM (04:30 UTC) on it.
    { look: "classic" as const, theme: "system" as const, now: "21:00", icon: "moon", mark: null },
    { look: "next" as const, theme: "light" as const, now: "21:00", icon: "moon", mark: null },
    { look: "classic" as const, theme: "system" as const, now: "04:30", icon: "sun", mark: ".strip__now" },
    { look: "next" as const, theme: "night" as const, now: "04:30", icon: "sun", mark: ".arc__sun" },
  ])("in the $look look with the $theme theme at $now UTC, the date line shows the $icon and the day's picture marks only what lies on its line", async ({ look, theme, now, icon, mark }) => {
    // Blocks of the small hours (12:30 to 1:30 AM, and one running since 2 AM) keep the day from being a first one, so
    // that the picture is drawn; at 10 AM the day has a block from 8:30 to 9:30 AM.
    const blocks =
      now === "21:00"
        ? [block({ id: v7(1), title: "Deck", start_at: at("19:00"), end_at: at("20:00") }), block({ id: v7(2), title: "Notes", start_at: at("20:30"), end_at: null })]
        : [block({ id: v7(1), title: "Deck", start_at: at("03:00"), end_at: at("04:00") })];
    const stack = await mount({ now, blocks });
    await act(async () => void (await stack.core.prefs.setLook(look)));
    await act(async () => void (await stack.core.prefs.setTheme(theme)));
    await until(() => expect(document.querySelector(look === "next" ? ".today__graphic .arc__ground" : ".today__graphic .strip__ground")).not.toBeNull());
    expect(document.querySelector(".today__date path")?.getAttribute("d")).toBe(navIcons[icon as "sun" | "moon"].d);
    expect(document.querySelectorAll(".strip__now, .arc__sun, .arc__glow, .arc__ring")).toHaveLength(mark === null ? 0 : look === "next" ? 3 : 1);
    if (mark) expect(document.querySelector(mark)).not.toBeNull();
    expect(document.querySelectorAll(".strip__done, .strip__running, .arc__done, .arc__running").length > 0).toBe(mark !== null);
  });

  it("on the desk, P resumes while paused; S and P do nothing with nothing running", async () => {
    const stack: CoreStack = await mount({ wide: true });
    await until(() => expect(text()).toContain("Say it, or type it."));
    await key("s");
    await key("p");
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(0);
    expect(stack.service.requestsOf("updateSettings")).toHaveLength(0);
    unmountWithCore();

    const paused = await mount({ wide: true, paused: true });
    await until(() => expect(text()).toContain("Paused at"));
    await key("p");
    await until(() => expect(paused.service.requestsOf("updateSettings").map((request) => request.body)).toEqual([{ tracking: { paused: false } }]));
  });

  it("on the desk, W shows the week, the arrows move it a week, and T comes back to the day", async () => {
    await mount({ wide: true });
    await until(() => expect(text()).toContain("Say it, or type it."));
    await key("w");
    await until(() => expect(document.querySelector('[aria-label="Week"]')).not.toBeNull());
    expect(document.querySelector('[aria-label="Mon 2, Today"]')).not.toBeNull();
    await key("ArrowRight");
    await until(() => expect(document.querySelector('[aria-label="Mon 9, Plans only"]')).not.toBeNull());
    await key("t");
    await until(() => expect(document.querySelector('[aria-label="Week"]')).toBeNull());
  });

  it("after the last check-in asks for today's page, and Not tonight puts it off with an undo", async () => {
    // 14:00 UTC is 7:30 PM for the account: past its last check-in at 19:00.
    const stack = await mount({ now: "14:00", rhythm: rhythm(), blocks: [block({ id: v7(1), title: "Deck", start_at: at("08:00"), end_at: at("09:00") })] });
    await until(() => expect(text()).toContain("Write today's page"));
    await act(async () => [...document.querySelectorAll("button")].find((entry) => entry.textContent === "Not tonight")!.click());
    await until(() => expect(stack.service.requestsOf("patchRhythm").map((request) => request.body)).toContainEqual({ page_later: "2026-03-02" }));
    await until(() => expect(text()).not.toContain("Write today's page"));
    expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toContain("Not tonight. Your journal is there when you want it.");
  });

  describe("the draft plan at dawn", () => {
    // 02:00 UTC is 7:30 AM for the account: the morning's draft is offered until 11 AM.
    const item = (key: string, title: string, from: string, to: string, source = "usual") => ({
      key, source, title, type: "focus", log_type: null, project_id: null, start_at: at(from), end_at: at(to), plan_id: null, pencil: source === "usual", why: { time: "", length: "" },
    });
    const draft = {
      day: "2026-03-02",
      set: false,
      items: [item("a", "Gym", "02:30", "03:30"), item("b", "Deep work", "04:30", "06:00"), item("c", "Standup", "05:00", "05:15", "calendar"), item("d", "Lunch", "07:00", "07:45")],
    };
    // A day with something in it: a first day shows only its welcome.
    const withDraft = (wide: boolean) => mount({ wide, now: "02:00", blocks: [block({ id: v7(1), title: "Deck", start_at: at("01:00"), end_at: at("01:30") })], setUp: ({ service }) => service.on("draft", () => ({ json: draft })) });
    const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent?.startsWith(label));

    it("on the desk is a card: what is ahead, Looks right, Show me, which opens the day, and Say a change", async () => {
      await withDraft(true);
      const card = await waitLong(() => {
        const found = document.querySelector('[aria-label="QUV needs you"] .dock__card');
        expect(found?.querySelector(".dock__title")?.textContent).toBe("Today, a draft");
        return found!;
      });
      expect(card.querySelector(".dock__context")?.textContent).toBe("Gym 8:00 AM, Deep work 10:00 AM, Standup 10:30 AM and 1 more, in pencil, from your calendar and your usual.");
      expect([...card.querySelectorAll(".dock__answers button")].map((entry) => entry.textContent)).toEqual(["Looks right", "Show me"]);
      expect(card.querySelector(".say-change")?.textContent).toContain("Say a change“gym 8:30 pe kar do”");
      // The desktop holds the quick-log shortcut, so the button names its keys.
      await until(() => expect(card.querySelector(".say-change__keys .sr-only")?.textContent).toBe("Alt `"));
      expect(document.querySelector("section.today__draft")).toBeNull();
      await act(async () => button("Show me")!.click());
      await until(() => expect(text()).toContain("timeline page"));
    });

    it("in the narrow column is a section of its rows, with Looks right and Say a change", async () => {
      await withDraft(false);
      const section = await waitLong(() => {
        const found = document.querySelector('section[aria-label="Today, a draft"]');
        expect(found).not.toBeNull();
        return found!;
      });
      expect(section.querySelectorAll("li")).toHaveLength(3);
      expect(section.textContent).toContain("Show 1 more");
      expect(section.querySelector(".say-change")?.textContent).toContain("Say a change");
      expect(document.querySelector(".dock__title")?.textContent).not.toBe("Today, a draft");
    });

    it.each([
      ["a plan of today", "02:00", "Today, a draft", v7(50), `timeline plan {"itemId":"${v7(50)}"}`],
      ["a plan of tomorrow", "16:00", "Tomorrow, a draft", v7(50), `day plan {"date":"2026-03-03","itemId":"${v7(50)}"}`],
      ["a row that is no plan yet, today", "02:00", "Today, a draft", null, "timeline page"],
      ["a row that is no plan yet, tomorrow", "16:00", "Tomorrow, a draft", null, 'day page {"day":"2026-03-03"}'],
    ])("in the narrow column a draft row opens %s", async (_case, now, title, planId, opened) => {
      const planned = (day: string) => ({ ...draft, day, items: [{ ...item("a", "Gym", "17:30", "18:30"), plan_id: planId }, ...draft.items.slice(1)] });
      // Tonight's page is written, so the draft for tomorrow is what the evening shows.
      await mount({
        now,
        rhythm: rhythm({ page_later: "2026-03-02" }),
        blocks: [block({ id: v7(1), title: "Deck", start_at: at("01:00"), end_at: at("01:30") })],
        setUp: ({ service }) => service.on("draft", (request) => ({ json: planned(String((request.query as { day: string }).day)) })),
      });
      const row = await waitLong(() => {
        const found = document.querySelector(`section[aria-label="${title}"] li button`);
        expect(found?.textContent).toContain("Gym");
        return found as HTMLButtonElement;
      });
      await act(async () => row.click());
      await until(() => expect(text()).toContain(opened));
    });
  });

  it("names quiet days and what the devices kept; Fill them in offers Undo and See them, which opens the first day", async () => {
    const away = { from: "2026-02-26", to: "2026-02-28", days: 3, kept: { work_ms: 9_000_000, meetings: 2, moves: 0, stretches: 9 } };
    const stack = await mount({ away, blocks: [block({ id: v7(1), title: "Deck", start_at: at("05:00"), end_at: at("06:00") })] });
    const dock = () => document.querySelector('[aria-label="QUV needs you"]')?.textContent ?? "";
    await until(() => expect(dock()).toContain("Thu 26 Feb to Sat 28 Feb are quiet."));
    expect(dock()).toContain("Your phone and laptop kept some of it: 2\u00a0h\u00a030\u00a0m of work, 2 meetings and 9 stretches.");
    await act(async () => [...document.querySelectorAll("button")].find((entry) => entry.textContent === "Fill them in")!.click());
    await until(() => expect(stack.service.requestsOf("answerAway").map((request) => request.body)).toEqual([{ from: "2026-02-26", to: "2026-02-28", answer: "fill" }]));
    const toast = await until(() => {
      const found = stack.core.toasts.getState().toasts.find((entry) => entry.text === "3 days filled in, in pencil. Check them any time.");
      if (!found) throw new Error("no toast yet");
      return found;
    });
    expect(toast.actions.map((action) => action.label)).toEqual(["Undo", "See them"]);
    await until(() => expect(dock()).not.toContain("are quiet."));
    await act(async () => toast.actions[1]!.onSelect());
    await until(() => expect(text()).toContain('day page {"day":"2026-02-26"}'));
    expect(stack.service.requestsOf("undoAway")).toEqual([]);
  });

  it.each([
    ["narrow", false],
    ["desk", true],
  ])("on the %s page, the heading's notebook opens today's journal", async (_name, wide) => {
    const stack = await mount({ wide });
    const notebook = await until(() => {
      const found = document.querySelector<HTMLButtonElement>('[aria-label="Journal for this day, nothing written yet"]');
      if (!found) throw new Error("no notebook yet");
      return found;
    });
    await act(async () => notebook.click());
    await until(() => expect(document.querySelector('[role="dialog"]')).not.toBeNull());
    expect(stack.service.requestsOf("journal").at(-1)?.query).toMatchObject({ from: "2026-03-02", to: "2026-03-02" });
  });

  it("opens the journal to talk when the main microphone is held, and the talk sheet when it is clicked", async () => {
    const talked: string[] = [];
    await mount({ opener: { openNow: () => {}, type: () => {}, talk: () => talked.push("talk") } });
    await until(() => expect(text()).toContain("Welcome."));
    const mic = () => document.querySelector<HTMLButtonElement>(".today__mic")!;
    const press = (ms: number) => {
      vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"], now: Date.now() });
      fireEvent.pointerDown(mic(), { button: 0 });
      act(() => vi.advanceTimersByTime(ms));
      fireEvent.pointerUp(mic(), { button: 0 });
      fireEvent.click(mic(), { button: 0 });
      vi.useFakeTimers({ toFake: ["Date"], now: Date.now() });
    };
    press(LONG_PRESS_MS - 1);
    expect(talked).toEqual(["talk"]);
    expect(text()).not.toContain("journal page");

    press(LONG_PRESS_MS);
    await until(() => expect(text()).toContain('journal page {"talk":true}'));
    expect(talked).toEqual(["talk"]);
  });

  it("on the desk, S stops what runs at this minute", async () => {
    const stack = await mount({ wide: true, blocks: [block({ id: v7(1), title: "Deck", start_at: at("06:00"), end_at: at("06:30") })] });
    await until(() => expect(text()).toContain("Deck"));
    await key("s");
    await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ end_at: at("06:30") });
  });

  it("on the desk, a paused block can still be stopped, by its button or S", async () => {
    const stack = await mount({ wide: true, paused: true, blocks: [block({ id: v7(1), title: "Deck", start_at: at("05:50"), end_at: at("06:30") })] });
    await until(() => expect(text()).toContain("Paused Deck"));
    expect([...document.querySelectorAll("button")].some((entry) => entry.textContent === "Stop")).toBe(true);
    await key("s");
    await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ end_at: at("06:30") });
  });

  it("on the desk, the day shows Main, Laptop, Phone and Plan by the timeline's names, and a block opens in place of the aside", async () => {
    await mount({
      wide: true,
      blocks: [block({ id: v7(1), title: "Deck", start_at: at("04:30"), end_at: at("05:30") })],
      layers: [{ id: uuid(301), start_at: at("04:30"), end_at: at("05:00"), app: "figma.exe" }],
      plans: [{ id: v7(201), title: "Write the report", start_at: at("08:00"), end_at: at("09:00") }],
    });
    const main = await waitLong(() => {
      const found = lane("Main");
      if (!found?.textContent?.includes("Deck")) throw new Error("no day yet");
      return found;
    });
    // The type, the title and the duration.
    expect(main.textContent).toContain("Focus");
    expect(main.textContent).toContain("1 h");
    expect(lane("Laptop")?.querySelector("button")?.getAttribute("aria-label")).toContain("Figma");
    // An empty lane says so in its own name's word.
    expect(lane("Phone")?.textContent).toBe("Nothing from your phone yet.");
    expect(lane("Plan")?.textContent).toContain("Write the report");
    expect(document.querySelector('[data-testid="desk-now"]')?.textContent).toBe("12:00 PM");

    // A block without an area still shows its time under the heading.
    expect(document.querySelector('section[aria-label="Today so far"]')?.textContent).toBe("Today so far In no area yet 1 h 00 m");
    await act(async () => main.querySelector<HTMLButtonElement>('[data-key^="block:"]')!.click());
    await waitLong(() => expect(document.querySelector("aside .sheet")).not.toBeNull());
    expect(aside()).not.toContain("Today so far");
    await act(async () => document.querySelector<HTMLButtonElement>("aside .sheet__close")!.click());
    await until(() => expect(aside()).toContain("Today so far"));
  });

  it.each([
    ["a plan", "Plan", '[data-key^="plan:"]', "On your plan"],
    ["an app group", "Laptop", '[data-key^="app:"]', "Figma"],
  ])("on the desk, %s opens its sheet in place of the aside, and closing it gives the aside back", async (_kind, laneName, selector, shown) => {
    await mount({
      wide: true,
      layers: [{ id: uuid(301), start_at: at("04:30"), end_at: at("05:00"), app: "figma.exe" }],
      plans: [{ id: v7(201), title: "Write the report", start_at: at("08:00"), end_at: at("09:00") }],
    });
    const piece = await waitLong(() => {
      const found = lane(laneName)?.querySelector<HTMLButtonElement>(selector);
      if (!found) throw new Error("no piece yet");
      return found;
    });
    await act(async () => piece.click());
    await waitLong(() => expect(document.querySelector("aside .sheet")?.textContent).toContain(shown));
    expect(aside()).not.toContain("Today so far");
    await act(async () => document.querySelector<HTMLButtonElement>("aside .sheet__close")!.click());
    await until(() => expect(aside()).toContain("Today so far"));
  });

  it("on the desk, Key opens the legend of what the day shows", async () => {
    await mount({ wide: true, blocks: [block({ id: v7(1), title: "Deck", start_at: at("04:30"), end_at: at("05:30") })] });
    await waitLong(() => expect(lane("Main")?.textContent).toContain("Deck"));
    await act(async () => [...document.querySelectorAll<HTMLButtonElement>(".tl-desk__name button")].find((entry) => entry.textContent === "Key")!.click());
    const legend = await waitLong(() => {
      const found = document.querySelector('[role="dialog"]');
      if (!found) throw new Error("no legend yet");
      return found;
    });
    expect(legend.textContent).toContain("Reading your day");
    // The day has a block in ink and nothing in pencil.
    expect(legend.textContent).toContain("Solid:");
    expect(legend.textContent).not.toContain("Dashed:");
  });

  it("on the desk, a block's sheet says why it has its life area and puts it in another by the chips", async () => {
    const stack = await mount({
      wide: true,
      catalogue: {
        life_areas: [lifeArea(), lifeArea({ id: uuid(1102), key: "health", name: "Health" }), lifeArea({ id: uuid(1103), key: null, name: "Old", archived: true, is_default: false })],
        projects: [project({ id: uuid(1201), name: "Pitch", area_id: uuid(1101) })],
      },
      blocks: [
        block({
          id: v7(1),
          title: "Deck",
          start_at: at("04:30"),
          end_at: at("05:30"),
          status: "suggested",
          origin: "device",
          project_id: uuid(1201),
          areas: [{ area_id: uuid(1101), role: "main", origin: "project", reason: null }],
        }),
      ],
    });
    const main = await waitLong(() => {
      const found = lane("Main");
      if (!found?.textContent?.includes("Deck")) throw new Error("no day yet");
      return found;
    });
    await act(async () => main.querySelector<HTMLButtonElement>('[data-key^="block:"]')!.click());
    const chips = await waitLong(() => {
      const found = document.querySelector('aside [role="group"][aria-label="Life area"]');
      if (!found) throw new Error("no sheet yet");
      return found;
    });
    expect(aside()).toContain("QUV guessed Work: Pitch is a Work project.");
    expect([...chips.querySelectorAll("button")].map((entry) => [entry.textContent, entry.getAttribute("aria-pressed")])).toEqual([
      ["Work", "true"],
      ["Health", "false"],
    ]);
    expect(aside()).not.toContain("New area");
    await act(async () => [...chips.querySelectorAll("button")].find((entry) => entry.textContent === "Health")!.click());
    await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ areas: [{ area_id: uuid(1102), role: "main", reason: null }] });
    await until(() => expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toContain("Deck: Health. QUV learns from this."));
  });

  it("on the desk, a block's grip moves its end in 5-minute steps, not past now nor under 5 minutes, and saves it", async () => {
    const stack = await mount({ wide: true, blocks: [block({ id: v7(1), title: "Deck", start_at: at("04:30"), end_at: at("05:30") })] });
    const grip = await waitLong(() => {
      const found = document.querySelector('[data-testid="end-grip"]');
      if (!found) throw new Error("no grip yet");
      return found;
    });
    const tip = () => document.querySelector(".tl-desk__tip")?.textContent;
    await pointer(grip, "pointerdown", 100);
    await pointer(grip, "pointermove", 2_100);
    expect(tip()).toBe("Ends 12:00 PM · 2 h");
    await pointer(grip, "pointermove", -1_900);
    expect(tip()).toBe("Ends 10:05 AM · 5 m");
    // 19.2 px is 12 minutes: 10 in steps of 5.
    await pointer(grip, "pointermove", 119.2);
    expect(tip()).toBe("Ends 11:10 AM · 1 h 10 m");
    await pointer(grip, "pointerup", 119.2);
    await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ end_at: at("05:40") });
    await until(() => expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toContain("Deck now ends 11:10 AM"));
    expect(tip()).toBeUndefined();
  });

  it("on the desk, the header shows the weather once it is read, and nothing while it stays off", async () => {
    await mount({ wide: true });
    await until(() => expect(text()).toContain("Say it, or type it."));
    expect(document.querySelector(".page__head")?.textContent).not.toContain("°");
    unmountWithCore();

    const stack = await mount({ wide: true, located: true });
    await until(() => expect(text()).toContain("Say it, or type it."));
    await act(async () => void (await stack.core.prefs.setWeather("sky", true)));
    await until(() => expect(document.querySelector(".page__head")?.textContent).toContain(" · 27° Rain"));
  });
});
