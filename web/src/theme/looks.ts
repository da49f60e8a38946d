// The two looks as values: "Classic" paints from the stylesheet's fixed light and dark tokens, "Next" (shown as
// "Aura") from the sky of the minute. Each look has a palette, a token set (type, shapes, shadows, motion, the
// variants of the screens' big pieces, the components' colours), and the custom properties "Next" writes.
import { hex, mixOklab, toHex, WHITE } from "../lib/color.ts";
import { areaTextTokens, categoryTokens, colorTokens, kebab, shadowTokens, type Scheme } from "../lib/tokens.ts";
import { colorCategories } from "../lib/vocabulary.ts";
import { AREA_PALETTE_IDS, type AreaColors, type AreaPaletteId, type Sky } from "./sky.ts";

export type Look = "classic" | "next";

export function lookOf(value: unknown): Look {
  return value === "classic" ? "classic" : "next";
}

export interface LookPalette {
  ground: string;
  bandTop: string;
  bandMid: string;
  skyTop: string;
  ink: string;
  muted: string;
  soft: string;
  onInk: string;
  hair: string;
  line: string;
  card: string;
  cardEdge: string;
  dock: string;
  sheet: string;
  scrim: string;
  shadow: string;
  pill: string;
  ember: string;
  onEmber: string;
  sun: string;
  moon: string;
  micInk: string;
  mic: readonly [string, string, string];
  areas: Record<AreaPaletteId, AreaColors>;
}

const rgba = (color: string, alpha: number) => {
  const [r, g, b] = hex(color).map((channel) => Math.round(channel * 255));
  return `rgba(${r},${g},${b},${alpha})`;
};
const towardWhite = (color: string, share: number) => toHex(mixOklab(hex(color), WHITE, share));

export function nextPalette(sky: Sky): LookPalette {
  const { dark } = sky;
  const dock = dark ? towardWhite(sky.g2, 0.08) : "#FFFFFF";
  return {
    ground: sky.g2,
    bandTop: sky.band.top,
    bandMid: sky.band.mid,
    skyTop: sky.skyTop,
    ink: sky.ink,
    muted: sky.muted,
    soft: sky.soft,
    onInk: dark ? "#111114" : "#FFFFFF",
    hair: dark ? "rgba(255,255,255,0.08)" : "rgba(17,17,20,0.07)",
    line: dark ? "rgba(255,255,255,0.1)" : "rgba(17,17,20,0.09)",
    card: dark ? "rgba(255,255,255,0.055)" : "#FFFFFF",
    cardEdge: dark ? "rgba(255,255,255,0.08)" : "rgba(17,17,20,0.08)",
    dock,
    sheet: dark ? dock : towardWhite(sky.g2, 0.7),
    scrim: dark ? "rgba(0,0,0,0.46)" : "rgba(17,17,20,0.18)",
    shadow: dark ? "rgba(0,0,0,0.4)" : "rgba(17,17,20,0.08)",
    pill: rgba(sky.ink, 0.06),
    ember: dark ? "#D0603F" : "#B4452A",
    onEmber: "#FFFFFF",
    sun: sky.sunC,
    moon: "#F3EAD0",
    micInk: sky.micInk,
    mic: sky.mic,
    areas: sky.areas,
  };
}

export function classicPalette(scheme: Scheme): LookPalette {
  const color = colorTokens[scheme];
  const dark = scheme === "dark";
  const onInk = dark ? "#1E1C19" : "#FFFFFF";
  const areas = {} as Record<AreaPaletteId, AreaColors>;
  for (const id of AREA_PALETTE_IDS) {
    const category = id === "misc" ? "slate" : id;
    const { fill, edge } = categoryTokens[category][scheme];
    areas[id] = { graphic: edge, text: areaTextTokens[scheme][category], tint: fill, glow: fill };
  }
  return {
    ground: color.bg,
    bandTop: color.bg,
    bandMid: color.bg,
    skyTop: color.bg,
    ink: color.text,
    muted: color.textMuted,
    soft: dark ? "#9C958A" : "#6F685F",
    onInk,
    hair: color.surfaceSunken,
    line: color.border,
    card: color.surface,
    cardEdge: "transparent",
    dock: color.surface,
    sheet: color.surfaceRaised,
    scrim: dark ? "rgba(0,0,0,0.5)" : "rgba(24,22,19,0.28)",
    shadow: dark ? "rgba(0,0,0,0.5)" : "rgba(30,28,25,0.14)",
    pill: color.primarySoft,
    ember: color.recording,
    onEmber: onInk,
    sun: color.primary,
    moon: color.textMuted,
    micInk: color.onPrimary,
    mic: [color.primary, color.primary, color.primary],
    areas,
  };
}

