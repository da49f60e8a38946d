// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { balanceBars } from "../../services/insights/figures.ts";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { installInsights, type InsightsFake } from "../../testing/fake-service/insights.ts";
import { logsOf } from "../../testing/fake-service/voice-logs.ts";
import { block, lifeArea, v7 } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { until as waitFor } from "../../testing/until.ts";
import { windowOf } from "../../testing/window-width.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

const WORK = v7(500);
const ist = (day: string, clock: string) => Date.parse(`${day}T${clock}:00+05:30`);
let stack: CoreStack;
let fake: InsightsFake;
let clock: ReturnType<typeof steppedTimers>;
afterEach(() => {
  closeApp();
  vi.unstubAllGlobals();
});

const finding = (n: number, status: string, extra: Record<string, unknown> = {}) => ({
  id: v7(n),
  kind: "meeting_share",
  status,
  facts: { share: 0.5, usual_share: 0.3, meeting_ms: 1, work_ms: 2 },
  sure: { hits: 4, of: 4, unit: "weeks" },
  evidence: [],
  try: null,
  plan_item_id: null,
  area_id: null,
  answered_at: null,
  ...extra,
});

async function show(path: string, now: number, setUp: (fake: InsightsFake, stack: CoreStack) => void = () => {}) {
  clock = steppedTimers();
  stack = await showApp(path, {
    now,
    timers: clock.timers,
    setUp: (made) => {
      made.service.account().catalogue.set("life_areas", new Map([[WORK.toLowerCase(), lifeArea({ id: WORK, key: "work", name: "Work", is_default: true }) as never]]));
      fake = installInsights(made.service, "2026-03-02");
      setUp(fake, made);
    },
  });
}
const text = () => document.body.textContent ?? "";
const button = (name: string, within: ParentNode = document) =>
  [...within.querySelectorAll("button")].find((element) => element.textContent?.trim() === name) as HTMLButtonElement | undefined;

describe("the insights header", { timeout: 30_000 }, () => {
  it.each([
    ["17:59", "Wed 4 Mar, so far"],
    ["18:00", "Wed 4 Mar"],
  ])("at %s the day reads %s", async (clock, sub) => {
    await show("/areas/insights", ist("2026-03-04", clock));
    // Until the profile tells the user's zone the hour is the machine's, so the evening's sub can come a moment later.
    await waitFor(() => {
      expect(text()).toContain(sub);
      if (!sub.endsWith("so far")) expect(text()).not.toContain("so far");
    });
  });

  it("changing the period fades the old body out for the fast duration before the new one shows", async () => {
    await show("/areas/insights", ist("2026-03-04", "10:00"), (made) => {
      made.day = { phone_ms: 60_000, areas: [] };
    });
    await waitFor(() => expect(text()).toContain("By life area"));
    document.documentElement.style.setProperty("--quv-duration-fast", "90ms");
    try {
      const week = [...document.querySelectorAll<HTMLButtonElement>("[role='tab']")].find((tab) => tab.textContent === "Week")!;
      await act(async () => week.click());
      await waitFor(() => expect(document.querySelector(".insights-body")?.hasAttribute("data-leaving")).toBe(true));
      expect(text()).toContain("By life area");
      await act(async () => clock.fire());
      await waitFor(() => expect(text()).toContain("Monday's review"));
      expect(document.querySelector(".insights-body")?.hasAttribute("data-leaving")).toBe(false);
    } finally {
      document.documentElement.style.removeProperty("--quv-duration-fast");
    }
  });

  it("the week's header jumps to the timesheet section and focuses it", async () => {
    await show("/areas/insights?view=week", ist("2026-03-04", "10:00"));
    await waitFor(() => expect(document.querySelector("[aria-label='Go to the timesheet']")).not.toBeNull());
    const jump = document.querySelector<HTMLButtonElement>("[aria-label='Go to the timesheet']")!;
    await waitFor(() => expect(document.getElementById("timesheet")).not.toBeNull());
    await act(async () => jump.click());
    expect(document.activeElement?.id).toBe("timesheet");
    expect(document.activeElement?.textContent).toContain("2–8 Mar, hours per project, each day.");
  });

  it("on a Monday the week shows last week", async () => {
    await show("/areas/insights?view=week", ist("2026-03-09", "10:00"));
    await waitFor(() => expect(text()).toContain("2–8 Mar · last week"));
    await waitFor(() => expect(stack.service.requestsOf("insightsWeek").at(-1)?.rawQuery.date).toBe("2026-03-02"));
  });
});

