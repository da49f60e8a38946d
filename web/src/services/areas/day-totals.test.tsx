// @vitest-environment jsdom
// One day read where a user meets its totals: the side navigation's areas, Today's "Today so far", Insights' day, the
// Areas tiles and the tray's day line. Each counts by the day's one function, so a day with sleep, a phone call, a
// block from last night, a deleted block and gaps reads the same in every place.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import { block, lifeArea, v7 } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { until } from "../../testing/until.ts";

beforeAll(() => registerBuildScreens());
afterEach(() => {
  closeApp();
  vi.unstubAllGlobals();
});

// Wednesday 4 March 2026, 10:30:20 in Kolkata (the fixture user's zone).
const NOW = Date.parse("2026-03-04T05:00:20.000Z");
const ist = (clock: string, date = "2026-03-04") => new Date(Date.parse(`${date}T${clock}:00+05:30`)).toISOString();
const AREAS = ["work", "health", "relationships", "finance"].map((key, index) =>
  lifeArea({ id: v7(500 + index), key, name: key.charAt(0).toUpperCase() + key.slice(1), is_default: true }),
);
const inArea = (key: string) => [{ area_id: AREAS.find((area) => area.key === key)!.id, role: "main", origin: "manual", reason: null }];
const DAY = [
  { id: v7(1), type: "sleep", title: "Sleep", start_at: ist("23:10", "2026-03-03"), end_at: ist("06:40"), areas: inArea("health") },
  { id: v7(2), type: "personal", title: "Walk", start_at: ist("07:00"), end_at: ist("07:40"), areas: inArea("health") },
  { id: v7(3), type: "phone", title: "Call with the bank", start_at: ist("08:00"), end_at: ist("08:15"), areas: inArea("finance") },
  { id: v7(4), type: "focus", title: "Release notes", start_at: ist("23:30", "2026-03-03"), end_at: ist("00:30"), areas: inArea("work") },
  { id: v7(5), type: "focus", title: "Launch plan", start_at: ist("09:30"), end_at: ist("11:00"), areas: inArea("work") },
  { id: v7(6), type: "personal", title: "Coffee with Ana", start_at: ist("08:30"), end_at: ist("09:00"), areas: inArea("relationships"), deleted_at: ist("09:10") },
  { id: v7(7), type: "away", title: null, start_at: ist("09:00"), end_at: ist("09:30"), areas: [] },
  { id: v7(8), type: "focus", title: "Review", start_at: ist("12:00"), end_at: ist("13:00"), areas: inArea("work") },
];

// Work: 30 m after midnight and the running hour; Health: the walk, not the night's sleep; Finance: the call.
const expected = { Work: "1 h 30 m", Health: "40 m", Relationships: "0 m", Finance: "15 m" };
const dayTotal = "2 h 25 m";

async function show(path: string) {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: query.includes("min-width"), addEventListener() {}, removeEventListener() {} }));
  await showApp(path, {
    now: NOW,
    timers: steppedTimers().timers,
    setUp: ({ service }) => {
      const account = service.account();
      account.catalogue.set("life_areas", new Map(AREAS.map((area) => [area.id.toLowerCase(), area as never])));
      for (const entry of DAY) account.blocks.set(entry.id.toLowerCase(), block({ deleted_at: null, ...entry }) as never);
    },
  });
}

const areaNames = Object.keys(expected) as (keyof typeof expected)[];
const places = [
  {
    place: "the side navigation",
    path: "/plans",
    read: (name: string) => {
      const entry = [...document.querySelectorAll("nav.sidenav a.navlink")].find((link) => link.querySelector(".navlink__label")?.textContent === name);
      return entry?.querySelector(".num")?.textContent ?? null;
    },
  },
  {
    place: "Today's Today so far",
    path: "/today",
    read: (name: string) => {
      const row = [...document.querySelectorAll('[aria-label="Today so far"] li')].find((item) => item.textContent?.includes(name));
      // An area with nothing today has no row there.
      return row ? row.querySelector(".num")!.textContent : document.querySelector('[aria-label="Today so far"] ul') ? "0 m" : null;
    },
  },
  {
    place: "Insights' day",
    path: "/areas/insights",
    read: (name: string) => {
      const section = document.querySelector('section[aria-label="By life area"]');
      const row = [...(section?.querySelectorAll(".figure-bar") ?? [])].find((item) => item.querySelector(".figure-bar__name")?.textContent?.includes(name));
      // An area with nothing today has no row there.
      return row ? row.children[1]!.textContent : section ? "0 m" : null;
    },
  },
  {
    place: "the Areas tiles",
    path: "/areas",
    read: (name: string) => {
      const label = [...document.querySelectorAll("button")].map((button) => button.getAttribute("aria-label") ?? "").find((text) => text.startsWith(`${name},`));
      return label ? label.split(", ")[1]!.replace("nothing yet", "0 m") : null;
    },
  },
];

describe("one area's time today", { timeout: 30_000 }, () => {
  it.each(places)("reads alike in $place", async ({ path, read }) => {
    await show(path);
    await until(() => expect(Object.fromEntries(areaNames.map((name) => [name, read(name)]))).toEqual(expected));
  });

  it("and the tray's day line is their sum, sleep left out", async () => {
    await show("/tray");
    await until(() => expect(document.body.textContent).toContain(`Today so far ${dayTotal}`));
  });
});