export const typeRoles = ["hero", "pageTitle", "innerTitle", "sheetTitle", "timer", "nowTitle", "figure"] as const;
export type TypeRole = (typeof typeRoles)[number];

export interface TypeStyle {
  face: "sans" | "serif";
  size: number;
  line: number;
  weight: number;
  /** Letter spacing in em. */
  tracking: number;
}

const role = (face: TypeStyle["face"], size: number, line: number, weight: number, tracking: number): TypeStyle => ({
  face,
  size,
  line,
  weight,
  tracking,
});

export interface Shapes {
  edge: number;
  cardRadius: number;
  buttonRadius: number;
  buttonHeight: number;
  chipHeight: number;
  tileSize: number;
  tileRadius: number;
  sheetRadius: number;
  panelRadius: number;
  talkRadius: number;
}

export interface ButtonColors {
  bg: string;
  fg: string;
  edge: string;
}

export interface LookTokens {
  look: Look;
  colors: {
    primary: string;
    onPrimary: string;
    primarySoft: string;
    raised: string;
    sunken: string;
    controlEdge: string;
    danger: string;
    link: string;
  };
  type: Record<TypeRole, TypeStyle>;
  shapes: Shapes;
  shadows: { card: string; dock: string; raised: string; xs: string; mic: string };
  motion: { fast: number; base: number; moderate: number; slow: number; enter: string; exit: string; standard: string; pressScale: number };
  variants: { ground: string; hero: string; day: string; mic: string; bar: string };
  buttons: { pri: ButtonColors; sec: ButtonColors; likely: ButtonColors; txt: { fg: string } };
  card: { bg: string; border: string };
  rows: { grouped: boolean; bg: string; radius: number };
  bar: { bg: string; edge: string; fg: string; selected: string; pill: string; badge: string; label: number; mic: number; micRadius: number };
  seg: { bg: string; on: string; onEdge: string; radius: number; optionRadius: number };
  nowcard: { fill: "tint" | "edge"; fg: string };
  day: { track: string; pastShare: number; planShare: number; nowMark: string };
  glass: { fill: string; edge: string; blur: number; saturate: number; scrimBlur: number };
}

export function nextTokens(palette: LookPalette, dark: boolean): LookTokens {
  const { ink, onInk } = palette;
  return {
    look: "next",
    colors: {
      primary: ink,
      onPrimary: onInk,
      primarySoft: palette.hair,
      raised: palette.card,
      sunken: palette.hair,
      controlEdge: palette.line,
      danger: dark ? "#FFB4AB" : "#B3261E",
      link: ink,
    },
    type: {
      hero: role("sans", 30, 36, 400, -0.022),
      pageTitle: role("sans", 26, 32, 600, -0.018),
      innerTitle: role("sans", 22, 28, 600, -0.016),
      sheetTitle: role("sans", 22, 28, 600, -0.015),
      timer: role("sans", 40, 44, 500, -0.03),
      nowTitle: role("sans", 30, 36, 600, -0.022),
      figure: role("sans", 24, 30, 600, -0.015),
    },
    shapes: {
      edge: 24,
      cardRadius: 24,
      buttonRadius: 20,
      buttonHeight: 40,
      chipHeight: 32,
      tileSize: 32,
      tileRadius: 10,
      sheetRadius: 28,
      panelRadius: 24,
      talkRadius: 28,
    },
    shadows: {
      card: "none",
      dock: dark ? "0 1px 2px rgba(0,0,0,0.3)" : "0 1px 2px rgba(17,17,20,0.05), 0 4px 12px rgba(17,17,20,0.04)",
      raised: `0 24px 64px ${palette.shadow}`,
      xs: "none",
      mic: "none",
    },
    motion: { fast: 90, base: 200, moderate: 260, slow: 320, enter: ".22, 1, .36, 1", exit: ".4, 0, 1, 1", standard: ".65, 0, .35, 1", pressScale: 0.97 },
    variants: { ground: "sky", hero: "words", day: "arc", mic: "orb", bar: "floating" },
    buttons: {
      pri: { bg: ink, fg: onInk, edge: "transparent" },
      sec: { bg: palette.hair, fg: ink, edge: "transparent" },
      likely: { bg: ink, fg: onInk, edge: "transparent" },
      txt: { fg: ink },
    },
    card: { bg: palette.card, border: palette.cardEdge },
    rows: { grouped: false, bg: "transparent", radius: 0 },
    bar: { bg: palette.dock, edge: palette.line, fg: palette.muted, selected: ink, pill: palette.pill, badge: ink, label: 12, mic: 56, micRadius: 28 },
    seg: {
      bg: palette.hair,
      on: dark ? "rgba(255,255,255,0.14)" : "#FFFFFF",
      onEdge: dark ? "rgba(255,255,255,0.08)" : "rgba(17,17,20,0.08)",
      radius: 16,
      optionRadius: 13,
    },
    nowcard: { fill: "tint", fg: ink },
    day: { track: ink, pastShare: 0.45, planShare: 0.6, nowMark: palette.sun },
    glass: {
      fill: palette.sheet.startsWith("#") ? rgba(palette.sheet, 0.88) : palette.sheet,
      edge: dark ? "rgba(255,255,255,0.13)" : "rgba(255,255,255,0.85)",
      blur: 30,
      saturate: 1.8,
      scrimBlur: 3,
    },
  };
}