describe("the weekly review", { timeout: 30_000 }, () => {
  const NOW = ist("2026-03-04", "10:00");

  it("a review whose findings are all answered shows their lines and says the review is done", async () => {
    const start = new Date(ist("2026-03-05", "09:00")).toISOString();
    await show("/areas/insights?view=week", NOW, (made) => {
      made.review.insights = [
        finding(1, "tried", { try: { title: "Focus", type: "focus", start_at: start, end_at: start } }),
        finding(2, "dismissed"),
      ];
    });
    await waitFor(() => expect(text()).toContain("That's this week's review. The next one comes on Monday."));
    expect(text()).toContain("Planned for tomorrow, 9:00 AM: “Focus”.");
    expect(text()).toContain("Not now. Time in meetings won't come up again before Mon 6 Apr.");
  });

  it("Not now sends one answer, fades the card, and the refreshed review shows the not-now line with its undo", async () => {
    await show("/areas/insights?view=week", NOW, (made) => {
      made.review.insights = [finding(1, "open")];
    });
    await waitFor(() => expect(button("Not now")).toBeDefined());
    await act(async () => {
      button("Not now")!.click();
      button("Not now")!.click();
    });
    await waitFor(() => expect(text()).toContain("Not now. Time in meetings"));
    expect(stack.service.requestsOf("answerInsight")).toHaveLength(1);
    await act(async () => button("Undo", document.querySelector(".insight-not-now")!)!.click());
    await waitFor(() => expect(button("Not now")).toBeDefined());
    expect(document.querySelector("[data-leaving='true']")).toBeNull();
  });

  it("a finding answered on another device says so, and the card then shows that answer", async () => {
    await show("/areas/insights?view=week", NOW, (made) => {
      made.review.insights = [finding(1, "open")];
    });
    await waitFor(() => expect(button("Not now")).toBeDefined());
    fake.review.insights[0]!.status = "dismissed";
    await act(async () => button("Not now")!.click());
    await waitFor(() => expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toContain("This was answered on another device."));
    await waitFor(() => expect(text()).toContain("Not now. Time in meetings"));
  });

  it("with no findings in a first week, the review says when it comes", async () => {
    await show("/areas/insights?view=week", NOW, (made) => {
      made.week = { areas: [], usual_weeks: ["2026-02-23"] };
    });
    await waitFor(() => expect(text()).toContain("After a week of your days, QUV writes a review here each Monday"));
  });
});

describe("the week's balance", { timeout: 30_000 }, () => {
  it("switches to the groups, whose names open their pages, and says when no project has time", async () => {
    await show("/areas/insights?view=week", ist("2026-03-04", "10:00"), (made) => {
      made.week = {
        areas: [{ area_id: WORK, ms: 7_200_000, usual_ms: null }],
        usual_weeks: [],
        groups: [{ group_id: v7(800), name: "Family", time: { ms: 3_600_000, usual_ms: null, unusual: null } }],
      };
    });
    const option = (name: string) => [...document.querySelectorAll("[aria-label='Balance'] button")].find((element) => element.textContent === name) as HTMLButtonElement;
    await waitFor(() => expect(option("Groups")).toBeDefined());
    expect(text()).toContain("No usual yet: QUV compares with your own earlier weeks once it has 2.");
    await act(async () => option("Groups").click());
    await waitFor(() => expect(text()).toContain("Time you logged with two or more of a group's people."));
    expect(button("Family")).toBeDefined();
    await act(async () => option("Projects").click());
    await waitFor(() => expect(text()).toContain("No time on a project yet."));
  });
});

