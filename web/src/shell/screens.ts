// The screens' modules, loaded on first use. The shell names what each route shows; the boot registers how each
// screen's module is loaded (the shell may not import screens itself), so a build carries the screens it has.
export const screenFolders = [
  "today",
  "timeline",
  // Today's desk draws the day's lanes from a module of the timeline's own, without the timeline page and its sheets.
  "timeline/desk-day",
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
  for (const [name, loader] of Object.entries(registered)) {
    const folder = name as ScreenFolder;
    // A module loaded through the loader this one replaces is not this loader's.
    if (loaders.get(folder) !== loader) loaded.delete(folder);
    loaders.set(folder, loader);
  }
}

export class MissingScreenError extends Error {
  override readonly name = "MissingScreenError";
}

const loading = new Set<Promise<ScreenModule>>();

/** Loads a screen's module; a screen this build lacks fails to load, which shows the error screen. */
export async function loadScreen(folder: ScreenFolder): Promise<ScreenModule> {
  const loader = loaders.get(folder);
  if (!loader) throw new MissingScreenError(`The ${folder} screen is not part of this build.`);
  const load = loader();
  loading.add(load);
  try {
    const module = await load;
    loaded.set(folder, module);
    return module;
  } finally {
    loading.delete(load);
  }
}

/** A screen's module when it has already loaded, so that its other screens can show without waiting a turn. */
export function loadedScreen(folder: ScreenFolder): ScreenModule | undefined {
  return loaded.get(folder);
}

/** Whether a screen's module is loading now. */
export function screensLoading(): boolean {
  return loading.size > 0;
}

/** Settles once no screen module is loading, those asked for meanwhile included. */
export async function screensLoaded(): Promise<void> {
  while (loading.size > 0) await Promise.allSettled([...loading]);
}
