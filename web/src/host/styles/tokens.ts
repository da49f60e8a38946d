// The design tokens: every colour, size and motion of the interface, light and dark. The stylesheet's custom
// properties are generated from these tables (see tokenStylesheet), so the values live in one place.

type Pair = readonly [light: string, dark: string];

export const colors: Record<string, Pair> = {
  bg: ["#f4f1ea", "#121110"],
  surface: ["#fbfaf6", "#1a1917"],
  "surface-sunken": ["#ece8df", "#151413"],
  "surface-raised": ["#fff", "#23211e"],
  overlay: ["#18161347", "#00000080"],
  text: ["#1e1c19", "#eeeae2"],
  "text-muted": ["#625c54", "#a9a297"],
  "text-disabled": ["#a8a195", "#67615a"],
  border: ["#e4dfd5", "#2d2a26"],
  "border-strong": ["#8a8378", "#7a736a"],
  primary: ["#1f5b57", "#86c5bd"],
  "primary-hover": ["#174744", "#a2d4cd"],
  "primary-soft": ["#e2edea", "#18302d"],
  "primary-text": ["#1f5b57", "#93cec6"],
  "on-primary": ["#fff", "#0b2523"],
  "focus-ring": ["#2a6b66", "#93cec6"],
  recording: ["#b4452a", "#ee8c6e"],
  "success-text": ["#2d6a46", "#92c9a5"],
  "success-soft": ["#e3eee6", "#19271e"],
  "success-solid": ["#2d6a46", "#92c9a5"],
  "on-success": ["#fff", "#0f2015"],
  "warning-text": ["#855100", "#e2b76a"],
  "warning-soft": ["#f5ebd6", "#2c2415"],
  "warning-solid": ["#855100", "#e2b76a"],
  "on-warning": ["#fff", "#281c06"],
  "danger-text": ["#a6332b", "#eea096"],
  "danger-soft": ["#f6e3e0", "#311e1c"],
  "danger-solid": ["#a6332b", "#eea096"],
  "on-danger": ["#fff", "#380f0b"],
  "info-text": ["#2e5e88", "#9fbee0"],
  "info-soft": ["#e2eaf2", "#1a2330"],
  "info-solid": ["#2e5e88", "#9fbee0"],
  "on-info": ["#fff", "#0d1c2d"],
  // Paper is white in either theme: a printed page keeps black ink.
  "print-ink": ["#000", "#000"],
  "print-paper": ["#fff", "#fff"],
};

/** Time-block kinds: fill, edge, text; light then dark. */
export const blockKinds: Record<string, { light: readonly [string, string, string]; dark: readonly [string, string, string] }> = {
  focus: { light: ["#cadef4", "#38699d", "#0d3053"], dark: ["#1d3249", "#8eb6e5", "#d9e8f9"] },
  meeting: { light: ["#ecd0de", "#8f4e75", "#4d1e3b"], dark: ["#3e2433", "#dc9fc1", "#f6dfeb"] },
  break: { light: ["#d1e7d1", "#4c7a4e", "#203a21"], dark: ["#253925", "#98c598", "#dceedc"] },
  phone: { light: ["#eeccbf", "#a1502e", "#562510"], dark: ["#3e2216", "#e79f83", "#fae0d6"] },
  personal: { light: ["#f5e6c6", "#8d6e21", "#493601"], dark: ["#413519", "#dab970", "#f7eace"] },
  untracked: { light: ["#f4f1ea", "#8a8378", "#58524a"], dark: ["#121110", "#8a8378", "#b6afa4"] },
  away: { light: ["#e8e4dc", "#7a736a", "#44403a"], dark: ["#22201d", "#8a8378", "#dad4ca"] },
  sleep: { light: ["#d1cee5", "#5c5189", "#2e244e"], dark: ["#25203a", "#b2a8e0", "#e6e3f8"] },
};