export function classicTokens(palette: LookPalette, scheme: Scheme): LookTokens {
  const color = colorTokens[scheme];
  const shadow = shadowTokens[scheme];
  const dark = scheme === "dark";
  return {
    look: "classic",
    colors: {
      primary: color.primary,
      onPrimary: color.onPrimary,
      primarySoft: color.primarySoft,
      raised: color.surfaceRaised,
      sunken: color.surfaceSunken,
      controlEdge: color.borderStrong,
      danger: color.dangerText,
      link: color.primaryText,
    },
    type: {
      hero: role("serif", 32, 40, 400, -0.015),
      pageTitle: role("serif", 30, 36, 400, -0.015),
      innerTitle: role("serif", 24, 30, 400, -0.012),
      sheetTitle: role("serif", 26, 32, 400, -0.01),
      timer: role("serif", 40, 48, 400, -0.01),
      nowTitle: role("serif", 30, 36, 400, -0.01),
      figure: role("serif", 26, 32, 400, -0.01),
    },
    shapes: {
      edge: 20,
      cardRadius: 16,
      buttonRadius: 10,
      buttonHeight: 44,
      chipHeight: 32,
      tileSize: 36,
      tileRadius: 10,
      sheetRadius: 28,
      panelRadius: 20,
      talkRadius: 20,
    },
    shadows: { card: shadow.sm, dock: "none", raised: shadow.lg, xs: shadow.xs, mic: shadow.md },
    motion: { fast: 140, base: 200, moderate: 260, slow: 360, enter: ".16, 1, .3, 1", exit: ".5, 0, .75, 0", standard: ".65, 0, .35, 1", pressScale: 0.98 },
    variants: { ground: "plain", hero: "nowcard", day: "strip", mic: "square", bar: "docked" },
    buttons: {
      pri: { bg: color.primary, fg: color.onPrimary, edge: "transparent" },
      sec: { bg: color.surfaceRaised, fg: color.text, edge: color.borderStrong },
      likely: { bg: color.primarySoft, fg: color.primaryText, edge: color.primaryText },
      txt: { fg: color.primaryText },
    },
    card: { bg: color.surface, border: palette.cardEdge },
    rows: { grouped: true, bg: color.surface, radius: 16 },
    bar: {
      bg: color.surface,
      edge: color.border,
      fg: color.text,
      selected: color.primaryText,
      pill: color.primarySoft,
      badge: color.primary,
      label: 13,
      mic: 52,
      micRadius: 16,
    },
    seg: { bg: color.surfaceSunken, on: dark ? "#2E2B27" : "#FFFFFF", onEdge: "transparent", radius: 10, optionRadius: 8 },
    nowcard: dark ? { fill: "tint", fg: color.text } : { fill: "edge", fg: color.text },
    day: { track: dark ? "#2E2B27" : color.surfaceSunken, pastShare: 0.55, planShare: 0.5, nowMark: color.primary },
    glass: { fill: palette.sheet, edge: "transparent", blur: 0, saturate: 1, scrimBlur: 0 },
  };
}

const px = (value: number) => `${value}px`;

