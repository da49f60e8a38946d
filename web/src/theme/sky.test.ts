import { describe, expect, it } from "vitest";
import { contrast, hex } from "../lib/color.ts";
import { localToInstant } from "../lib/time.ts";
import { POLAR_SUN, sunTimes } from "./astronomy.ts";
import { canvasOf, withWeather } from "./scene.ts";
import { phasePalettes, weatherKinds, type WeatherKind } from "./sky-frames.ts";
import {
  approximatePlace,
  GUARD_POINTS,
  guardContrast,
  isDaylight,
  PROBE_DARK,
  PROBE_LIGHT,
  sampleMinute,
  skyAt,
  skyScene,
} from "./sky.ts";

const at = (iso: string) => Date.parse(iso);

describe("fixed themes", () => {
  it.each([
    ["morning", 612, "morning", false],
    ["afternoon", 785, "afternoon", false],
    ["light", 785, "afternoon", false],
    ["evening", 1165, "evening", true],
    ["night", 1360, "night", true],
    ["dark", 1360, "night", true],
  ])("%s freezes the sky at minute %d whatever the clock and the zone", (choice, minute, phase, dark) => {
    const noon = skyAt(at("2025-06-21T06:30:00Z"), "Asia/Kolkata", choice);
    const midnight = skyAt(at("2025-12-01T23:55:00Z"), "America/New_York", choice);
    expect([noon.minute, noon.phase, noon.fixed, noon.sky.dark]).toEqual([minute, phase, true, dark]);
    expect(midnight.sky).toEqual(noon.sky);
    expect(midnight.day).toEqual({ sunrise: 372, sunset: 1072, moonrise: 820, moonset: 1520, lit: 0.78, waxing: true });
  });

  it("paints the night keyframe for the dark theme", () => {
    const { sky } = skyAt(at("2025-06-21T06:30:00Z"), "UTC", "dark");
    expect([sky.g2, sky.band.top, sky.ink]).toEqual([phasePalettes.night.g2, phasePalettes.night.bandTop, PROBE_DARK]);
  });

  it.each(["system", "sky", "bogus"])("%s follows the clock", (choice) => {
    expect(skyAt(at("2025-06-21T06:30:00Z"), "UTC", choice).fixed).toBe(false);
    expect(skyAt(at("2025-06-21T06:30:00Z"), "UTC", choice).minute).toBe(390);
  });
});

describe("the sky day", () => {
  it("counts a time before 05:00 as the previous date's night", () => {
    const early = skyAt(at("2025-06-22T04:30:00+01:00"), "Europe/London", "sky");
    const evening = skyAt(at("2025-06-21T20:00:00+01:00"), "Europe/London", "sky");
    expect(early.minute).toBe(1710);
    expect(early.day.sunrise).toBe(evening.day.sunrise);
    expect([early.phase, early.sky.dark]).toEqual(["night", true]);
  });

  it("places a zone missing from the table at latitude 25 on its offset's meridian", () => {
    expect(approximatePlace("Asia/Nowhere", 330)).toEqual({ latitude: 25, longitude: 82.5 });
    expect(approximatePlace("Etc/GMT-14", 840)).toEqual({ latitude: 25, longitude: 180 });
    expect(approximatePlace("Asia/Calcutta", 330)).toEqual({ latitude: 21.1, longitude: 79.1 });
    // Yangon (+06:30) is not in the table: its sun rises as it would at 25° N, 97.5° E.
    const instant = at("2025-03-20T06:00:00Z");
    const expected = sunTimes({ year: 2025, month: 3, day: 20 }, { latitude: 25, longitude: 97.5 }, 390);
    expect(skyAt(instant, "Asia/Yangon", "sky").day.sunrise).toBeCloseTo(expected.sunrise, 6);
  });

  it.each([
    ["polar summer", { year: 2025, month: 6, day: 21 }],
    ["polar winter", { year: 2025, month: 12, day: 21 }],
  ])("%s counts sunrise 360 and sunset 1080", (_, date) => {
    expect(sunTimes(date, { latitude: 78.2, longitude: 15.6 }, 120)).toEqual(POLAR_SUN);
  });

  it("finds sunrise and sunset within minutes of the almanac", () => {
    // London, 21 June 2025: 04:43 and 21:21 BST.
    const { sunrise, sunset } = sunTimes({ year: 2025, month: 6, day: 21 }, { latitude: 51.5, longitude: -0.1 }, 60);
    expect(Math.abs(sunrise - (4 * 60 + 43))).toBeLessThan(3);
    expect(Math.abs(sunset - (21 * 60 + 21))).toBeLessThan(3);
  });

  it.each([
    [300, 372, 1072, 300],
    [372, 372, 1072, 372],
    [722, 372, 1072, 722],
    [1740, 372, 1072, 1740],
    [200, 372, 1072, 300],
    // A long summer day stretches the keyframes: the real sunrise and sunset land on the reference day's.
    [283 + 1440, 283, 1281, 1715.26],
    [283, 283, 1281, 300],
    [340, 283, 1281, 372],
    [1281, 283, 1281, 1072],
    // Polar days: the sun's fallback times.
    [720, POLAR_SUN.sunrise, POLAR_SUN.sunset, 372 + (700 * (720 - 360)) / 720],
    // A short winter day: the sunset holds at least four hours after sunrise and no earlier than 15:00.
    [900, 560, 880, 1072],
  ])("minute %d with sunrise %d and sunset %d samples %d", (minute, sunrise, sunset, expected) => {
    expect(sampleMinute(minute, sunrise, sunset)).toBeCloseTo(expected, 1);
  });

  it("tells daylight from night at the zone's place", () => {
    expect(isDaylight(at("2025-06-21T12:00:00Z"), "Europe/London")).toBe(true);
    expect(isDaylight(at("2025-06-21T23:30:00Z"), "Europe/London")).toBe(false);
    expect(isDaylight(at("2025-12-21T07:30:00Z"), "Europe/London")).toBe(false);
  });

  it.each([
    ["2025-06-21T06:30:00+01:00", "dawn", "Good morning."],
    ["2025-06-21T09:00:00+01:00", "morning", "Good morning."],
    ["2025-06-21T14:00:00+01:00", "afternoon", "Good afternoon."],
    ["2025-06-21T22:40:00+01:00", "evening", "Good evening."],
    ["2025-06-22T01:30:00+01:00", "night", "Good night."],
  ])("at %s the phase is %s", (iso, phase, greeting) => {
    const reading = skyAt(at(iso), "Europe/London", "sky");
    expect([reading.phase, reading.greeting]).toEqual([phase, greeting]);
  });
});

