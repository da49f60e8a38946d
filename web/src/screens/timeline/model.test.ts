import { describe, expect, it } from "vitest";
import type { Block, Layer } from "../../client/schemas/timeline.ts";
import { dayFor } from "../../core/day.ts";
import { block, layer, uuid, v7 } from "../../testing/fixtures/records.ts";
import { appGroups } from "./app-groups.ts";
import { placeFlags, type FlagInput } from "./flags.ts";
import { buildTimeline, hoursBesideNow, LAYOUT, minuteY, noDataSpans, scaleFor, shownWindow, type ModelInputs } from "./model.ts";

const ZONE = "UTC";
const DAY = "2026-03-02";
const t = (clock: string, day = DAY) => Date.parse(`${day}T${clock}:00.000Z`);
const iso = (clock: string, day = DAY) => new Date(t(clock, day)).toISOString();
const aBlock = (from: string, to: string, overrides: Record<string, unknown> = {}) =>
  block({ id: v7(Math.floor(t(from) / 60_000) % 100_000), start_at: iso(from), end_at: iso(to), ...overrides }) as Block;
const clockOf = (ms: number) => new Date(ms).toISOString().slice(11, 16);

let layerIds = 0;
const aLayer = (app: string, from: string, to: string, overrides: Record<string, unknown> = {}) =>
  layer({ id: uuid(500 + ++layerIds), app, start_at: iso(from), end_at: iso(to), ...overrides }) as Layer;

function inputs(overrides: Partial<ModelInputs> = {}): ModelInputs {
  const now = overrides.now ?? t("12:00");
  return {
    day: dayFor(DAY, now, ZONE),
    zone: ZONE,
    now,
    blocks: [],
    layers: [],
    plans: [],
    meetings: [],
    firstReport: t("00:00", "2026-01-01"),
    projectName: () => undefined,
    ...overrides,
  };
}

describe("the shown window", () => {
  it.each([
    ["a plain day starts at 6 AM and ends at midnight", [], "12:00", "06:00", "2026-03-03T00:00"],
    ["a block from 05:10 starts it at 05:00", [aBlock("05:10", "06:30")], "12:00", "05:00", "2026-03-03T00:00"],
    ["sleep before 6 AM does not move it", [aBlock("01:00", "07:00", { type: "sleep" })], "12:00", "06:00", "2026-03-03T00:00"],
    ["untracked and away before 6 AM do not either", [aBlock("04:00", "05:00", { type: "untracked" }), aBlock("05:00", "05:30", { type: "away" })], "12:00", "06:00", "2026-03-03T00:00"],
    ["at 23:40 it reaches 1 AM", [], "23:40", "06:00", "2026-03-03T01:00"],
    ["at 23:15 it still ends at midnight", [], "23:15", "06:00", "2026-03-03T00:00"],
    ["at 04:30 next morning it is capped at 5 AM", [], "2026-03-03T04:30", "06:00", "2026-03-03T05:00"],
    ["two days later it ends at midnight again", [], "2026-03-04T12:00", "06:00", "2026-03-03T00:00"],
  ])("%s", (_name, blocks, now, from, to) => {
    const nowMs = now.includes("T") ? Date.parse(`${now}:00.000Z`) : t(now);
    const window = shownWindow(DAY, ZONE, blocks as Block[], nowMs);
    expect(clockOf(window.from)).toBe(from);
    expect(new Date(window.to).toISOString().slice(0, 16)).toBe(to);
  });

  it("follows the zone's own hours (Kolkata is half an hour off UTC)", () => {
    const window = shownWindow(DAY, "Asia/Kolkata", [block({ start_at: "2026-03-01T23:40:00.000Z", end_at: "2026-03-02T01:00:00.000Z" }) as Block], t("06:00"));
    // 05:10 local starts the window at 05:00 local, 23:30 UTC of the day before.
    expect(new Date(window.from).toISOString()).toBe("2026-03-01T23:30:00.000Z");
  });
});

