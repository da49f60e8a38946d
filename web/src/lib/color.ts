// Colour arithmetic of the looks: sRGB hex texts, OKLab and OKLCH, mixing, painting over, and WCAG contrast.

/** An sRGB colour with channels from 0 to 1 (gamma encoded, as CSS writes it). */
export type Rgb = readonly [r: number, g: number, b: number];
export interface Oklab {
  l: number;
  a: number;
  b: number;
}
export interface Oklch {
  l: number;
  c: number;
  /** Hue in degrees, 0 to 360. */
  h: number;
}

const hexPattern = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

/** A hex colour (#rgb, #rgba, #rrggbb, #rrggbbaa; the alpha is ignored), or null for any other text. */
export function parseHex(text: string): Rgb | null {
  const match = hexPattern.exec(text.trim());
  if (!match) return null;
  let digits = match[1]!;
  if (digits.length <= 4) digits = [...digits].map((digit) => digit + digit).join("");
  const channel = (index: number) => parseInt(digits.slice(index * 2, index * 2 + 2), 16) / 255;
  return [channel(0), channel(1), channel(2)];
}

/** Parses a hex colour the code itself wrote; a wrong one is a programming error. */
export function hex(text: string): Rgb {
  const rgb = parseHex(text);
  if (!rgb) throw new Error(`not a hex colour: ${text}`);
  return rgb;
}

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

export function toHex(rgb: Rgb): string {
  return `#${rgb.map((channel) => Math.round(clamp01(channel) * 255).toString(16).padStart(2, "0")).join("").toUpperCase()}`;
}

const toLinear = (channel: number) => (channel <= 0.04045 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4);
const toGamma = (channel: number) =>
  channel <= 0.0031308 ? channel * 12.92 : 1.055 * Math.sign(channel) * Math.abs(channel) ** (1 / 2.4) - 0.055;

export function toOklab(rgb: Rgb): Oklab {
  const [r, g, b] = rgb.map(toLinear) as unknown as [number, number, number];
  const l = Math.cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const m = Math.cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const s = Math.cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {
    l: 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s,
    a: 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s,
    b: 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s,
  };
}

/** The sRGB colour of an OKLab value; channels may fall outside 0..1 when it lies outside sRGB. */
export function fromOklab({ l: lightness, a, b }: Oklab): Rgb {
  const l = (lightness + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (lightness - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (lightness - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return [
    toGamma(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
    toGamma(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
    toGamma(-0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s),
  ];
}

export function toOklch(rgb: Rgb): Oklch {
  const { l, a, b } = toOklab(rgb);
  const h = (Math.atan2(b, a) * 180) / Math.PI;
  return { l, c: Math.hypot(a, b), h: h < 0 ? h + 360 : h };
}

export function fromOklch({ l, c, h }: Oklch): Rgb {
  const radians = (h * Math.PI) / 180;
  return fromOklab({ l, a: c * Math.cos(radians), b: c * Math.sin(radians) });
}

const gamutSlack = 1e-4;
export function inGamut(rgb: Rgb): boolean {
  return rgb.every((channel) => channel >= -gamutSlack && channel <= 1 + gamutSlack);
}

/**
 * An OKLCH colour brought into sRGB: its chroma is lowered by 10 % at a time, at most 30 times; a colour still
 * outside becomes the grey of its lightness.
 */
export function oklchInGamut(color: Oklch): Rgb {
  let chroma = color.c;
  for (let step = 0; step <= 30; step += 1) {
    const rgb = fromOklch({ ...color, c: chroma });
    if (inGamut(rgb)) return rgb.map(clamp01) as unknown as Rgb;
    chroma *= 0.9;
  }
  return fromOklch({ ...color, c: 0 }).map(clamp01) as unknown as Rgb;
}

/** The colour a share `t` of the way from `a` to `b`, mixed in OKLab and kept inside sRGB. */
export function mixOklab(a: Rgb, b: Rgb, t: number): Rgb {
  if (t <= 0) return a;
  if (t >= 1) return b;
  const from = toOklab(a);
  const to = toOklab(b);
  const mixed = fromOklab({ l: from.l + (to.l - from.l) * t, a: from.a + (to.a - from.a) * t, b: from.b + (to.b - from.b) * t });
  return mixed.map(clamp01) as unknown as Rgb;
}

/** `top` painted over `base` with the given opacity, as a browser blends them. */
export function over(base: Rgb, top: Rgb, alpha: number): Rgb {
  const share = clamp01(alpha);
  return [base[0] + (top[0] - base[0]) * share, base[1] + (top[1] - base[1]) * share, base[2] + (top[2] - base[2]) * share];
}

/** WCAG relative luminance. */
export function luminance(rgb: Rgb): number {
  const [r, g, b] = rgb.map((channel) => toLinear(clamp01(channel))) as unknown as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** WCAG contrast ratio, from 1 to 21. */
export function contrast(a: Rgb, b: Rgb): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

export const WHITE: Rgb = [1, 1, 1];
