// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { ListedLog } from "../../kit/log/log-pages.ts";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { block, lifeArea, moment, v7 } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { loggedSince } from "./index.tsx";
import { until as waitFor } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

// Monday 2 March 2026, 15:00 in Kolkata (the fixture user's zone).
const NOW = Date.parse("2026-03-02T09:30:00.000Z");
const ist = (day: string, clock: string) => new Date(Date.parse(`${day}T${clock}:00+05:30`)).toISOString();
const HOUR = 3_600_000;

afterEach(() => closeApp());

const pageAnswer = (kind: string, id: string, weekMs: number, usualWeeks: number) => ({
  json: {
    kind,
    id,
    name: "x",
    archived: false,
    week_start: "2026-03-02",
    time_zone: "Asia/Kolkata",
    time: { ms: weekMs, usual_ms: 5 * HOUR, usual_weeks: usualWeeks, low_ms: 0, high_ms: 0, unusual: false },
    last_at: null,
    recent: [],
    open: [],
    usually_with: [],
  },
});

async function show(path: string, setUp: (stack: CoreStack) => void = () => {}) {
  return showApp(path, {
    now: NOW,
    setUp: (stack) => {
      stack.service.on("page", (request) => pageAnswer(request.params.kind!, request.params.id!, 2 * HOUR + 30 * 60_000, 0));
      stack.service.on("logs", () => ({
        json: {
          logs: [
            { block: block({ id: v7(1), title: "Morning run", start_at: ist("2026-03-02", "07:00"), end_at: ist("2026-03-02", "07:45") }) },
            { block: block({ id: v7(2), title: "Evening run", start_at: ist("2026-02-28", "18:00"), end_at: ist("2026-02-28", "19:00") }) },
          ],
          ms: 0,
          next_to: null,
        },
      }));
      setUp(stack);
    },
  });
}

const text = () => document.body.textContent ?? "";
const figures = () => [...document.querySelectorAll(".name-page__figures dd")].map((entry) => entry.textContent);
const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent === label);

describe("the type page", { timeout: 30_000 }, () => {
  it("says what the type is, its time today, this week and usually, its area, and every log with it", async () => {
    const stack = await show("/type/workout", ({ service }) => {
      service.account().catalogue.set("life_areas", new Map([[v7(500), lifeArea({ id: v7(500), key: "health", name: "Health" }) as never]]));
    });
    await waitFor(() => expect(text()).toContain("Evening run"));
    expect(text()).toContain("A type. It goes with any area. Measured in kcal.");
    // A built-in type's figures come from its logs: Saturday's run was last week.
    expect(figures()).toEqual(["45 m", "45 m", "Not yet"]);
    expect(stack.service.requestsOf("page")).toEqual([]);
    await waitFor(() => expect(document.querySelector('a[href="/areas/' + v7(500) + '"]')?.textContent).toBe("Health"));
    expect(stack.service.requestsOf("logs")[0]!.rawQuery.type).toBe("workout");
    // Newest first, under the day each was on.
    const days = [...document.querySelectorAll(".name-page__day")].map((day) => [day.querySelector("h3")?.textContent, [...day.querySelectorAll(".lg-row__title")].map((row) => row.textContent)]);
    expect(days).toEqual([
      ["Today", ["Morning run"]],
      ["Saturday 28 February", ["Evening run"]],
    ]);

    await act(async () => button("Log workout")!.click());
    expect((document.querySelector('[aria-label="Type a log"]') as HTMLInputElement).value).toBe("Workout, ");
  });

  it("a type this version does not know says so and leads back", async () => {
    await show("/type/telepathy");
    await waitFor(() => expect(text()).toContain("QUV doesn't know this one. It may be from a newer version."));
    expect(document.querySelector('a[href="/names"]')).not.toBeNull();
  });

  it("logs that did not load say so and can be tried again", async () => {
    const stack = await show("/type/reading", ({ service }) => {
      service.answer("logs", { status: 500, json: { error: "internal", message: "No." } }, { status: 500, json: { error: "internal", message: "No." } });
    });
    await waitFor(() => expect(text()).toContain("These logs didn't load."));
    await act(async () => button("Try again")!.click());
    await waitFor(() => expect(text()).toContain("Morning run"));
    expect(stack.service.requestsOf("logs").length).toBeGreaterThanOrEqual(3);
  });
});

