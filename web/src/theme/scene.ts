// The painted parts of a sky (ground, band, lights, discs, clouds, weather layers), the weather overlays that change
// them, and the canvas that tells what colour any point of the page's sky is. The sky (sky.ts) builds a scene for a
// minute, checks its inks against this canvas and hands the finished scene to the page.
import { hex, mixOklab, oklchInGamut, over, toHex, toOklch, WHITE, type Rgb } from "../lib/color.ts";
import { CANVAS, cloudCover, cloudShapes, type CloudName, type CloudShape, type LightFrame, type WeatherKind } from "./sky-frames.ts";

/** A soft light on the canvas: colour, opacity and the box of its ellipse. */
export type SkyLight = LightFrame;

export interface SunDisc {
  x: number;
  y: number;
  size: number;
  opacity: number;
  color: string;
}

export interface MoonDisc {
  x: number;
  y: number;
  r: number;
  /** The lit share of the disc. */
  lit: number;
  /** Degrees from the moon towards the sun: the lit side faces it. */
  angle: number;
  color: string;
  opacity: number;
  earthshine: number;
}

export interface SkyCloud extends CloudShape {
  name: CloudName;
  opacity: number;
  lit: string;
  belly: string;
}

export interface WeatherLayers {
  kind: WeatherKind;
  strength: number;
  /** Rain streaks: strongest high up. */
  streak: { color: string; opacity: number } | null;
  /** A fog layer thickening downwards, with mist below 300 px. */
  fog: { color: string; top: number; bottom: number; mist: number } | null;
  /** A warm wash, strongest at the top. */
  wash: { color: string; top: number; bottom: number } | null;
}

export interface Scene {
  dark: boolean;
  g1: string;
  g2: string;
  band: { top: string; mid: string };
  lights: { a: SkyLight; b: SkyLight; halo: SkyLight };
  sunDisc: SunDisc;
  moonDisc: MoonDisc;
  /** Cloud colours before each cloud takes on the band behind it. */
  cloudLit: string;
  cloudBelly: string;
}

export interface WeatheredScene extends Scene {
  clouds: SkyCloud[];
  weather: WeatherLayers;
}

const lch = (l: number, c: number, h: number) => toHex(oklchInGamut({ l, c, h }));
const mixHex = (a: string, b: string, t: number) => toHex(mixOklab(hex(a), hex(b), t));

/** The band colour behind a height of the canvas. */
function bandColor(scene: Scene, y: number): string {
  return y <= 120 ? mixHex(scene.band.top, scene.band.mid, Math.max(0, y) / 120) : scene.band.mid;
}

/**
 * The scene under a weather of strength `t` (0 none, 1 full): lights, discs, band and clouds toned, clouds placed,
 * and the weather's own layers.
 */
