// The shell's keys: which key press does what, decided from the event and where it happened.

export interface KeyContext {
  wide: boolean;
  signedIn: boolean;
  /** The key was pressed in an input, text area, select, editable content or text box. */
  inField: boolean;
  dialogOpen: boolean;
  /** A panel of the shell (now, talk, typing) is open. */
  panelOpen: boolean;
}

export type KeyAction =
  | { kind: "place"; index: number }
  | { kind: "settings" }
  | { kind: "fold" }
  | { kind: "find" }
  | { kind: "shortcuts" }
  | { kind: "undo" }
  | { kind: "log" }
  | { kind: "block"; step: 1 | -1 };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export function keyAction(event: KeyPress, context: KeyContext): KeyAction | null {
  if (!context.wide) return null;
  const mod = event.ctrlKey || event.metaKey;
  const key = event.key;
  if (mod && !event.altKey && !event.shiftKey) {
    if (/^[1-4]$/.test(key)) return { kind: "place", index: Number(key) - 1 };
    if (key === ",") return { kind: "settings" };
    if (key === "\\") return { kind: "fold" };
    if (key.toLowerCase() === "k") return { kind: "find" };
    if (key.toLowerCase() === "z" && context.signedIn && !context.inField) return { kind: "undo" };
    return null;
  }
  if (mod || event.altKey || context.inField) return null;
  if (key === "?") return context.dialogOpen ? null : { kind: "shortcuts" };
  if (!context.signedIn || context.dialogOpen) return null;
  const lower = key.toLowerCase();
  if (lower === "l" && !event.shiftKey) return context.panelOpen ? null : { kind: "log" };
  if (lower === "j" && !event.shiftKey) return { kind: "block", step: 1 };
  if (lower === "k" && !event.shiftKey) return { kind: "block", step: -1 };
  return null;
}

/** Whether an element takes typed text. */
export function isTextField(element: Element | null): boolean {
  if (!element || typeof element.getAttribute !== "function") return false;
  const tag = element.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag === "INPUT") {
    const type = (element as HTMLInputElement).type;
    return !["button", "checkbox", "radio", "range", "submit", "reset", "color", "file", "image"].includes(type);
  }
  if ((element as HTMLElement).isContentEditable) return true;
  return element.getAttribute("role") === "textbox";
}

/**
 * The next or previous block of the day views: blocks that are not gaps, by their top, then document order; from the
 * focused block, else the selected one; clamped at the ends.
 */
export function stepBlock(root: ParentNode, step: 1 | -1, focused: Element | null): { block: HTMLElement; wasSelected: boolean } | null {
  const blocks = [...root.querySelectorAll<HTMLElement>("[data-nav-block]:not([data-gap])")];
  if (blocks.length === 0) return null;
  const order = blocks
    .map((block, index) => ({ block, index, top: block.getBoundingClientRect().top }))
    .sort((a, b) => a.top - b.top || a.index - b.index)
    .map((entry) => entry.block);
  const focusedBlock = focused ? order.find((block) => block === focused || block.contains(focused)) : undefined;
  const selected = order.find((block) => block.dataset.selected === "true");
  const from = focusedBlock ?? selected;
  if (!from) return { block: step === 1 ? order[0]! : order[order.length - 1]!, wasSelected: false };
  const index = Math.min(order.length - 1, Math.max(0, order.indexOf(from) + step));
  return { block: order[index]!, wasSelected: selected !== undefined };
}