/** Relation lanes: fill, edge, text, pattern; light then dark. */
export const relations: Record<string, { light: readonly string[]; dark: readonly string[] }> = {
  supporting: { light: ["#e1ece4", "#4d7a5c", "#1f3a28", "#e1ece4"], dark: ["#1b2921", "#8dbf9f", "#d7ecde", "#1b2921"] },
  distracting: { light: ["#f5e5de", "#a2513a", "#55261a", "#b0603f"], dark: ["#311f19", "#de987e", "#f4ddd3", "#9d5f47"] },
  neutral: { light: ["#fbfaf6", "#8a8378", "#44403a", "#fbfaf6"], dark: ["#1a1917", "#7d766c", "#dad4ca", "#1a1917"] },
};

/** Categories of areas and projects: fill, edge, text, tile; light then dark. */
export const categories: Record<string, { light: readonly string[]; dark: readonly string[] }> = {
  slate: { light: ["#e6e8eb", "#5c6573", "#272c34", "#e6e8eb"], dark: ["#22262c", "#9ca5b2", "#dde1e7", "#393939"] },
  blue: { light: ["#e1e8f2", "#3f6497", "#172f55", "#e1e8f2"], dark: ["#1a2433", "#8fadd8", "#d9e4f5", "#363a3f"] },
  teal: { light: ["#ddebe9", "#2f716b", "#0f3b37", "#ddebe9"], dark: ["#16292a", "#7cc0b9", "#d3eeeb", "#333e3a"] },
  green: { light: ["#e3ecdd", "#4d7838", "#213c14", "#e3ecdd"], dark: ["#1c2719", "#9ac487", "#ddedd5", "#383e31"] },
  amber: { light: ["#f2ead3", "#8a6a1e", "#463508", "#f2ead3"], dark: ["#2a2416", "#d3b66e", "#f2e7c8", "#433c2c"] },
  orange: { light: ["#f4e5d9", "#a75a2a", "#53290d", "#f4e5d9"], dark: ["#2d2018", "#dd9f75", "#f6e0cf", "#44382e"] },
  rose: { light: ["#f3e2e5", "#a3485e", "#561c2c", "#f3e2e5"], dark: ["#2d1d21", "#de9aaa", "#f6dee3", "#453737"] },
  plum: { light: ["#ece3f0", "#7a5193", "#3b2250", "#ece3f0"], dark: ["#261f2e", "#bfa0d6", "#ebe0f4", "#3f383f"] },
};

/**
 * The text colour of each area category, light then dark: a shade of the category that reads on its own fill and on
 * the page in either theme (darkening the edge, as the light theme may, would sink into a dark fill).
 */
export const areaTexts: Record<string, Pair> = {
  blue: ["#2F5281", "#A6C0E2"],
  green: ["#3D6230", "#ACD09B"],
  rose: ["#8E3A50", "#E6AFBC"],
  amber: ["#6E5413", "#DEC487"],
  teal: ["#225C57", "#94CDC7"],
  plum: ["#664280", "#CBB2DF"],
  slate: ["#4B5361", "#B0B8C3"],
  orange: ["#8A4A22", "#E6B394"],
};

export const shadows: Record<string, Pair> = {
  xs: ["0 1px 2px #1e1c190d", "0 1px 2px #0006"],
  sm: ["0 1px 2px #1e1c190a, 0 4px 12px #1e1c190a", "inset 0 1px 0 #ffffff08, 0 1px 2px #0006"],
  md: [
    "0 2px 6px #1e1c190d, 0 12px 32px #1e1c1914",
    "inset 0 1px 0 #ffffff0d, 0 2px 6px #0006, 0 16px 40px #00000073",
  ],
  lg: [
    "0 4px 12px #1e1c190f, 0 24px 64px #1e1c1924",
    "inset 0 1px 0 #ffffff0f, 0 4px 12px #00000073, 0 32px 80px #0009",
  ],
};

export const brand: Record<string, Pair> = {
  background: ["#f4f1ea", "#1f5b57"],
  lines: ["#1f5b57", "#eeeae2"],
  dot: ["#d9a85b", "#d9a85b"],
};