describe("the scale", () => {
  it.each([
    ["whole day fits the page", "day", 1000, 1080, (1000 - 96) / 1080],
    ["a tall page is held at 1.1 px a minute", "day", 5000, 600, 1.1],
    ["a short page is held at 0.3", "day", 300, 1080, 0.3],
    ["the page counts as at least 240 px", "day", 100, 400, (240 - 96) / 400],
    ["hours zoom is 2 px a minute", "hours", 300, 1080, 2],
  ] as const)("%s", (_name, zoom, height, minutes, scale) => {
    expect(scaleFor(zoom, height, minutes)).toBeCloseTo(scale);
  });
});

describe("the main lane", () => {
  const main = (overrides: Partial<ModelInputs>) => buildTimeline(inputs(overrides)).lanes[0]!.pieces.filter((piece) => piece.kind !== "nodata");

  it("draws untracked stretches of 15 minutes as gaps and drops shorter ones", () => {
    const pieces = main({ blocks: [aBlock("09:00", "09:14", { type: "untracked" }), aBlock("10:00", "10:15", { type: "untracked" })] });
    expect(pieces.map((piece) => [piece.kind, piece.title, clockOf(t("06:00") + piece.s * 60_000)])).toEqual([["gap", "What was it?", "10:00"]]);
  });

  it("prints spans with the shared half of the day once, and both when they differ", () => {
    const pieces = main({ blocks: [aBlock("09:00", "10:30"), aBlock("11:30", "12:15", { title: "Lunch", type: "break" })], now: t("18:00") });
    expect(pieces.map((piece) => piece.meta)).toEqual(["9:00 – 10:30 AM · 1 h 30 m", "11:30 AM – 12:15 PM · 45 m"]);
  });

  it("draws a guessed block in pencil and names the project when it is not the title", () => {
    const [piece] = main({
      blocks: [aBlock("09:00", "10:00", { status: "suggested", project_id: v7(7000) })],
      projectName: () => "Atlas",
      now: t("18:00"),
    });
    expect(piece).toMatchObject({ ink: "guess", title: "Quarterly report", sub: "Atlas" });
  });

  it("runs a block on to now, and on to its target", () => {
    const now = t("11:20");
    const [plain] = main({ blocks: [aBlock("11:00", "11:19")], now });
    expect(plain).toMatchObject({ running: true, meta: "Since 11:00 AM", e: (now - t("06:00")) / 60_000 });
    const [targeted] = main({ blocks: [aBlock("11:00", "11:19", { target_end_at: iso("12:00") })], now });
    expect(targeted).toMatchObject({ running: true, meta: "Since 11:00 AM · till 12:00 PM", e: 360 });
  });

  it("adds a call's length to its title", () => {
    const [piece] = main({ blocks: [aBlock("09:00", "09:40", { title: "Call with Asha", type: "meeting", call: { event_id: uuid(9), state: "ended" } })], now: t("18:00") });
    expect(piece!.title).toBe("Call with Asha · 40 m");
  });

  it("cuts a block that starts before the window at the window's top", () => {
    const [piece] = main({ blocks: [aBlock("05:00", "07:00", { type: "sleep" })], now: t("18:00") });
    expect(piece).toMatchObject({ s: 0, e: 60, cut: true });
  });

  it("shows calendar meetings ahead in pencil, an untitled one as a meeting", () => {
    const pieces = main({ meetings: [{ id: uuid(3), title: "Meeting", start_at: iso("15:00"), end_at: iso("15:30") }] });
    expect(pieces[0]).toMatchObject({ ink: "plan", glyph: "meeting", title: "A meeting", ahead: true });
  });
});

