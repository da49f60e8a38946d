// The sky of the "Aura" look for one minute: the keyframe palettes interpolated through a day stretched to the real
// sunrise and sunset of an approximate place for the time zone, sun and moon on their arcs, lights toned down
// wherever the ink would lose contrast, and inks and area colours that stay legible over any weather.
import { contrast, hex, luminance, mixOklab, oklchInGamut, toHex, toOklch, WHITE, type Rgb } from "../lib/color.ts";
import { categoryTokens } from "../lib/tokens.ts";
import { dayOf, addDays, localToInstant, parseDay, zoneOffset, zonedParts } from "../lib/time.ts";
import { colorCategories, type ColorCategory } from "../lib/vocabulary.ts";
import { moonPhase, moonWindow, sunTimes, type Place } from "./astronomy.ts";
import { canvasOf, cloudSamples, withWeather, type Scene, type SkyCloud, type WeatherLayers } from "./scene.ts";
import {
  CANVAS,
  darkPhases,
  keyframes,
  phasePalettes,
  referenceDay,
  weatherKinds,
  type LightFrame,
  type Phase,
  type WeatherKind,
} from "./sky-frames.ts";
import { zonePlaces } from "./zone-places.ts";

export type ThemeChoice = "system" | "sky" | "light" | "dark" | "morning" | "afternoon" | "evening" | "night";
export const themeChoices: readonly ThemeChoice[] = ["system", "sky", "light", "dark", "morning", "afternoon", "evening", "night"];
export type NextTheme = "sky" | "morning" | "afternoon" | "evening" | "night";
export type ClassicTheme = "system" | "sky" | "light" | "dark";

/** Minutes of the sky day the fixed themes freeze at. */
export const fixedMinutes: Record<Exclude<NextTheme, "sky">, number> = { morning: 612, afternoon: 785, evening: 1165, night: 1360 };

export function nextTheme(choice: string): NextTheme {
  if (choice === "light") return "afternoon";
  if (choice === "dark") return "night";
  return choice === "morning" || choice === "afternoon" || choice === "evening" || choice === "night" ? choice : "sky";
}

export function classicTheme(choice: string): ClassicTheme {
  return choice === "sky" || choice === "light" || choice === "dark" ? choice : "system";
}

export type GreetingPhase = "dawn" | "morning" | "afternoon" | "golden" | "evening" | "night";

export const greetings: Record<GreetingPhase, string> = {
  dawn: "Good morning.",
  morning: "Good morning.",
  afternoon: "Good afternoon.",
  golden: "Good afternoon.",
  evening: "Good evening.",
  night: "Good night.",
};

export function greetingPhase(sampleMinute: number): GreetingPhase {
  if (sampleMinute < 480) return "dawn";
  if (sampleMinute < 720) return "morning";
  if (sampleMinute < 990) return "afternoon";
  if (sampleMinute < 1080) return "golden";
  if (sampleMinute < 1290) return "evening";
  return "night";
}

export const AREA_PALETTE_IDS = [...colorCategories, "misc"] as const;
export type AreaPaletteId = (typeof AREA_PALETTE_IDS)[number];

export interface AreaColors {
  graphic: string;
  text: string;
  tint: string;
  glow: string;
}

/** The sky of one minute, and what the looks paint from it. */
export interface Sky extends Scene {
  clouds: SkyCloud[];
  weather: WeatherLayers;
  mic: readonly [string, string, string];
  micInk: string;
  /** The sun's own colour at this time of day. */
  sunC: string;
  ink: string;
  muted: string;
  soft: string;
  areas: Record<AreaPaletteId, AreaColors>;
  skyTop: string;
  minute: number;
  sampleMinute: number;
  /** How far the night has come (0 day, 1 deep night). */
  night: number;
  /** How far the halo has moved from the sun to the moon. */
  moon: number;
  moonUp: number;
  sunUp: number;
}

export interface SkyDay {
  sunrise: number;
  sunset: number;
  moonrise: number;
  moonset: number;
  lit: number;
  waxing: boolean;
}