/** Type scale: font size, line height, family, tracking. */
export const typeScale: Record<string, readonly [string, string, "sans" | "display", string]> = {
  xs: [".75rem", "1.3333", "sans", ".01em"],
  sm: [".8125rem", "1.5385", "sans", "0"],
  base: [".9375rem", "1.6", "sans", "0"],
  lg: ["1.0625rem", "1.5294", "sans", "-.005em"],
  xl: ["1.375rem", "1.3636", "display", "-.01em"],
  "2xl": ["1.75rem", "1.2857", "display", "-.015em"],
  "3xl": ["2.5rem", "1.25", "display", "-.02em"],
};

export const fontStacks = {
  display:
    '"Newsreader", "Noto Sans Devanagari", "Iowan Old Style", "Palatino Linotype", "Georgia", "Kohinoor Devanagari", "Nirmala UI", serif',
  sans: '"Instrument Sans", "Noto Sans Devanagari", system-ui, -apple-system, "Segoe UI", "Roboto", "Helvetica Neue", "Arial", "Nirmala UI", "Mangal", "Kohinoor Devanagari", "Devanagari Sangam MN", "Lohit Devanagari", sans-serif, "Apple Color Emoji", "Segoe UI Emoji", "Noto Color Emoji"',
  mono: 'ui-monospace, "SF Mono", "Cascadia Mono", "Consolas", "Roboto Mono", "Liberation Mono", monospace',
};

/** Tokens that are the same in light and dark. */
export const shared: Record<string, string> = {
  "font-weight-normal": "400",
  "font-weight-medium": "500",
  "font-weight-semibold": "600",
  "font-weight-bold": "700",
  "tracking-normal": "0",
  "tracking-caps": ".1em",
  spacing: ".25rem",
  "space-0": "0",
  "space-1": ".25rem",
  "space-2": ".5rem",
  "space-3": ".75rem",
  "space-4": "1rem",
  "space-5": "1.25rem",
  "space-6": "1.5rem",
  "space-8": "2rem",
  "space-10": "2.5rem",
  "space-12": "3rem",
  "space-16": "4rem",
  "radius-xs": "4px",
  "radius-sm": "6px",
  "radius-md": "10px",
  "radius-lg": "16px",
  "radius-xl": "20px",
  "radius-2xl": "28px",
  "radius-full": "9999px",
  "border-hairline": "1px",
  "border-control": "1px",
  "border-focus": "2px",
  "border-edge": "3px",
  "size-target": "44px",
  "size-target-min": "24px",
  "size-focus-offset": "2px",
  "size-glyph": "12px",
  "size-icon": "20px",
  "size-mic-tray": "44px",
  "size-mic-desktop": "64px",
  "size-mic-phone": "88px",
  "size-track-height": "52px",
  "size-lane-height": "20px",
  "size-tray-width": "340px",
  "size-quick-log-width": "460px",
  "size-panel-width": "380px",
  "size-scrollbar": "6px",
  "sheet-label-width": "5.25rem",
  "sheet-lead-width": "2rem",
  "sheet-column-gap": ".75rem",
  "sheet-group-gap": "1.25rem",
  "sheet-group-label-gap": ".25rem",
  "sheet-foot-gap": ".25rem",
  "sheet-primary-radius": ".75rem",
  "sheet-bottom-pad": "1.25rem",
  "sheet-bottom-head-top": ".75rem",
  "sheet-bottom-body-top": "1.25rem",
  "sheet-bottom-row": "3rem",
  "sheet-bottom-primary": "3rem",
  "sheet-bottom-quiet": "2.75rem",
  "sheet-bottom-close": "2.75rem",
  "sheet-bottom-foot-top": ".75rem",
  "sheet-bottom-foot-bottom": ".75rem",
  "sheet-side-pad": "1.5rem",
  "sheet-side-head-top": "1.25rem",
  "sheet-side-body-top": "1rem",
  "sheet-side-row": "2.75rem",
  "sheet-side-primary": "2.75rem",
  "sheet-side-quiet": "2.25rem",
  "sheet-side-close": "2.25rem",
  "sheet-side-foot-top": "1rem",
  "sheet-side-foot-bottom": "1.25rem",
  "z-base": "0",
  "z-raised": "1",
  "z-sticky": "10",
  "z-panel": "20",
  "z-overlay": "30",
  "z-popover": "40",
  "z-quick-log": "50",
  "z-toast": "60",
  "ease-standard": "cubic-bezier(.65, 0, .35, 1)",
  "ease-enter": "cubic-bezier(.16, 1, .3, 1)",
  "ease-exit": "cubic-bezier(.5, 0, .75, 0)",
  "ease-pulse": "cubic-bezier(.37, 0, .63, 1)",
  "hover-tint": ".06",
  "hold-confirm": "600ms",
};

