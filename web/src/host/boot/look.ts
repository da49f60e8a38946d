import { setWindowTheme } from "../adapter/windows.ts";
import type { AppCore } from "./placeholders.tsx";

/** How long the boot waits for the saved preferences before it mounts anyway. */
export const preferencesWaitMs = 400;

export async function applyLook(
  core: AppCore,
  wait: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): Promise<void> {
  core.preferences.onTheme((theme) => void setWindowTheme(theme));
  await Promise.race([core.preferences.loaded.catch(() => {}), wait(preferencesWaitMs)]);
}