export interface SkyReading {
  sky: Sky;
  phase: GreetingPhase;
  greeting: string;
  day: SkyDay;
  /** Minutes of the sky day: 300 (05:00) to 1740 (05:00 the next day). */
  minute: number;
  /** Whether a fixed theme froze the sky. */
  fixed: boolean;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const clamp01 = (value: number) => clamp(value, 0, 1);
const smoothstep = (x: number) => x * x * (3 - 2 * x);
const lerp = (a: number, b: number, t: number) => a + (b - a) * t;
/** 0 before `start`, rising smoothly to 1 over `span`. */
const rise = (value: number, start: number, span: number) => smoothstep(clamp01((value - start) / span));
const mixHex = (a: string, b: string, t: number) => toHex(mixOklab(hex(a), hex(b), t));

/** The place a zone's sky is drawn for; a zone not in the table sits at latitude 25 on its offset's meridian. */
export function approximatePlace(zone: string, offsetMinutes: number): Place {
  const known = zonePlaces[zone];
  if (known) return { latitude: known[0], longitude: known[1] };
  return { latitude: 25, longitude: clamp(offsetMinutes / 4, -180, 180) };
}

/** The local date a sky belongs to and its minute: before 05:00 is still the previous date's night. */
export function skyClock(instant: number, zone: string): { day: string; minute: number; offsetMinutes: number } {
  const { hour, minute } = zonedParts(instant, zone);
  const clock = hour * 60 + minute;
  const today = dayOf(instant, zone);
  const offsetMinutes = Math.round(zoneOffset(instant, zone) / 60_000);
  return clock < 300 ? { day: addDays(today, -1), minute: clock + 1440, offsetMinutes } : { day: today, minute: clock, offsetMinutes };
}

/** A sky minute mapped onto the keyframes: the real day's sunrise and sunset land on the reference day's. */
export function sampleMinute(minute: number, sunrise: number, sunset: number): number {
  const m = clamp(minute, 300, 1740);
  const rise = clamp(sunrise, 340, 660);
  const set = clamp(sunset, Math.max(rise + 240, 900), 1440);
  const segment = (x0: number, y0: number, x1: number, y1: number) => y0 + ((m - x0) * (y1 - y0)) / (x1 - x0);
  if (m <= rise) return segment(300, 300, rise, 372);
  if (m <= set) return segment(rise, 372, set, 1072);
  return segment(set, 1072, 1740, 1740);
}

function realDay(day: string, minute: number, zone: string, offsetMinutes: number, instant: number): SkyDay {
  const date = parseDay(day);
  const place = approximatePlace(zone, offsetMinutes);
  const { sunrise, sunset } = sunTimes(date, place, offsetMinutes);
  const midnight = localToInstant({ ...date, hour: 0, minute: 0 }, zone);
  const { moonrise, moonset } = moonWindow(midnight, place, minute);
  return { sunrise, sunset, moonrise, moonset, ...moonPhase(instant) };
}

/** The sun is up at the zone's approximate place. */
export function isDaylight(instant: number, zone: string): boolean {
  const { year, month, day, hour, minute } = zonedParts(instant, zone);
  const offsetMinutes = Math.round(zoneOffset(instant, zone) / 60_000);
  const { sunrise, sunset } = sunTimes({ year, month, day }, approximatePlace(zone, offsetMinutes), offsetMinutes);
  const clock = hour * 60 + minute;
  return clock >= sunrise && clock < sunset;
}

/** Where a disc stands on its arc over the canvas, and how visible it is (0 below the horizon, 1 up). */
function onArc(minute: number, rise: number, set: number) {
  const t = clamp(minute, rise, set);
  const r = set > rise ? (t - rise) / (set - rise) : 0;
  const visible = smoothstep(clamp01((minute - rise + 10) / 24)) * smoothstep(clamp01((set + 10 - minute) / 24));
  return { x: 96 + 308 * r, y: 62 - 48 * Math.sin(Math.PI * clamp(r, -0.5, 1.5)), visible };
}

function interpolate(sample: number) {
  let index = keyframes.findIndex(([minute], position) => position < keyframes.length - 1 && sample <= keyframes[position + 1]![0] && sample >= minute);
  if (index < 0) index = sample < keyframes[0]![0] ? 0 : keyframes.length - 2;
  const [m0, phase0] = keyframes[index]!;
  const [m1, phase1] = keyframes[index + 1]!;
  const t = smoothstep(m1 > m0 ? clamp01((sample - m0) / (m1 - m0)) : 0);
  const dark = sample < 343 || sample >= 1080;
  const p0 = phasePalettes[phase0];
  const p1 = phasePalettes[phase1];
  // Across the switch between a dark and a light keyframe the ground does not blend through muddy middles.
  const split = darkPhases.has(phase0) !== darkPhases.has(phase1);
  const side = darkPhases.has(phase0) === dark ? p0 : p1;
  const color = (pick: (palette: typeof p0) => string, solid = false) => (solid && split ? pick(side) : mixHex(pick(p0), pick(p1), t));
  const lightAt = (pick: (palette: typeof p0) => LightFrame) => {
    const a = pick(p0);
    const b = pick(p1);
    return { color: mixHex(a.color, b.color, t), opacity: lerp(a.opacity, b.opacity, t), x: lerp(a.x, b.x, t), y: lerp(a.y, b.y, t), w: lerp(a.w, b.w, t), h: lerp(a.h, b.h, t) };
  };
  return {
    dark,
    g1: color((p) => p.g1, true),
    g2: color((p) => p.g2, true),
    band: { top: color((p) => p.bandTop, true), mid: color((p) => p.bandMid, true) },
    cloudLit: color((p) => p.cloudLit, true),
    cloudBelly: color((p) => p.cloudBelly, true),
    a: lightAt((p) => p.a),
    b: lightAt((p) => p.b),
    halo: { color: color((p) => p.halo.color), opacity: lerp(p0.halo.opacity, p1.halo.opacity, t) },
    sunDisc: color((p) => p.sunDisc),
    mic: [0, 1, 2].map((slot) => color((p) => p.mic[slot]!)) as unknown as [string, string, string],
    sun: color((p) => p.sun),
  };
}

/** The ink of the sky's pages, and the contrast the guard keeps it at over the sky. */
export const PROBE_DARK = "#F3F3F6";
export const PROBE_LIGHT = "#111114";
export const guardContrast = (dark: boolean) => (dark ? 5.8 : 10);

/** Darkest and lightest of a set of colours, by luminance. */
function extremesOf(colors: Iterable<Rgb>): [Rgb, Rgb] {
  let darkest: Rgb | null = null;
  let lightest: Rgb | null = null;
  for (const color of colors) {
    const l = luminance(color);
    if (!darkest || l < luminance(darkest)) darkest = color;
    if (!lightest || l > luminance(lightest)) lightest = color;
  }
  return [darkest!, lightest!];
}

const reaches = (color: Rgb, [darkest, lightest]: [Rgb, Rgb], ratio: number) =>
  contrast(color, darkest) >= ratio && contrast(color, lightest) >= ratio;

/** The smallest share from 0 to 1 that passes, by bisection; 0 when 0 passes, 1 when nothing does. */
function firstPassing(passes: (share: number) => boolean, steps: number): number {
  if (passes(0)) return 0;
  if (!passes(1)) return 1;
  let low = 0;
  let high = 1;
  for (let step = 0; step < steps; step += 1) {
    const middle = (low + high) / 2;
    if (passes(middle)) high = middle;
    else low = middle;
  }
  return high;
}

/** The points of the guard's grid: every 23 px down to 320 px, below that only the left edge. */
function guardPoints(): [number, number][] {
  const points: [number, number][] = [];
  for (let y = 0; y <= CANVAS.height; y += 23) {
    for (let x = 0; x <= CANVAS.width; x += 23) {
      if (y > 320 && x > 0) break;
      points.push([x, y]);
    }
  }
  return points;
}
export const GUARD_POINTS = guardPoints();

/** The largest scale of the lights (bisection, 10 steps) at which the ink keeps its contrast with every sample. */
function lightScaleFor(scene: Scene): number {
  const probe = hex(scene.dark ? PROBE_DARK : PROBE_LIGHT);
  const required = guardContrast(scene.dark);
  const canvas = canvasOf(scene);
  const points = [...GUARD_POINTS, ...canvas.lightCentres];
  const meets = (scale: number) =>
    reaches(
      probe,
      extremesOf(points.map(([x, y]) => canvas.at(x, y, scale))),
      required,
    );
  if (meets(1)) return 1;
  let low = 0;
  let high = 1;
  for (let step = 0; step < 10; step += 1) {
    const middle = (low + high) / 2;
    if (meets(middle)) low = middle;
    else high = middle;
  }
  return low;
}

/** The darkest and lightest colours the sky can show under any weather. */
function skyExtremes(scene: Scene): [Rgb, Rgb] {
  const all: Rgb[] = [];
  for (const kind of weatherKinds) {
    const weathered = withWeather(scene, kind, 1);
    const canvas = canvasOf(weathered);
    const samples: Rgb[] = [];
    for (let y = 0; y <= CANVAS.height; y += 46) for (let x = 0; x <= CANVAS.width; x += 46) samples.push(canvas.at(x, y));
    for (const [x, y] of canvas.lightCentres) samples.push(canvas.at(x, Math.max(0, y)));
    for (const cloud of weathered.clouds) samples.push(...cloudSamples(canvas, cloud));
    if (scene.dark) {
      const [, lightest] = extremesOf(samples);
      samples.push(mixOklab(lightest, WHITE, 0.055), mixOklab(canvas.at(0, 0), WHITE, 0.09));
    }
    all.push(...samples);
  }
  return extremesOf(all);
}

function areaColors(dark: boolean, extremes: [Rgb, Rgb]): Record<AreaPaletteId, AreaColors> {
  const searched = (l0: number, l1: number, ratio: number, c: number, h: number) => {
    const at = (share: number) => oklchInGamut({ l: lerp(l0, l1, share), c, h });
    return toHex(at(firstPassing((share) => reaches(at(share), extremes, ratio), 16)));
  };
  const colors = {} as Record<AreaPaletteId, AreaColors>;
  for (const id of AREA_PALETTE_IDS) {
    const base = id === "misc" ? { c: 0.03, h: 65 } : toOklch(hex(categoryTokens[id as ColorCategory].light.edge));
    const c = clamp(base.c, 0.03, 0.13);
    colors[id] = {
      graphic: searched(dark ? 0.8 : 0.66, dark ? 1 : 0, 3.1, c, base.h),
      text: searched(dark ? 0.86 : 0.5, dark ? 1 : 0, 4.65, c, base.h),
      tint: toHex(oklchInGamut({ l: dark ? 0.31 : 0.935, c: c * (dark ? 0.5 : 0.42), h: base.h })),
      glow: toHex(oklchInGamut({ l: dark ? 0.45 : 0.87, c: c * (dark ? 1 : 0.75), h: base.h })),
    };
  }
  return colors;
}

/** The colour nearest to g1 on the line to the probe that reaches the contrast with both extremes. */
function inkToward(g1: string, probe: string, ratio: number, extremes: [Rgb, Rgb]): string {
  const from = hex(g1);
  const to = hex(probe);
  return toHex(mixOklab(from, to, firstPassing((share) => reaches(mixOklab(from, to, share), extremes, ratio), 16)));
}

/** The sky's scene for an instant, before weather, with its lights already toned down for the ink. */
export function skyScene(instant: number, zone: string, choice: string) {
  const clock = skyClock(instant, zone);
  const theme = nextTheme(choice);
  const fixed = theme !== "sky";
  const minute = fixed ? fixedMinutes[theme] : clock.minute;
  const day: SkyDay = fixed ? { ...referenceDay } : realDay(clock.day, clock.minute, zone, clock.offsetMinutes, instant);
  const sample = sampleMinute(minute, day.sunrise, day.sunset);
  const frame = interpolate(sample);

  const sun = onArc(minute, day.sunrise, day.sunset);
  const moon = onArc(minute, day.moonrise, day.moonset);
  const moonShare = sample >= 1067.5 ? rise(sample, 1067.5, 24) : sample < 355 ? 1 - rise(sample, 330.5, 24) : 0;
  const nightShare = sample >= 1074 ? rise(sample, 1074, 45) : sample < 349 ? 1 - rise(sample, 313, 36) : 0;
  const haloSize = lerp(170, 120, moonShare);
  const haloX = lerp(sun.x, moon.x, moonShare);
  const haloY = lerp(sun.y, moon.y, moonShare);

  const scene: Scene = {
    dark: frame.dark,
    g1: frame.g1,
    g2: frame.g2,
    band: frame.band,
    lights: {
      a: frame.a,
      b: frame.b,
      halo: {
        color: frame.halo.color,
        opacity: Math.min(frame.halo.opacity, 0.5) * (1 - moonShare + moonShare * moon.visible),
        x: haloX - haloSize / 2,
        y: haloY - haloSize / 2,
        w: haloSize,
        h: haloSize,
      },
    },
    sunDisc: { x: sun.x, y: sun.y, size: 26, opacity: 0.92 * sun.visible, color: frame.sunDisc },
    moonDisc: {
      x: moon.x,
      y: moon.y,
      r: 11,
      lit: day.lit,
      angle: (Math.atan2(sun.y - moon.y, sun.x - moon.x) * 180) / Math.PI,
      color: mixHex("#FFFFFF", "#EEE7D3", nightShare),
      opacity: moon.visible * lerp(0.66, 0.9, nightShare),
      earthshine: lerp(0.12, 0.16, nightShare),
    },
    cloudLit: frame.cloudLit,
    cloudBelly: frame.cloudBelly,
  };
  const scale = lightScaleFor(scene);
  for (const light of Object.values(scene.lights)) light.opacity *= scale;
  return {
    scene,
    /** The share of the lights' opacity the guard kept. */
    lightScale: scale,
    fixed,
    minute,
    day,
    sample,
    mic: frame.mic,
    sunColor: frame.sun,
    shares: { night: nightShare, moon: moonShare, moonUp: moon.visible, sunUp: sun.visible },
  };
}

/** The sky for an instant in a zone, for a theme choice and a weather (clear when none). */
export function skyAt(instant: number, zone: string, choice: string, weather: WeatherKind | null = null): SkyReading {
  const { scene, fixed, minute, day, sample, mic, sunColor, shares } = skyScene(instant, zone, choice);
  const extremes = skyExtremes(scene);
  const probe = scene.dark ? PROBE_DARK : PROBE_LIGHT;
  const middleMic = hex(mic[1]);
  const micInk = contrast(hex(PROBE_LIGHT), middleMic) >= contrast(WHITE, middleMic) ? PROBE_LIGHT : "#FFFFFF";
  const painted = withWeather(scene, weather ?? "clear", 1);

  const sky: Sky = {
    ...painted,
    mic,
    micInk,
    sunC: sunColor,
    ink: probe,
    muted: inkToward(scene.g1, probe, 4.65, extremes),
    soft: inkToward(scene.g1, probe, 3.15, extremes),
    areas: areaColors(scene.dark, extremes),
    skyTop: toHex(canvasOf(painted).at(CANVAS.width / 2, 0)),
    minute,
    sampleMinute: sample,
    ...shares,
  };
  const phase = greetingPhase(sample);
  return { sky, phase, greeting: greetings[phase], day, minute, fixed };
}

/** The sky's phase and greeting for an instant, as the "system" choice shows it. */
export function phaseAndGreeting(instant: number, zone: string): { phase: GreetingPhase; greeting: string } {
  const clock = skyClock(instant, zone);
  const { sunrise, sunset } = sunTimes(parseDay(clock.day), approximatePlace(zone, clock.offsetMinutes), clock.offsetMinutes);
  const phase = greetingPhase(sampleMinute(clock.minute, sunrise, sunset));
  return { phase, greeting: greetings[phase] };
}

export type { Phase, WeatherKind };
