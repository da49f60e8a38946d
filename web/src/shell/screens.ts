// The screens' modules, loaded on first use. The shell names what each route shows; the boot registers how each
// screen's module is loaded (the shell may not import screens itself), so a build carries the screens it has.
export const screenFolders = [
  "today",
  "timeline",
  "areas",
  "type-tag",
  "names",
  "plans",
  "ask",
  "meetings",
  "projects",
  "connections",
  "people",
  "you",
  "settings",
  "insights",
  "entity-page",
  "timesheet",
  "feedback",
  "journal",
  "onboarding",
  "quick-log",
  "tray",
  "capture",
  "admin",
] as const;
export type ScreenFolder = (typeof screenFolders)[number];

export type ScreenModule = Record<string, unknown>;
export type ScreenLoader = () => Promise<ScreenModule>;

const loaders = new Map<ScreenFolder, ScreenLoader>();

export function registerScreens(registered: Partial<Record<ScreenFolder, ScreenLoader>>): void {
  for (const [folder, loader] of Object.entries(registered)) loaders.set(folder as ScreenFolder, loader);
}

export class MissingScreenError extends Error {
  override readonly name = "MissingScreenError";
}

/** Loads a screen's module; a screen this build lacks fails to load, which shows the error screen. */
export async function loadScreen(folder: ScreenFolder): Promise<ScreenModule> {
  const loader = loaders.get(folder);
  if (!loader) throw new MissingScreenError(`The ${folder} screen is not part of this build.`);
  return loader();
}
