import { pluginCommand } from "../bridge/bridge.ts";
import { callPlain } from "../contract/call.ts";
import type { AppCore, ThemeName } from "./placeholders.tsx";

/** How long the boot waits for the saved preferences before it mounts anyway. */
export const preferencesWaitMs = 400;

/** Passes a theme on to the window itself, so its frame matches; "system" follows the operating system again. */
export function setWindowTheme(theme: ThemeName): Promise<void> {
  // A name the framework does not know is refused there; the window simply keeps its theme.
  return callPlain(pluginCommand.windowSetTheme, { value: theme === "system" ? null : theme }).catch(() => {});
}

export async function applyLook(
  core: AppCore,
  wait: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): Promise<void> {
  core.preferences.onTheme((theme) => void setWindowTheme(theme));
  await Promise.race([core.preferences.loaded.catch(() => {}), wait(preferencesWaitMs)]);
}
