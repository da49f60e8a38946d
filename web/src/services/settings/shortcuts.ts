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

/** A stored accelerator's key caps ("Alt+Backquote" → Alt, `); one that does not read shows its pieces as they are. */
export function acceleratorKeys(accelerator: string): string[] {
  const combination = readAccelerator(accelerator);
  return combination ? keyCaps(combination) : accelerator.split("+").filter(Boolean);
}

/** The text the desktop stores: the modifiers in order, then the key code. */
export function acceleratorText(combination: Combination): string {
  return [...MODIFIER_ORDER.filter((modifier) => combination.modifiers.includes(modifier)), combination.key].join("+");
}

export const DEFAULT_SHORTCUTS = { quickLog: "Alt+Backquote", capture: "Ctrl+Alt+Backquote" } as const;

export type ShortcutProblem = "modifier" | "system" | "language" | "typing" | "common" | "apps" | "taken";

export const PROBLEM_TEXTS: Record<ShortcutProblem, string> = {
  modifier: "Add Ctrl or Alt, so typing never sets it off.",
  system: "Your computer already uses that one.",
  language: "Alt + Shift switches keyboard languages on many computers.",
  typing: "That combination types a character on some keyboards.",
  common: "Apps use that one (copy, paste, tabs, menus). Try one with Space or an F key.",
  apps: "Word, Excel and Slack use that one. Try another.",
  taken: "Another app already uses that one. Try another.",
};

const SYSTEM_COMBINATIONS = new Set([
  "Alt+Space",
  "Ctrl+Space",
  "Alt+Tab",
  "Alt+Shift+Tab",
  "Ctrl+Alt+Tab",
  "Alt+F4",
  "Alt+Escape",
  "Ctrl+Escape",
  "Ctrl+Shift+Escape",
  "Ctrl+Alt+Delete",
]);

const isLetterOrDigit = (key: string) => /^(Key[A-Z]|Digit[0-9])$/.test(key);

/** What stands against a combination on Windows, or null when it may be registered. */
export function shortcutProblem(combination: Combination): Exclude<ShortcutProblem, "taken"> | null {
  const has = (modifier: Modifier) => combination.modifiers.includes(modifier);
  const fNumber = /^F(\d+)$/.exec(combination.key)?.[1];
  const isF = fNumber !== undefined;
  if (!has("Ctrl") && !has("Alt") && !has("Super") && !(isF && Number(fNumber) >= 13)) return isF && !has("Shift") ? "common" : "modifier";
  if (has("Super") || SYSTEM_COMBINATIONS.has(acceleratorText(combination))) return "system";
  if (acceleratorText(combination) === "Ctrl+Shift+Space") return "apps";
  if (has("Alt") && has("Shift") && !has("Ctrl")) return "language";
  if (has("Ctrl") && has("Alt") && isLetterOrDigit(combination.key)) return "typing";
  if (isLetterOrDigit(combination.key)) return "common";
  return null;
}

/** A key press read as a combination, or the modifiers held so far when the key is no key of a shortcut. */
export function pressedCombination(event: { code: string; ctrlKey: boolean; altKey: boolean; shiftKey: boolean; metaKey: boolean }): Combination | { held: Modifier[] } {
  const held = MODIFIER_ORDER.filter((modifier) =>
    modifier === "Ctrl" ? event.ctrlKey : modifier === "Alt" ? event.altKey : modifier === "Shift" ? event.shiftKey : event.metaKey,
  );
  return isAcceptedKey(event.code) ? { modifiers: held, key: event.code } : { held };
}