/** Every custom property the "Next" look writes on the root, by name. */
export function nextProperties(palette: LookPalette, tokens: LookTokens, dark: boolean): Map<string, string> {
  const properties = new Map<string, string>();
  const put = (name: string, value: string | number) => properties.set(`--n-${name}`, String(value));
  const { areas, mic, ...colors } = palette;
  for (const [key, value] of Object.entries(colors)) put(kebab(key), value);
  mic.forEach((value, index) => put(`mic-${index + 1}`, value));
  for (const id of [...colorCategories, "misc"] as const) {
    for (const [part, value] of Object.entries(areas[id])) put(`area-${id}-${part}`, value);
  }
  for (const [key, value] of Object.entries(tokens.colors)) put(kebab(key), value);
  for (const [name, style] of Object.entries(tokens.type)) {
    const prefix = `t-${kebab(name)}`;
    put(`${prefix}-face`, style.face === "serif" ? "var(--quv-font-display)" : "var(--quv-font-sans)");
    put(`${prefix}-size`, px(style.size));
    put(`${prefix}-line`, px(style.line));
    put(`${prefix}-weight`, style.weight);
    put(`${prefix}-tracking`, `${style.tracking}em`);
  }
  for (const [name, value] of Object.entries(tokens.shapes)) put(kebab(name), px(value));
  for (const [name, value] of Object.entries(tokens.shadows)) put(`shadow-${name}`, value);
  for (const kind of ["pri", "sec", "likely"] as const) {
    for (const [part, value] of Object.entries(tokens.buttons[kind])) put(`btn-${kind}-${part}`, value);
  }
  put("btn-txt-fg", tokens.buttons.txt.fg);
  put("card-bg", tokens.card.bg);
  put("card-border", tokens.card.border);
  put("rows-bg", tokens.rows.bg);
  put("rows-radius", px(tokens.rows.radius));
  for (const [part, value] of Object.entries(tokens.bar)) put(`bar-${kebab(part)}`, typeof value === "number" ? px(value) : value);
  put("seg-bg", tokens.seg.bg);
  put("seg-on", tokens.seg.on);
  put("seg-on-edge", tokens.seg.onEdge);
  put("seg-radius", px(tokens.seg.radius));
  put("seg-option-radius", px(tokens.seg.optionRadius));
  put("nowcard-fg", tokens.nowcard.fg);
  put("day-track", tokens.day.track);
  put("day-past-share", tokens.day.pastShare);
  put("day-plan-share", tokens.day.planShare);
  put("day-now-mark", tokens.day.nowMark);
  put("glass-fill", tokens.glass.fill);
  put("glass-edge", tokens.glass.edge);
  put("glass-blur", px(tokens.glass.blur));
  put("glass-saturate", tokens.glass.saturate);
  put("glass-scrim-blur", px(tokens.glass.scrimBlur));
  put("glass-box-fill", `rgba(255,255,255,${dark ? 0.1 : 0.42})`);
  put("glass-box-quiet", `rgba(255,255,255,${dark ? 0.05 : 0.24})`);
  put("glass-box-edge", dark ? "rgba(255,255,255,0.18)" : "rgba(255,255,255,0.65)");
  for (const name of ["fast", "base", "moderate", "slow"] as const) put(name, `${tokens.motion[name]}ms`);
  for (const name of ["enter", "exit", "standard"] as const) put(name, `cubic-bezier(${tokens.motion[name]})`);
  put("press-scale", tokens.motion.pressScale);

  // The stylesheet's own tokens, so every shared class follows the look.
  const quv = (name: string, value: string) => properties.set(`--quv-${name}`, value);
  for (const size of ["xl", "2xl", "3xl"]) quv(`text-${size}-family`, "var(--quv-font-sans)");
  quv("shadow-xs", tokens.shadows.xs);
  quv("shadow-sm", `0 0 0 1px ${palette.cardEdge}`);
  quv("shadow-md", tokens.shadows.dock);
  quv("shadow-lg", tokens.shadows.raised);
  quv("radius-lg", px(tokens.shapes.cardRadius));
  quv("radius-xl", px(tokens.shapes.panelRadius));
  quv("radius-2xl", px(tokens.shapes.sheetRadius));
  quv("color-text-disabled", palette.soft);
  quv("color-bg", palette.ground);
  quv("color-surface", palette.dock);
  quv("color-surface-raised", palette.sheet);
  quv("color-surface-sunken", palette.hair);
  quv("color-overlay", palette.scrim);
  quv("color-text", palette.ink);
  quv("color-text-muted", palette.muted);
  quv("color-border", palette.line);
  quv("color-border-strong", palette.soft);
  quv("color-primary", tokens.colors.primary);
  quv("color-primary-hover", tokens.colors.primary);
  quv("color-primary-soft", palette.pill);
  quv("color-primary-text", tokens.colors.link);
  quv("color-on-primary", tokens.colors.onPrimary);
  quv("color-focus-ring", palette.ink);
  quv("color-recording", palette.ember);
  return properties;
}

/** The root's data attributes of a token set (without the phase and the theme). */
export function lookAttributes(tokens: LookTokens): Record<string, string> {
  return {
    look: tokens.look,
    lookGround: tokens.variants.ground,
    lookHero: tokens.variants.hero,
    lookDay: tokens.variants.day,
    lookMic: tokens.variants.mic,
    lookBar: tokens.variants.bar,
    lookNowcard: tokens.look === "classic" ? "edge" : tokens.nowcard.fill,
    lookRows: tokens.rows.grouped ? "grouped" : "plain",
  };
}
