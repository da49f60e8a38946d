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
const loaded = new Map<ScreenFolder, ScreenModule>();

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
  const module = await loader();
  loaded.set(folder, module);
  return module;
}

/** A screen's module when it has already loaded, so that its other screens can show without waiting a turn. */
export function loadedScreen(folder: ScreenFolder): ScreenModule | undefined {
  return loaded.get(folder);
}