/** Motion values, and what each becomes when motion is reduced. */
export const motion: Record<string, readonly [normal: string, reduced: string]> = {
  "duration-fast": ["140ms", "0s"],
  "duration-base": ["200ms", "0s"],
  "duration-moderate": ["260ms", "0s"],
  "duration-slow": ["360ms", "0s"],
  "duration-pulse": ["2.4s", "0s"],
  "distance-xs": ["2px", "0"],
  "distance-sm": ["4px", "0"],
  "distance-md": ["6px", "0"],
  "distance-lg": ["12px", "0"],
  "distance-sheet": ["20px", "0"],
  "scale-press": [".98", "1"],
  "scale-enter": [".98", "1"],
  "scale-pulse": ["1.3", "1"],
  stagger: ["110ms", "0s"],
};

/** Ready-made animations: duration and easing token names; the repeating ones with their iteration. */
export const animations: Record<string, readonly [duration: string, easing: string, repeat?: string]> = {
  "block-enter": ["moderate", "enter"],
  "gap-chip-enter": ["base", "enter"],
  "panel-enter": ["moderate", "enter"],
  "panel-exit": ["fast", "exit"],
  "sheet-enter": ["moderate", "enter"],
  "sheet-exit": ["fast", "exit"],
  "popover-enter": ["base", "enter"],
  "scrim-enter": ["base", "enter"],
  "scrim-exit": ["fast", "exit"],
  "notification-enter": ["moderate", "enter"],
  "toast-enter": ["base", "enter"],
  "toast-exit": ["fast", "exit"],
  "toast-enter-top": ["base", "enter"],
  "toast-exit-top": ["fast", "exit"],
  "quick-log-open": ["base", "enter"],
  "quick-log-close": ["fast", "exit"],
  "confirm-tick": ["base", "enter"],
  "listening-pulse": ["pulse", "pulse", "infinite"],
  "level-bar": ["pulse", "pulse", "infinite alternate"],
};