describe("stretches without data", () => {
  const day = (now: number) => dayFor(DAY, now, ZONE);
  const range = { from: t("00:00"), to: t("00:00", "2026-03-03") };
  const spans = (blocks: Block[], now: number, firstReport: number | null = t("00:00", "2026-01-01")) =>
    noDataSpans(blocks, range, day(now), firstReport, now).map((span) => `${clockOf(span.from)}-${clockOf(span.to)}`);

  it("finds every blockless stretch of 15 minutes or more, up to 15 minutes before now on today", () => {
    const blocks = [aBlock("00:00", "08:00", { type: "sleep" }), aBlock("08:14", "09:00"), aBlock("09:15", "10:00")];
    expect(spans(blocks, t("11:00"))).toEqual(["09:00-09:15", "10:00-10:45"]);
  });

  it("starts when the first device began reporting, and on a past day runs to midnight", () => {
    expect(spans([aBlock("20:00", "23:50")], t("12:00", "2026-03-05"), t("19:00"))).toEqual(["19:00-20:00"]);
  });

  it("has none without any reporting device, and none for tomorrow", () => {
    expect(spans([], t("11:00"), null)).toEqual([]);
    expect(noDataSpans([], range, dayFor(DAY, t("12:00", "2026-03-01"), ZONE), 0, t("12:00", "2026-03-01"))).toEqual([]);
  });
});

describe("the hour marks beside the now line", () => {
  // The now line's time and an hour's word are each a line of xs text (16 px) centred on their place.
  const words = (clock: string, scale: number) => {
    const model = buildTimeline(inputs({ now: t(clock) }));
    return hoursBesideNow(model.hours, model.now, scale).map((hour) => hour.word);
  };
  it.each([
    ["at 1:55 in hours zoom, 2 PM gives way and 1 PM stays", "13:55", LAYOUT.HOURS_SCALE, ["1 PM"], ["2 PM"]],
    ["at 1:55 with the whole day fitted, 2 PM gives way", "13:55", 1.1, ["1 PM"], ["2 PM"]],
    ["at 1:53 in hours zoom, 14 px above 2 PM (two lines of 16 px would cross), 2 PM gives way", "13:53", LAYOUT.HOURS_SCALE, ["1 PM"], ["2 PM"]],
    ["at 2:05 in hours zoom, 2 PM gives way to the time just below it", "14:05", LAYOUT.HOURS_SCALE, ["3 PM"], ["2 PM"]],
    ["at 1:50 in hours zoom, 2 PM is a line clear and stays", "13:50", LAYOUT.HOURS_SCALE, ["1 PM", "2 PM"], []],
  ])("%s", (_, clock, scale, kept, gone) => {
    const shown = words(clock, scale);
    expect(shown).toEqual(expect.arrayContaining(kept));
    for (const word of gone) expect(shown).not.toContain(word);
  });

  it("keeps every hour's word on a day without a now line", () => {
    const model = buildTimeline(inputs({ now: t("13:55", "2026-03-03") }));
    expect(hoursBesideNow(model.hours, model.now, LAYOUT.HOURS_SCALE)).toEqual(model.hours);
  });
});

