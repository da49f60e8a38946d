// The sky's fixed material: the keyframes of a day with their palettes, the clouds, the reference day and the
// canvas the lights are placed on. A sky for any minute is interpolated between these (sky.ts).

export type Phase = "night" | "predawn" | "dawn" | "morning" | "afternoon" | "golden" | "dusk" | "evening";

/** A soft light on the canvas: colour, opacity and the box of its ellipse. */
export interface LightFrame {
  color: string;
  opacity: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PhasePalette {
  g1: string;
  g2: string;
  bandTop: string;
  bandMid: string;
  a: LightFrame;
  b: LightFrame;
  halo: { color: string; opacity: number };
  sunDisc: string;
  cloudLit: string;
  cloudBelly: string;
  mic: readonly [string, string, string];
  sun: string;
}

export const CANVAS = { width: 412, height: 915 } as const;

const light = (color: string, opacity: number, x: number, y: number, w: number, h: number): LightFrame => ({
  color,
  opacity,
  x,
  y,
  w,
  h,
});

export const phasePalettes: Record<Phase, PhasePalette> = {
  night: {
    g1: "#0E0F1D",
    g2: "#0B0C13",
    bandTop: "#1B2253",
    bandMid: "#141839",
    a: light("#3A43A6", 0.42, -95, -74, 444, 338),
    b: light("#5B3FB0", 0.26, 150, 110, 320, 240),
    halo: { color: "#D9D6FF", opacity: 0.12 },
    sunDisc: "#EEE7D3",
    cloudLit: "#363F63",
    cloudBelly: "#1C2137",
    mic: ["#5B63D6", "#7A57CC", "#2C7C92"],
    sun: "#F3EAD0",
  },
  predawn: {
    g1: "#1C1730",
    g2: "#120F1D",
    bandTop: "#30265A",
    bandMid: "#3A2547",
    a: light("#4B3FA0", 0.5, -60, -60, 420, 320),
    b: light("#B0607E", 0.3, -20, 200, 500, 200),
    halo: { color: "#E8A0A0", opacity: 0.18 },
    sunDisc: "#EEE7D3",
    cloudLit: "#4A3F68",
    cloudBelly: "#291F3C",
    mic: ["#7A57CC", "#B0607E", "#5B63D6"],
    sun: "#F3EAD0",
  },
  dawn: {
    g1: "#F8EEE8",
    g2: "#F7F5F2",
    bandTop: "#E8D0EA",
    bandMid: "#F8DCD0",
    a: light("#D9C6F0", 0.8, 148, -84, 401, 317),
    b: light("#F8D2AE", 0.6, -32, 170, 486, 190),
    halo: { color: "#FFC29C", opacity: 0.48 },
    sunDisc: "#FFE9D6",
    cloudLit: "#FFF6F4",
    cloudBelly: "#DCC4D8",
    mic: ["#FFC29C", "#D9C6F0", "#F8D9AE"],
    sun: "#F4A15A",
  },
  morning: {
    g1: "#F8F4EE",
    g2: "#F6F5F2",
    bandTop: "#C7DEF6",
    bandMid: "#E1ECF6",
    a: light("#B7D6F7", 0.8, 137, -74, 401, 317),
    b: light("#F9DDB4", 0.5, -106, 170, 338, 211),
    halo: { color: "#FFFBF0", opacity: 0.46 },
    sunDisc: "#FFF8E6",
    cloudLit: "#FFFFFF",
    cloudBelly: "#CDD9E7",
    mic: ["#FFCB9E", "#B3D3F6", "#F7DFA8"],
    sun: "#F2B24A",
  },
  afternoon: {
    g1: "#F2F6F9",
    g2: "#F5F6F6",
    bandTop: "#BFD8F2",
    bandMid: "#DAEAF5",
    a: light("#B5D5F6", 0.85, -90, -95, 591, 317),
    b: light("#C6ECDD", 0.5, 180, 150, 317, 211),
    halo: { color: "#FFFDF6", opacity: 0.46 },
    sunDisc: "#FFFBEC",
    cloudLit: "#FFFFFF",
    cloudBelly: "#CAD7E6",
    mic: ["#A9CDF6", "#C2EBDC", "#E6EEF9"],
    sun: "#F2B84A",
  },
  golden: {
    g1: "#FAEFE2",
    g2: "#F8F4EE",
    bandTop: "#F4CCA2",
    bandMid: "#F9DEC4",
    a: light("#F6C9A0", 0.75, -84, -63, 401, 317),
    b: light("#F4A37E", 0.45, -11, 196, 549, 201),
    halo: { color: "#F7B868", opacity: 0.5 },
    sunDisc: "#FFE8C6",
    cloudLit: "#FFF4E4",
    cloudBelly: "#E5C0A2",
    mic: ["#F7BE72", "#F29B78", "#F6E0B0"],
    sun: "#F08A4B",
  },
  dusk: {
    g1: "#F6E3D9",
    g2: "#F4ECE6",
    bandTop: "#EEBEB5",
    bandMid: "#F5D4C9",
    a: light("#F0B09A", 0.75, -60, -50, 420, 320),
    b: light("#E8826A", 0.38, 0, 190, 540, 220),
    halo: { color: "#F49A6A", opacity: 0.46 },
    sunDisc: "#FFDCC6",
    cloudLit: "#FFECE4",
    cloudBelly: "#DDB0A8",
    mic: ["#F29B78", "#E8826A", "#C98AB0"],
    sun: "#EE7A4A",
  },
  evening: {
    g1: "#1A1424",
    g2: "#100E17",
    bandTop: "#382A62",
    bandMid: "#432A52",
    a: light("#5E52B8", 0.5, -84, -42, 401, 317),
    b: light("#E8826A", 0.3, 42, 196, 549, 200),
    halo: { color: "#B0607E", opacity: 0.2 },
    sunDisc: "#EEE7D3",
    cloudLit: "#4C4070",
    cloudBelly: "#2A2242",
    mic: ["#E8826A", "#5E52B8", "#B0607E"],
    sun: "#F3EAD0",
  },
};

/** Phases whose palette is dark; between a dark and a light keyframe the ground does not blend. */
export const darkPhases: ReadonlySet<Phase> = new Set(["night", "predawn", "evening"]);

/** Sample minutes of the sky day (05:00 to 05:00) and the phase each shows. */
export const keyframes: readonly (readonly [minute: number, phase: Phase])[] = [
  [300, "night"],
  [338, "predawn"],
  [348, "dawn"],
  [400, "dawn"],
  [600, "morning"],
  [780, "afternoon"],
  [900, "afternoon"],
  [1040, "golden"],
  [1074, "dusk"],
  [1084, "evening"],
  [1165, "evening"],
  [1290, "night"],
  [1740, "night"],
];

/** The day fixed themes show, and onto which real days are mapped. */
export const referenceDay = { sunrise: 372, sunset: 1072, moonrise: 820, moonset: 1520, lit: 0.78, waxing: true } as const;

export type CloudName = "w1" | "w2" | "w3" | "c1" | "c2" | "c3" | "c4" | "c5" | "c6" | "c7";

export interface CloudShape {
  /** Left edge as a share of the canvas width. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** How far back it sits: 0 near, 1 far; nearer clouds take more of the band's colour. */
  depth: number;
  rotation: number;
}

export const cloudShapes: Record<CloudName, CloudShape> = {
  w1: { x: 0.04, y: 34, w: 210, h: 26, depth: 0.3, rotation: -4 },
  w2: { x: 0.5, y: 108, w: 236, h: 24, depth: 0.15, rotation: 3 },
  w3: { x: 0.2, y: 212, w: 176, h: 20, depth: 0, rotation: -2 },
  c1: { x: -0.16, y: 2, w: 250, h: 100, depth: 0.4, rotation: 0 },
  c2: { x: 0.44, y: -30, w: 280, h: 112, depth: 0.7, rotation: 0 },
  c3: { x: 0.66, y: 112, w: 220, h: 86, depth: 0.25, rotation: 0 },
  c4: { x: 0.02, y: 148, w: 240, h: 88, depth: 0.8, rotation: 0 },
  c5: { x: 0.42, y: 232, w: 230, h: 80, depth: 0.1, rotation: 0 },
  c6: { x: 0.8, y: 268, w: 180, h: 66, depth: 0, rotation: 0 },
  c7: { x: -0.1, y: 318, w: 210, h: 72, depth: 0, rotation: 0 },
};

export const weatherKinds = ["clear", "cloudy", "rain", "fog", "hot"] as const;
export type WeatherKind = (typeof weatherKinds)[number];

export function isWeatherKind(value: unknown): value is WeatherKind {
  return typeof value === "string" && (weatherKinds as readonly string[]).includes(value);
}

/** Cloud opacities of each weather at full strength. */
export const cloudCover: Record<WeatherKind, Partial<Record<CloudName, number>>> = {
  clear: { w1: 0.3, w2: 0.25, w3: 0.2 },
  cloudy: { c1: 0.94, c2: 0.96, c3: 0.88, c4: 0.94, c5: 0.78, c6: 0.66, w2: 0.45 },
  rain: { c1: 0.97, c2: 0.98, c3: 0.94, c4: 0.96, c5: 0.86, c6: 0.8, c7: 0.7 },
  fog: { c2: 0.3, c3: 0.22 },
  hot: { w2: 0.3 },
};
