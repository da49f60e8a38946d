import { afterEach, describe, expect, it } from "vitest";
import { registerBuildScreens } from "../testing/screens.ts";
import { loadedScreen, loadScreen, MissingScreenError, registerScreens, screensLoaded, screensLoading, type ScreenModule } from "./screens.ts";

function deferred() {
  let settle!: { resolve: (module: ScreenModule) => void; reject: (error: Error) => void };
  const promise = new Promise<ScreenModule>((resolve, reject) => {
    settle = { resolve, reject };
  });
  return { promise, ...settle };
}

describe("the screens' modules", () => {
  // The registry is shared by the files of a worker: what a test registers gives way to the build's screens again.
  afterEach(() => registerBuildScreens());

  it.each([
    { outcome: "loads", end: (load: ReturnType<typeof deferred>) => load.resolve({ TodayScreen: () => null }) },
    { outcome: "fails", end: (load: ReturnType<typeof deferred>) => load.reject(new Error("chunk gone")) },
  ])("count as loading until one $outcome, and a load asked for meanwhile is waited for too", async ({ end }) => {
    const first = deferred();
    const second = deferred();
    registerScreens({ today: () => first.promise, timeline: () => second.promise });
    const today = loadScreen("today").catch(() => "failed");
    expect(screensLoading()).toBe(true);
    let settled = false;
    const waited = screensLoaded().then(() => (settled = true));
    const timeline = loadScreen("timeline");
    end(first);
    await today;
    expect(settled).toBe(false);
    expect(screensLoading()).toBe(true);
    second.resolve({ TimelineScreen: () => null });
    await timeline;
    await waited;
    expect(screensLoading()).toBe(false);
  });

  it("forgets a loaded module once its folder gets another loader, and keeps it while the loader stays", async () => {
    const first = { TodayScreen: () => null };
    const loader = async () => first;
    registerScreens({ today: loader });
    await loadScreen("today");
    registerScreens({ today: loader });
    expect(loadedScreen("today")).toBe(first);
    registerScreens({ today: async () => ({ TodayScreen: () => null }) });
    expect(loadedScreen("today")).toBeUndefined();
  });

  it("fails to load a screen the build lacks, with nothing left loading", async () => {
    registerScreens({ today: undefined as never });
    await expect(loadScreen("today")).rejects.toBeInstanceOf(MissingScreenError);
    expect(screensLoading()).toBe(false);
  });
});