describe("the model", () => {
  it("marks the hours in words and shows now on today only", () => {
    const model = buildTimeline(inputs({ now: t("12:30") }));
    expect(model.hours.map((hour) => hour.word).slice(5, 8)).toEqual(["11 AM", "Noon", "1 PM"]);
    expect(model.hours.at(-1)).toEqual({ m: 18 * 60, word: "Midnight" });
    expect(model.now).toBe(390);
    expect(buildTimeline(inputs({ now: t("12:30", "2026-03-03") })).now).toBeNull();
  });

  it("folds last night's sleep into the band above, in pencil while it is a guess", () => {
    const sleep = aBlock("00:30", "05:50", { type: "sleep", status: "suggested" });
    sleep.start_at = "2026-03-01T23:30:00.000Z";
    const model = buildTimeline(inputs({ blocks: [sleep] }));
    expect(model.top).toMatchObject({ text: "Slept 6 h 20 m, 11:30 PM to 5:50 AM", pencil: true, block: sleep });
    expect(model.top.spoken).toBe("The night, folded. Slept 6 h 20 m, 11:30 PM to 5:50 AM, QUV's guess. Open it");
    expect(buildTimeline(inputs({ blocks: [aBlock("05:10", "06:00")] })).top).toMatchObject({ text: "Before then", block: null });
  });

  it("shows laptop and phone always and the other device lanes only with data, each with its empty words", () => {
    const lanes = buildTimeline(inputs({ layers: [aLayer("Code", "09:00", "09:30", { lane: "monitor_2" })] })).lanes;
    expect(lanes.map((lane) => lane.name)).toEqual(["Main", "Laptop", "2nd monitor", "Phone", "Plan"]);
    expect(lanes[1]!.empty).toBe("Nothing from your laptop yet.");
    const past = buildTimeline(inputs({ now: t("12:00", "2026-03-05") })).lanes;
    expect([past[1]!.empty, past.at(-1)!.empty]).toEqual(["Nothing from your laptop.", "Nothing was planned."]);
  });

  it("gives an app group the area of the main block under its middle, never a deleted one's, and says how it fit", () => {
    const main = aBlock("09:00", "10:00", { areas: [{ area_id: uuid(77), role: "main", reason: null, origin: "manual" }] });
    const deleted = aBlock("09:00", "10:00", { id: v7(90_001), deleted_at: iso("09:50"), areas: [{ area_id: uuid(78), role: "main", reason: null, origin: "manual" }] });
    const lanes = buildTimeline(inputs({ blocks: [deleted, main], layers: [aLayer("slack", "09:10", "09:40", { relation: "distracting" })] })).lanes;
    expect(lanes[1]!.pieces[0]).toMatchObject({ title: "Slack", meta: "30 m · pulled away", area: uuid(77) });
  });
});

describe("app groups", () => {
  const labels = (layers: Layer[]) => appGroups(layers).map((group) => `${group.label} ${clockOf(group.from)}-${clockOf(group.to)}`);

  it("lets the longer of two overlapping apps win the time they share", () => {
    expect(labels([aLayer("Code", "09:00", "10:00"), aLayer("Slack", "09:20", "09:25")])).toEqual(["VS Code 09:00-10:00"]);
  });

  it("folds a short interruption into the app around it, but not a long one", () => {
    expect(labels([aLayer("Code", "09:00", "09:30"), aLayer("Slack", "09:30", "09:32"), aLayer("Code", "09:32", "10:00")])).toEqual(["VS Code 09:00-10:00"]);
    expect(labels([aLayer("Code", "09:00", "09:30"), aLayer("Slack", "09:30", "09:40"), aLayer("Code", "09:40", "10:00")])).toEqual([
      "VS Code 09:00-09:30",
      "Slack 09:30-09:40",
      "VS Code 09:40-10:00",
    ]);
  });

  it("reads two apps taking turns for long enough as a pair, the busier first", () => {
    const turns = [
      aLayer("Figma", "09:00", "09:05"),
      aLayer("Chrome", "09:05", "09:08"),
      aLayer("Figma", "09:08", "09:13"),
      aLayer("Chrome", "09:13", "09:16"),
      aLayer("Figma", "09:16", "09:21"),
    ];
    expect(labels(turns)).toEqual(["Figma + Chrome 09:00-09:21"]);
    // Under 15 minutes in all, the short turns read as switching instead.
    const quick = [aLayer("Figma", "09:00", "09:04"), aLayer("Chrome", "09:04", "09:07"), aLayer("Figma", "09:07", "09:11"), aLayer("Chrome", "09:11", "09:14")];
    expect(labels(quick)).toEqual(["Switching: Figma, Chrome 09:00-09:14"]);
  });

  it("runs short apps together as switching and names three of them", () => {
    const hops = ["Slack", "Mail", "Notion", "Excel", "Zoom"].map((app, index) => aLayer(app, `09:0${index}`, `09:0${index + 1}`));
    const [group] = appGroups(hops);
    expect(group).toMatchObject({ kind: "switching", label: "Switching: Slack, Mail, Notion +2" });
    expect(group!.id).toBe(`switching:${hops[0]!.id}`);
  });

  it("leaves out system shells, deleted and empty layers", () => {
    const layers = [
      aLayer("SearchHost.exe", "09:00", "09:30"),
      aLayer("Code", "09:30", "09:30"),
      aLayer("Code", "10:00", "10:30", { deleted_at: iso("11:00") }),
      aLayer("Figma", "11:00", "11:10"),
    ];
    expect(labels(layers)).toEqual(["Figma 11:00-11:10"]);
  });

  it("gives a group the worst fit of its layers", () => {
    const [group] = appGroups([aLayer("Code", "09:00", "09:40", { relation: "supporting" }), aLayer("Code", "09:40", "10:00", { relation: "distracting" })]);
    expect(group!.fit).toBe("distracting");
  });
});

