// The page's only way to the desktop: the global object the desktop shell installs before any page script runs.
// Its surface is documented with the framework (framework/README.md); the fake host in src/testing installs the same.

export type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

export interface BridgeEvent {
  event: string;
  payload: unknown;
  id: number;
}

export interface BridgeChannel {
  readonly id: number;
  onmessage: (message: unknown) => void;
  toJSON(): { __channel__: number };
}

export interface ListenOptions {
  target?: "any" | string;
}

export interface QuvBridge {
  readonly shell: true;
  readonly label: string;
  invoke(cmd: string, args?: InvokeArgs): Promise<unknown>;
  listen(event: string, handler: (event: BridgeEvent) => void, options?: ListenOptions): Promise<() => Promise<void>>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
  channel<T = unknown>(onmessage: (message: T) => void): BridgeChannel;
}

declare global {
  interface Window {
    readonly __QUV__?: QuvBridge;
  }
}

/** The bridge of this page, or null outside the desktop shell. */
export function findBridge(): QuvBridge | null {
  return (globalThis as { __QUV__?: QuvBridge }).__QUV__ ?? null;
}

/** Whether the page runs inside the desktop shell. */
export function inDesktopShell(): boolean {
  return findBridge() !== null;
}

/** The bridge, for callers that only run inside the shell; outside it the call fails like an unanswered command. */
export function bridge(): QuvBridge {
  const found = findBridge();
  if (!found) throw new Error("the desktop bridge is not installed");
  return found;
}

/** The framework's own commands: "plugin:<plugin>|<command>". */
export const pluginCommand = {
  windowHide: "plugin:window|hide",
  windowSetSize: "plugin:window|set_size",
  windowSetTheme: "plugin:window|set_theme",
  windowIsVisible: "plugin:window|is_visible",
  positionerMove: "plugin:positioner|move_window_constrained",
  processExit: "plugin:process|exit",
  autostartEnable: "plugin:autostart|enable",
  autostartDisable: "plugin:autostart|disable",
  autostartIsEnabled: "plugin:autostart|is_enabled",
  storeLoad: "plugin:store|load",
  storeGet: "plugin:store|get",
  storeSet: "plugin:store|set",
  storeDelete: "plugin:store|delete",
  storeSave: "plugin:store|save",
} as const;

/** The framework's own events. */
export const frameworkEvent = {
  windowFocus: "window://focus",
  windowBlur: "window://blur",
  storeChange: "store://change",
} as const;
