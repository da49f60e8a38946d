import { describe, expect, it } from "vitest";
import { clipText, exportTime, readExportedHistory, travelTitle } from "./history-readers.ts";
import { importItemSchema } from "./schemas/sources.ts";

const now = Date.parse("2026-03-02T12:00:00.000Z");
const at = (clock: string) => `2026-03-02T${clock}:00.000Z`;
const watch = (time: string, fields: Record<string, unknown> = {}) => ({
  header: "YouTube",
  title: "Watched Rust in 100 seconds",
  titleUrl: "https://www.youtube.com/watch?v=5C_HPTJg5ek",
  subtitles: [{ name: "Fireship", url: "https://www.youtube.com/channel/x" }],
  time,
  ...fields,
});

describe("export times and texts", () => {
  it.each([
    [1_700_000_000_000, 1_700_000_000_000],
    ["1700000000000", 1_700_000_000_000],
    ["1700000000", 1_700_000_000],
    ["2026-03-02T10:00:00Z", Date.parse("2026-03-02T10:00:00Z")],
    ["123456789", null],
    [Number.NaN, null],
    ["yesterday-ish", null],
    [null, null],
  ])("reads the time %j as %j", (value, ms) => {
    expect(exportTime(value)).toBe(ms);
  });

  it("clips by characters after collapsing white space, leaving no space at the cut", () => {
    expect(clipText("  a \n\t b  ", 10)).toBe("a b");
    expect(clipText("ab cd", 3)).toBe("ab");
    expect(clipText("😀😀😀", 2)).toBe("😀😀");
  });
});

describe("a watch history", () => {
  it("reads titles, channels and ids, and guesses how long each video played", () => {
    const reading = readExportedHistory(
      [
        watch(at("10:03"), { title: "Watched   Second", titleUrl: "https://www.youtube.com/watch?v=bbbbbbbb", subtitles: [] }),
        watch(at("10:00")),
        watch("2026-03-02T10:03:30.000Z", { header: "YouTube Music", title: "Watched", titleUrl: "https://music.youtube.com/watch?v=c" }),
      ],
      now,
    );
    expect(reading?.source).toBe("youtube_history");
    expect(reading?.skipped).toBe(0);
    expect(reading?.items).toEqual([
      // three minutes apart: the first lasts three minutes
      { external_id: `yt:${Date.parse(at("10:00"))}:5C_HPTJg5ek`, type: "watch", start: at("10:00"), end: at("10:03"), title: "Rust in 100 seconds", detail: "Fireship" },
      // followed less than a minute later: still a minute
      { external_id: `yt:${Date.parse(at("10:03"))}:bbbbbbbb`, type: "watch", start: at("10:03"), end: at("10:04"), title: "Second", detail: null },
      // the last one: the usual ten minutes; a music header is listening; a video id too short to be one is left out
      { external_id: `yt:${Date.parse("2026-03-02T10:03:30.000Z")}:`, type: "listen", start: "2026-03-02T10:03:30.000Z", end: "2026-03-02T10:13:30.000Z", title: "A video", detail: "Fireship" },
    ]);
    for (const item of reading!.items) expect(importItemSchema.safeParse(item).success).toBe(true);
  });

  it.each([
    ["an advert", watch(at("10:00"), { details: [{ name: "From GOOGLE ADS" }] })],
    ["an entry without a link", watch(at("10:00"), { titleUrl: undefined })],
    ["an entry without a time", watch("not a time")],
    ["an entry from the future", watch("2026-03-02T12:00:01.000Z")],
    ["an entry older than two years", watch("2024-03-01T11:59:59.000Z")],
    ["something that is no entry", 42],
  ])("skips and counts %s", (_name, entry) => {
    expect(readExportedHistory([watch(at("09:00")), entry], now)).toMatchObject({ items: [{ start: at("09:00") }], skipped: 1 });
  });

  it("counts a repeated entry once as skipped", () => {
    expect(readExportedHistory([watch(at("09:00")), watch(at("09:00"))], now)).toMatchObject({ skipped: 1 });
  });
});

