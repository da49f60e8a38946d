import { afterAll, beforeAll, vi } from "vitest";
import { screensLoaded, screensLoading } from "../shell/screens.ts";
import { installRenderHook } from "./render-count.ts";
import { keepWindowAsFound } from "./shared-window.ts";

// Before React loads: lets a test see which components each commit rendered.
installRenderHook();

// vi.waitFor gives up after one second unless told otherwise, which a loaded machine can spend on a single answer; its
// limit only guards against a hang, so it is the shared wait helper's. The setup runs again for every file of a worker
// while `vi` stays the same, so the wrapper wraps Vitest's own helper, never the previous file's wrapper.
type WaitFor = typeof vi.waitFor & { own?: typeof vi.waitFor };
const waitForWithin = (vi.waitFor as WaitFor).own ?? vi.waitFor;
vi.waitFor = Object.assign(
  (callback: Parameters<typeof vi.waitFor>[0], options: Parameters<typeof vi.waitFor>[1] = {}) =>
    waitForWithin(callback, typeof options === "number" ? options : { timeout: 10_000, ...options }),
  { own: waitForWithin },
) as typeof vi.waitFor;

// Lets React's act() flush renders and effects in tests that use a DOM.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// jsdom lays nothing out, so there is nothing to scroll; its own scrollTo only reports that it is missing, once per
// navigation the router restores, and that line would drown a real warning.
if (typeof window !== "undefined") window.scrollTo = () => {};

// A page loads each area of the API table when one of its methods is first called; a screen test holds the whole
// table from the start (the in-process service loads it anyway), so no answer waits on a module load outside act().
if (typeof window !== "undefined") {
  beforeAll(async () => {
    const [{ holdAreas }, { API_AREAS }, { Sheet }] = await Promise.all([
      import("../client/api/areas.ts"),
      import("../client/api/table.ts"),
      import("../kit/sheet.tsx"),
    ]);
    holdAreas(API_AREAS);
    // Likewise the sheets' panel, which a page loads when its first sheet opens: a test opens a sheet and reads it.
    await Sheet.preload();
    // Loading the whole table is a cold import on a loaded machine: the limit is a hang guard.
  }, 60_000);
}

// A screen's lazy module, a failed request or a late act() warning may still log after a file's last test; letting
// it out before the file ends keeps that line from reaching the runner while the file's worker closes, which fails
// the whole run. The timer is the real one, taken before a test can swap in fake timers and leave them in place.
const realSetTimeout = globalThis.setTimeout;
const putWindowBack = keepWindowAsFound();
afterAll(async () => {
  // A screen's module that a test asked for and did not wait for finishes loading here, inside act, and not while the
  // worker's next file runs, where its lazy route would wake outside act and warn in a file that has no part in it.
  if (screensLoading()) {
    const { act } = await import("react");
    await act(async () => {
      await screensLoaded();
      await new Promise((resolve) => realSetTimeout(resolve, 0));
    });
  }
  await new Promise((resolve) => realSetTimeout(resolve, 50));
  putWindowBack();
  // A first load of a screen's module takes seconds on a busy machine.
}, 60_000);