describe("the contrast guard", () => {
  const zones = ["Asia/Kolkata", "Europe/London", "America/New_York", "Australia/Sydney"];
  const months = [1, 3, 5, 7, 9, 11];
  // Around dawn and dusk the lights are brightest against the changing ground; a few plain hours besides.
  const minutes = [330, 345, 360, 380, 420, 600, 840, 1020, 1060, 1075, 1090, 1110, 1140, 1200, 1300, 1380];

  it("keeps the probe ink at its contrast over every sample of the sky, all year", () => {
    const scales: number[] = [];
    for (const zone of zones) {
      for (const month of months) {
        for (const minute of minutes) {
          const instant = localToInstant({ year: 2025, month, day: 15, hour: Math.floor(minute / 60), minute: minute % 60 }, zone);
          const { scene, lightScale } = skyScene(instant, zone, "sky");
          const probe = hex(scene.dark ? PROBE_DARK : PROBE_LIGHT);
          const canvas = canvasOf(scene);
          const worst = Math.min(...[...GUARD_POINTS, ...canvas.lightCentres].map(([x, y]) => contrast(probe, canvas.at(x, y))));
          expect(worst, `${zone} month ${month} minute ${minute}`).toBeGreaterThanOrEqual(guardContrast(scene.dark));
          scales.push(lightScale);
        }
      }
    }
    // The guard had lights to tone down in part of the year, or this table would not test it.
    expect(scales.some((scale) => scale < 1)).toBe(true);
  });
});

describe("weather", () => {
  const scene = skyScene(at("2025-03-20T12:00:00Z"), "Europe/London", "sky").scene;
  const names = (kind: WeatherKind, strength = 1) => withWeather(scene, kind, strength).clouds.map((cloud) => [cloud.name, cloud.opacity]);

  it("brings each weather's clouds and layers, and fades the clear wisps as it grows", () => {
    expect(names("clear")).toEqual([["w1", 0.3], ["w2", 0.25], ["w3", 0.2]]);
    expect(names("rain").map(([name]) => name)).toEqual(["c1", "c2", "c3", "c4", "c5", "c6", "c7"]);
    expect(names("hot", 0.5)).toEqual([["w1", 0.15], ["w2", 0.15], ["w3", 0.1]]);
    const layers = (kind: WeatherKind) => {
      const { streak, fog, wash } = withWeather(scene, kind).weather;
      return [streak !== null, fog !== null, wash !== null];
    };
    expect([layers("clear"), layers("rain"), layers("fog"), layers("hot")]).toEqual([
      [false, false, false],
      [true, false, false],
      [false, true, false],
      [false, false, true],
    ]);
  });

  it("keeps the hot halo at most 0.55 opaque and grows it about its centre", () => {
    const before = scene.lights.halo;
    const { halo } = withWeather({ ...scene, lights: { ...scene.lights, halo: { ...before, opacity: 0.5 } } }, "hot").lights;
    expect(halo.opacity).toBe(0.55);
    expect(halo.w).toBeCloseTo(before.w * 1.15, 6);
    expect(halo.x + halo.w / 2).toBeCloseTo(before.x + before.w / 2, 6);
  });

  it.each([
    ["Europe/London", "2025-03-20T12:00:00Z"],
    ["Europe/London", "2025-03-20T18:20:00Z"],
    ["Asia/Kolkata", "2025-03-20T18:00:00Z"],
  ])("keeps muted text and area colours legible over every weather (%s, %s)", (zone, iso) => {
    const { sky } = skyAt(at(iso), zone, "sky");
    const base = skyScene(at(iso), zone, "sky").scene;
    for (const kind of weatherKinds) {
      const canvas = canvasOf(withWeather(base, kind));
      const samples = [...GUARD_POINTS].map(([x, y]) => canvas.at(x, y));
      const worst = (color: string) => Math.min(...samples.map((sample) => contrast(hex(color), sample)));
      expect(worst(sky.muted), `${kind} muted`).toBeGreaterThanOrEqual(4.65);
      expect(worst(sky.soft), `${kind} soft`).toBeGreaterThanOrEqual(3.15);
      expect(worst(sky.areas.blue.text), `${kind} area text`).toBeGreaterThanOrEqual(4.65);
      expect(worst(sky.areas.misc.graphic), `${kind} area graphic`).toBeGreaterThanOrEqual(3.1);
    }
  });
});