describe("the day as the service works it out", { timeout: 30_000 }, () => {
  // 10:30:40 in Kolkata: Deck has run 30 minutes and 40 seconds.
  const NOW = ist("2026-03-04", "10:30") + 40_000;
  const at = (clock: string) => new Date(ist("2026-03-04", clock)).toISOString();
  const inWork = [{ area_id: WORK, role: "main", reason: null, origin: "manual" }];

  async function showDay(blocks: Record<string, unknown>[]) {
    windowOf(1280);
    stack = await showApp("/areas/insights", {
      now: NOW,
      setUp: (made) => {
        const account = made.service.account();
        account.user.time_zone = "Asia/Kolkata";
        account.catalogue.set("life_areas", new Map([[WORK.toLowerCase(), lifeArea({ id: WORK, key: "work", name: "Work", is_default: true }) as never]]));
        for (const entry of blocks) account.blocks.set(String(entry.id).toLowerCase(), block(entry) as never);
        // Deck is what runs: a log started it, and its end follows the clock.
        logsOf(account).running.add(v7(1).toLowerCase());
      },
    });
  }
  const areaRow = (name: string) => [...document.querySelectorAll(".insights-section li, .insights-section [role='listitem']")].find((row) => row.textContent?.includes(name))?.textContent ?? "";

  it("counts what runs in the whole minutes gone by, as the side navigation does", async () => {
    await showDay([{ id: v7(1), type: "focus", title: "Deck", start_at: at("10:00"), end_at: at("10:30"), areas: inWork }]);
    await waitFor(() => expect(text()).toContain("Your longest focus was 30 m, on Deck"));
    expect(text()).not.toContain("31 m");
    expect(areaRow("Work")).toContain("30 m");
    expect([...document.querySelectorAll(".insights-figure")].map((figure) => figure.textContent)).toEqual(["Focus30 m", "Meetings0 m", "Phone0 m"]);
    await waitFor(() => expect(document.querySelector("nav")?.textContent).toContain("Work30 m"));
  });

  it("a stretch in no area is in pencil, so the day never says every stretch has its area", async () => {
    await showDay([
      { id: v7(1), type: "focus", title: "Deck", start_at: at("10:00"), end_at: at("10:30"), areas: [] },
      { id: v7(2), type: "focus", title: "Email", start_at: at("09:00"), end_at: at("09:30"), areas: inWork },
    ]);
    await waitFor(() => expect(text()).toContain("1 stretch in pencil"));
    expect(text()).not.toContain("Every stretch has its area, confirmed.");
  });
});

describe("the pencil sheet", { timeout: 30_000 }, () => {
  it("confirms every guessed stretch at once and closes", async () => {
    const guessed = (n: number) => block({ id: v7(n), start_at: new Date(ist("2026-03-04", "09:00")).toISOString(), end_at: new Date(ist("2026-03-04", "09:30")).toISOString(), areas: [{ area_id: WORK, role: "main", origin: "rule", reason: "quv:guess:type" }] });
    await show("/areas/insights", ist("2026-03-04", "10:00"), (made, madeStack) => {
      made.day = { focus_ms: 3_600_000, areas: [{ area_id: WORK, ms: 3_600_000 }], pencil_ids: [v7(1), v7(2)] };
      for (const n of [1, 2]) madeStack.service.account().blocks.set(v7(n), guessed(n) as never);
      madeStack.service.on("answerAreas", () => ({ status: 200, json: { id: v7(70), blocks: [guessed(1), guessed(2)], rules: [], skipped: [] } }));
    });
    await waitFor(() => expect(button("2 stretches in pencilQUV isn't sure of their area. Confirm them, with why.")).toBeDefined());
    await act(async () => button("2 stretches in pencilQUV isn't sure of their area. Confirm them, with why.")!.click());
    await waitFor(() => expect(button("Confirm all 2")).toBeDefined());
    await act(async () => button("Confirm all 2")!.click());
    await waitFor(() => expect(button("Confirm all 2")).toBeUndefined());
    expect((stack.service.requestsOf("answerAreas")[0]!.body as { items: unknown[] }).items).toHaveLength(2);
    expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toContain("Confirmed 2 stretches.");
  });
});

