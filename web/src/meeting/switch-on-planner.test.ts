import { describe, expect, it } from "vitest";
import { SwitchOnPlanner } from "./switch-on-planner.ts";

/** Runs the planner on a 500 ms tick from `from` to `to`, each due try failing at once; answers the try times. */
function run(planner: SwitchOnPlanner, from: number, to: number): number[] {
  const tries: number[] = [];
  for (let now = from; now <= to; now += 500) {
    if (!planner.due(now)) continue;
    tries.push(now);
    planner.noteTry(now, "no_region");
  }
  return tries;
}

const minutes = (count: number) => count * 60_000;

describe("SwitchOnPlanner", () => {
  it("tries at 0, 10 and 30 s, goes loud, then every minute for ten minutes, every four after, 60 times at most", () => {
    const planner = new SwitchOnPlanner();
    planner.join(0);
    expect(planner.status()).toBe("trying");
    const tries = run(planner, 0, minutes(300));
    expect(tries.slice(0, 13)).toEqual([0, 10_000, 30_000, ...[1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map((n) => 30_000 + minutes(n))]);
    expect(tries[13]! - tries[12]!).toBe(minutes(4));
    expect(tries).toHaveLength(60);
    expect(planner.status()).toBe("loud");
    expect(planner.nextTryAt()).toBeNull();
  });

  it("stops trying while captions are on and starts a new episode when they go away, the cap counting on", () => {
    const planner = new SwitchOnPlanner();
    planner.join(0);
    expect(run(planner, 0, 10_000)).toEqual([0, 10_000]);
    planner.noteCaptionsOn();
    expect(planner.status()).toBe("on");
    expect(run(planner, 10_500, minutes(5))).toEqual([]);
    planner.noteCaptionsGone(minutes(5));
    const again = run(planner, minutes(5), minutes(600));
    expect(again.slice(0, 3)).toEqual([minutes(5), minutes(5) + 10_000, minutes(5) + 30_000]);
    expect(again).toHaveLength(58);
  });

  it("leaves captions the user turned off alone until they press, and does not count a pressed try", () => {
    const planner = new SwitchOnPlanner();
    planner.join(0);
    planner.noteCaptionsOn();
    planner.noteManualOff();
    planner.noteCaptionsGone(1_000);
    expect(planner.status()).toBe("off_by_you");
    expect(run(planner, 0, minutes(30))).toEqual([]);
    planner.press(minutes(30));
    expect(planner.status()).toBe("trying");
    expect(planner.due(minutes(30))).toBe(true);
    planner.noteTry(minutes(30), "no_region");
    // The episode still began at the join: its next regular try is 10 s after it, long past.
    expect(planner.due(minutes(30) + 500)).toBe(true);
    expect(run(planner, minutes(30) + 500, minutes(900))).toHaveLength(60);
  });

  it("does not try while paused and begins a new episode on resume", () => {
    const planner = new SwitchOnPlanner();
    planner.join(0);
    run(planner, 0, 30_000);
    expect(planner.status()).toBe("loud");
    planner.pause();
    expect(planner.status()).toBe("paused");
    planner.press(40_000);
    expect(planner.due(40_000)).toBe(false);
    planner.resume(minutes(20));
    expect(planner.status()).toBe("trying");
    expect(planner.nextTryAt()).toBe(minutes(20));
  });

  it("takes a try that found captions as captions on", () => {
    const planner = new SwitchOnPlanner();
    planner.join(0);
    planner.noteTry(0, "captions_on");
    expect(planner.status()).toBe("on");
    expect(planner.due(minutes(60))).toBe(false);
  });
});