describe("a location timeline", () => {
  const segment = (start: string, end: string, fields: object) => ({ startTime: start, endTime: end, ...fields });

  it("reads visits and trips from semantic segments, in order, without places' coordinates", () => {
    const reading = readExportedHistory(
      {
        semanticSegments: [
          segment(at("09:00"), at("09:40"), { activity: { topCandidate: { type: "IN_PASSENGER_VEHICLE" } } }),
          segment(at("08:00"), at("09:00"), { visit: { topCandidate: { semanticType: "INFERRED_HOME", placeLocation: { latLng: "18.5°, 73.8°" } } } }),
          segment(at("09:40"), "2026-03-02T12:30:00.000Z", { visit: { topCandidate: { semanticType: "WORK" } } }),
          { startTime: at("09:00"), endTime: at("10:00"), timelinePath: [{ point: "18.5°, 73.8°" }] },
        ],
      },
      now,
    );
    expect(reading?.source).toBe("maps_timeline");
    expect(reading?.items.map(({ type, title, start, end }) => [type, title, start, end])).toEqual([
      ["visit", "At home", at("08:00"), at("09:00")],
      ["move", "Driving", at("09:00"), at("09:40")],
      // an ongoing visit is cut to now
      ["visit", "At work", at("09:40"), at("12:00")],
    ]);
    expect(JSON.stringify(reading)).not.toContain("18.5");
  });

  it("reads the older timeline objects with their names", () => {
    const duration = { startTimestamp: at("08:00"), endTimestampMs: String(Date.parse(at("09:00"))) };
    const reading = readExportedHistory(
      {
        timelineObjects: [
          { placeVisit: { location: { name: "Blue Tokai  Coffee", semanticType: "TYPE_UNKNOWN", address: "Lane 5" }, duration } },
          { activitySegment: { activityType: "MOTORCYCLING", duration: { startTimestampMs: String(Date.parse(at("09:00"))), endTimestamp: at("09:30") } } },
          { placeVisit: { location: { name: "Gym" } } },
          { somethingElse: { duration } },
        ],
      },
      now,
    );
    expect(reading?.items.map(({ title }) => title)).toEqual(["At Blue Tokai Coffee", "On a motorbike"]);
    expect(reading?.skipped).toBe(2);
  });

  it.each([
    ["17 hours long", at("00:00"), "2026-03-02T17:00:00.000Z"],
    ["ending before it starts", at("10:00"), at("09:00")],
    ["without an end", at("10:00"), null],
    ["starting after now", "2026-03-02T12:00:01.000Z", "2026-03-02T12:30:00.000Z"],
  ])("skips and counts a segment %s", (_name, start, end) => {
    const reading = readExportedHistory([segment(start, end as string, { visit: {} })], now);
    expect(reading).toMatchObject({ items: [], skipped: 1 });
  });

  it("counts the same segment twice as one skipped", () => {
    const visit = segment(at("08:00"), at("09:00"), { visit: {} });
    expect(readExportedHistory([visit, visit], now)).toMatchObject({ skipped: 1, items: [{ title: "At a place" }] });
  });

  it.each([
    ["WALKING", "Walking"],
    ["running", "Running"],
    ["CYCLING", "Cycling"],
    ["MOTORCYCLING", "On a motorbike"],
    ["in bus", "On a bus"],
    ["IN_SUBWAY", "On a train"],
    ["FLYING", "Flying"],
    ["in-ferry", "On a boat"],
    ["IN_TAXI", "Driving"],
    ["SKIING", "Travelling"],
    [undefined, "Travelling"],
  ])("calls a trip of type %j %j", (type, title) => {
    expect(travelTitle(type)).toBe(title);
  });
});

describe("recognising an export", () => {
  it.each([
    ["a list of something else", [{ name: "x" }]],
    ["an empty list", []],
    ["a list of no objects", [1, 2]],
    ["an object of something else", { takeout: [] }],
    ["text", "watch-history.json"],
    ["nothing", null],
  ])("finds nothing in %s", (_name, value) => {
    expect(readExportedHistory(value, now)).toBeNull();
  });
});