describe("balance bars", () => {
  const hours = (n: number) => n * 3_600_000;
  it("an area with a usual of 10 h and 6 h logged fills 0.36, short of the usual at 0.6", () => {
    expect(balanceBars([{ id: "a", ms: hours(6), usualMs: hours(10) }], 4, true)).toEqual([
      { id: "a", ms: hours(6), fill: 0.36, usualAt: 0.6, sub: "usually about 10 h by now" },
    ]);
  });

  it("with fewer than two usual weeks the bars fill by share of the week, and areas with only a usual are left out", () => {
    const bars = balanceBars(
      [
        { id: "a", ms: hours(3), usualMs: null },
        { id: "b", ms: hours(1), usualMs: null },
        { id: "c", ms: 0, usualMs: hours(2) },
      ],
      1,
      false,
    );
    expect(bars.map((bar) => [bar.id, bar.fill, bar.sub])).toEqual([
      ["a", 0.75, null],
      ["b", 0.25, null],
    ]);
  });

  it("a new area among areas with a usual says it has none yet", () => {
    const bars = balanceBars(
      [
        { id: "a", ms: hours(3), usualMs: hours(6) },
        { id: "b", ms: hours(1), usualMs: null },
        { id: "c", ms: 0, usualMs: hours(2) },
      ],
      3,
      false,
    );
    expect(bars.map((bar) => [bar.id, bar.sub])).toEqual([
      ["a", "usually about 6 h"],
      ["b", "New, so no usual yet"],
      ["c", "usually about 2 h"],
    ]);
  });
});