describe("the tag page", { timeout: 30_000 }, () => {
  it.each([
    ["quv", "A tag QUV added", true],
    ["you", "Your tag", false],
  ])("a tag of origin %s reads “%s”; only QUV's offers Looks right, which makes it the user's", async (origin, about, offered) => {
    const id = v7(90);
    const stack = await show(`/tag/${id}`, ({ service }) => {
      service.account().catalogue.set("tags", new Map([[id, { id, name: "Deep work", origin, project_id: null, archived: false, created_at: ist("2026-03-01", "09:00"), updated_at: ist("2026-03-01", "09:00") } as never]]));
    });
    await waitFor(() => expect(text()).toContain(about));
    await waitFor(() => expect(stack.service.requestsOf("logs")[0]?.rawQuery.tag_id).toBe(id));
    await waitFor(() => expect(figures()).toEqual(["45 m", "2 h 30 m", "Not yet"]));
    expect(Boolean(button("Looks right"))).toBe(offered);
    if (!offered) return;
    await act(async () => button("Looks right")!.click());
    await waitFor(() => expect(text()).toContain("Your tag"));
    expect(stack.service.requestsOf("updateTag").map((request) => request.body)).toEqual([{ origin: "you" }]);
  });
});

describe("a tag page whose tags did not load", { timeout: 30_000 }, () => {
  it("says so with Try again rather than calling the tag unknown, and shows it once they load", async () => {
    const id = v7(91);
    const down = { status: 503, json: { error: "unavailable", message: "Down for now." } };
    await show(`/tag/${id}`, ({ service }) => {
      service.account().catalogue.set("tags", new Map([[id, { id, name: "Deep work", origin: "you", project_id: null, archived: false, created_at: ist("2026-03-01", "09:00"), updated_at: ist("2026-03-01", "09:00") } as never]]));
      service.answer("tags", down, down);
    });
    await waitFor(() => expect(document.querySelector("[role=alert]")?.textContent).toBe("Something went wrong. Try again.Try again"));
    expect(text()).not.toContain("QUV doesn't know this one");
    await act(async () => button("Try again")!.click());
    await waitFor(() => expect(text()).toContain("Your tag"));
  });
});

describe("time logged since a moment", () => {
  const listed = (item: unknown, at: string): ListedLog => ({ item: item as ListedLog["item"], at: Date.parse(at), type: null, tags: [], people: [] });
  const stretch = (start: string, end: string | null) => listed({ kind: "block", block: { start_at: start, end_at: end } }, start);
  const midnight = Date.parse(ist("2026-03-02", "00:00"));
  it.each([
    ["stretches add up", [stretch(ist("2026-03-02", "07:00"), ist("2026-03-02", "07:45")), stretch(ist("2026-03-02", "10:00"), ist("2026-03-02", "10:15"))], 60],
    ["earlier stretches and moments do not count", [stretch(ist("2026-03-01", "07:00"), ist("2026-03-01", "09:00")), listed({ kind: "moment", moment: moment() }, ist("2026-03-02", "09:00"))], 0],
    ["a stretch over midnight counts from midnight", [stretch(ist("2026-03-01", "23:00"), ist("2026-03-02", "00:20"))], 20],
    ["a running stretch counts until now", [stretch(ist("2026-03-02", "14:30"), null)], 30],
  ])("%s", (_case, logs, minutes) => {
    expect(loggedSince(logs, midnight, NOW)).toBe(minutes * 60_000);
  });
});