export function withWeather(scene: Scene, kind: WeatherKind, t = 1): WeatheredScene {
  const { dark } = scene;
  const ground = toOklch(hex(scene.g2));
  const byTheme = (darkValue: number, lightValue: number) => (dark ? darkValue : lightValue);
  /** The colour re-made in the ground's hue, almost without chroma, its lightness shifted. */
  const grey = (color: string, shift = 0) => lch(toOklch(hex(color)).l + shift, 0.006, ground.h);
  const steel = (color: string, shift: number, chroma: number) => lch(toOklch(hex(color)).l + shift, chroma, 245);
  const warm = (color: string) => {
    const { l, c } = toOklch(hex(color));
    return lch(l + byTheme(0, 0.015), Math.max(c, byTheme(0.08, 0.07)), byTheme(45, 72));
  };

  const next: Scene = structuredClone(scene);
  const { a, b, halo } = next.lights;
  const tone = (light: SkyLight, toward: (color: string) => string, share: number, opacity: number) => {
    light.color = mixHex(light.color, toward(light.color), share);
    light.opacity *= opacity;
  };
  let cloudLit = scene.cloudLit;
  let cloudBelly = scene.cloudBelly;
  const layers: WeatherLayers = { kind, strength: t, streak: null, fog: null, wash: null };

  if (kind === "cloudy") {
    for (const light of [a, b]) tone(light, grey, 0.7 * t, 1 - 0.25 * t);
    tone(halo, grey, 0.6 * t, 1 - 0.65 * t);
    next.sunDisc.opacity *= 1 - 0.72 * t;
    next.moonDisc.opacity *= 1 - 0.7 * t;
    next.band.top = mixHex(next.band.top, grey(next.band.top, byTheme(0.02, -0.03)), 0.72 * t);
    next.band.mid = mixHex(next.band.mid, grey(next.band.mid, byTheme(0.015, -0.02)), 0.6 * t);
    cloudLit = mixHex(cloudLit, grey(cloudLit, byTheme(0.01, -0.015)), 0.5 * t);
    cloudBelly = mixHex(cloudBelly, grey(cloudBelly, byTheme(0.01, -0.06)), 0.8 * t);
  } else if (kind === "rain") {
    for (const light of [a, b]) tone(light, (color) => steel(color, 0, 0.03), 0.65 * t, 1 - 0.2 * t);
    tone(halo, (color) => steel(color, 0, 0.03), 0.6 * t, 1 - 0.8 * t);
    next.sunDisc.opacity *= 1 - 0.92 * t;
    next.moonDisc.opacity *= 1 - 0.9 * t;
    next.band.top = mixHex(next.band.top, steel(next.band.top, byTheme(0.03, -0.06), 0.028), 0.8 * t);
    next.band.mid = mixHex(next.band.mid, steel(next.band.mid, byTheme(0.02, -0.035), 0.022), 0.66 * t);
    cloudLit = mixHex(cloudLit, steel(cloudLit, byTheme(0.02, -0.07), 0.014), 0.7 * t);
    cloudBelly = mixHex(cloudBelly, steel(cloudBelly, byTheme(0.01, -0.11), 0.026), 0.9 * t);
    layers.streak = { color: dark ? lch(0.84, 0.03, 240) : lch(0.99, 0.008, 240), opacity: byTheme(0.16, 0.62) * t };
  } else if (kind === "fog") {
    const fog = dark ? lch(Math.min(ground.l + 0.24, 0.42), 0.012, ground.h) : lch(0.968, 0.005, ground.h);
    for (const light of [a, b]) tone(light, grey, 0.5 * t, 1 - 0.45 * t);
    tone(halo, grey, 0.5 * t, 1 - 0.8 * t);
    if (!dark) next.sunDisc.color = toHex(mixOklab(hex(next.sunDisc.color), WHITE, 0.6 * t));
    next.sunDisc.opacity *= 1 - byTheme(0.55, 0.2) * t;
    next.moonDisc.opacity *= 1 - byTheme(0.5, 0.45) * t;
    next.band.top = mixHex(next.band.top, fog, 0.55 * t);
    next.band.mid = mixHex(next.band.mid, fog, 0.6 * t);
    cloudLit = mixHex(cloudLit, fog, 0.5 * t);
    cloudBelly = mixHex(cloudBelly, fog, 0.5 * t);
    layers.fog = { color: fog, top: 0.06 * t, bottom: byTheme(0.52, 0.55) * t, mist: byTheme(0.3, 0.24) * t };
  } else if (kind === "hot") {
    for (const light of [a, b]) tone(light, warm, 0.45 * t, 1 + 0.06 * t);
    tone(halo, warm, 0.5 * t, 1 + 0.12 * t);
    halo.opacity = Math.min(halo.opacity, 0.55);
    const grow = 1 + 0.15 * t;
    halo.x -= (halo.w * (grow - 1)) / 2;
    halo.y -= (halo.h * (grow - 1)) / 2;
    halo.w *= grow;
    halo.h *= grow;
    next.sunDisc.color = mixHex(next.sunDisc.color, lch(0.95, 0.06, 80), 0.4 * t);
    next.band.top = mixHex(next.band.top, warm(next.band.top), 0.5 * t);
    next.band.mid = mixHex(next.band.mid, warm(next.band.mid), 0.45 * t);
    layers.wash = { color: dark ? lch(ground.l + 0.03, 0.05, 45) : lch(0.975, 0.035, 78), top: 0.16 * t, bottom: 0.1 * t };
  }
  for (const light of [a, b, halo]) light.opacity = Math.min(1, light.opacity);

  const clouds: SkyCloud[] = [];
  for (const [name, shape] of Object.entries(cloudShapes) as [CloudName, CloudShape][]) {
    const listed = cloudCover[kind][name];
    const clearWisp = cloudCover.clear[name];
    const opacity = kind === "clear" ? (clearWisp ?? 0) : listed !== undefined ? listed * t : clearWisp !== undefined ? clearWisp * (1 - t) : 0;
    if (opacity <= 0) continue;
    const behind = bandColor(next, shape.y + shape.h / 2);
    const share = (1 - shape.depth) * 0.32;
    clouds.push({
      name,
      ...shape,
      x: shape.x * CANVAS.width,
      opacity,
      lit: mixHex(cloudLit, behind, share),
      belly: mixHex(cloudBelly, behind, share * 0.8),
    });
  }
  return { ...next, cloudLit, cloudBelly, clouds, weather: layers };
}