describe("the journal's words", { timeout: 30_000 }, () => {
  it("a page opens its day's journal over insights, and closing it reads the insights again", async () => {
    const NOW = ist("2026-03-04", "20:00");
    await show("/areas/insights", NOW, (insights, made) => {
      insights.day = { journal: [{ date: "2026-03-04", text: "Walked to the lake", word: "Calm" }] };
      const entry = { id: v7(900), day: "2026-03-04", text: "Walked to the lake", word: "Calm", how: "typed", written_at: new Date(NOW).toISOString(), version: 1, deleted_at: null };
      made.service.on("journal", () => ({ json: { entries: [entry], recordings: [], time: [], links: [], promises: [] } }));
    });
    const row = await waitFor(
      () => {
        const found = document.querySelector<HTMLButtonElement>(".insights-journal__row");
        if (!found) throw new Error("no journal row yet");
        return found;
      },
      10_000,
    );
    const reads = stack.service.requestsOf("insightsDay").length;
    await act(async () => row.click());
    await waitFor(() => expect(document.querySelector('[role="dialog"]')?.textContent).toContain("Walked to the lake"));
    expect(stack.service.requestsOf("journal").at(-1)?.query).toMatchObject({ from: "2026-03-04", to: "2026-03-04" });
    await act(async () => document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await waitFor(() => expect(document.querySelector('[role="dialog"]')).toBeNull());
    await waitFor(() => expect(stack.service.requestsOf("insightsDay").length).toBeGreaterThan(reads));
  });
});

describe("the week's figures", { timeout: 30_000 }, () => {
  const NOW = ist("2026-03-04", "10:00");

  it("with the numbers: shows them and the health cards, and a counted item opens its sheet", async () => {
    await show("/areas/insights?view=week", NOW, (made) => {
      made.week = {
        areas: [{ area_id: WORK, ms: 7_200_000, usual_ms: null }],
        usual_weeks: [],
        history_days: 30,
        numbers: { work: { ms: 7_200_000, range: { lo: 3_600_000, hi: 10_800_000 }, pencil_ms: 0 } },
        health: { counts: [{ item: "water", figure: 6, days: 3, daily: [{ date: "2026-03-02", amount: 6 }] }] },
        focus: { focus_ms: 3_600_000 },
      };
    });
    await waitFor(() => expect(text()).toContain("This week in numbers"));
    expect(text()).toContain("2–8 Mar, so far. Plain numbers, never pushed.");
    expect(text()).toContain("Your last 4 weeks: 1 h to 3 h.");
    expect(text()).not.toContain("Focus and meetings");
    await act(async () => (document.querySelector("[aria-label='Health'] .insights-row__head--open") as HTMLButtonElement).click());
    await waitFor(() => expect(document.querySelector('[role="dialog"]')?.textContent).toContain("Each glass you say or tap."));
    expect(document.querySelector('[role="dialog"]')?.textContent).toContain("Mon 2 Mar 6 glasses");
  });

  it("without the numbers: focus and meetings stand in, and nothing counted says how to switch one on", async () => {
    await show("/areas/insights?view=week", NOW, (made) => {
      made.week = { areas: [{ area_id: WORK, ms: 7_200_000, usual_ms: null }], usual_weeks: [], health: { counts: [] }, focus: { focus_ms: 3_600_000, meeting_ms: 0 } };
    });
    await waitFor(() => expect(text()).toContain("Focus and meetings"));
    expect(text()).toContain("This week so far, against your own usual.");
    expect(text()).toContain("No focus recorded this week yet.");
    expect(text()).toContain("Nothing counted. Chai and coffee, smoking, chewed tobacco, drinks and water are each off");
    expect(text()).not.toContain("in numbers");
  });
});

describe("the search over the user's words", { timeout: 30_000 }, () => {
  const escape = () => act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));

  const typeQuery = async (input: HTMLInputElement, words: string) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    await act(async () => {
      setter.call(input, words);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => clock.fire());
  };
  const field = async () => {
    await waitFor(() => expect(document.querySelector(".insights-search input")).not.toBeNull());
    return document.querySelector<HTMLInputElement>(".insights-search input")!;
  };

  it("shows what it found with the count and its day; Escape closes a picker, then a moment's sheet, then the day, then the search", async () => {
    const STANDUP = v7(70);
    await show("/areas/insights", ist("2026-03-04", "10:00"), (_fake, made) => {
      made.service.account().blocks.set(
        STANDUP.toLowerCase(),
        block({ id: STANDUP, type: "meeting", title: "Standup", start_at: "2026-03-02T08:45:00.000Z", end_at: "2026-03-02T09:15:00.000Z" }) as never,
      );
    });
    const input = await field();
    const during = { id: STANDUP, title: "Standup", type: "meeting", start_at: "2026-03-02T08:45:00.000Z", end_at: "2026-03-02T09:15:00.000Z" };
    const said = { id: v7(61), source: "log", kind: "said", at: "2026-03-02T09:00:00.000Z", day: "2026-03-02", text: "coffee with the team", during };
    stack.service.answer("search", { json: { results: [said], total: 1, next_cursor: null, terms: ["coffee"], journal: true, since: "2026-01-05T08:00:00Z" } });
    await act(async () => input.focus());
    await typeQuery(input, "coffee");
    await waitFor(() => expect(text()).toContain("1 found · best match first"));
    expect(text()).toContain("Searched everything you’ve said and kept since you started on 5 Jan. Your journal is included.");

    const chip = () => document.querySelector<HTMLButtonElement>(".insights-search [aria-expanded]");
    await act(async () => chip()!.click());
    expect(chip()!.getAttribute("aria-expanded")).toBe("true");
    await escape();
    expect(chip()!.getAttribute("aria-expanded")).toBe("false");

    // The found result opens on its day: the stretch it was said in, and the words themselves to open.
    await act(async () => document.querySelector<HTMLButtonElement>(".insights-search__results button")!.click());
    const day = () => document.querySelector<HTMLElement>('.search-day[aria-label="Mon 2 Mar"]');
    await waitFor(() => expect(day()?.querySelector(".search-day__block--tied")).toBeTruthy());
    expect(day()!.textContent).toContain("Found at 2:30 PM, during Standup");
    expect(day()!.querySelector(".search-day__block--tied")!.getAttribute("aria-label")).toBe("Standup, 2:15 PM to 2:45 PM, when you said it");
    expect(button("Results for “coffee”", day()!)).toBeDefined();
    await act(async () => day()!.querySelector<HTMLButtonElement>('[aria-label="Open what you said at 2:30 PM"]')!.click());
    await waitFor(() => expect(document.querySelector('[role="dialog"]')).not.toBeNull());
    await escape();
    await waitFor(() => expect(document.querySelector('[role="dialog"]')).toBeNull());
    expect(day()).not.toBeNull();

    await escape();
    await waitFor(() => expect(day()).toBeNull());
    expect(text()).toContain("1 found · best match first");
    expect(input.value).toBe("coffee");

    await escape();
    await waitFor(() => expect(document.querySelector<HTMLInputElement>(".insights-search input")!.value).toBe(""));
  });

  it("says what found nothing in place of a count, and widens by a filter it offers", async () => {
    await show("/areas/insights", ist("2026-03-04", "10:00"));
    const input = await field();
    const lastWeek = { slot: "time", type: "time", id: "last_week", name: null, pencil: true, word: "last week", from: "2026-02-23", to: "2026-03-01" };
    const none = { results: [], total: 0, next_cursor: null, terms: ["chai"], filters: [lastWeek], journal: false, since: "2026-01-05T08:00:00Z", widen: { time: 3, who: null, project: null, kind: null } };
    const found = { id: v7(62), source: "log", kind: "said", at: "2026-01-20T09:00:00.000Z", day: "2026-01-20", text: "chai at four" };
    stack.service.answer("search", { json: none }, { json: { results: [found], total: 1, next_cursor: null, terms: ["chai"] } });
    await act(async () => input.focus());
    await typeQuery(input, "chai last week");
    await waitFor(() => expect(text()).toContain("I couldn’t find “chai” in your logs from last week."));
    expect(text()).not.toContain("0 found");
    expect(text()).toContain("Searched everything you’ve said and kept from last week (23 Feb–1 Mar). Your journal isn’t searched.");
    await act(async () => button("Any time · 3")!.click());
    await act(async () => clock.fire());
    await waitFor(() => expect(text()).toContain("1 found"));
    expect(input.value).toBe("chai");
    expect(stack.service.requestsOf("search").at(-1)!.query).toMatchObject({ q: "chai" });
  });

  it("turns the journal on from the scope line only once its sheet is answered", async () => {
    await show("/areas/insights", ist("2026-03-04", "10:00"));
    const input = await field();
    const said = { id: v7(61), source: "log", kind: "said", at: "2026-03-02T09:00:00.000Z", day: "2026-03-02", text: "coffee with the team" };
    stack.service.on("search", () => ({ json: { results: [said], total: 1, next_cursor: null, terms: ["coffee"], journal: false } }));
    await act(async () => input.focus());
    await typeQuery(input, "coffee");
    await waitFor(() => expect(button("Use my journal")).toBeDefined());
    await act(async () => button("Use my journal")!.click());
    await waitFor(() => expect(document.querySelector('[role="dialog"]')?.textContent).toContain("One switch for Insights, search and Claude"));
    expect(stack.service.requestsOf("updateSwitches")).toHaveLength(0);
    await act(async () => button("Turn it on")!.click());
    await waitFor(() => expect(text()).toContain("Use my journal is on."));
    expect(stack.service.requestsOf("updateSwitches").map((request) => request.body)).toEqual([{ journal: true }]);
  });
});
