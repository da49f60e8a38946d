// Window operations of the page and the sizing of the small windows (quick log, tray popup, capture card), whose
// native windows are fitted around their content.
import { shape } from "../contract/shape.ts";
import { frameworkEvent, pluginCommand } from "../bridge/bridge.ts";
import { call, callPlain, listenTyped } from "../contract/call.ts";
import { commands } from "../contract/names.ts";
import type { WindowKind } from "../contract/schemas.ts";
import { prefersReducedMotion } from "../../lib/motion.ts";

export type SmallWindowKind = "quick_log" | "tray" | "capture";

export const smallWindowWidth: Record<SmallWindowKind, number> = { quick_log: 608, tray: 388, capture: 388 };
export const smallWindowHeightRange = { min: 120, max: 640 } as const;

/** Positions of the framework's positioner, sent as numbers. */
export const positionerPosition = {
  TopLeft: 0,
  TopRight: 1,
  BottomLeft: 2,
  BottomRight: 3,
  TopCenter: 4,
  BottomCenter: 5,
  LeftCenter: 6,
  RightCenter: 7,
  Center: 8,
  TrayLeft: 9,
  TrayBottomLeft: 10,
  TrayRight: 11,
  TrayBottomRight: 12,
  TrayCenter: 13,
  TrayBottomCenter: 14,
} as const;

/** The fast motion duration, the time the closing animation of a small window takes. */
export const closingMs = 140;

export function isSmallWindow(kind: WindowKind): kind is SmallWindowKind {
  return kind === "quick_log" || kind === "tray" || kind === "capture";
}

/** The window height for content of this height: rounded up, then clamped. */
export function smallWindowHeight(contentHeight: number): number {
  const { min, max } = smallWindowHeightRange;
  return Math.min(max, Math.max(min, Math.ceil(contentHeight)));
}

/** Sizes a small window for its content, then re-anchors the tray popup or the capture card. */
export async function fitSmallWindow(kind: SmallWindowKind, height: number, os: string): Promise<void> {
  await callPlain(pluginCommand.windowSetSize, { value: { width: smallWindowWidth[kind], height } });
  if (kind === "tray") {
    const position = os === "macos" ? positionerPosition.TrayBottomCenter : positionerPosition.TrayCenter;
    await callPlain(pluginCommand.positionerMove, { position });
  } else if (kind === "capture") {
    await callPlain(commands.capture.place, {});
  }
}

/** Passes a theme on to the window itself, so its frame matches; "system" follows the operating system again. */
export function setWindowTheme(theme: string): Promise<void> {
  // A name the framework does not know is refused there; the window simply keeps its theme.
  return callPlain(pluginCommand.windowSetTheme, { value: theme === "system" ? null : theme }).catch(() => {});
}

/** Whether this page's window is shown now. */
export function isWindowVisible(): Promise<boolean> {
  return call(pluginCommand.windowIsVisible, {}, shape.boolean());
}

/** Calls `handler` each time this page's window loses the focus; the returned function stops it. */
export function onWindowBlur(handler: () => void): () => void {
  return listenTyped(frameworkEvent.windowBlur, shape.unknown(), handler);
}

export interface WindowOperations {
  closeSelf(): Promise<void>;
  openMain(path: string): Promise<void>;
}

export function mainWindowOperations(navigate: (path: string) => void): WindowOperations {
  return {
    closeSelf: () => callPlain(pluginCommand.windowHide, {}),
    openMain: async (path) => navigate(path),
  };
}

export function smallWindowOperations(
  wait: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): WindowOperations {
  const closeSelf = async () => {
    const root = document.documentElement;
    root.dataset.closing = "true";
    try {
      if (!prefersReducedMotion(root)) await wait(closingMs);
      await callPlain(pluginCommand.windowHide, {});
    } finally {
      delete root.dataset.closing;
    }
  };
  return {
    closeSelf,
    openMain: async (path) => {
      await callPlain(commands.host.windowShow, { window: "main", path });
      await closeSelf();
    },
  };
}