interface CompiledLight {
  color: Rgb;
  opacity: number;
  cx: number;
  cy: number;
  rx: number;
  ry: number;
}

/** The light's strength at a normalised distance from its centre: 1 at the centre, 0 at its edge. */
function falloff(distance: number): number {
  const points: readonly [number, number][] = [
    [0, 1],
    [0.42, 0.62],
    [0.74, 0.2],
    [1, 0],
  ];
  if (distance >= 1) return 0;
  for (let index = 1; index < points.length; index += 1) {
    const [x1, y1] = points[index]!;
    if (distance <= x1) {
      const [x0, y0] = points[index - 1]!;
      return y0 + ((y1 - y0) * (distance - x0)) / (x1 - x0);
    }
  }
  return 0;
}

/** Band and lights fade from full strength at 140 px to nothing at 320 px. */
const upperFade = (y: number) => (y <= 140 ? 1 : Math.max(0, 1 - (y - 140) / 180));

/** The rain streak's strength by height: full to 64 px, 0.4 at 150 px, gone at 300 px. */
function streakProfile(y: number): number {
  if (y <= 64) return 1;
  if (y <= 150) return 1 - (0.6 * (y - 64)) / 86;
  if (y <= 300) return 0.4 - (0.4 * (y - 150)) / 150;
  return 0;
}

export interface Canvas {
  /** The colour painted at a point; `lightScale` multiplies the lights' opacities. */
  at(x: number, y: number, lightScale?: number): Rgb;
  /** The centres of the three lights. */
  lightCentres: readonly (readonly [number, number])[];
}

/** The sky's canvas (412 × 915): ground, band, the three lights and, for a weathered scene, its layers. */
export function canvasOf(scene: Scene | WeatheredScene): Canvas {
  const g2 = hex(scene.g2);
  const top = hex(scene.band.top);
  const mid = hex(scene.band.mid);
  const lights: CompiledLight[] = [scene.lights.a, scene.lights.b, scene.lights.halo].map((light) => ({
    color: hex(light.color),
    opacity: light.opacity,
    cx: light.x + light.w / 2,
    cy: light.y + light.h / 2,
    rx: light.w / 2,
    ry: light.h / 2,
  }));
  const layers = "weather" in scene ? scene.weather : null;
  const streak = layers?.streak ? { color: hex(layers.streak.color), opacity: layers.streak.opacity } : null;
  const fog = layers?.fog ? { ...layers.fog, color: hex(layers.fog.color) } : null;
  const wash = layers?.wash ? { ...layers.wash, color: hex(layers.wash.color) } : null;
  const bandByHeight = new Map<number, Rgb>();

  return {
    lightCentres: lights.map((light) => [light.cx, light.cy] as const),
    at(x, y, lightScale = 1) {
      const fade = upperFade(y);
      let band = bandByHeight.get(y);
      if (!band) {
        band = y <= 120 ? mixOklab(top, mid, Math.max(0, y) / 120) : mid;
        bandByHeight.set(y, band);
      }
      const bandStrength = y <= 120 ? 1 : Math.max(0, 1 - (y - 120) / 200);
      let color = over(g2, band, bandStrength * fade);
      for (const light of lights) {
        const distance = Math.hypot((x - light.cx) / light.rx, (y - light.cy) / light.ry);
        const strength = light.opacity * lightScale * falloff(distance) * fade;
        if (strength > 0) color = over(color, light.color, strength);
      }
      if (streak) color = over(color, streak.color, streak.opacity * streakProfile(y));
      if (fog) {
        color = over(color, fog.color, fog.top + ((fog.bottom - fog.top) * y) / CANVAS.height);
        if (y > 300) color = over(color, fog.color, fog.mist);
      }
      if (wash) color = over(color, wash.color, y >= 320 ? wash.bottom : wash.top + ((wash.bottom - wash.top) * y) / 320);
      return color;
    },
  };
}

/** Points across a cloud (at 30, 60 and 92 % of its height, at the canvas's quarter lines) with its colours on them. */
export function cloudSamples(canvas: Canvas, cloud: SkyCloud): Rgb[] {
  const samples: Rgb[] = [];
  const lit = hex(cloud.lit);
  const belly = hex(cloud.belly);
  const quarters = [0, 103, 206, 309, 412].filter((x) => x >= cloud.x && x <= cloud.x + cloud.w);
  const columns = quarters.length > 0 ? quarters : [cloud.x + cloud.w / 2];
  for (const share of [0.3, 0.6, 0.92]) {
    const y = cloud.y + share * cloud.h;
    for (const x of columns) samples.push(over(canvas.at(x, Math.max(0, y)), mixOklab(lit, belly, share), cloud.opacity));
  }
  return samples;
}
