// Global shortcuts as the desktop stores them ("Ctrl+Alt+Backquote"): read into a combination and shown as key caps.

export type Modifier = "Ctrl" | "Alt" | "Shift" | "Super";
const MODIFIER_ORDER: readonly Modifier[] = ["Ctrl", "Alt", "Shift", "Super"];

const NAMED_KEYS = [
  "Space", "Escape", "Enter", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
  "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash",
  "Semicolon", "Quote", "Backquote", "Comma", "Period", "Slash",
];

const ACCEPTED_KEYS: readonly string[] = [
  ..."ABCDEFGHIJKLMNOPQRSTUVWXYZ".split("").map((letter) => `Key${letter}`),
  ..."0123456789".split("").map((digit) => `Digit${digit}`),
  ...Array.from({ length: 24 }, (_, index) => `F${index + 1}`),
  ...NAMED_KEYS,
];

/** Whether a physical key code is one a shortcut may end in. */
export function isAcceptedKey(code: string): boolean {
  return ACCEPTED_KEYS.includes(code);
}

export interface Combination {
  modifiers: Modifier[];
  key: string;
}

const MODIFIER_WORDS: Record<string, Modifier> = {
  ctrl: "Ctrl",
  control: "Ctrl",
  commandorcontrol: "Ctrl",
  commandorctrl: "Ctrl",
  cmdorctrl: "Ctrl",
  cmdorcontrol: "Ctrl",
  alt: "Alt",
  option: "Alt",
  shift: "Shift",
  super: "Super",
  command: "Super",
  cmd: "Super",
};

/** A stored accelerator read into a combination, or null when any piece of it is not understood. */
export function readAccelerator(text: string): Combination | null {
  const pieces = text.split("+").map((piece) => piece.trim());
  const last = pieces.pop();
  if (!last) return null;
  const modifiers = new Set<Modifier>();
  for (const piece of pieces) {
    const modifier = Object.hasOwn(MODIFIER_WORDS, piece.toLowerCase()) ? MODIFIER_WORDS[piece.toLowerCase()] : undefined;
    if (!modifier || modifiers.has(modifier)) return null;
    modifiers.add(modifier);
  }
  const named = last.length === 1 ? (/[a-z]/i.test(last) ? `Key${last}` : `Digit${last}`) : last;
  const key = ACCEPTED_KEYS.find((code) => code.toLowerCase() === named.toLowerCase());
  if (!key) return null;
  return { modifiers: MODIFIER_ORDER.filter((modifier) => modifiers.has(modifier)), key };
}

const KEY_MARKS: Record<string, string> = {
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  Minus: "-",
  Equal: "=",
  BracketLeft: "[",
  BracketRight: "]",
  Backslash: "\\",
  Semicolon: ";",
  Quote: "'",
  Backquote: "`",
  Comma: ",",
  Period: ".",
  Slash: "/",
  PageUp: "Page Up",
  PageDown: "Page Down",
};

/** The key caps a combination is shown with. */
export function keyCaps(combination: Combination): string[] {
  const key = combination.key;
  const cap = /^(Key|Digit)/.test(key) ? key.slice(-1) : (KEY_MARKS[key] ?? key);
  return [...combination.modifiers.map((modifier) => (modifier === "Super" ? "Win" : modifier)), cap];
}