export const keyframes: Record<string, readonly [from: string, to: string]> = {
  "block-enter": ["opacity: 0; transform: scaleX(.96)", "opacity: 1; transform: scaleX(1)"],
  "gap-chip-enter": ["opacity: 0; transform: translateY(4px)", "opacity: 1; transform: none"],
  "panel-enter": ["opacity: 0; transform: translateX(12px)", "opacity: 1; transform: none"],
  "panel-exit": ["opacity: 1; transform: none", "opacity: 0; transform: translateX(12px)"],
  "sheet-enter": ["opacity: 0; transform: translateY(20px)", "opacity: 1; transform: none"],
  "sheet-exit": ["opacity: 1; transform: none", "opacity: 0; transform: translateY(20px)"],
  "popover-enter": ["opacity: 0; transform: translateY(-4px) scale(.98)", "opacity: 1; transform: scale(1)"],
  "scrim-enter": ["opacity: 0", "opacity: 1"],
  "scrim-exit": ["opacity: 1", "opacity: 0"],
  "notification-enter": ["opacity: 0; transform: translateX(12px)", "opacity: 1; transform: none"],
  "toast-enter": ["opacity: 0; transform: translateY(6px)", "opacity: 1; transform: none"],
  "toast-exit": ["opacity: 1; transform: none", "opacity: 0; transform: translateY(4px)"],
  "toast-enter-top": ["opacity: 0; transform: translateY(-6px)", "opacity: 1; transform: none"],
  "toast-exit-top": ["opacity: 1; transform: none", "opacity: 0; transform: translateY(-4px)"],
  "quick-log-open": ["opacity: 0; transform: translateY(-6px) scale(.98)", "opacity: 1; transform: scale(1)"],
  "quick-log-close": ["opacity: 1; transform: scale(1)", "opacity: 0; transform: scale(.98)"],
  "confirm-tick": ["opacity: 0; transform: scale(.8)", "opacity: 1; transform: scale(1)"],
  "listening-pulse": ["opacity: .28; transform: scale(1)", "opacity: 0; transform: scale(1.3)"],
  "level-bar": ["transform: scaleY(.35)", "transform: scaleY(1)"],
};

export const transitions: Record<string, string> = {
  press: "transform var(--quv-duration-fast) var(--quv-ease-standard)",
  "hover-tint": "opacity var(--quv-duration-fast) var(--quv-ease-standard)",
  "focus-ring": "opacity var(--quv-duration-fast) var(--quv-ease-enter)",
  "block-extend": "transform var(--quv-duration-slow) var(--quv-ease-standard)",
  "gap-accept": "opacity var(--quv-duration-slow) var(--quv-ease-standard), transform var(--quv-duration-slow) var(--quv-ease-standard)",
};

/** The newer look's own values that do not repeat a token above. */
const newerLookOwn: Record<string, Pair> = {
  soft: ["#6f685f", "#9c958a"],
  "on-ink": ["#fff", "#1e1c19"],
  "on-ember": ["#fff", "#1e1c19"],
  "day-track": ["#ece8df", "#2e2b27"],
  "seg-on": ["#fff", "#2e2b27"],
  "nowcard-fg": ["#fff", "#eeeae2"],
  "glass-box-fill": ["rgb(255 255 255 / .42)", "rgb(255 255 255 / .1)"],
  "glass-box-quiet": ["rgb(255 255 255 / .24)", "rgb(255 255 255 / .05)"],
  "glass-box-edge": ["rgb(255 255 255 / .65)", "rgb(255 255 255 / .18)"],
};

/** The newer look's defaults that repeat a token above (resolved per theme through the token). */
const newerLookAliases: Record<string, string> = {
  ground: "color-bg",
  "band-top": "color-bg",
  "band-mid": "color-bg",
  "sky-top": "color-bg",
  ink: "color-text",
  muted: "color-text-muted",
  moon: "color-text-muted",
  hair: "color-surface-sunken",
  sunken: "color-surface-sunken",
  line: "color-border",
  card: "color-surface",
  "card-edge": "color-border",
  "card-border": "color-border",
  dock: "color-surface",
  "card-bg": "color-surface",
  "rows-bg": "color-surface",
  "bar-bg": "color-surface",
  "bar-edge": "color-border",
  "bar-fg": "color-text",
  sheet: "color-surface-raised",
  raised: "color-surface-raised",
  "glass-fill": "color-surface-raised",
  "glass-edge": "color-border",
  "btn-sec-bg": "color-surface-raised",
  "btn-sec-fg": "color-text",
  "btn-sec-edge": "color-border-strong",
  "seg-bg": "color-surface-sunken",
  "seg-on-edge": "color-border",
  scrim: "color-overlay",
  pill: "color-primary-soft",
  "primary-soft": "color-primary-soft",
  "btn-likely-bg": "color-primary-soft",
  "bar-pill": "color-primary-soft",
  ember: "color-recording",
  sun: "color-primary",
  primary: "color-primary",
  "on-primary": "color-on-primary",
  "btn-pri-bg": "color-primary",
  "btn-pri-fg": "color-on-primary",
  "mic-ink": "color-on-primary",
  "mic-1": "color-primary",
  "mic-2": "color-primary",
  "mic-3": "color-primary",
  "day-now-mark": "color-primary",
  "bar-badge": "color-primary",
  link: "color-primary-text",
  "btn-likely-fg": "color-primary-text",
  "btn-likely-edge": "color-primary-text",
  "btn-txt-fg": "color-primary-text",
  "bar-selected": "color-primary-text",
  "control-edge": "color-border-strong",
  danger: "color-danger-text",
  shadow: "shadow-md",
  "shadow-card": "shadow-sm",
  "shadow-raised": "shadow-md",
  "shadow-xs": "shadow-xs",
  "shadow-mic": "shadow-md",
};