describe("flags", () => {
  const input = (key: string, top: number, bottom: number, kind: "block" | "moment" | "gap" = "block", minutes = 5): FlagInput => ({
    piece: { key, kind, s: 0, e: minutes, ink: "ink", running: false },
    top,
    bottom,
  });
  const spans = (placed: Map<string, number>) => [...placed.values()].map((top) => [top, top + 18] as const);

  it("keeps the flags of two short blocks close together on a compressed day apart", () => {
    const scale = 0.3;
    const a = input("a", minuteY(600, scale), minuteY(605, scale));
    const b = input("b", minuteY(607, scale), minuteY(612, scale));
    const placed = placeFlags([a, b], 1000, null);
    expect(placed.has("a")).toBe(true);
    const [first, second] = spans(placed);
    if (second) expect(first![1] <= second[0] || second[1] <= first![0]).toBe(true);
  });

  it("gives tall pieces no flag and keeps flags off them and off the now line", () => {
    const placed = placeFlags([input("tall", 100, 140), input("short", 139, 141)], 1000, null);
    expect(placed.has("tall")).toBe(false);
    expect(placed.get("short")).toBeUndefined();
    const nearNow = placeFlags([input("short", 200, 202)], 1000, 190);
    expect(nearNow.get("short")).toBeGreaterThanOrEqual(191.5);
  });

  it("places the running piece first", () => {
    const running: FlagInput = { ...input("run", 205, 206), piece: { ...input("run", 0, 0).piece, running: true } };
    const placed = placeFlags([input("long", 200, 210, "block", 30), running], 1000, null);
    expect(placed.has("run")).toBe(true);
  });

  it("on a crowded day keeps every flag off the others, the tall pieces and the now line, and leaves out only pieces with no room", () => {
    // Hundreds of pieces under two pixels tall, of mixed lengths, with a tall one every 120 px.
    const short = Array.from({ length: 300 }, (_, index) => input(`s${index}`, 46 + index * 2, 47.6 + index * 2, index % 4 === 0 ? "gap" : "block", (index * 7) % 13 + 1));
    const tall = Array.from({ length: 5 }, (_, index) => input(`t${index}`, 60 + index * 120, 80 + index * 120));
    const nowY = 400;
    const placed = placeFlags([...short, ...tall], 640, nowY);
    const flags = spans(placed);
    const kept = [...tall.map((piece) => [piece.top, piece.bottom] as const), [nowY - 1.5, nowY + 1.5] as const, ...flags];
    const overlap = (a: readonly [number, number], b: readonly [number, number]) => a[0] < b[1] && b[0] < a[1];
    expect(flags.length).toBeGreaterThan(10);
    flags.forEach((flag, index) => {
      expect(kept.filter((other) => other !== flag && overlap(other, flag)), `flag ${index}`).toEqual([]);
    });
    // A piece left without a flag found even its own place, centred on it, taken.
    for (const piece of short.filter((entry) => !placed.has(entry.piece.key))) {
      const anchor = piece.top + (piece.bottom - piece.top) / 2;
      const own = [anchor - 9, anchor + 9] as const;
      if (own[0] >= 40 && own[1] <= 644) expect(kept.some((other) => overlap(other, own)), piece.piece.key).toBe(true);
    }
  });

  it("refuses places above the header or below the window's end", () => {
    expect(placeFlags([input("top", 30, 32)], 1000, null).size).toBe(0);
    expect(placeFlags([input("end", 995, 997)], 980, null).size).toBe(0);
  });
});
