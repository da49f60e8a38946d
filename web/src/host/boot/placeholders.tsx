// Where each small window's page starts.
import type { WindowKind } from "../contract/schemas.ts";

export const startPaths: Record<WindowKind, string> = {
  main: "/today",
  quick_log: "/quick-log",
  tray: "/tray",
  meeting: "/meeting",
  capture: "/capture",
};