const newerLookFixed: Record<string, string> = {
  "btn-pri-edge": "transparent",
  "shadow-dock": "none",
  edge: "20px",
  "card-radius": "16px",
  "button-radius": "10px",
  "button-height": "44px",
  "chip-height": "32px",
  "tile-size": "36px",
  "tile-radius": "10px",
  "sheet-radius": "28px",
  "panel-radius": "20px",
  "talk-radius": "20px",
  "rows-radius": "16px",
  "bar-label": "13px",
  "bar-mic": "52px",
  "bar-mic-radius": "16px",
  "seg-radius": "10px",
  "seg-option-radius": "8px",
  "control-lg": "34px",
  "control-sm": "28px",
  row: "32px",
  "day-past-share": ".55",
  "day-plan-share": ".5",
  "glass-blur": "0px",
  "glass-scrim-blur": "0px",
  "glass-saturate": "1",
  fast: ".14s",
  base: ".2s",
  moderate: ".26s",
  slow: ".36s",
  enter: "cubic-bezier(.16, 1, .3, 1)",
  exit: "cubic-bezier(.5, 0, .75, 0)",
  standard: "cubic-bezier(.65, 0, .35, 1)",
  "press-scale": ".98",
};

const typeRoles: Record<string, readonly [size: number, line: number, tracking: string]> = {
  hero: [32, 40, "-.015em"],
  "page-title": [30, 36, "-.015em"],
  "inner-title": [24, 30, "-.012em"],
  "sheet-title": [26, 32, "-.01em"],
  timer: [40, 48, "-.01em"],
  "now-title": [30, 36, "-.01em"],
  figure: [26, 32, "-.01em"],
};

function declarations(entries: Iterable<readonly [string, string]>, indent = "  "): string {
  return [...entries].map(([name, value]) => `${indent}${name}: ${value};`).join("\n");
}

function themed(theme: 0 | 1): [string, string][] {
  const list: [string, string][] = [];
  for (const [name, pair] of Object.entries(colors)) list.push([`--quv-color-${name}`, pair[theme]]);
  const side = theme === 0 ? "light" : "dark";
  for (const [kind, values] of Object.entries(blockKinds)) {
    const [fill, edge, text] = values[side];
    list.push([`--quv-block-${kind}-fill`, fill], [`--quv-block-${kind}-edge`, edge], [`--quv-block-${kind}-text`, text]);
  }
  for (const [relation, values] of Object.entries(relations)) {
    ["fill", "edge", "text", "pattern"].forEach((part, index) =>
      list.push([`--quv-relation-${relation}-${part}`, values[side][index]!]),
    );
  }
  for (const [category, values] of Object.entries(categories)) {
    ["fill", "edge", "text", "tile"].forEach((part, index) =>
      list.push([`--quv-category-${category}-${part}`, values[side][index]!]),
    );
  }
  for (const [name, pair] of Object.entries(shadows)) list.push([`--quv-shadow-${name}`, pair[theme]]);
  for (const [name, pair] of Object.entries(brand)) list.push([`--quv-brand-${name}`, pair[theme]]);
  for (const [name, pair] of Object.entries(newerLookOwn)) list.push([`--n-${name}`, pair[theme]]);
  for (const area of [...Object.keys(categories), "misc"]) list.push([`--n-area-${area}-text`, areaTexts[area === "misc" ? "slate" : area]![theme]]);
  list.push(["color-scheme", side]);
  return list;
}

function common(): [string, string][] {
  const list: [string, string][] = [];
  for (const [size, [fontSize, lineHeight, family, tracking]] of Object.entries(typeScale)) {
    list.push(
      [`--quv-text-${size}`, fontSize],
      [`--quv-text-${size}-line-height`, lineHeight],
      [`--quv-text-${size}-family`, `var(--quv-font-${family})`],
      [`--quv-text-${size}-tracking`, tracking],
    );
  }
  for (const [name, stack] of Object.entries(fontStacks)) list.push([`--quv-font-${name}`, stack]);
  for (const [name, value] of Object.entries(shared)) list.push([`--quv-${name}`, value]);
  for (const [name, [normal]] of Object.entries(motion)) list.push([`--quv-${name}`, normal]);
  for (const [name, [duration, easing, repeat]] of Object.entries(animations)) {
    const tail = repeat ? ` ${repeat}` : " both";
    list.push([`--quv-motion-${name}`, `quv-${name} var(--quv-duration-${duration}) var(--quv-ease-${easing})${tail}`]);
  }
  for (const [name, value] of Object.entries(transitions)) list.push([`--quv-transition-${name}`, value]);
  for (const [name, token] of Object.entries(newerLookAliases)) list.push([`--n-${name}`, `var(--quv-${token})`]);
  for (const [name, value] of Object.entries(newerLookFixed)) list.push([`--n-${name}`, value]);
  for (const area of [...Object.keys(categories), "misc"]) {
    const category = area === "misc" ? "slate" : area;
    list.push(
      [`--n-area-${area}-graphic`, `var(--quv-category-${category}-edge)`],
      [`--n-area-${area}-tint`, `var(--quv-category-${category}-fill)`],
      [`--n-area-${area}-glow`, `var(--quv-category-${category}-fill)`],
    );
  }
  for (const [role, [size, line, tracking]] of Object.entries(typeRoles)) {
    list.push(
      [`--n-t-${role}-face`, "var(--quv-font-display)"],
      [`--n-t-${role}-size`, `${size}px`],
      [`--n-t-${role}-line`, `${line}px`],
      [`--n-t-${role}-weight`, "400"],
      [`--n-t-${role}-tracking`, tracking],
    );
  }
  return list;
}

const reducedMotion = (): [string, string][] => Object.entries(motion).map(([name, [, reduced]]) => [`--quv-${name}`, reduced]);

const stillEverything = `  *, *::before, *::after {
    animation: none !important;
    transition: none !important;
  }`;

/** The token layer of the stylesheet: light on the root, dark by preference or by data-theme, reduced motion. */
export function tokenStylesheet(): string {
  const dark = declarations(themed(1), "    ");
  const reduced = declarations(reducedMotion(), "    ");
  const frames = Object.entries(keyframes)
    .map(([name, [from, to]]) => `@keyframes quv-${name} {\n  from { ${from}; }\n  to { ${to}; }\n}`)
    .join("\n");
  return `/* Generated from src/host/styles/tokens.ts. */
:root {
${declarations(common())}
${declarations(themed(0))}
}
@media (prefers-color-scheme: dark) {
  :root:not([data-theme="light"]) {
${dark}
  }
}
:root[data-theme="dark"] {
${declarations(themed(1))}
}
@media (prefers-reduced-motion: reduce) {
  :root {
${reduced}
  }
${stillEverything}
}
:root[data-motion="reduce"] {
${declarations(reducedMotion())}
}
:root[data-motion="reduce"] *, :root[data-motion="reduce"] *::before, :root[data-motion="reduce"] *::after {
  animation: none !important;
  transition: none !important;
}
${frames}
`;
}
